#include "gba_fixture.h"

#include <cstdio>

#include "png_builder.h"

namespace tileconv::test {
namespace {

constexpr unsigned kScreenRows = 20;  // 160 pixels

// A well-mixed 32-bit value of `value`: the pixels of a tile look like
// noise, so that no tile equals another or its own flips.
std::uint32_t mixed(std::uint32_t value) {
  value ^= value >> 16;
  value *= 0x7FEB352Du;
  value ^= value >> 15;
  value *= 0x846CA68Bu;
  value ^= value >> 16;
  return value;
}

// Colour n of the background: a 15-bit word that no other n below 32768
// has (an odd factor is a bijection modulo 2^15), each channel's lower 3
// bits set too, which the GBA drops.
Colour colour_number(unsigned n) {
  const unsigned word = (n * 0x2F1Bu + 0x1234u) & 0x7FFFu;
  auto channel = [&](unsigned shift, unsigned low) {
    return static_cast<std::uint8_t>((word >> shift & 0x1Fu) << 3 | ((n + low) & 7u));
  };
  return {channel(10, 5), channel(5, 3), channel(0, 1), 0};
}

std::vector<std::array<std::uint8_t, 64>> noise_tiles(unsigned count, unsigned colours) {
  std::vector<std::array<std::uint8_t, 64>> tiles(count);
  for (unsigned t = 0; t < count; ++t) {
    for (unsigned pixel = 0; pixel < 64; ++pixel) {
      tiles[t][pixel] = static_cast<std::uint8_t>(mixed(t * 64 + pixel) % colours);
    }
  }
  tiles[0][0] = 0;  // the picture's first pixel is the backdrop, as a converter takes its colour 0
  return tiles;
}

// Each tile twice, the second time 10 rows lower with other flips and
// another palette; cell (0, 0) unflipped in palette 0.
std::vector<GbaCell> cells_of(unsigned width, unsigned tiles, unsigned palettes) {
  std::vector<GbaCell> cells;
  for (unsigned cell = 0; cell < width * kScreenRows; ++cell) {
    const unsigned column = cell % width, row = cell / width, flips = (column + row + row / 10) % 4;
    cells.push_back({cell % tiles, (flips & 1) != 0, (flips & 2) != 0, (column + 3 * row + row / 10) % palettes});
  }
  return cells;
}

// Half as many tiles as cells: each drawn twice, 10 rows apart.
GbaBackground background(unsigned tile_bits, unsigned palettes, unsigned width) {
  GbaBackground bg;
  bg.tile_bits = tile_bits;
  bg.width = width;
  bg.height = kScreenRows;
  const unsigned palette_size = 1u << tile_bits, tiles = width * kScreenRows / 2;
  bg.tiles = noise_tiles(tiles, palette_size);
  for (unsigned entry = 0; entry < palettes * palette_size; ++entry) {
    bg.colours.push_back(colour_number(entry % palette_size == 0 ? 0 : entry));  // entry 0 alike in each
  }
  bg.cells = cells_of(bg.width, tiles, palettes);
  return bg;
}

std::uint16_t colour_word(const Colour& colour) {
  return static_cast<std::uint16_t>(colour[2] >> 3 | (colour[1] >> 3) << 5 | (colour[0] >> 3) << 10);
}

std::uint16_t map_entry(const GbaBackground& bg, const GbaCell& cell) {
  const unsigned palette = bg.tile_bits == 4 ? cell.palette << 12 : 0;
  return static_cast<std::uint16_t>(cell.tile | (cell.hflip ? 1u << 10 : 0) | (cell.vflip ? 1u << 11 : 0) | palette);
}

void put_le16(Bytes& bytes, unsigned value) {
  bytes.push_back(static_cast<std::uint8_t>(value));
  bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

const char* c_type_of(unsigned unit_bytes) {
  return unit_bytes == 1 ? "unsigned char" : unit_bytes == 2 ? "unsigned short" : "unsigned long";
}

// Elements of `unit_bytes` bytes, each the next bytes little-endian.
std::vector<unsigned long> elements_of(const Bytes& bytes, unsigned unit_bytes) {
  std::vector<unsigned long> elements;
  for (std::size_t at = 0; at + unit_bytes <= bytes.size(); at += unit_bytes) {
    unsigned long element = 0;
    for (unsigned k = 0; k < unit_bytes; ++k) element |= static_cast<unsigned long>(bytes[at + k]) << (8 * k);
    elements.push_back(element);
  }
  return elements;
}

std::vector<unsigned long> words_of(const Bytes& bytes) { return elements_of(bytes, 2); }

std::string c_array(const std::string& declaration, const std::vector<unsigned long>& elements) {
  std::string text = declaration + " = {";
  for (std::size_t i = 0; i < elements.size(); ++i) {
    char element[16];
    std::snprintf(element, sizeof element, "0x%lXu,", elements[i]);
    text += (i % 16 == 0 ? "\n\t" : " ") + std::string(element);
  }
  return text + "\n};\n";
}

std::string declaration(const std::string& qualifier, const char* type, const std::string& name, std::size_t size) {
  return qualifier + type + " " + name + "[" + std::to_string(size) + "]";
}

}  // namespace

GbaBackground four_bit_background() { return background(4, 4, 30); }

GbaBackground eight_bit_background() { return background(8, 1, 30); }

GbaBackground gba_background_of_width(unsigned tile_bits, unsigned width) {
  return tile_bits == 4 ? background(4, 4, width) : background(8, 1, width);
}

GbaBackground gba_left_columns(const GbaBackground& bg, unsigned width) {
  GbaBackground left = bg;
  left.width = width;
  left.cells.clear();
  for (unsigned row = 0; row < bg.height; ++row) {
    for (unsigned column = 0; column < width; ++column) left.cells.push_back(bg.cells[row * bg.width + column]);
  }
  return left;
}

Bytes gba_tile_bytes(const GbaBackground& bg) {
  Bytes bytes;
  for (const auto& tile : bg.tiles) {
    for (unsigned pixel = 0; pixel < 64; pixel += bg.tile_bits == 4 ? 2 : 1) {
      bytes.push_back(bg.tile_bits == 4 ? static_cast<std::uint8_t>(tile[pixel] | tile[pixel + 1] << 4) : tile[pixel]);
    }
  }
  return bytes;
}

Bytes gba_map_bytes(const GbaBackground& bg) {
  Bytes bytes;
  for (const GbaCell& cell : bg.cells) put_le16(bytes, map_entry(bg, cell));
  return bytes;
}

Bytes gba_palette_bytes(const GbaBackground& bg) {
  Bytes bytes;
  for (const Colour& colour : bg.colours) put_le16(bytes, colour_word(colour));
  return bytes;
}

std::string gba_c_arrays(const GbaBackground& bg, const std::string& name, unsigned unit_bytes, bool constant) {
  const std::string qualifier = constant ? "const " : "";
  const auto tiles = elements_of(gba_tile_bytes(bg), unit_bytes);
  const auto palettes = words_of(gba_palette_bytes(bg)), map = words_of(gba_map_bytes(bg));
  return c_array(declaration(qualifier, "unsigned short", "pal_" + name, palettes.size()), palettes) +
         c_array(declaration(qualifier, c_type_of(unit_bytes), name, tiles.size()), tiles) +
         c_array(declaration(qualifier, "unsigned short", "map_" + name, map.size()), map);
}

std::string gba_c_header(const GbaBackground& bg, const std::string& name, unsigned unit_bytes) {
  const std::size_t tiles = gba_tile_bytes(bg).size() / unit_bytes;
  return "extern " + declaration("const ", "unsigned short", "pal_" + name, bg.colours.size()) + ";\n" + "extern " +
         declaration("const ", c_type_of(unit_bytes), name, tiles) + ";\n" + "extern " +
         declaration("const ", "unsigned short", "map_" + name, bg.cells.size()) + ";\n";
}

Colour gba_shown_colour(const GbaBackground& bg, unsigned x, unsigned y) {
  const GbaCell& cell = bg.cells[y / 8 * bg.width + x / 8];
  const unsigned column = cell.hflip ? 7 - x % 8 : x % 8, row = cell.vflip ? 7 - y % 8 : y % 8;
  const unsigned index = bg.tiles[cell.tile][row * 8 + column];
  if (index == 0) return bg.colours[0];
  return bg.colours[(bg.tile_bits == 4 ? cell.palette * 16 : 0) + index];
}

Bytes gba_picture_png(const GbaBackground& bg) {
  PngRecipe recipe;
  recipe.width = bg.width * 8;
  recipe.height = bg.height * 8;
  recipe.colour_type = 2;
  recipe.colour = [&bg](int x, int y) {
    return gba_shown_colour(bg, static_cast<unsigned>(x), static_cast<unsigned>(y));
  };
  return build_png(recipe);
}

}  // namespace tileconv::test
