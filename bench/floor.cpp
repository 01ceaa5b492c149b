// The floor of a benchmark workload: the least work that gives the
// program's output. Each source is opened or decoded once per run (PNG by
// libspng in one pass, GIF by giflib, RLE8 by a plain loop), each record
// makes one stat, reads only the bytes it needs and converts with a tight
// loop, and its output is written with the program's file operations and
// the same bytes, through the program's own writers. Its input is a
// manifest, one operation a line:
//   joblist PATH                 read the job list whole
//   listing PATH                 create or empty the listing
//   source NAME KIND PATH        open (bmp) or decode (rle8, png, gif) a source,
//                                or make ready to decode it row by row as the
//                                one record that reads it needs (pngrows, gifrows)
//   stat PATH                    the record's look at its source
//   region NAME X Y W H          the record's region of a source
//   fr TARGET                    convert it into an FR file that replaces TARGET
//   list TARGET                  convert it into the listing as TARGET's arrays
//   tiles WHICH                  later records write each tile once (unique,
//                                unique-h, unique-v, unique-hv) with the default
//                                map entry: FR records a tileset and TARGET.map,
//                                listing records the tileset's arrays and map_TARGET
#include <fcntl.h>
#include <gif_lib.h>
#include <spng.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "output/fr_file.h"
#include "output/listing_writer.h"
#include "output/output_modes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A source: rows of indices in memory (8 bits, or 4 bits packed), or an
// uncompressed BMP whose rows are read where they lie.
struct Picture {
  int fd = -1;  // a BMP's open file
  // A PNG or GIF decoded row by row as its one record's bands are converted.
  Bytes file;
  spng_ctx* png = nullptr;
  GifFileType* gif = nullptr;
  long long next_row = 0;
  Bytes band;
  long long width = 0, height = 0;
  int bits = 8;
  long long row_bytes = 0;   // stride
  long long pixel_data = 0;  // a BMP's file offset of its bottom row
  Bytes rows;                // decoded, top row first
  std::array<std::uint16_t, 16> palette{};
};

std::uint16_t word_of(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return tileconv::palette_word_of({blue, green, red, 0});
}

Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t u32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24); }

bool open_bmp(const std::string& path, Picture& picture) {
  picture.fd = ::open(path.c_str(), O_RDONLY);
  struct stat status {};
  std::uint8_t head[4096];
  if (picture.fd < 0 || ::fstat(picture.fd, &status) != 0 || ::pread(picture.fd, head, sizeof head, 0) < 118) {
    return false;
  }
  picture.pixel_data = u32(head + 10);
  picture.width = static_cast<std::int32_t>(u32(head + 18));
  picture.height = static_cast<std::int32_t>(u32(head + 22));
  picture.bits = head[28];
  picture.row_bytes = (picture.width * picture.bits + 31) / 32 * 4;
  for (int i = 0; i < 16; ++i) {
    const std::uint8_t* entry = head + 14 + u32(head + 14) + 4 * i;
    picture.palette[static_cast<std::size_t>(i)] = word_of(entry[2], entry[1], entry[0]);
  }
  return true;
}

// RLE8 of a bottom-up picture.
bool decode_rle8(const Bytes& file, Picture& picture) {
  picture.width = static_cast<std::int32_t>(u32(file.data() + 18));
  picture.height = static_cast<std::int32_t>(u32(file.data() + 22));
  picture.row_bytes = picture.width;
  picture.rows.assign(static_cast<std::size_t>(picture.width * picture.height), 0);
  for (int i = 0; i < 16; ++i) {
    const std::uint8_t* entry = file.data() + 14 + u32(file.data() + 14) + 4 * i;
    picture.palette[static_cast<std::size_t>(i)] = word_of(entry[2], entry[1], entry[0]);
  }
  const std::uint8_t* p = file.data() + u32(file.data() + 10);
  const std::uint8_t* end = file.data() + file.size();
  long long x = 0, y = 0;
  auto put = [&](std::uint8_t index) {
    if (x < picture.width && y < picture.height) {
      picture.rows[static_cast<std::size_t>((picture.height - 1 - y) * picture.width + x)] = index;
    }
    ++x;
  };
  while (p + 1 < end) {
    const std::uint8_t count = p[0], value = p[1];
    p += 2;
    if (count > 0) {
      for (int i = 0; i < count; ++i) put(value);
    } else if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      return true;
    } else if (value == 2) {
      if (p + 1 >= end) return false;
      x += p[0];
      y += p[1];
      p += 2;
    } else {
      if (p + value > end) return false;
      for (int i = 0; i < value; ++i) put(p[i]);
      p += value + (value & 1);
    }
  }
  return true;
}

