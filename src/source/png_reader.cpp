#include "source/png_reader.h"

#include <spng.h>

#include <algorithm>
#include <cstring>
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
PngDecoder open_decoder(const SourceFile& bitmap) {
  PngDecoder decoder;
  decoder.input.reset(new (std::nothrow) PngInput{bitmap.bytes.get(), static_cast<std::size_t>(bitmap.length), 0, false});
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

// Damage, with libspng's description of its error.
Failure png_damage(FailureDetail* detail, int error) {
  return damaged(detail, DamagedData::Png, -1, spng_strerror(error));
}

// The pixels of one decoded row that its pass set.
void collect_row(ColourCollector& collector, const std::uint8_t* rgba, std::int64_t width, const spng_row_info& info,
                 bool interlaced) {
  const int pass = interlaced ? info.pass : 6;
  for (std::int64_t x = kPassFirstColumn[pass]; x < width; x += kPassColumnStep[pass]) {
    collector.add(rgba + 4 * x, x, info.row_num);
  }
}

// After the last row (its decode gave `result`): the chunks up to IEND, and
// the file must not have ended inside them; libspng's error, 0 for none.
int finish_chunks(PngDecoder& decoder, int result) {
  if (result != SPNG_EOI && result != 0) return result;
  const int chunks = spng_decode_chunks(decoder.context.get());
  if (chunks != 0) return chunks;
  return decoder.input->ran_out ? SPNG_IO_EOF : 0;
}

// Decodes the rows that are left, and the chunks after them up to IEND;
// libspng's error for damage, or a file cut short, and 0 for none. The rows
// of the region go to `kept` (region rows of `row_bytes` each, zeroed, for
// an interlaced picture whose passes fill them in turn); all others to a
// scratch row.
int decode_to_end(const PngReader& reader, PngDecoder& decoder, const Region& region, std::uint8_t* kept,
                  ColourCollector* collector) {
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
    const std::int64_t row = info.row_num;
    std::uint8_t* out = scratch.data();
    if (kept != nullptr && row >= region.y && row < std::int64_t{region.y} + region.height) {
      out = kept + (row - region.y) * row_bytes;
    }
    result = spng_decode_row(ctx, out, static_cast<std::size_t>(row_bytes));
    if (collector != nullptr && (result == 0 || result == SPNG_EOI)) {
      collect_row(*collector, out, reader.width, info, reader.interlaced);
    }
  } while (result == 0);
  return finish_chunks(decoder, result);
}

// The whole picture in one pass, from its first row; libspng's error.
int decode_whole(const PngReader& reader, PngDecoder& decoder, const Region& region, std::uint8_t* kept,
                 ColourCollector* collector) {
  const int started = start_rows(decoder.context.get(), reader.true_colour);
  return started != 0 ? started : decode_to_end(reader, decoder, region, kept, collector);
}

void read_palette(const spng_plte& plte, PictureFacts& picture) {
  picture.colour_count = static_cast<int>(std::min<std::uint32_t>(plte.n_entries, 256));
  for (int i = 0; i < picture.colour_count; ++i) {
    const spng_plte_entry& entry = plte.entries[i];
    picture.colours[static_cast<std::size_t>(i)] = {entry.blue, entry.green, entry.red, 0};
  }
}

// The rows of an interlaced picture's region, decoded in the first pass.
std::optional<Failure> keep_interlaced_rows(PngReader& reader, const StartNeeds& needs) {
  const std::int64_t bytes = reader.row_bytes * reader.region.height;
  if (bytes > kPngMaxInterlacedBytes) return Failure::OutOfMemory;
  reader.region_rows.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(std::max<std::int64_t>(bytes, 1))]());
  if (reader.region_rows == nullptr) return Failure::OutOfMemory;
  const int error = decode_whole(reader, reader.header, reader.region, reader.region_rows.get(), needs.collector);
  if (error != 0) return png_damage(needs.detail, error);
  return std::nullopt;
}

// A second decoder for the bands, once a first pass took the colours.
std::optional<Failure> stream_rows(const SourceFile& bitmap, PngReader& reader) {
  reader.rows = open_decoder(bitmap);
  if (reader.rows.context == nullptr || start_rows(reader.rows.context.get(), reader.true_colour) != 0) {
    return Failure::OutOfMemory;
  }
  reader.band_rows.assign(static_cast<std::size_t>(8 * reader.row_bytes), 0);
  return std::nullopt;
}

PngDecoder& band_decoder(PngReader& reader) { return reader.one_pass ? reader.header : reader.rows; }

// Decodes picture rows up to `first_row` + 7 and keeps those eight rows.
// Damage on the way leaves the rows zero, and the record is turned away
// when its bands are finished.
void decode_band_rows(PngReader& reader, std::int64_t first_row) {
  const auto row_bytes = static_cast<std::size_t>(reader.row_bytes);
  spng_ctx* ctx = band_decoder(reader).context.get();
  for (; !reader.damaged && reader.next_row < first_row + 8; ++reader.next_row) {
    // Rows above the band go to the band's first row, which is decoded again.
    const std::int64_t slot = std::max<std::int64_t>(0, reader.next_row - first_row);
    const int result = spng_decode_row(ctx, reader.band_rows.data() + slot * reader.row_bytes, row_bytes);
    reader.rows_done = result == SPNG_EOI;  // the picture's last row ends the image
    reader.damaged = result != 0 && result != SPNG_EOI;
    if (reader.damaged) reader.error = result;
  }
  if (reader.damaged) std::fill(reader.band_rows.begin(), reader.band_rows.end(), std::uint8_t{0});
}

}  // namespace

void SpngContextFree::operator()(spng_ctx* context) const { spng_ctx_free(context); }

