#include "bmp_builder.h"

#include "platform.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace tileconv::test {

std::vector<Colour> example_colours() {
  return {{0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0xFF, 0x00}, {0x00, 0xFF, 0x00, 0x00}, {0xFF, 0x00, 0x00, 0x00},
          {0x12, 0x34, 0x56, 0x78}, {0xFF, 0xFF, 0xFF, 0xFF}, {0x0F, 0x1F, 0x2F, 0x3F}, {0x80, 0x80, 0x80, 0x00},
          {0xC8, 0x64, 0x32, 0x00}, {0x9A, 0xBC, 0xDE, 0x00}, {0x10, 0x20, 0x30, 0x00}, {0xEF, 0xCD, 0xAB, 0x00},
          {0x7F, 0x7F, 0x7F, 0x00}, {0x01, 0x02, 0x03, 0x04}, {0xF0, 0xE0, 0xD0, 0x00}, {0x11, 0x99, 0xEE, 0x00}};
}

void put_u16(Bytes& bytes, std::size_t offset, std::uint32_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put_u32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
  put_u16(bytes, offset, value & 0xFFFF);
  put_u16(bytes, offset + 2, value >> 16);
}

namespace {

Bytes info_header(const BmpRecipe& recipe) {
  Bytes header(recipe.header_size < 40 ? 40 : recipe.header_size, 0);
  if (recipe.header_size == 12) {
    put_u32(header, 0, 12);
    put_u16(header, 4, static_cast<std::uint32_t>(recipe.width));
    put_u16(header, 6, static_cast<std::uint32_t>(recipe.height));
    put_u16(header, 8, 1);
    put_u16(header, 10, recipe.depth);
  } else {
    put_u32(header, 0, recipe.header_size);
    put_u32(header, 4, static_cast<std::uint32_t>(recipe.width));
    put_u32(header, 8, static_cast<std::uint32_t>(recipe.height));
    put_u16(header, 12, 1);
    put_u16(header, 14, recipe.depth);
    put_u32(header, 16, recipe.compression);
    put_u32(header, 32, recipe.colours_used);
  }
  header.resize(recipe.header_size);
  if (recipe.compression == 3 && recipe.header_size >= 52) {
    for (std::size_t i = 0; i < (recipe.header_size >= 56 ? 4u : 3u); ++i) put_u32(header, 40 + 4 * i, recipe.masks[i]);
  }
  return header;
}

// The masks that follow a 40-byte header for BI_BITFIELDS.
Bytes masks_after_header(const BmpRecipe& recipe) {
  Bytes masks;
  if (recipe.compression != 3 || recipe.header_size != 40) return masks;
  masks.resize(12);
  for (std::size_t i = 0; i < 3; ++i) put_u32(masks, 4 * i, recipe.masks[i]);
  return masks;
}

// A 32-bit pixel under the masks: each channel where its mask lies.
std::uint32_t masked_pixel(const BmpRecipe& recipe, const Colour& colour) {
  const std::uint8_t channels[4] = {colour[2], colour[1], colour[0], colour[3]};
  std::uint32_t pixel = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const std::uint32_t mask = recipe.masks[i];
    if (mask == 0) continue;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    pixel |= (std::uint32_t{channels[i]} << shift) & mask;
  }
  return pixel;
}

void put_true_colour(const BmpRecipe& recipe, std::uint8_t* out, const Colour& colour) {
  if (recipe.depth == 32 && recipe.compression == 3) {
    const std::uint32_t pixel = masked_pixel(recipe, colour);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(pixel >> (8 * i));
    return;
  }
  out[0] = colour[0];
  out[1] = colour[1];
  out[2] = colour[2];
  if (recipe.depth == 32) out[3] = colour[3];
}

