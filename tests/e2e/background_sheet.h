// Test pictures of backgrounds: sheets of cells built from patterns and
// their flips, the arrays and files a background record writes read back,
// and the map drawn back from its tileset against the sheet's region.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "png_builder.h"
#include "run_tool.h"

namespace tileconv::test {

inline const std::string kMark = "#tileconv format=2\n";

using TilePixels = std::array<std::array<std::uint8_t, 8>, 8>;  // [row][column]

// Patterns of no symmetry: every flip of one differs from it and from every
// flip of the others.
inline TilePixels pattern(int which) {
  TilePixels tile{};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) tile[y][x] = static_cast<std::uint8_t>((x * 3 + y * 5 + x * y + which * 7) % 15 + 1);
  }
  return tile;
}

// A cell of a test picture: a pattern (-1 for all zeros) and its flips.
struct Cell {
  int pattern = -1;
  bool hflip = false;
  bool vflip = false;
};

inline std::uint8_t cell_pixel(const Cell& cell, int x, int y) {
  if (cell.pattern < 0) return 0;
  return pattern(cell.pattern)[cell.vflip ? 7 - y : y][cell.hflip ? 7 - x : x];
}

// An 8-bit sheet whose region at (`left`, `top`) holds `cells` (`across`
// cells a row); the rest of the sheet is noise that no cell repeats.
struct Sheet {
  std::vector<Cell> cells;
  int across = 0;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;

  int down() const { return static_cast<int>(cells.size()) / across; }
  bool in_region(int x, int y) const {
    return x >= left && y >= top && x < left + 8 * across && y < top + 8 * down();
  }
  std::uint8_t pixel(int x, int y) const {
    if (!in_region(x, y)) return static_cast<std::uint8_t>((x * 7 + y * 13) % 16);
    const int cx = (x - left) / 8;
    const int cy = (y - top) / 8;
    return cell_pixel(cells[static_cast<std::size_t>(cy * across + cx)], (x - left) % 8, (y - top) % 8);
  }
  Bytes bmp() const {
    BmpRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.colours = example_colours();
    recipe.pixel = [this](int k, int r) { return pixel(k, r); };
    return build_bmp(recipe);
  }
  std::string region() const {
    return std::to_string(left) + " " + std::to_string(top) + " " + std::to_string(8 * across) + " " +
           std::to_string(8 * down());
  }
};

inline Sheet sheet_of(std::vector<Cell> cells, int across, int left = 0, int top = 0) {
  Sheet sheet;
  sheet.cells = std::move(cells);
  sheet.across = across;
  sheet.left = left;
  sheet.top = top;
  sheet.width = left + 8 * across + 8;
  sheet.height = top + 8 * sheet.down() + 8;
  return sheet;
}

// Every 0x... number of the array `name` of `listing`, in order; empty where
// the listing has no such array.
inline std::vector<std::uint32_t> array_numbers(const std::string& listing, const std::string& name) {
  std::vector<std::uint32_t> numbers;
  std::size_t at = 0;
  for (;;) {
    at = listing.find(" " + name + "[", at);
    if (at == std::string::npos) return numbers;
    const std::size_t line_start = listing.rfind('\n', at);
    const std::size_t start = line_start == std::string::npos ? 0 : line_start + 1;
    if (listing.compare(start, 1, "\t") != 0) break;
    at += 1;
  }
  const std::size_t open = listing.find('{', at);
  const std::size_t close = listing.find("};", open);
  for (std::size_t p = listing.find("0x", open); p != std::string::npos && p < close; p = listing.find("0x", p + 2)) {
    numbers.push_back(static_cast<std::uint32_t>(std::stoul(listing.substr(p + 2, 8), nullptr, 16)));
  }
  return numbers;
}

// The tile array's tiles as pixels: 16 words a tile, each word four pixels
// as the stored bytes hold them, the left one of a byte in its upper half.
inline std::vector<TilePixels> tiles_of(const std::vector<std::uint32_t>& words) {
  std::vector<TilePixels> tiles(words.size() / 16);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::uint32_t w = words[i];
    const std::uint8_t four[4] = {static_cast<std::uint8_t>((w >> 4) & 15), static_cast<std::uint8_t>(w & 15),
                                  static_cast<std::uint8_t>((w >> 12) & 15), static_cast<std::uint8_t>((w >> 8) & 15)};
    TilePixels& tile = tiles[i / 16];
    const std::size_t row = (i % 16) / 2;
    const std::size_t column = (i % 2) * 4;
    for (std::size_t k = 0; k < 4; ++k) tile[row][column + k] = four[k];
  }
  return tiles;
}

