#include "png_builder.h"

#include <spng.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace tileconv::test {
namespace {

int channels_of(int colour_type) {
  switch (colour_type) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
  }
}

// Channel c of pixel (k, r), in the picture's bit depth.
unsigned sample_of(const PngRecipe& recipe, int k, int r, int c) {
  const bool grey = recipe.colour_type == 0 || recipe.colour_type == 4 || recipe.colour_type == 3;
  const bool alpha_channel = c == channels_of(recipe.colour_type) - 1 && (recipe.colour_type & 4) != 0;
  unsigned value = recipe.pixel(k, r);
  if (recipe.colour) {
    const Colour colour = recipe.colour(k, r);
    if (alpha_channel) {
      value = colour[3];
    } else if (!grey) {
      value = colour[static_cast<std::size_t>(2 - c)];  // red, green, blue from blue, green, red
    }
  }
  if (recipe.bit_depth == 16) return (value & 0xFF) << 8 | 0xA5;
  return value & ((1u << recipe.bit_depth) - 1);
}

// Rows as the PNG stores them before filtering: samples packed from the
// upper bits, 16-bit samples big-endian.
Bytes raw_rows(const PngRecipe& recipe) {
  const int channels = channels_of(recipe.colour_type);
  const std::size_t row_bits = std::size_t{recipe.width} * static_cast<std::size_t>(channels * recipe.bit_depth);
  const std::size_t row_bytes = (row_bits + 7) / 8;
  Bytes rows(row_bytes * recipe.height, 0);
  for (std::uint32_t r = 0; r < recipe.height; ++r) {
    std::uint8_t* row = rows.data() + r * row_bytes;
    for (std::uint32_t k = 0; k < recipe.width; ++k) {
      for (int c = 0; c < channels; ++c) {
        const unsigned value = sample_of(recipe, static_cast<int>(k), static_cast<int>(r), c);
        const std::size_t sample = k * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c);
        if (recipe.bit_depth == 16) {
          row[2 * sample] = static_cast<std::uint8_t>(value >> 8);
          row[2 * sample + 1] = static_cast<std::uint8_t>(value);
        } else {
          const std::size_t bit = sample * static_cast<std::size_t>(recipe.bit_depth);
          row[bit / 8] = static_cast<std::uint8_t>(row[bit / 8] | (value << (8 - recipe.bit_depth - bit % 8)));
        }
      }
    }
  }
  return rows;
}

std::uint8_t* as_bytes(std::string& text) { return reinterpret_cast<std::uint8_t*>(text.data()); }

}  // namespace

Bytes build_png(const PngRecipe& recipe) {
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  if (ctx == nullptr) throw std::runtime_error("spng_ctx_new failed");
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = recipe.width;
  ihdr.height = recipe.height;
  ihdr.bit_depth = static_cast<std::uint8_t>(recipe.bit_depth);
  ihdr.color_type = static_cast<std::uint8_t>(recipe.colour_type);
  ihdr.interlace_method = recipe.interlaced ? 1 : 0;
  int error = spng_set_ihdr(ctx, &ihdr);
  if (error == 0 && recipe.colour_type == 3) {
    spng_plte plte{};
    plte.n_entries = static_cast<std::uint32_t>(recipe.palette.size());
    for (std::size_t i = 0; i < recipe.palette.size() && i < 256; ++i) {
      plte.entries[i] = {recipe.palette[i][2], recipe.palette[i][1], recipe.palette[i][0], 0};
    }
    error = spng_set_plte(ctx, &plte);
  }
  if (error == 0 && (!recipe.trns_alpha.empty() || !recipe.trns_colour.empty())) {
    spng_trns trns{};
    trns.n_type3_entries = static_cast<std::uint32_t>(recipe.trns_alpha.size());
    for (std::size_t i = 0; i < recipe.trns_alpha.size() && i < 256; ++i) trns.type3_alpha[i] = recipe.trns_alpha[i];
    if (recipe.trns_colour.size() == 1) trns.gray = recipe.trns_colour[0];
    if (recipe.trns_colour.size() == 3) {
      trns.red = recipe.trns_colour[0];
      trns.green = recipe.trns_colour[1];
      trns.blue = recipe.trns_colour[2];
    }
    error = spng_set_trns(ctx, &trns);
  }
  Bytes rows = raw_rows(recipe);
  // SPNG_FMT_RAW: the rows as given, 16-bit samples big-endian.
  if (error == 0) error = spng_encode_image(ctx, rows.data(), rows.size(), SPNG_FMT_RAW, SPNG_ENCODE_FINALIZE);
  std::size_t size = 0;
  void* buffer = error == 0 ? spng_get_png_buffer(ctx, &size, &error) : nullptr;
  spng_ctx_free(ctx);
  if (buffer == nullptr) throw std::runtime_error(std::string("cannot encode the PNG: ") + spng_strerror(error));
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  Bytes png(bytes, bytes + size);
  std::free(buffer);
  return png;
}