bool is_png(const SourceFile& bitmap) {
  return bitmap.length >= 8 && std::memcmp(bitmap.bytes.get(), kSignature, sizeof kSignature) == 0;
}

std::optional<Failure> open_png(SourceFile& bitmap, PngReader& reader, PictureFacts& picture,
                                FailureDetail* detail) {
  const LoadResult loaded = load_whole(bitmap);
  if (loaded == LoadResult::OutOfMemory) return Failure::OutOfMemory;
  if (loaded != LoadResult::Loaded) return Failure::CannotRead;
  reader.header = open_decoder(bitmap);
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
  return std::nullopt;
}

std::optional<Failure> start_bands(PngReader& reader, SourceFile& bitmap, const Region& region,
                                   PictureFacts& picture, const StartNeeds& needs) {
  spng_ctx* ctx = reader.header.context.get();
  spng_plte plte{};
  if (const int error = reader.true_colour ? 0 : spng_get_plte(ctx, &plte); error != 0) {
    return png_damage(needs.detail, error);
  }
  reader.region = region;
  reader.cursor = cursor_of(region);
  if (reader.interlaced) {
    if (const std::optional<Failure> failure = keep_interlaced_rows(reader, needs)) return failure;
  } else if (needs.collector != nullptr) {
    // The picture's own palette comes from all of it: its colours first,
    // then its rows again for the bands.
    const int error = decode_whole(reader, reader.header, region, nullptr, needs.collector);
    if (error != 0) return png_damage(needs.detail, error);
    if (const std::optional<Failure> failure = stream_rows(bitmap, reader)) return failure;
  } else {
    // One pass: the bands are decoded as they are handed out, and the rest
    // of the picture when they are finished.
    if (const int error = start_rows(ctx, reader.true_colour); error != 0) return png_damage(needs.detail, error);
    reader.one_pass = true;
    reader.band_rows.assign(static_cast<std::size_t>(8 * reader.row_bytes), 0);
  }
  if (!reader.true_colour) {
    read_palette(plte, picture);
    spng_trns trns{};
    if (spng_get_trns(ctx, &trns) == 0) {
      for (std::uint32_t i = 0; i < trns.n_type3_entries && i < 256; ++i) picture.alpha[i] = trns.type3_alpha[i];
    }
  }
  return std::nullopt;
}

bool next_band(PngReader& reader, Band& band) {
  std::int64_t column = 0, width = 0;
  if (!next_piece(reader.cursor, column, width)) return false;
  const std::int64_t row = reader.cursor.next_row;
  const std::uint8_t* rows = nullptr;
  if (reader.interlaced) {
    rows = reader.region_rows.get() + row * reader.row_bytes;
  } else {
    if (column == 0) decode_band_rows(reader, reader.region.y + row);
    rows = reader.band_rows.data();
  }
  const std::int64_t x = reader.region.x + column;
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
  if (reader.one_pass && !reader.damaged) {
    reader.error = reader.rows_done ? finish_chunks(reader.header, SPNG_EOI)
                                    : decode_to_end(reader, reader.header, reader.region, nullptr, nullptr);
    reader.damaged = reader.error != 0;
    reader.one_pass = false;  // finished: nothing more to decode
  }
  if (!reader.damaged) return std::nullopt;
  return png_damage(&detail, reader.error);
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
  const int pass = reader.interlaced ? info.pass : 6;
  for (std::int64_t x = kPassFirstColumn[pass]; x < reader.width; x += kPassColumnStep[pass]) {
    if (local) {
      if (!local->index_of(row + 4 * x, x, info.row_num, out[x])) return false;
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
  }
  return true;
}

}  // namespace

bool decode_picture(PngReader& reader, SourceFile&, std::int64_t budget, DecodedPicture& decoded) {
  const std::int64_t row_bytes = decoded_row_bytes(reader);
  if (reader.width <= 0 || reader.height <= 0 || row_bytes > budget / reader.height) return false;
  spng_ctx* ctx = reader.header.context.get();
  decoded.facts.width = reader.width;
  decoded.facts.height = reader.height;
  spng_plte plte{};
  if (const int error = reader.true_colour ? 0 : spng_get_plte(ctx, &plte); error != 0) {
    decoded.failure = png_damage(&decoded.detail, error);
    return true;
  }
  if (!allocate_rows(decoded, row_bytes, reader.height)) return false;
  decoded.bits = !reader.true_colour && reader.bits == 4 ? 4 : 8;
  std::optional<LocalColours> local;
  if (reader.true_colour) local.emplace(reader.width);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(reader.row_bytes));
  int error = start_rows(ctx, reader.true_colour);
  while (error == 0) {
    spng_row_info info{};
    int result = spng_get_row_info(ctx, &info);
    if (result == SPNG_EOI) break;
    if (reader.interlaced) std::fill(row.begin(), row.end(), std::uint8_t{0});
    if (result == 0) result = spng_decode_row(ctx, row.data(), row.size());
    if (result != 0 && result != SPNG_EOI) error = result;
    if (error == 0 && !keep_row(reader, row.data(), info, decoded, local)) return false;
    if (result == SPNG_EOI) break;
  }
  if (error == 0) error = finish_chunks(reader.header, SPNG_EOI);
  if (error != 0) decoded.failure = png_damage(&decoded.detail, error);
  if (local) {
    if (!decoded.failure) local->finish(decoded.facts, decoded.own);
  } else {
    read_palette(plte, decoded.facts);
    spng_trns trns{};
    if (spng_get_trns(ctx, &trns) == 0) {
      for (std::uint32_t i = 0; i < trns.n_type3_entries && i < 256; ++i) decoded.facts.alpha[i] = trns.type3_alpha[i];
    }
  }
  return true;
}

}  // namespace tileconv