Bytes colour_table(const BmpRecipe& recipe) {
  const std::size_t entry_size = recipe.header_size == 12 ? 3 : 4;
  Bytes table;
  for (int i = 0; i < recipe.table_entries; ++i) {
    Colour colour = static_cast<std::size_t>(i) < recipe.colours.size() ? recipe.colours[static_cast<std::size_t>(i)]
                                                                        : Colour{};
    table.insert(table.end(), colour.begin(), colour.begin() + static_cast<std::ptrdiff_t>(entry_size));
  }
  return table;
}

// Rows of 1, 4 or 8 bits per pixel, the leftmost pixel in the upper bits;
// rows of other depths are left zero.
Bytes pixel_rows(const BmpRecipe& recipe) {
  const int height = std::abs(recipe.height);
  const std::size_t stride =
      ((std::size_t{recipe.depth} * static_cast<std::size_t>(recipe.width) + 31) & ~std::size_t{31}) / 8;
  Bytes rows(stride * static_cast<std::size_t>(height), 0);
  const int bits = recipe.depth;
  if ((bits == 24 || bits == 32) && recipe.colour) {
    for (int stored = 0; stored < height; ++stored) {
      const int picture_row = recipe.height < 0 ? stored : height - 1 - stored;
      for (int k = 0; k < recipe.width; ++k) {
        put_true_colour(recipe, rows.data() + static_cast<std::size_t>(stored) * stride + static_cast<std::size_t>(k * bits / 8),
                        recipe.colour(k, picture_row));
      }
    }
    return rows;
  }
  if (bits != 1 && bits != 4 && bits != 8) return rows;
  for (int stored = 0; stored < height; ++stored) {
    const int picture_row = recipe.height < 0 ? stored : height - 1 - stored;
    std::uint8_t* row = rows.data() + static_cast<std::size_t>(stored) * stride;
    for (int k = 0; k < recipe.width; ++k) {
      const unsigned value = recipe.pixel(k, picture_row) & ((1u << bits) - 1);
      const int bit = k * bits;
      row[bit / 8] = static_cast<std::uint8_t>(row[bit / 8] | (value << (8 - bits - bit % 8)));
    }
  }
  return rows;
}

}  // namespace

Bytes build_bmp(const BmpRecipe& recipe) {
  const Bytes header = info_header(recipe);
  const Bytes masks = masks_after_header(recipe);
  const Bytes table = colour_table(recipe);
  const bool rle = recipe.compression == 1 || recipe.compression == 2;
  const Bytes pixels = rle ? recipe.rle_data : pixel_rows(recipe);
  const std::size_t offset = 14 + header.size() + masks.size() + table.size();
  Bytes file(offset + pixels.size(), 0);
  file[0] = 'B';
  file[1] = 'M';
  put_u32(file, 2, static_cast<std::uint32_t>(file.size()));
  put_u32(file, 10, static_cast<std::uint32_t>(offset));
  auto at = std::copy(header.begin(), header.end(), file.begin() + 14);
  at = std::copy(masks.begin(), masks.end(), at);
  at = std::copy(table.begin(), table.end(), at);
  std::copy(pixels.begin(), pixels.end(), at);
  return file;
}