DecodedPng decode_png(const Bytes& png) {
  DecodedPng decoded;
  spng_ctx* ctx = spng_ctx_new(0);
  if (ctx == nullptr) return decoded;
  spng_ihdr ihdr{};
  spng_plte plte{};
  std::size_t size = 0;
  if (spng_set_png_buffer(ctx, png.data(), png.size()) == 0 && spng_get_ihdr(ctx, &ihdr) == 0 &&
      ihdr.color_type == SPNG_COLOR_TYPE_INDEXED && ihdr.bit_depth == 8 && spng_get_plte(ctx, &plte) == 0 &&
      spng_decoded_image_size(ctx, SPNG_FMT_PNG, &size) == 0) {
    decoded.indices.resize(size);
    if (spng_decode_image(ctx, decoded.indices.data(), size, SPNG_FMT_PNG, 0) == 0) {
      decoded.width = ihdr.width;
      decoded.height = ihdr.height;
      for (std::uint32_t i = 0; i < plte.n_entries; ++i) {
        decoded.palette.push_back({plte.entries[i].blue, plte.entries[i].green, plte.entries[i].red, 0});
      }
    }
  }
  spng_ctx_free(ctx);
  return decoded;
}

Bytes streamed_indexed_png(std::uint32_t width, std::uint32_t height, const std::vector<Colour>& palette,
                           const std::function<void(std::uint32_t r, std::uint8_t* out)>& row) {
  Bytes header(13, 0);
  for (int i = 0; i < 4; ++i) {
    header[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
    header[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
  }
  header[8] = 8;
  header[9] = 3;
  Bytes plte;
  for (const Colour& colour : palette) plte.insert(plte.end(), {colour[2], colour[1], colour[0]});
  z_stream zs{};
  if (deflateInit(&zs, Z_BEST_SPEED) != Z_OK) throw std::runtime_error("deflateInit failed");
  Bytes raw(std::size_t{width} + 1, 0);  // filter type 0, then the row
  Bytes data;
  Bytes out(1 << 16);
  const auto squeeze = [&](int flush) {
    int result = Z_OK;
    do {
      zs.next_out = out.data();
      zs.avail_out = static_cast<uInt>(out.size());
      result = deflate(&zs, flush);
      data.insert(data.end(), out.data(), out.data() + (out.size() - zs.avail_out));
    } while (zs.avail_out == 0 && result != Z_STREAM_END);
  };
  for (std::uint32_t r = 0; r < height; ++r) {
    row(r, raw.data() + 1);
    zs.next_in = raw.data();
    zs.avail_in = static_cast<uInt>(raw.size());
    squeeze(Z_NO_FLUSH);
  }
  squeeze(Z_FINISH);
  deflateEnd(&zs);
  return png_file({png_chunk("IHDR", header), png_chunk("PLTE", plte), png_chunk("IDAT", data), png_chunk("IEND", {})});
}

Bytes png_chunk(const std::string& type, const Bytes& data) {
  Bytes chunk(8, 0);
  const std::uint32_t length = static_cast<std::uint32_t>(data.size());
  for (int i = 0; i < 4; ++i) chunk[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
  std::string name = type;
  std::memcpy(chunk.data() + 4, name.data(), 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  uLong crc = crc32(0, as_bytes(name), 4);
  // No data: zlib takes a null buffer for a request of its initial value.
  if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
  for (int i = 0; i < 4; ++i) chunk.push_back(static_cast<std::uint8_t>(crc >> (24 - 8 * i)));
  return chunk;
}

Bytes png_file(const std::vector<Bytes>& chunks) {
  Bytes file = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  for (const Bytes& chunk : chunks) file.insert(file.end(), chunk.begin(), chunk.end());
  return file;
}

long find_png_chunk(const Bytes& png, const std::string& type) {
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::size_t length = std::size_t{png[at]} << 24 | std::size_t{png[at + 1]} << 16 |
                               std::size_t{png[at + 2]} << 8 | png[at + 3];
    if (std::memcmp(png.data() + at + 4, type.data(), 4) == 0) return static_cast<long>(at);
    at += 12 + length;
  }
  return -1;
}

}  // namespace tileconv::test