inline TilePixels flipped(const TilePixels& tile, bool across, bool down) {
  TilePixels out{};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) out[y][x] = tile[down ? 7 - y : y][across ? 7 - x : x];
  }
  return out;
}

// The fields of an entry of the default layout.
struct Entry {
  std::uint32_t tile;
  bool hflip;
  bool vflip;
  std::uint32_t palette;
};
inline Entry default_entry(std::uint32_t e) { return {e & 0x7FF, ((e >> 11) & 1) != 0, ((e >> 12) & 1) != 0, e >> 13}; }

// Draws the map back from the tileset and checks it against the sheet's
// region, pixel for pixel.
inline void expect_map_draws_region(const Sheet& sheet, const std::vector<TilePixels>& tiles,
                             const std::vector<std::uint32_t>& map, std::uint32_t tile_base = 0) {
  ASSERT_EQ(map.size(), sheet.cells.size());
  for (std::size_t i = 0; i < map.size(); ++i) {
    const Entry entry = default_entry(map[i]);
    ASSERT_GE(entry.tile, tile_base) << "cell " << i;
    ASSERT_LT(entry.tile - tile_base, tiles.size()) << "cell " << i;
    const TilePixels drawn = flipped(tiles[entry.tile - tile_base], entry.hflip, entry.vflip);
    const int cx = static_cast<int>(i) % sheet.across;
    const int cy = static_cast<int>(i) / sheet.across;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        ASSERT_EQ(drawn[y][x], sheet.pixel(sheet.left + 8 * cx + x, sheet.top + 8 * cy + y))
            << "cell " << i << " pixel " << x << "," << y;
      }
    }
  }
}

// No two tiles of the set are equal under the flips `choice` allows.
inline void expect_no_tile_twice(const std::vector<TilePixels>& tiles, const std::string& choice) {
  const bool across = choice == "unique-h" || choice == "unique-hv";
  const bool down = choice == "unique-v" || choice == "unique-hv";
  for (std::size_t a = 0; a < tiles.size(); ++a) {
    for (std::size_t b = a + 1; b < tiles.size(); ++b) {
      EXPECT_NE(tiles[a], tiles[b]) << a << " " << b;
      for (const auto& [h, v] : {std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
        if ((h && !across) || (v && !down)) continue;
        EXPECT_NE(tiles[a], flipped(tiles[b], h, v)) << a << " " << b << " flipped " << h << v;
      }
    }
  }
}

struct Listing {
  RunResult result;
  std::string text;
};

inline Listing run_list(const TempDir& dir, const Sheet& sheet, const std::string& records,
                 std::vector<std::string> arguments = {}) {
  dir.write("bg.bmp", sheet.bmp());
  dir.write("format.txt", kMark + records);
  arguments.insert(arguments.begin(), "--messages=en");
  Listing out;
  out.result = run_tileconv(dir, arguments);
  if (dir.exists("output.txt")) out.text = to_string(dir.read("output.txt"));
  return out;
}

// A pattern as it is, flipped each way, again, and blank cells.
inline const std::vector<Cell> kFlippedCells = {
    {0, false, false}, {0, true, false}, {0, false, true}, {0, true, true}, {},
    {1, false, false}, {}, {1, false, false}, {0, false, false}, {1, true, true},
};

// The tiles of an FR tileset: after the 16-byte header and the palette, 32
// bytes a tile, each row's four bytes two pixels each, the left one in the
// upper half.
inline std::vector<TilePixels> fr_tiles(const Bytes& file) {
  std::vector<std::uint32_t> words;
  for (std::size_t at = 48; at + 1 < file.size(); at += 2) words.push_back(file[at] | (file[at + 1] << 8));
  return tiles_of(words);
}

inline std::vector<std::uint32_t> little_endian_16(const Bytes& file) {
  std::vector<std::uint32_t> entries;
  for (std::size_t at = 0; at + 1 < file.size(); at += 2) entries.push_back(file[at] | (file[at + 1] << 8));
  return entries;
}


}  // namespace tileconv::test