// The picture's own palette of a true-colour picture: transparency first
// where a pixel is transparent, then its colours in reading order.
bool map_own_colours(const Bytes& rgba, Picture& picture) {
  const std::size_t pixels = static_cast<std::size_t>(picture.width * picture.height);
  bool transparent = false;
  for (std::size_t i = 0; i < pixels && !transparent; ++i) transparent = rgba[4 * i + 3] == 0;
  std::vector<std::uint32_t> colours;
  picture.rows.resize(pixels);
  std::uint32_t last = 0xFFFFFFFF;
  std::uint8_t last_index = 0;
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* px = rgba.data() + 4 * i;
    if (px[3] == 0) {
      picture.rows[i] = 0;
      continue;
    }
    const std::uint32_t rgb = (std::uint32_t{px[0]} << 16) | (px[1] << 8) | px[2];
    if (rgb != last) {
      const auto found = std::find(colours.begin(), colours.end(), rgb);
      if (found == colours.end()) {
        if (colours.size() + (transparent ? 1 : 0) == 16) return false;
        colours.push_back(rgb);
      }
      last = rgb;
      last_index = static_cast<std::uint8_t>((std::find(colours.begin(), colours.end(), rgb) - colours.begin()) +
                                             (transparent ? 1 : 0));
    }
    picture.rows[i] = last_index;
  }
  picture.palette = {};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    picture.palette[i + (transparent ? 1 : 0)] = word_of(static_cast<std::uint8_t>(colours[i] >> 16),
                                                         static_cast<std::uint8_t>(colours[i] >> 8),
                                                         static_cast<std::uint8_t>(colours[i]));
  }
  return true;
}

bool decode_png(const Bytes& file, Picture& picture) {
  spng_ctx* ctx = spng_ctx_new(0);
  spng_ihdr ihdr{};
  bool ok = ctx != nullptr && spng_set_png_buffer(ctx, file.data(), file.size()) == 0 && spng_get_ihdr(ctx, &ihdr) == 0;
  if (!ok) return false;
  picture.width = ihdr.width;
  picture.height = ihdr.height;
  if (ihdr.color_type == SPNG_COLOR_TYPE_INDEXED) {
    spng_plte plte{};
    ok = spng_get_plte(ctx, &plte) == 0;
    for (std::uint32_t i = 0; ok && i < 16 && i < plte.n_entries; ++i) {
      picture.palette[i] = word_of(plte.entries[i].red, plte.entries[i].green, plte.entries[i].blue);
    }
    std::size_t size = 0;
    ok = ok && spng_decoded_image_size(ctx, SPNG_FMT_PNG, &size) == 0;
    picture.rows.resize(size);
    ok = ok && spng_decode_image(ctx, picture.rows.data(), size, SPNG_FMT_PNG, 0) == 0;
    picture.bits = ihdr.bit_depth;
    picture.row_bytes = static_cast<long long>(size) / picture.height;
  } else {
    std::size_t size = 0;
    ok = spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0;
    Bytes rgba(size);
    ok = ok && spng_decode_image(ctx, rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) == 0 &&
         map_own_colours(rgba, picture);
    picture.row_bytes = picture.width;
  }
  spng_ctx_free(ctx);
  return ok;
}

struct GifInput {
  const Bytes* file = nullptr;
  std::size_t offset = 0;
};

int read_gif(GifFileType* gif, GifByteType* out, int length) {
  auto* input = static_cast<GifInput*>(gif->UserData);
  const std::size_t count = std::min(static_cast<std::size_t>(length), input->file->size() - input->offset);
  std::memcpy(out, input->file->data() + input->offset, count);
  input->offset += count;
  return static_cast<int>(count);
}

