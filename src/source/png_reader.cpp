#include "source/png_reader.h"

#include <spng.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <new>

namespace tileconv {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// Ancillary chunks that libspng keeps (text, colour profiles) are held to
// a few megabytes; the image data are never cached.
constexpr std::size_t kMaxChunkSize = std::size_t{16} << 20;
constexpr std::size_t kMaxChunkCache = std::size_t{64} << 20;

// libspng reads the file through this callback, which notes a read past the
// end: libspng itself takes a file cut inside IEND's checksum for whole.
int read_png_input(spng_ctx*, void* user, void* destination, std::size_t length) {
  PngInput& input = *static_cast<PngInput*>(user);
  if (length > input.size - input.offset) {
    input.ran_out = true;
    return SPNG_IO_EOF;
  }
  std::memcpy(destination, input.bytes + input.offset, length);
  input.offset += length;
  return 0;
}

// A decoder over the loaded file, with its limits set, and a bad checksum in
// any chunk counting as damage; no context when one cannot be had.
PngDecoder open_decoder(const SourceFile& file) {
  PngDecoder decoder;
  decoder.input.reset(new (std::nothrow) PngInput{file.bytes.get(), static_cast<std::size_t>(file.length), 0, false});
  if (decoder.input == nullptr) return decoder;
  decoder.context.reset(spng_ctx_new(0));
  spng_ctx* ctx = decoder.context.get();
  if (ctx == nullptr || spng_set_image_limits(ctx, kPngMaxWidth, std::numeric_limits<std::int32_t>::max()) != 0 ||
      spng_set_chunk_limits(ctx, kMaxChunkSize, kMaxChunkCache) != 0 ||
      spng_set_crc_action(ctx, SPNG_CRC_ERROR, SPNG_CRC_ERROR) != 0 ||
      spng_set_png_stream(ctx, read_png_input, decoder.input.get()) != 0) {
    decoder.context.reset();
  }
  return decoder;
}

// Adam7: the first column and the step between columns of each pass.
constexpr int kPassFirstColumn[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr int kPassColumnStep[7] = {8, 8, 4, 4, 2, 2, 1};

// Indices as the PNG packs them, or red, green, blue and alpha; libspng's
// error, 0 for none.
int start_rows(spng_ctx* ctx, bool true_colour) {
  const int format = true_colour ? SPNG_FMT_RGBA8 : SPNG_FMT_PNG;
  const int flags = SPNG_DECODE_PROGRESSIVE | (true_colour ? SPNG_DECODE_TRNS : 0);
  return spng_decode_image(ctx, nullptr, 0, format, flags);
}

// Damage, with libspng's description of its error; memory that libspng
// or zlib could not have is no damage of the file.
Failure png_damage(FailureDetail* detail, int error) {
  if (error == SPNG_EMEM || error == SPNG_EZLIB_INIT) return Failure::OutOfMemory;
  return damaged(detail, DamagedData::Png, -1, spng_strerror(error));
}

// What a whole pass over a picture's rows does with each row: where it goes
// (null: a scratch row), and what then takes it (false: stop the pass).
struct RowsOfPass {
  std::function<std::uint8_t*(std::int64_t row)> place;
  std::function<bool(const std::uint8_t* row, const spng_row_info& info)> take;
};

// After the last row (its decode gave `result`): the chunks up to IEND, and
// the file must not have ended inside them; libspng's error, 0 for none.
int finish_chunks(PngDecoder& decoder, int result) {
  if (result != SPNG_EOI && result != 0) return result;
  const int chunks = spng_decode_chunks(decoder.context.get());
  if (chunks != 0) return chunks;
  return decoder.input->ran_out ? SPNG_IO_EOF : 0;
}

// Decodes the rows that are left, and the chunks after them up to IEND;
// libspng's error for damage, or a file cut short, and 0 for none, or
// `stopped` where a row's taker stopped the pass. An interlaced picture's
// passes fill the rows of their place (zeroed) in turn.
int decode_to_end(const PngReader& reader, PngDecoder& decoder, const RowsOfPass& pass, bool& stopped) {
  spng_ctx* ctx = decoder.context.get();
  const std::int64_t row_bytes = reader.row_bytes;
  std::vector<std::uint8_t> scratch(static_cast<std::size_t>(row_bytes));
  int result = 0;
  do {
    spng_row_info info{};
    result = spng_get_row_info(ctx, &info);
    // An interlaced picture whose last pass is empty (one row high) ends
    // after a row that gave no SPNG_EOI.
    if (result == SPNG_EOI) break;
    if (result != 0) return result;
    std::uint8_t* out = pass.place ? pass.place(info.row_num) : nullptr;
    if (out == nullptr) {
      // libspng ORs the pixels of an interlaced pass of fewer than 8 bits
      // into the row: the scratch row starts each pass clear.
      if (reader.interlaced) std::fill(scratch.begin(), scratch.end(), std::uint8_t{0});
      out = scratch.data();
    }
    result = spng_decode_row(ctx, out, static_cast<std::size_t>(row_bytes));
    if (pass.take && (result == 0 || result == SPNG_EOI) && !pass.take(out, info)) {
      stopped = true;
      return 0;
    }
  } while (result == 0);
  return finish_chunks(decoder, result);
}

// The whole picture in one pass, from its first row; libspng's error.
int decode_whole(const PngReader& reader, PngDecoder& decoder, const RowsOfPass& pass, bool& stopped) {
  const int started = start_rows(decoder.context.get(), reader.true_colour);
  return started != 0 ? started : decode_to_end(reader, decoder, pass, stopped);
}

// The pixels of a decoded row that its pass set, each with its column.
template <typename Take>
void each_pixel_of_pass(const PngReader& reader, const spng_row_info& info, Take take) {
  const int pass = reader.interlaced ? info.pass : 6;
  for (std::int64_t x = kPassFirstColumn[pass]; x < reader.width; x += kPassColumnStep[pass]) take(x);
}

// A pass's taker that gives a true-colour picture's pixels to `collector`;
// none without one.
std::function<bool(const std::uint8_t*, const spng_row_info&)> collecting(const PngReader& reader,
                                                                          ColourCollector* collector) {
  if (collector == nullptr) return {};
  // A pixel the same as the one before it in its pass, or a row the same as
  // the one before it, adds nothing: each of its colours was met earlier in
  // reading order. Large pictures are mostly such runs.
  return [&reader, collector, previous = std::vector<std::uint8_t>(), previous_pass = -1](
             const std::uint8_t* rgba, const spng_row_info& info) mutable {
    const auto bytes = static_cast<std::size_t>(4 * reader.width);
    const int pass = static_cast<int>(info.pass);
    if (pass == previous_pass && previous.size() == bytes && std::memcmp(previous.data(), rgba, bytes) == 0) {
      return true;
    }
    std::uint32_t last = 0;
    bool any = false;
    each_pixel_of_pass(reader, info, [&](std::int64_t x) {
      std::uint32_t pixel = 0;
      std::memcpy(&pixel, rgba + 4 * x, 4);
      if (any && pixel == last) return;
      collector->add(rgba + 4 * x, x, info.row_num);
      last = pixel;
      any = true;
    });
    previous.assign(rgba, rgba + bytes);
    previous_pass = pass;
    return true;
  };
}

void read_palette(const spng_plte& plte, PictureFacts& picture) {
  picture.colour_count = static_cast<int>(std::min<std::uint32_t>(plte.n_entries, 256));
  for (int i = 0; i < picture.colour_count; ++i) {
    const spng_plte_entry& entry = plte.entries[i];
    picture.colours[static_cast<std::size_t>(i)] = {entry.blue, entry.green, entry.red, 0};
  }
}

// An indexed picture's colours: its PLTE, and tRNS's alpha of each index.
void read_colours(spng_ctx* ctx, const spng_plte& plte, PictureFacts& picture) {
  read_palette(plte, picture);
  spng_trns trns{};
  if (spng_get_trns(ctx, &trns) == 0) {
    for (std::uint32_t i = 0; i < trns.n_type3_entries && i < 256; ++i) picture.alpha[i] = trns.type3_alpha[i];
  }
}

// The PLTE of an indexed picture (none for true colour); libspng's error.
int get_palette(const PngReader& reader, spng_plte& plte) {
  return reader.true_colour ? 0 : spng_get_plte(reader.header.context.get(), &plte);
}

// The rows of an interlaced picture's region, decoded in the first pass.
std::optional<Failure> keep_interlaced_rows(PngReader& reader, const StartNeeds& needs) {
  StreamedRows& rows = reader.rows;
  if (const std::optional<Failure> failure = keep_region_rows(rows, kPngMaxInterlacedBytes)) return failure;
  const RowsOfPass pass{[&](std::int64_t row) { return kept_row(rows, row); }, collecting(reader, needs.collector)};
  bool stopped = false;
  const int error = decode_whole(reader, reader.header, pass, stopped);
  if (error != 0) return png_damage(needs.detail, error);
  return std::nullopt;
}

// A second decoder for the bands, once a first pass took the colours.
std::optional<Failure> stream_rows(const SourceFile& file, PngReader& reader) {
  reader.second = open_decoder(file);
  if (reader.second.context == nullptr || start_rows(reader.second.context.get(), reader.true_colour) != 0) {
    return Failure::OutOfMemory;
  }
  start_band_rows(reader.rows, false);
  return std::nullopt;
}

// The next row of the bands, from the decoder that gives them.
RowDecoded decode_next_row(PngReader& reader, std::uint8_t* out) {
  PngDecoder& decoder = reader.second.context != nullptr ? reader.second : reader.header;
  const int result = spng_decode_row(decoder.context.get(), out, static_cast<std::size_t>(reader.row_bytes));
  // The picture's last row ends the image.
  return {result == SPNG_EOI, result != 0 && result != SPNG_EOI, result};
}

}  // namespace

void SpngContextFree::operator()(spng_ctx* context) const { spng_ctx_free(context); }

bool is_png(const SourceFile& file) {
  return file.length >= 8 && std::memcmp(file.bytes.get(), kSignature, sizeof kSignature) == 0;
}

std::optional<Failure> open_png(SourceFile& file, PngReader& reader, PictureFacts& picture,
                                FailureDetail* detail) {
  const LoadResult loaded = load_whole(file);
  if (loaded == LoadResult::OutOfMemory) return Failure::OutOfMemory;
  if (loaded != LoadResult::Loaded) return Failure::CannotRead;
  reader.header = open_decoder(file);
  if (reader.header.context == nullptr) return Failure::OutOfMemory;
  spng_ihdr ihdr{};
  if (const int error = spng_get_ihdr(reader.header.context.get(), &ihdr); error != 0) {
    return png_damage(detail, error);
  }
  reader.width = ihdr.width;
  reader.height = ihdr.height;
  reader.true_colour = ihdr.color_type != SPNG_COLOR_TYPE_INDEXED;
  reader.bits = reader.true_colour ? 32 : ihdr.bit_depth;
  reader.interlaced = ihdr.interlace_method != 0;
  reader.row_bytes = (reader.width * reader.bits + 7) / 8;
  picture.width = reader.width;
  picture.height = reader.height;
  picture.converts = true;
  picture.true_colour = reader.true_colour;
  picture.drawn_in_colours = reader.true_colour;
  return std::nullopt;
}

std::optional<Failure> start_bands(PngReader& reader, SourceFile& file, const Region& region,
                                   PictureFacts& picture, const StartNeeds& needs) {
  spng_ctx* ctx = reader.header.context.get();
  spng_plte plte{};
  if (const int error = get_palette(reader, plte); error != 0) return png_damage(needs.detail, error);
  reader.cursor = cursor_of(region);
  reader.rows = streamed_rows_of(reader.row_bytes, region, reader.interlaced);
  if (reader.interlaced) {
    if (const std::optional<Failure> failure = keep_interlaced_rows(reader, needs)) return failure;
  } else if (needs.collector != nullptr) {
    // The picture's own palette comes from all of it: its colours first,
    // then its rows again for the bands.
    // That pass keeps the rows later records of the picture want.
    bool stopped = false;
    const auto collect = collecting(reader, needs.collector);
    const RowsOfPass pass{{}, [&](const std::uint8_t* row, const spng_row_info& info) {
                            std::uint8_t* place = needs.keep != nullptr ? kept_place(*needs.keep, info.row_num) : nullptr;
                            if (place != nullptr) std::memcpy(place, row, static_cast<std::size_t>(reader.row_bytes));
                            return collect(row, info);
                          }};
    const int error = decode_whole(reader, reader.header, pass, stopped);
    if (error != 0) return png_damage(needs.detail, error);
    if (needs.keep != nullptr) needs.keep->filled = true;
    if (const std::optional<Failure> failure = stream_rows(file, reader)) return failure;
  } else if (needs.file_whole && needs.kept != nullptr && take_kept_rows(*needs.kept, reader.rows)) {
    // Every row of the region was kept by an earlier record's pass over the
    // whole file, which found it whole: nothing is decoded.
  } else {
    // One pass: the bands are decoded as they are handed out, and the rest
    // of the picture when they are finished.
    if (const int error = start_rows(ctx, reader.true_colour); error != 0) return png_damage(needs.detail, error);
    start_band_rows(reader.rows, !needs.file_whole);
  }
  if (!reader.true_colour) read_colours(ctx, plte, picture);
  return std::nullopt;
}

bool next_band(PngReader& reader, Band& band) {
  std::int64_t column = 0, width = 0;
  if (!next_piece(reader.cursor, column, width)) return false;
  const std::uint8_t* rows = band_rows_at(reader.rows, reader.cursor.next_row, column == 0,
                                          [&](std::uint8_t* out) { return decode_next_row(reader, out); });
  const std::int64_t x = reader.rows.region.x + column;
  if (reader.true_colour) {
    band = {rows + 4 * x, reader.row_bytes, width, 32};
  } else if (reader.bits == 8) {
    band = {rows + x, reader.row_bytes, width, 8};
  } else {
    band = nibble_band(rows, reader.row_bytes, reader.bits, x, width, reader.unpacked);
  }
  advance(reader.cursor, width);
  return true;
}

std::optional<Failure> finish_bands(PngReader& reader, FailureDetail& detail) {
  const std::optional<int> error = finish_streamed_rows(reader.rows, [&](bool rows_done) {
    bool stopped = false;
    const int rest = rows_done ? finish_chunks(reader.header, SPNG_EOI) : decode_to_end(reader, reader.header, {}, stopped);
    return RowDecoded{false, rest != 0, rest};
  });
  if (!error) return std::nullopt;
  return png_damage(&detail, *error);
}

bool colour_table(PngReader& reader, SourceFile&, std::vector<ColourEntry>& entries) {
  spng_plte plte{};
  if (reader.true_colour || spng_get_plte(reader.header.context.get(), &plte) != 0) return false;
  PictureFacts picture;
  read_palette(plte, picture);
  entries.assign(picture.colours.begin(), picture.colours.begin() + picture.colour_count);
  return true;
}

namespace {

// The bytes a decoded picture's rows take: 4-bit indices packed, all others
// (1 and 2 bits widened, true colour as indices) a byte a pixel.
std::int64_t decoded_row_bytes(const PngReader& reader) {
  return !reader.true_colour && reader.bits == 4 ? (reader.width + 1) / 2 : reader.width;
}

// One decoded row, as the PNG's pass set it, into the picture; false for a
// true-colour picture of more than 256 colours.
bool keep_row(const PngReader& reader, const std::uint8_t* row, const spng_row_info& info, DecodedPicture& decoded,
              std::optional<LocalColours>& local) {
  std::uint8_t* out = decoded.rows.get() + std::int64_t{info.row_num} * decoded.row_bytes;
  if (!reader.interlaced && !local) {
    // Whole rows: 8- and 4-bit ones are stored as the picture keeps them.
    if (reader.bits >= 4) {
      std::memcpy(out, row, static_cast<std::size_t>(decoded.row_bytes));
    } else {
      unpack_pixels(row, reader.bits, 0, reader.width, out);
    }
    return true;
  }
  bool fits = true;
  each_pixel_of_pass(reader, info, [&](std::int64_t x) {
    if (local) {
      fits = fits && local->index_of(row + 4 * x, x, info.row_num, out[x]);
    } else if (reader.bits == 8) {
      out[x] = row[x];
    } else {
      std::uint8_t index = 0;
      unpack_pixels(row, reader.bits, x, 1, &index);
      if (reader.bits == 4) {
        out[x / 2] = static_cast<std::uint8_t>(x % 2 == 0 ? (out[x / 2] & 0x0F) | (index << 4) : (out[x / 2] & 0xF0) | index);
      } else {
        out[x] = index;
      }
    }
  });
  return fits;
}

}  // namespace

bool decode_picture(PngReader& reader, SourceFile&, std::int64_t budget, DecodedPicture& decoded) {
  const std::int64_t row_bytes = decoded_row_bytes(reader);
  if (reader.width <= 0 || reader.height <= 0 || row_bytes > budget / reader.height) return false;
  decoded.facts.width = reader.width;
  decoded.facts.height = reader.height;
  decoded.facts.drawn_in_colours = reader.true_colour;
  spng_plte plte{};
  if (const int error = get_palette(reader, plte); error != 0) {
    decoded.failure = png_damage(&decoded.detail, error);
    return decoded.failure != Failure::OutOfMemory;  // memory may be had later: no verdict kept
  }
  if (!allocate_rows(decoded, row_bytes, reader.height)) return false;
  decoded.bits = !reader.true_colour && reader.bits == 4 ? 4 : 8;
  std::optional<LocalColours> local;
  if (reader.true_colour) local.emplace(reader.width);
  const RowsOfPass pass{{}, [&](const std::uint8_t* row, const spng_row_info& info) {
                          return keep_row(reader, row, info, decoded, local);
                        }};
  bool stopped = false;
  const int error = decode_whole(reader, reader.header, pass, stopped);
  if (stopped) return false;
  if (error != 0) decoded.failure = png_damage(&decoded.detail, error);
  if (decoded.failure == Failure::OutOfMemory) return false;
  if (local) {
    if (!decoded.failure) local->finish(decoded.facts, decoded.own);
  } else {
    read_colours(reader.header.context.get(), plte, decoded.facts);
  }
  return true;
}

}  // namespace tileconv