Bytes encode_rle8(int width, int height, const std::function<std::uint8_t(int, int)>& pixel) {
  Bytes out;
  int last_row = 0;  // the last stored row that holds a pixel other than 0
  for (int s = 0; s < height; ++s) {
    for (int k = 0; k < width; ++k) {
      if (pixel(k, height - 1 - s) != 0) last_row = s;
    }
  }
  for (int s = 0; s <= last_row; ++s) {
    const int r = height - 1 - s;
    int k = 0;
    while (k < width) {
      int same = 1;
      while (k + same < width && same < 255 && pixel(k + same, r) == pixel(k, r)) ++same;
      if (pixel(k, r) == 0 && same >= 2 && k + same < width) {
        out.insert(out.end(), {0, 2, static_cast<std::uint8_t>(same), 0});
      } else if (same >= 2) {
        out.insert(out.end(), {static_cast<std::uint8_t>(same), pixel(k, r)});
      } else {
        int literal = 1;
        while (k + literal < width && literal < 255 && pixel(k + literal, r) != pixel(k + literal - 1, r)) ++literal;
        if (k + literal < width) --literal;  // the last one starts a run
        if (literal < 3) literal = 1;
        if (literal == 1) {
          out.insert(out.end(), {1, pixel(k, r)});
        } else {
          out.insert(out.end(), {0, static_cast<std::uint8_t>(literal)});
          for (int i = 0; i < literal; ++i) out.push_back(pixel(k + i, r));
          if (literal % 2 != 0) out.push_back(0);
        }
        same = literal;
      }
      k += same;
    }
    if (s != last_row) out.insert(out.end(), {0, 0});
  }
  out.insert(out.end(), {0, 1});
  return out;
}

namespace {

// How many pixels from k on repeat the pattern p(k), p(k + 1), p(k), ...
int alternating_run(int width, int k, const std::function<std::uint8_t(int)>& p) {
  int length = 1;
  while (k + length < width && length < 255 && p(k + length) == p(k + length % 2)) ++length;
  return length;
}

}  // namespace

Bytes encode_rle4(int width, int height, const std::function<std::uint8_t(int, int)>& pixel) {
  Bytes out;
  int last_row = 0;  // the last stored row that holds a pixel other than 0
  for (int s = 0; s < height; ++s) {
    for (int k = 0; k < width; ++k) {
      if ((pixel(k, height - 1 - s) & 15) != 0) last_row = s;
    }
  }
  for (int s = 0; s <= last_row; ++s) {
    const int r = height - 1 - s;
    const auto p = [&](int k) { return static_cast<std::uint8_t>(pixel(k, r) & 15); };
    int k = 0;
    while (k < width) {
      int zeros = 0;
      while (k + zeros < width && zeros < 255 && p(k + zeros) == 0) ++zeros;
      const int run = alternating_run(width, k, p);
      if (zeros >= 2 && k + zeros < width) {
        out.insert(out.end(), {0, 2, static_cast<std::uint8_t>(zeros), 0});
        k += zeros;
      } else if (run >= 4 || width - k < 3) {
        const int n = std::min(run, width - k);
        const std::uint8_t second = n > 1 ? p(k + 1) : 0;
        out.insert(out.end(), {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(p(k) << 4 | second)});
        k += n;
      } else {
        int n = 0;  // an absolute block up to the next run of four
        while (k + n < width && n < 255 && (n < 3 || alternating_run(width, k + n, p) < 4)) ++n;
        out.insert(out.end(), {0, static_cast<std::uint8_t>(n)});
        for (int i = 0; i < n; i += 2) {
          out.push_back(static_cast<std::uint8_t>(p(k + i) << 4 | (i + 1 < n ? p(k + i + 1) : 0)));
        }
        if (((n + 1) / 2) % 2 != 0) out.push_back(0);
        k += n;
      }
    }
    if (s != last_row) out.insert(out.end(), {0, 0});
  }
  out.insert(out.end(), {0, 1});
  return out;
}

Bytes example_bmp(std::int32_t width, std::int32_t height) {
  BmpRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.colours = example_colours();
  return build_bmp(recipe);
}

SourceFile source_file_of(const Bytes& bytes) { return source_file_of_bytes(bytes.data(), bytes.size()); }

Bytes from_hex(const std::string& hex) {
  Bytes bytes;
  std::string digits;
  for (char c : hex) {
    if (std::isxdigit(static_cast<unsigned char>(c)) == 0) continue;
    digits += c;
    if (digits.size() == 2) {
      bytes.push_back(static_cast<std::uint8_t>(std::stoul(digits, nullptr, 16)));
      digits.clear();
    }
  }
  return bytes;
}

Bytes to_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::string to_string(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace tileconv::test