// A PNG whose rows are decoded as the bands need them.
bool start_png_rows(Picture& picture) {
  picture.png = spng_ctx_new(0);
  spng_ihdr ihdr{};
  spng_plte plte{};
  if (picture.png == nullptr || spng_set_png_buffer(picture.png, picture.file.data(), picture.file.size()) != 0 ||
      spng_get_ihdr(picture.png, &ihdr) != 0 || spng_get_plte(picture.png, &plte) != 0) {
    return false;
  }
  picture.width = ihdr.width;
  picture.height = ihdr.height;
  picture.bits = ihdr.bit_depth;
  picture.row_bytes = (picture.width * picture.bits + 7) / 8;
  for (std::uint32_t i = 0; i < 16 && i < plte.n_entries; ++i) {
    picture.palette[i] = word_of(plte.entries[i].red, plte.entries[i].green, plte.entries[i].blue);
  }
  picture.band.resize(static_cast<std::size_t>(8 * picture.row_bytes));
  return spng_decode_image(picture.png, nullptr, 0, SPNG_FMT_PNG, SPNG_DECODE_PROGRESSIVE) == 0;
}

GifInput gif_input;

int read_gif(GifFileType* gif, GifByteType* out, int length);

// A GIF whose lines are decoded as the bands need them.
bool start_gif_rows(Picture& picture) {
  gif_input = {&picture.file, 0};
  int error = 0;
  picture.gif = DGifOpen(&gif_input, read_gif, &error);
  GifRecordType type = UNDEFINED_RECORD_TYPE;
  while (picture.gif != nullptr && DGifGetRecordType(picture.gif, &type) == GIF_OK && type != IMAGE_DESC_RECORD_TYPE) {
    int code = 0;
    GifByteType* data = nullptr;
    if (type != EXTENSION_RECORD_TYPE || DGifGetExtension(picture.gif, &code, &data) != GIF_OK) return false;
    while (data != nullptr) {
      if (DGifGetExtensionNext(picture.gif, &data) != GIF_OK) return false;
    }
  }
  if (picture.gif == nullptr || DGifGetImageDesc(picture.gif) != GIF_OK) return false;
  const ColorMapObject* map = picture.gif->Image.ColorMap != nullptr ? picture.gif->Image.ColorMap : picture.gif->SColorMap;
  picture.width = picture.gif->Image.Width;
  picture.height = picture.gif->Image.Height;
  picture.row_bytes = picture.width;
  for (int i = 0; map != nullptr && i < 16 && i < map->ColorCount; ++i) {
    picture.palette[static_cast<std::size_t>(i)] = word_of(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
  }
  picture.band.resize(static_cast<std::size_t>(8 * picture.row_bytes));
  return true;
}

// Rows up to `row` + 7 into the band, those above it into its first row.
bool decode_band(Picture& picture, long long row) {
  for (; picture.next_row < row + 8; ++picture.next_row) {
    std::uint8_t* out = picture.band.data() + std::max(0LL, picture.next_row - row) * picture.row_bytes;
    const bool ok = picture.png != nullptr
                        ? spng_decode_row(picture.png, out, static_cast<std::size_t>(picture.row_bytes)) >= 0
                        : DGifGetLine(picture.gif, out, static_cast<int>(picture.width)) == GIF_OK;
    if (!ok) return false;
  }
  return true;
}

// The rest of a picture decoded row by row, as the program checks it.
bool finish_rows(Picture& picture) {
  if (picture.png == nullptr && picture.gif == nullptr) return true;
  bool ok = picture.next_row >= picture.height || decode_band(picture, picture.height - 8);
  if (picture.png != nullptr) {
    ok = ok && spng_decode_chunks(picture.png) == 0;
    spng_ctx_free(picture.png);
  } else {
    int error = 0;
    DGifCloseFile(picture.gif, &error);
  }
  picture.png = nullptr;
  picture.gif = nullptr;
  return ok;
}

bool decode_gif(const Bytes& file, Picture& picture) {
  GifInput input{&file, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&input, read_gif, &error);
  if (gif == nullptr) return false;
  bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0;
  if (ok) {
    const SavedImage& image = gif->SavedImages[0];
    const ColorMapObject* map = image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
    picture.width = image.ImageDesc.Width;
    picture.height = image.ImageDesc.Height;
    picture.row_bytes = picture.width;
    picture.rows.assign(image.RasterBits, image.RasterBits + picture.width * picture.height);
    for (int i = 0; map != nullptr && i < 16 && i < map->ColorCount; ++i) {
      picture.palette[static_cast<std::size_t>(i)] =
          word_of(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
    }
  }
  DGifCloseFile(gif, &error);
  return ok;
}

// A record: its region of a source, converted straight into its sink.
struct Region {
  Picture* picture = nullptr;
  long long x = 0, y = 0, w = 0, h = 0;
};

// The region's tiles, band by band, into `sink`: rows read where they lie
// (whole bands, up to 256 KiB at once) or from the decoded picture.
template <typename Sink>
bool send_tiles(const Region& r, Bytes& scratch, Sink& sink) {
  Picture& picture = *r.picture;
  const long long first_byte = r.x * picture.bits / 8;
  const long long stride = picture.row_bytes;
  const long long bands_per_read = std::max(1LL, (1LL << 18) / (8 * stride));
  std::uint32_t rows[8];
  std::uint64_t all_pixels = 0;
  for (long long band = 0; band < r.h / 8; ++band) {
    const long long row = r.y + 8 * band;
    const std::uint8_t* top = nullptr;
    long long step = stride;
    if (picture.png != nullptr || picture.gif != nullptr) {
      if (!decode_band(picture, row)) return false;
      top = picture.band.data() + first_byte;
    } else if (picture.fd < 0) {
      top = picture.rows.data() + row * stride + first_byte;
    } else {
      // Bottom-up rows: as many whole bands as one read holds, read once.
      const long long in_read = band % bands_per_read;
      if (in_read == 0) {
        const long long bands = std::min(bands_per_read, r.h / 8 - band);
        const long long last_row = row + 8 * bands - 1;
        const long long lowest = picture.pixel_data + (picture.height - 1 - last_row) * stride + first_byte;
        const long long span = (8 * bands - 1) * stride + r.w * picture.bits / 8;
        scratch.resize(static_cast<std::size_t>(span));
        if (::pread(picture.fd, scratch.data(), static_cast<std::size_t>(span), lowest) != span) return false;
      }
      const long long rows_in_read = std::min(bands_per_read, r.h / 8 - (band - in_read)) * 8;
      top = scratch.data() + (rows_in_read - 1 - 8 * in_read) * stride;
      step = -stride;
    }
    for (long long t = 0; t < r.w / 8; ++t) {
      if (picture.bits == 4) {
        tileconv::packed_tile_rows(top + 4 * t, step, rows);
      } else {
        tileconv::tile_rows(top + 8 * t, step, rows, all_pixels);
      }
      sink.put_tile_rows(rows);
    }
  }
  return true;
}

// Each tile once: cells keyed by the least of their allowed flips in a
// flat table of tile numbers (plus one, 0 empty) at most half full, the
// map's 16-bit entries (tile 0-10, hflip 11, vflip 12) made as cells come.
struct Background {
  bool across = false;
  bool down = false;
  std::vector<std::array<std::uint32_t, 8>> tiles;
  std::vector<std::array<std::uint32_t, 8>> keys;  // each tile's least flip
  std::vector<std::uint32_t> slots = std::vector<std::uint32_t>(1024);
  std::vector<std::uint32_t> entries;

  static std::uint32_t flip_row(std::uint32_t row) {
    const std::uint32_t bytes = __builtin_bswap32(row);
    return ((bytes & 0x0F0F0F0Fu) << 4) | ((bytes >> 4) & 0x0F0F0F0Fu);
  }
  static std::size_t hash(const std::array<std::uint32_t, 8>& t) {
    std::uint64_t h = 0;
    for (std::size_t r = 0; r < 8; r += 2) h = (h ^ (t[r] | (std::uint64_t{t[r + 1]} << 32))) * 0x9E3779B97F4A7C15ULL;
    return static_cast<std::size_t>(h >> 20);
  }
  void grow() {
    std::vector<std::uint32_t> old(slots.size() * 2);
    old.swap(slots);
    for (const std::uint32_t number : old) {
      if (number != 0) place(number - 1, keys[number - 1]);
    }
  }
  std::array<std::uint32_t, 8> key_of(const std::array<std::uint32_t, 8>& t) const {
    std::array<std::uint32_t, 8> least = t, other;
    if (across) {
      for (std::size_t r = 0; r < 8; ++r) other[r] = flip_row(t[r]);
      least = std::min(least, other);
    }
    if (down) {
      for (std::size_t r = 0; r < 8; ++r) other[r] = t[7 - r];
      least = std::min(least, other);
    }
    if (across && down) {
      for (std::size_t r = 0; r < 8; ++r) other[r] = flip_row(t[7 - r]);
      least = std::min(least, other);
    }
    return least;
  }
  void place(std::uint32_t number, const std::array<std::uint32_t, 8>& key) {
    std::size_t at = hash(key) & (slots.size() - 1);
    while (slots[at] != 0) at = (at + 1) & (slots.size() - 1);
    slots[at] = number + 1;
  }
  // The first of as it is, across, down and both that is the stored tile.
  static int flip_to(const std::array<std::uint32_t, 8>& cell, const std::array<std::uint32_t, 8>& stored) {
    int flip = 0;
    for (; flip < 4; ++flip) {
      bool same = true;
      for (std::size_t r = 0; r < 8 && same; ++r) {
        const std::uint32_t row = cell[flip & 2 ? 7 - r : r];
        same = (flip & 1 ? flip_row(row) : row) == stored[r];
      }
      if (same) break;
    }
    return flip;
  }
  void put_tile_rows(const std::uint32_t* rows) {
    std::array<std::uint32_t, 8> cell;
    std::copy(rows, rows + 8, cell.begin());
    const std::array<std::uint32_t, 8> key = key_of(cell);
    const std::size_t mask = slots.size() - 1;
    for (std::size_t at = hash(key) & mask; slots[at] != 0; at = (at + 1) & mask) {
      const std::uint32_t number = slots[at] - 1;
      if (keys[number] != key) continue;
      const int flip = flip_to(cell, tiles[number]);
      entries.push_back(number | (flip & 1 ? 1u << 11 : 0) | (flip & 2 ? 1u << 12 : 0));
      return;
    }
    const auto number = static_cast<std::uint32_t>(tiles.size());
    tiles.push_back(cell);
    keys.push_back(key);
    if (2 * tiles.size() > slots.size()) {
      grow();
    } else {
      place(number, key);
    }
    entries.push_back(number);
  }
};

std::FILE* create_new(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
  return fd < 0 ? nullptr : ::fdopen(fd, "wb");
}

bool write_fr(const std::string& target, const Region& r, Bytes& scratch) {
  const std::string temporary = ".floor-data-tmp", empty = ".floor-empty-tmp";
  std::FILE* data = create_new(temporary);
  std::FILE* nothing = create_new(empty);
  if (data == nullptr || nothing == nullptr || std::fclose(nothing) != 0 ||
      std::rename(empty.c_str(), target.c_str()) != 0) {
    return false;
  }
  tileconv::OutStream stream;
  tileconv::attach_out_stream(stream, data, tileconv::kFrBufferSize);
  const auto w = static_cast<std::int32_t>(r.w), h = static_cast<std::int32_t>(r.h);
  const std::int64_t size = tileconv::output_size(8, w, h);
  tileconv::Palette palette;
  palette.words = r.picture->palette;
  tileconv::FrFileWriter writer(stream, tileconv::fr_header_of(static_cast<std::int32_t>(size), w, h, 'B'),
                                tileconv::fr_data_block_length(size), palette);
  writer.begin_tiles();
  const bool sent = send_tiles(r, scratch, writer) && finish_rows(*r.picture);
  writer.finish();
  return sent && tileconv::close_out_stream(stream) && std::rename(temporary.c_str(), target.c_str()) == 0;
}

bool write_listing(tileconv::OutStream& listing, const std::string& target, const Region& r, Bytes& scratch) {
  tileconv::ListingWriter writer(listing, target);
  writer.begin_palette();
  for (int i = 0; i < 16; ++i) writer.put_palette_word(i, r.picture->palette[static_cast<std::size_t>(i)]);
  writer.end_palette();
  writer.begin_tiles();
  const bool sent = send_tiles(r, scratch, writer) && finish_rows(*r.picture);
  writer.close_tile_array();
  tileconv::flush_out_stream(listing);
  return sent && !listing.failed;
}

bool replace_with_file(const std::string& target, const std::string& temporary, const unsigned char* bytes,
                       std::size_t size) {
  std::FILE* file = create_new(temporary);
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes, 1, size, file) == size;
  return std::fclose(file) == 0 && written && std::rename(temporary.c_str(), target.c_str()) == 0;
}

bool write_fr_background(const std::string& target, const Region& r, Bytes& scratch, Background& bg) {
  if (!send_tiles(r, scratch, bg) || !finish_rows(*r.picture)) return false;
  const std::string temporary = ".floor-data-tmp";
  std::FILE* data = create_new(temporary);
  if (data == nullptr) return false;
  tileconv::OutStream stream;
  tileconv::attach_out_stream(stream, data, tileconv::kFrBufferSize);
  const auto tiles = static_cast<std::int64_t>(bg.tiles.size());
  const auto height = static_cast<std::int32_t>(tileconv::fr_tileset_rows(tiles) * 8);
  const auto size = static_cast<std::int32_t>(tileconv::output_size(true, tileconv::kFrTilesetAcross * 8, height));
  tileconv::Palette palette;
  palette.words = r.picture->palette;
  tileconv::FrFileWriter writer(stream, tileconv::fr_header_of(size, tileconv::kFrTilesetAcross * 8, height, 'B'),
                                tileconv::fr_data_block_length(size), palette);
  writer.begin_tiles();
  for (const auto& tile : bg.tiles) writer.put_tile_rows(tile.data());
  writer.finish();
  if (!tileconv::close_out_stream(stream) || std::rename(temporary.c_str(), target.c_str()) != 0) return false;
  Bytes map(2 * bg.entries.size());
  for (std::size_t i = 0; i < bg.entries.size(); ++i) {
    map[2 * i] = static_cast<std::uint8_t>(bg.entries[i]);
    map[2 * i + 1] = static_cast<std::uint8_t>(bg.entries[i] >> 8);
  }
  return replace_with_file(tileconv::fr_map_path(target), ".floor-map-tmp", map.data(), map.size());
}

bool write_listing_background(tileconv::OutStream& listing, const std::string& target, const Region& r,
                              Bytes& scratch, Background& bg) {
  if (!send_tiles(r, scratch, bg) || !finish_rows(*r.picture)) return false;
  tileconv::ListingWriter writer(listing, target);
  writer.begin_palette();
  for (int i = 0; i < 16; ++i) writer.put_palette_word(i, r.picture->palette[static_cast<std::size_t>(i)]);
  writer.end_palette();
  writer.begin_tiles();
  for (const auto& tile : bg.tiles) tileconv::send_tile(writer, tile.data());
  writer.close_tile_array();
  const std::vector<std::int64_t> lines(static_cast<std::size_t>(r.h / 8), r.w / 8);
  writer.put_map_array("map_" + target, "unsigned short", 4, bg.entries, lines);
  tileconv::flush_out_stream(listing);
  return !listing.failed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tileconv_floor MANIFEST\n");
    return 2;
  }
  std::ifstream manifest(argv[1]);
  tileconv::OutStream listing;
  std::map<std::string, Picture> pictures;
  Region region;
  Bytes scratch;
  std::string tiles = "every";
  bool ok = true;
  for (std::string line; ok && std::getline(manifest, line);) {
    std::istringstream fields(line);
    std::string verb, name, kind, path;
    fields >> verb;
    if (verb == "joblist") {
      fields >> path;
      read_file(path);
    } else if (verb == "listing") {
      fields >> path;
      ok = tileconv::open_out_stream(listing, path, tileconv::kListingBufferSize);
    } else if (verb == "source") {
      fields >> name >> kind >> path;
      Picture& picture = pictures[name];
      if (kind == "bmp") {
        ok = open_bmp(path, picture);
      } else if (kind == "pngrows" || kind == "gifrows") {
        picture.file = read_file(path);
        ok = kind == "pngrows" ? start_png_rows(picture) : start_gif_rows(picture);
      } else {
        const Bytes bytes = read_file(path);
        ok = kind == "rle8" ? decode_rle8(bytes, picture) : kind == "png" ? decode_png(bytes, picture)
                                                                          : decode_gif(bytes, picture);
      }
    } else if (verb == "stat") {
      fields >> path;
      struct stat status {};
      ok = ::stat(path.c_str(), &status) == 0;
    } else if (verb == "region") {
      fields >> name >> region.x >> region.y >> region.w >> region.h;
      region.picture = &pictures[name];
    } else if (verb == "tiles") {
      fields >> tiles;
    } else if (verb == "fr" || verb == "list") {
      fields >> path;
      Background bg;
      bg.across = tiles == "unique-h" || tiles == "unique-hv";
      bg.down = tiles == "unique-v" || tiles == "unique-hv";
      if (tiles == "every") {
        ok = verb == "fr" ? write_fr(path, region, scratch) : write_listing(listing, path, region, scratch);
      } else {
        ok = verb == "fr" ? write_fr_background(path, region, scratch, bg)
                          : write_listing_background(listing, path, region, scratch, bg);
      }
    }
    if (!ok) std::fprintf(stderr, "tileconv_floor: %s failed\n", line.c_str());
  }
  for (auto& [name, picture] : pictures) {
    if (picture.fd >= 0) ::close(picture.fd);
  }
  ok = tileconv::close_out_stream(listing) && ok;
  return ok ? 0 : 1;
}
