// Sheets and screens end to end: sprite frames in the sprite hardware's
// order, metatiles and the map that places them, maps padded to the
// screen, the artist's own palette banks, and a tile shared by its packed
// palettes. Every output is taken apart here, tiles, entries and colour
// words by their documented layouts, and drawn back against the picture
// the test built, never against the program's own encoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "background_sheet.h"
#include "png_builder.h"
#include "run_tool.h"

namespace tileconv::test {
namespace {

// An 8-bit indexed picture held as its indices, rows from the top.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> indices;
  std::vector<Colour> colours = example_colours();

  std::uint8_t at(int x, int y) const { return indices[static_cast<std::size_t>(y * width + x)]; }
  void set(int x, int y, std::uint8_t index) { indices[static_cast<std::size_t>(y * width + x)] = index; }
  Bytes bmp() const {
    BmpRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.colours = colours;
    recipe.pixel = [this](int k, int r) { return at(k, r); };
    return build_bmp(recipe);
  }
  Bytes png() const {
    PngRecipe recipe;
    recipe.width = static_cast<std::uint32_t>(width);
    recipe.height = static_cast<std::uint32_t>(height);
    recipe.palette = colours;
    recipe.pixel = [this](int k, int r) { return at(k, r); };
    return build_png(recipe);
  }
  // Draws `tile` (indices plus `add`) at the cell whose top left is (x, y).
  void draw(int x, int y, const TilePixels& tile, int add = 0) {
    for (int r = 0; r < 8; ++r) {
      for (int c = 0; c < 8; ++c) set(x + c, y + r, static_cast<std::uint8_t>(tile[r][c] + add));
    }
  }
  TilePixels cell(int x, int y) const {
    TilePixels tile{};
    for (int r = 0; r < 8; ++r) {
      for (int c = 0; c < 8; ++c) tile[r][c] = at(x + c, y + r);
    }
    return tile;
  }
};

Picture blank_picture(int width, int height) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.indices.assign(static_cast<std::size_t>(width * height), 0);
  return picture;
}

// Patterns of random indices 1 to 15 (a fixed seed): none all zeros, and
// none equal to another or to a flip of itself or of another, which each
// case checks where it counts on it.
std::vector<TilePixels> random_patterns(std::size_t count, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<TilePixels> patterns(count);
  for (TilePixels& tile : patterns) {
    for (auto& row : tile) {
      for (auto& pixel : row) pixel = static_cast<std::uint8_t>(random() % 15 + 1);
    }
  }
  return patterns;
}

void expect_no_symmetry(const std::vector<TilePixels>& patterns) {
  expect_no_tile_twice(patterns, "unique-hv");
  for (const TilePixels& tile : patterns) {
    ASSERT_NE(tile, flipped(tile, true, false));
    ASSERT_NE(tile, flipped(tile, false, true));
    ASSERT_NE(tile, flipped(tile, true, true));
  }
}

struct SheetRun {
  RunResult result;
  std::string listing;
};

SheetRun run_list(const TempDir& dir, const Bytes& picture, const std::string& records,
             std::vector<std::string> arguments = {}) {
  dir.write("bg.bmp", picture);
  dir.write("format.txt", kMark + records);
  arguments.insert(arguments.begin(), {"--messages=en", "-f", "format.txt"});
  SheetRun run;
  run.result = run_tileconv(dir, arguments);
  if (dir.exists("output.txt")) run.listing = to_string(dir.read("output.txt"));
  return run;
}

// The text without its carriage returns: the header's and the listing's
// lines compared whatever their line ends.
std::string without_cr(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

// A map entry's fields, by the bits a layout gives them (-1: none).
struct EntryBits {
  int tile_bits;
  int hflip;
  int vflip;
  int palette_low;
};
constexpr EntryBits kDesignEntry{11, 11, 12, 13};
constexpr EntryBits kGbaEntry{10, 10, 11, 12};  // GBATEK, "BG Map, Text BG Screen (2 bytes per entry)"
constexpr EntryBits kPlainMetatileEntry{16, -1, -1, -1};

Entry entry_of(std::uint32_t value, EntryBits bits) {
  Entry entry{};
  entry.tile = bits.tile_bits >= 32 ? value : value & ((1u << bits.tile_bits) - 1);
  entry.hflip = bits.hflip >= 0 && ((value >> bits.hflip) & 1) != 0;
  entry.vflip = bits.vflip >= 0 && ((value >> bits.vflip) & 1) != 0;
  entry.palette = bits.palette_low >= 0 ? (value >> bits.palette_low) & 15 : 0;
  return entry;
}

// GBA 4-bit tiles: 32 bytes a tile, each byte two pixels, the left one in
// the low half (GBATEK, "LCD VRAM Character Data", 4bit depth).
std::vector<TilePixels> gba_tiles(const Bytes& file) {
  std::vector<TilePixels> tiles(file.size() / 32);
  for (std::size_t i = 0; i < tiles.size() * 32; ++i) {
    TilePixels& tile = tiles[i / 32];
    const std::size_t row = (i % 32) / 4;
    const std::size_t column = (i % 4) * 2;
    tile[row][column] = file[i] & 15;
    tile[row][column + 1] = static_cast<std::uint8_t>(file[i] >> 4);
  }
  return tiles;
}

// The tile words of the listing as the bytes an FR file holds them.
Bytes little_endian_bytes(const std::vector<std::uint32_t>& words) {
  Bytes bytes;
  for (const std::uint32_t word : words) {
    bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(word >> 8));
  }
  return bytes;
}

// The design's colour word of an 8-bit colour whose channels are multiples
// of 17: four bits each, red at 8-11, green at 4-7, blue at 0-3.
std::uint32_t design_word(const Colour& colour) {
  return static_cast<std::uint32_t>((colour[2] / 17) << 8 | (colour[1] / 17) << 4 | colour[0] / 17);
}

// 256 distinct colours whose channels are multiples of 17.
std::vector<Colour> colour_table() {
  std::vector<Colour> colours;
  for (int i = 0; i < 256; ++i) {
    colours.push_back({static_cast<std::uint8_t>(17 * ((i * 7) % 16)), static_cast<std::uint8_t>(17 * (i / 16)),
                       static_cast<std::uint8_t>(17 * (i % 16)), 0});
  }
  return colours;
}

// The column (from 1) of the value of `key=` in the record line `line`.
std::size_t value_column(const std::string& line, const std::string& key) {
  return line.find(" " + key + "=") + key.size() + 3;
}

// ---------------------------------------------------------------- frames

constexpr int kSheetSide = 128;

// A 128 x 128 sheet of 64 frames of 16 x 16, every pixel its own.
Picture frame_sheet() {
  Picture sheet = blank_picture(kSheetSide, kSheetSide);
  std::mt19937 random(48);
  for (auto& index : sheet.indices) index = static_cast<std::uint8_t>(random() % 16);
  return sheet;
}

TEST(SheetFrames, OneRecordGivesEveryFramesTilesAsTheFramesCutOneByOne) {
  const Picture sheet = frame_sheet();
  std::string records = "bg.bmp A 0 0 128 128 s frame-size=16x16\n";
  for (int f = 0; f < 64; ++f) {
    records += "bg.bmp A " + std::to_string(16 * (f % 8)) + " " + std::to_string(16 * (f / 8)) + " 16 16 f" +
               std::to_string(f) + "\n";
  }
  TempDir dir;
  const SheetRun run = run_list(dir, sheet.bmp(), records, {"--header=sheet.h"});
  ASSERT_EQ(run.result.status, 0) << run.result.errors;
  EXPECT_EQ(run.result.errors, "");
  const std::vector<std::uint32_t> words = array_numbers(run.listing, "s");
  std::vector<std::uint32_t> one_by_one;
  for (int f = 0; f < 64; ++f) {
    const std::vector<std::uint32_t> frame = array_numbers(run.listing, "f" + std::to_string(f));
    ASSERT_EQ(frame.size(), 64u);
    one_by_one.insert(one_by_one.end(), frame.begin(), frame.end());
  }
  EXPECT_EQ(words, one_by_one);

  // Each frame's rows of tiles in turn, frame after frame.
  const std::vector<TilePixels> tiles = tiles_of(words);
  ASSERT_EQ(tiles.size(), 256u);
  for (std::size_t t = 0; t < tiles.size(); ++t) {
    const int f = static_cast<int>(t / 4);
    const int k = static_cast<int>(t % 4);
    EXPECT_EQ(tiles[t], sheet.cell(16 * (f % 8) + 8 * (k % 2), 16 * (f / 8) + 8 * (k / 2))) << "tile " << t;
  }

  // One palette, the counts just before it.
  const std::string listing = without_cr(run.listing);
  EXPECT_EQ(array_numbers(run.listing, "pal_s"), array_numbers(run.listing, "pal_f0"));
  EXPECT_EQ(array_numbers(run.listing, "pal_s").size(), 16u);
  EXPECT_EQ(listing.rfind("short pal_s[]"), listing.find("short pal_s[]"));
  EXPECT_EQ(listing.find("#define s_FRAMES 64\n#define s_FRAME_TILES 4\nshort pal_s[]"), 0u) << listing;
  EXPECT_EQ(listing.find("#define f0_FRAMES"), std::string::npos);
  const std::string header = without_cr(to_string(dir.read("sheet.h")));
  EXPECT_NE(header.find("#define s_TILES 256\n#define s_WORDS 4096\n#define s_FRAMES 64\n#define s_FRAME_TILES 4\n"),
            std::string::npos)
      << header;
}

// With tiles=unique-hv the frames' tiles are kept once across the sheet,
// and the frame map (each frame's entries in its rows) draws every frame
// back.
TEST(SheetFrames, TheFrameMapDrawsEveryFrameBackFromTheTileset) {
  const std::vector<TilePixels> patterns = random_patterns(6, 7);
  expect_no_symmetry(patterns);
  Picture sheet = blank_picture(kSheetSide, kSheetSide);
  std::mt19937 random(11);
  for (int y = 0; y < kSheetSide; y += 8) {
    for (int x = 0; x < kSheetSide; x += 8) {
      const std::uint32_t r = random();
      sheet.draw(x, y, flipped(patterns[r % 6], (r >> 8) & 1, (r >> 9) & 1));
    }
  }
  TempDir dir;
  const SheetRun run = run_list(dir, sheet.bmp(), "bg.bmp A 0 0 128 128 s frame-size=16x16 tiles=unique-hv\n",
                           {"--header=sheet.h"});
  ASSERT_EQ(run.result.status, 0) << run.result.errors;
  const std::vector<TilePixels> tiles = tiles_of(array_numbers(run.listing, "s"));
  EXPECT_EQ(tiles.size(), 6u);
  expect_no_tile_twice(tiles, "unique-hv");
  const std::vector<std::uint32_t> map = array_numbers(run.listing, "map_s");
  ASSERT_EQ(map.size(), 256u);
  for (std::size_t i = 0; i < map.size(); ++i) {
    const Entry entry = entry_of(map[i], kDesignEntry);
    ASSERT_LT(entry.tile, tiles.size());
    const int f = static_cast<int>(i / 4);
    const int k = static_cast<int>(i % 4);
    EXPECT_EQ(flipped(tiles[entry.tile], entry.hflip, entry.vflip),
              sheet.cell(16 * (f % 8) + 8 * (k % 2), 16 * (f / 8) + 8 * (k / 2)))
        << "frame " << f << " cell " << k;
  }
  // Two entries a line: a frame's row of cells.
  EXPECT_NE(run.listing.find("map_s[]={\r\n\t0x"), std::string::npos);
  const std::size_t first_line = run.listing.find("\t0x", run.listing.find("map_s[]"));
  EXPECT_EQ(run.listing.find("\r\n", first_line) - first_line, std::string("\t0x0000, 0x0000, ").size());
  const std::string header = without_cr(to_string(dir.read("sheet.h")));
  EXPECT_NE(header.find("#define s_MAP_WIDTH 2\n#define s_MAP_HEIGHT 128\n"), std::string::npos) << header;
  EXPECT_NE(header.find("#define s_FRAMES 64\n#define s_FRAME_TILES 4\n"), std::string::npos) << header;
}

// frame-layout=2d:N: each frame a block at the next free place of a grid N
// tiles wide; the tiles are the grid's rows, its empty places zeros.
TEST(SheetFrames, TwoDimensionalLayoutsPlaceEachFrameAsABlockOfTheGrid) {
  struct Case {
    std::string region;  // "WIDTH HEIGHT"
    std::string options;
    int region_across;
    std::vector<int> cell_of_tile;  // the region's cell (rows from the top), -1 a zero tile
    int frames;
    int frame_tiles;
  };
  const std::vector<Case> cases = {
      {"48 16", "frame-size=16x16 frame-layout=2d:4", 6, {0, 1, 2, 3, 6, 7, 8, 9, 4, 5, -1, -1, 10, 11, -1, -1}, 3, 4},
      {"48 16", "frame-size=16x16 frame-layout=2d:5", 6,
       {0, 1, 2, 3, -1, 6, 7, 8, 9, -1, 4, 5, -1, -1, -1, 10, 11, -1, -1, -1}, 3, 4},
      {"48 16", "frame-size=16x16 frame-layout=2d:6", 6, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 3, 4},
      {"48 16", "frame-size=16x16 frame-layout=2d:2", 6, {0, 1, 6, 7, 2, 3, 8, 9, 4, 5, 10, 11}, 3, 4},
      {"48 16", "frame-size=16x16 frame-layout=1d", 6, {0, 1, 6, 7, 2, 3, 8, 9, 4, 5, 10, 11}, 3, 4},
      {"24 16", "frame-size=8x16 frame-layout=2d:2", 3, {0, 1, 3, 4, 2, -1, 5, -1}, 3, 2},
      // Frames in rows from the top: the second row's after the first's.
      {"32 32", "frame-size=16x16 frame-layout=2d:8", 4,
       {0, 1, 2, 3, 8, 9, 10, 11, 4, 5, 6, 7, 12, 13, 14, 15}, 4, 4},
      {"16 32", "frame-size=16x32 frame-layout=2d:3", 2, {0, 1, -1, 2, 3, -1, 4, 5, -1, 6, 7, -1}, 1, 8},
  };
  const std::vector<TilePixels> patterns = random_patterns(16, 3);
  Picture picture = blank_picture(48, 32);
  for (int c = 0; c < 24; ++c) picture.draw(8 * (c % 6), 8 * (c / 6), patterns[static_cast<std::size_t>(c % 16)]);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options + " on " + c.region);
    // Each case's region as its own picture, so that its cells count in
    // its own rows.
    Picture region = blank_picture(8 * c.region_across, 32);
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < region.width; ++x) region.set(x, y, picture.at(x, y));
    }
    TempDir dir;
    const SheetRun run = run_list(dir, region.bmp(), "bg.bmp A 0 0 " + c.region + " s " + c.options + "\n");
    ASSERT_EQ(run.result.status, 0) << run.result.errors;
    const std::vector<TilePixels> tiles = tiles_of(array_numbers(run.listing, "s"));
    ASSERT_EQ(tiles.size(), c.cell_of_tile.size());
    for (std::size_t t = 0; t < tiles.size(); ++t) {
      const int cell = c.cell_of_tile[t];
      const TilePixels expected = cell < 0 ? TilePixels{} : region.cell(8 * (cell % c.region_across), 8 * (cell / c.region_across));
      EXPECT_EQ(tiles[t], expected) << "tile " << t;
    }
    const std::string listing = without_cr(run.listing);
    EXPECT_EQ(listing.find("#define s_FRAMES " + std::to_string(c.frames) + "\n#define s_FRAME_TILES " +
                           std::to_string(c.frame_tiles) + "\n"),
              0u)
        << listing;
  }
}

// A region that is not a whole number of frames (or of metatiles) turns
// its record away with its message; the records around it are whole, and
// --strict counts it.
TEST(SheetFrames, ARegionNotWholeBlocksIsTurnedAway) {
  struct Case {
    std::string region;
    std::string options;
    std::string message;  // after "format.txt:3: bg.bmp -> b: "
  };
  const std::vector<Case> cases = {
      {"0 0 24 16", "frame-size=16x16",
       "the region 0,0 24x16 of bg.bmp does not cut into whole blocks of frame-size=16x16"},
      {"8 16 16 24", "frame-size=16x16 tiles=unique",
       "the region 8,16 16x24 of bg.bmp does not cut into whole blocks of frame-size=16x16"},
      {"0 0 32 32", "frame-size=32x64 frame-layout=2d:4",
       "the region 0,0 32x32 of bg.bmp does not cut into whole blocks of frame-size=32x64"},
      {"0 0 24 16", "tiles=unique metatiles=2x2",
       "the region 0,0 24x16 of bg.bmp does not cut into whole blocks of metatiles=2x2"},
      {"0 0 32 24", "tiles=unique metatiles=4x2 map-size=8x8",
       "the region 0,0 32x24 of bg.bmp does not cut into whole blocks of metatiles=4x2"},
  };
  const Picture picture = frame_sheet();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const std::string records = "bg.bmp A 0 0 32 32 a frame-size=16x16\nbg.bmp A " + c.region + " b " + c.options +
                                "\nbg.bmp A 0 0 32 32 c frame-size=16x16\n";
    TempDir dir;
    const SheetRun run = run_list(dir, picture.bmp(), records);
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(run.result.errors, system_lines("format.txt:3: bg.bmp -> b: " + c.message + "\n"));
    EXPECT_EQ(run.listing.find("_b"), std::string::npos) << run.listing;
    EXPECT_EQ(run.listing.find(" b["), std::string::npos) << run.listing;
    EXPECT_EQ(array_numbers(run.listing, "a"), array_numbers(run.listing, "c"));
    EXPECT_EQ(array_numbers(run.listing, "a").size(), 256u);

    TempDir strict;
    EXPECT_EQ(run_list(strict, picture.bmp(), records, {"--strict"}).result.status, 1);
  }
}

// ------------------------------------------------------------- metatiles

constexpr int kBlocksAcross = 8;
constexpr int kBlocksDown = 6;

// A level of 8 x 6 blocks of 2 x 2 cells, built from 20 blocks of their
// own patterns: each block placed once in a shuffled order, then at
// random; where `flips`, every place but a block's first at random flipped
// across, down or both (a block flipped: its cells mirrored, each cell
// flipped alike).
struct Level {
  Picture picture;
  std::vector<std::pair<int, int>> placed;  // block, flips (1 across, 2 down)
};

Level level_of(bool flips) {
  const std::vector<TilePixels> patterns = random_patterns(80, 20);
  expect_no_symmetry(patterns);
  Level level;
  level.picture = blank_picture(16 * kBlocksAcross, 16 * kBlocksDown);
  std::mt19937 random(2024);
  std::vector<int> order(20);
  for (int b = 0; b < 20; ++b) order[static_cast<std::size_t>(b)] = b;
  std::shuffle(order.begin(), order.end(), random);
  for (int place = 0; place < kBlocksAcross * kBlocksDown; ++place) {
    const int block = place < 20 ? order[static_cast<std::size_t>(place)] : static_cast<int>(random() % 20);
    const int flip = flips && place >= 20 ? static_cast<int>(random() % 4) : 0;
    level.placed.emplace_back(block, flip);
    const bool across = (flip & 1) != 0;
    const bool down = (flip & 2) != 0;
    for (int k = 0; k < 4; ++k) {
      const int cx = k % 2;
      const int cy = k / 2;
      const int from = (down ? 1 - cy : cy) * 2 + (across ? 1 - cx : cx);
      level.picture.draw(16 * (place % kBlocksAcross) + 8 * cx, 16 * (place / kBlocksAcross) + 8 * cy,
                         flipped(patterns[static_cast<std::size_t>(4 * block + from)], across, down));
    }
  }
  return level;
}

// The level drawn back from a tileset, a metatile table (4 entries a
// metatile, its cells in rows) and a map of metatiles, against the picture.
void expect_level_drawn_back(const Level& level, const std::vector<TilePixels>& tiles,
                             const std::vector<std::uint32_t>& table, EntryBits table_bits,
                             const std::vector<std::uint32_t>& map, EntryBits map_bits) {
  ASSERT_EQ(map.size(), static_cast<std::size_t>(kBlocksAcross * kBlocksDown));
  for (std::size_t place = 0; place < map.size(); ++place) {
    const Entry block = entry_of(map[place], map_bits);
    ASSERT_LT(4 * block.tile, table.size()) << "place " << place;
    for (int k = 0; k < 4; ++k) {
      const int cx = k % 2;
      const int cy = k / 2;
      const int from = (block.vflip ? 1 - cy : cy) * 2 + (block.hflip ? 1 - cx : cx);
      const Entry cell = entry_of(table[4 * block.tile + static_cast<std::size_t>(from)], table_bits);
      ASSERT_LT(cell.tile, tiles.size());
      const TilePixels drawn = flipped(tiles[cell.tile], cell.hflip != block.hflip, cell.vflip != block.vflip);
      const int x = 16 * (static_cast<int>(place) % kBlocksAcross) + 8 * cx;
      const int y = 16 * (static_cast<int>(place) / kBlocksAcross) + 8 * cy;
      EXPECT_EQ(drawn, level.picture.cell(x, y)) << "place " << place << " cell " << k;
    }
  }
}

const std::string kFlippingEntry = "16le,tile:0-9,hflip:10,vflip:11";
constexpr EntryBits kFlippingBits{10, 10, 11, -1};

TEST(SheetMetatiles, EachDistinctBlockIsStoredOnceAndTheMapDrawsTheLevelBack) {
  struct Case {
    bool flips_placed;
    std::string options;
    EntryBits map_bits;
    bool finds_flips;
  };
  const std::vector<Case> cases = {
      {false, "tiles=unique metatiles=2x2", kPlainMetatileEntry, false},
      {false, "tiles=unique-hv metatiles=2x2 metatiles-flip=yes metatile-entry=" + kFlippingEntry, kFlippingBits, true},
      {true, "tiles=unique-hv metatiles=2x2 metatiles-flip=yes metatile-entry=" + kFlippingEntry, kFlippingBits, true},
      {true, "tiles=unique-hv metatiles=2x2 metatile-entry=" + kFlippingEntry, kFlippingBits, false},
      {true, "tiles=unique-hv metatiles=2x2 metatiles-flip=no", kPlainMetatileEntry, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options + (c.flips_placed ? ", flipped blocks" : ""));
    const Level level = level_of(c.flips_placed);
    TempDir dir;
    const SheetRun run = run_list(dir, level.picture.bmp(), "bg.bmp A 0 0 128 96 lv " + c.options + "\n",
                             {"--header=lv.h"});
    ASSERT_EQ(run.result.status, 0) << run.result.errors;
    const std::vector<TilePixels> tiles = tiles_of(array_numbers(run.listing, "lv"));
    EXPECT_EQ(tiles.size(), 80u);
    const std::vector<std::uint32_t> table = array_numbers(run.listing, "metatiles_lv");
    const std::set<std::pair<int, int>> distinct(level.placed.begin(), level.placed.end());
    const std::size_t metatiles = c.finds_flips ? 20 : distinct.size();
    if (c.flips_placed && !c.finds_flips) {
      EXPECT_GT(metatiles, 20u);
    }
    EXPECT_EQ(table.size(), 4 * metatiles);
    const std::vector<std::uint32_t> map = array_numbers(run.listing, "map_lv");
    expect_level_drawn_back(level, tiles, table, kDesignEntry, map, c.map_bits);
    // The table before the map, one metatile a line.
    EXPECT_LT(run.listing.find("metatiles_lv[]"), run.listing.find("map_lv[]"));
    const std::size_t first_line = run.listing.find("\t0x", run.listing.find("metatiles_lv[]"));
    EXPECT_EQ(run.listing.find("\r\n", first_line) - first_line,
              std::string("\t0x0000, 0x0000, 0x0000, 0x0000, ").size());
    const std::string header = without_cr(to_string(dir.read("lv.h")));
    EXPECT_NE(header.find("#define lv_METATILES " + std::to_string(metatiles) +
                          "\nextern unsigned short metatiles_lv[];\n#define lv_MAP_WIDTH 8\n#define lv_MAP_HEIGHT 6\n"),
              std::string::npos)
        << header;
  }
}

// The FR record's table goes to TARGET.meta beside TARGET.map; a binary
// record's too, in the machine's entry; meta= names either, and the list
// of outputs and the depfile name them.
TEST(SheetMetatiles, FrAndBinaryRecordsWriteTheTableBesideTheMap) {
  const Level level = level_of(true);
  const std::string keys = " tiles=unique-hv metatiles=2x2 metatiles-flip=yes metatile-entry=" + kFlippingEntry;
  const std::string records = "bg.bmp A 0 0 128 96 lv" + keys + "\n" + "bg.bmp A 0 0 128 96 lv.fr" + keys + "\n" +
                              "bg.bmp A 0 0 128 96 gba" + keys + " machine=gba kind=binary\n" +
                              "bg.bmp A 0 0 128 96 named.fr" + keys + " meta=blocks.bin\n" +
                              "bg.bmp A 0 0 128 96 own" + keys + " meta=blocks_own\n";
  TempDir dir;
  const SheetRun run = run_list(dir, level.picture.bmp(), records, {"--depfile=lv.d"});
  ASSERT_EQ(run.result.status, 0) << run.result.errors;
  const std::vector<std::uint32_t> words = array_numbers(run.listing, "lv");
  const std::vector<std::uint32_t> table = array_numbers(run.listing, "metatiles_lv");
  const std::vector<std::uint32_t> map = array_numbers(run.listing, "map_lv");
  ASSERT_EQ(table.size(), 80u);

  EXPECT_EQ(little_endian_16(dir.read("lv.fr.meta")), table);
  EXPECT_EQ(little_endian_16(dir.read("lv.fr.map")), map);
  const Bytes fr = dir.read("lv.fr");
  ASSERT_GE(fr.size(), 48 + 2 * words.size());
  EXPECT_EQ(Bytes(fr.begin() + 48, fr.begin() + 48 + static_cast<long>(2 * words.size())), little_endian_bytes(words));
  EXPECT_EQ(fr[8], 16) << "a tileset 16 tiles across";
  expect_level_drawn_back(level, fr_tiles(fr), little_endian_16(dir.read("lv.fr.meta")), kDesignEntry,
                          little_endian_16(dir.read("lv.fr.map")), kFlippingBits);

  EXPECT_EQ(little_endian_16(dir.read("blocks.bin")), table);
  EXPECT_EQ(little_endian_16(dir.read("named.fr.map")), map);
  EXPECT_FALSE(dir.exists("named.fr.meta"));
  EXPECT_EQ(array_numbers(run.listing, "blocks_own"), table);
  EXPECT_EQ(run.listing.find("metatiles_own"), std::string::npos);

  // The machine's own entries in the table, the metatile entry in the map.
  const std::vector<std::uint32_t> gba_table = little_endian_16(dir.read("gba.meta"));
  ASSERT_EQ(gba_table.size(), 80u);
  expect_level_drawn_back(level, gba_tiles(dir.read("gba")), gba_table, kGbaEntry,
                          little_endian_16(dir.read("gba.map")), kFlippingBits);
  EXPECT_EQ(dir.read("gba.pal").size(), 32u);

  const RunResult listed = run_tileconv(dir, {"--messages=en", "-f", "format.txt", "--list-outputs"});
  EXPECT_EQ(listed.status, 0);
  // One path a line, as make and Ninja read them, on every system.
  EXPECT_EQ(listed.console,
            "output.txt\nlv.fr\nlv.fr.meta\nlv.fr.map\ngba\ngba.meta\ngba.map\ngba.pal\nnamed.fr\nblocks.bin\nnamed.fr.map\n");
  EXPECT_EQ(to_string(dir.read("lv.d")),
            "output.txt lv.fr lv.fr.meta lv.fr.map gba gba.meta gba.map gba.pal named.fr blocks.bin named.fr.map: "
            "format.txt bg.bmp\nformat.txt:\nbg.bmp:\n");
}

// ---------------------------------------------------------------- screens

// A picture of 40 x 30 cells, each one of 12 patterns at random.
Picture screen_picture() {
  const std::vector<TilePixels> patterns = random_patterns(12, 5);
  Picture picture = blank_picture(320, 240);
  std::mt19937 random(160);
  for (int y = 0; y < 240; y += 8) {
    for (int x = 0; x < 320; x += 8) picture.draw(x, y, patterns[random() % 12]);
  }
  return picture;
}

TEST(SheetScreens, TheMapIsPaddedToTheMapSizeWithTheFill) {
  struct Case {
    std::string options;
    std::uint32_t fill;
    std::uint32_t tile_base;
    std::uint32_t palette;
  };
  const std::vector<Case> cases = {
      {"tiles=unique map-size=32x32", 0, 0, 0},
      {"tiles=unique map-size=32x32 map-fill=4660", 0x1234, 0, 0},
      {"tiles=unique map-size=32x32 map-fill=65535", 0xFFFF, 0, 0},
      // The blank tile's own entry, its bases packed in.
      {"tiles=unique map-size=32x32 blank=first tile-base=16 palette-base=2", 0x4010, 16, 2},
      {"tiles=unique map-size=32x32 blank=first tile-base=16 palette-base=2 map-fill=7", 7, 16, 2},
      {"tiles=unique map-size=32x32 tile-base=16", 0, 16, 0},
  };
  const Picture picture = screen_picture();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    TempDir dir;
    const SheetRun run = run_list(dir, picture.bmp(), "bg.bmp A 0 0 240 160 scr " + c.options + "\n", {"--header=scr.h"});
    ASSERT_EQ(run.result.status, 0) << run.result.errors;
    const std::vector<TilePixels> tiles = tiles_of(array_numbers(run.listing, "scr"));
    const std::vector<std::uint32_t> map = array_numbers(run.listing, "map_scr");
    ASSERT_EQ(map.size(), 1024u);
    int in_place = 0;
    for (int r = 0; r < 32; ++r) {
      for (int col = 0; col < 32; ++col) {
        const std::uint32_t value = map[static_cast<std::size_t>(r * 32 + col)];
        if (col >= 30 || r >= 20) {
          EXPECT_EQ(value, c.fill) << col << "," << r;
          continue;
        }
        const Entry entry = entry_of(value, kDesignEntry);
        EXPECT_EQ(entry.palette, c.palette);
        ASSERT_GE(entry.tile, c.tile_base);
        ASSERT_LT(entry.tile - c.tile_base, tiles.size());
        EXPECT_EQ(flipped(tiles[entry.tile - c.tile_base], entry.hflip, entry.vflip), picture.cell(8 * col, 8 * r));
        ++in_place;
      }
    }
    EXPECT_EQ(in_place, 600);
    // 32 entries a line.
    const std::size_t first_line = run.listing.find("\t0x", run.listing.find("map_scr[]"));
    EXPECT_EQ(run.listing.find("\r\n", first_line) - first_line, 1 + 32 * std::string("0x0000, ").size());
    const std::string header = without_cr(to_string(dir.read("scr.h")));
    EXPECT_NE(header.find("#define scr_MAP_WIDTH 32\n#define scr_MAP_HEIGHT 32\n"), std::string::npos) << header;
  }
}

// A 64 x 32 map in blocks of 32 x 32 is two screen blocks, the left half's
// entries first, each block's rows of 32 entries in turn: the GBA's text
// screen of 512 x 256 dots takes two 2 KB screen blocks, SC0 left of SC1
// (GBATEK, "LCD I/O BG Control", BGxCNT bits 14-15, and "BG Map, Text BG
// Screen"; the AGB Programming Manual's BG*CNT screen size table gives
// 4 KB of screen data for 512 x 256).
TEST(SheetScreens, A64By32MapInBlocksIsTheTwoScreenBlocksAsTheGbaHoldsThem) {
  const Picture picture = screen_picture();
  TempDir dir;
  const std::string keys = " tiles=unique machine=gba kind=binary";
  const SheetRun run = run_list(dir, picture.bmp(),
                           "bg.bmp A 0 0 320 160 wide" + keys + " map-size=64x32 map-order=blocks:32x32\n" +
                               "bg.bmp A 0 0 320 160 plain" + keys + "\n" +
                               "bg.bmp A 0 0 320 160 filled" + keys + " map-size=64x32 map-order=blocks:32x32 "
                               "map-fill=61440\n");
  ASSERT_EQ(run.result.status, 0) << run.result.errors;
  const std::vector<std::uint32_t> plain = little_endian_16(dir.read("plain.map"));
  ASSERT_EQ(plain.size(), 800u);
  EXPECT_EQ(dir.read("wide"), dir.read("plain"));
  for (const auto& [name, fill] : {std::pair{std::string("wide.map"), 0u}, std::pair{std::string("filled.map"), 0xF000u}}) {
    SCOPED_TRACE(name);
    const std::vector<std::uint32_t> wide = little_endian_16(dir.read(name));
    ASSERT_EQ(wide.size(), 2048u);
    for (int r = 0; r < 32; ++r) {
      for (int col = 0; col < 64; ++col) {
        const std::size_t at = static_cast<std::size_t>((col / 32) * 1024 + r * 32 + col % 32);
        const std::uint32_t expected = col < 40 && r < 20 ? plain[static_cast<std::size_t>(r * 40 + col)] : fill;
        EXPECT_EQ(wide[at], expected) << col << "," << r;
      }
    }
  }
  // The plain map drawn back, so that the comparison above stands on
  // entries that are right.
  const std::vector<TilePixels> tiles = gba_tiles(dir.read("plain"));
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const Entry entry = entry_of(plain[i], kGbaEntry);
    ASSERT_LT(entry.tile, tiles.size());
    EXPECT_EQ(flipped(tiles[entry.tile], entry.hflip, entry.vflip),
              picture.cell(8 * static_cast<int>(i % 40), 8 * static_cast<int>(i / 40)));
  }
}

TEST(SheetScreens, AMapLargerThanItsSizeTurnsTheRecordAway) {
  struct Case {
    std::string region;
    std::string options;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"0 0 320 240", "map-size=32x32",
       "the map of bg.bmp is larger than its map size: 40x30 entries, map-size=32x32"},
      {"0 0 256 264", "map-size=32x32", "the map of bg.bmp is larger than its map size: 32x33 entries, map-size=32x32"},
      {"0 0 240 160", "map-size=30x19", "the map of bg.bmp is larger than its map size: 30x20 entries, map-size=30x19"},
      {"0 0 320 240", "metatiles=2x2 map-size=16x16",
       "the map of bg.bmp is larger than its map size: 20x15 entries, map-size=16x16"},
  };
  Picture picture = screen_picture();
  Picture tall = blank_picture(320, 264);
  for (int y = 0; y < 264; ++y) {
    for (int x = 0; x < 320; ++x) tall.set(x, y, picture.at(x, y % 240));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options + " on " + c.region);
    TempDir dir;
    const SheetRun run = run_list(dir, tall.bmp(),
                             "bg.bmp A 0 0 64 64 a tiles=unique\nbg.bmp A " + c.region + " b tiles=unique " + c.options +
                                 "\nbg.bmp A 0 0 64 64 c tiles=unique\n");
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(run.result.errors, system_lines("format.txt:3: bg.bmp -> b: " + c.message + "\n"));
    EXPECT_EQ(run.listing.find("_b"), std::string::npos);
    EXPECT_EQ(array_numbers(run.listing, "map_a"), array_numbers(run.listing, "map_c"));
    EXPECT_EQ(array_numbers(run.listing, "map_a").size(), 64u);
  }
  // A map the size of the region fits.
  TempDir fits;
  const SheetRun run = run_list(fits, picture.bmp(), "bg.bmp A 0 0 320 240 b tiles=unique map-size=40x30\n");
  EXPECT_EQ(run.result.errors, "");
  EXPECT_EQ(array_numbers(run.listing, "map_b").size(), 1200u);
}

// Metatiles padded: the map of metatiles is the one padded, with 0 for
// the fill where none is given.
TEST(SheetScreens, AMetatileMapIsPaddedInMetatiles) {
  const Level level = level_of(false);
  TempDir dir;
  const SheetRun run = run_list(dir, level.picture.bmp(),
                           "bg.bmp A 0 0 128 96 lv tiles=unique metatiles=2x2\n"
                           "bg.bmp A 0 0 128 96 pad tiles=unique metatiles=2x2 map-size=16x8 blank=first\n"
                           "bg.bmp A 0 0 128 96 fill tiles=unique metatiles=2x2 map-size=8x7 map-fill=99\n");
  ASSERT_EQ(run.result.status, 0) << run.result.errors;
  const std::vector<std::uint32_t> map = array_numbers(run.listing, "map_lv");
  ASSERT_EQ(map.size(), 48u);
  const std::vector<std::uint32_t> padded = array_numbers(run.listing, "map_pad");
  ASSERT_EQ(padded.size(), 128u);
  for (std::size_t i = 0; i < padded.size(); ++i) {
    const std::size_t col = i % 16;
    const std::size_t row = i / 16;
    EXPECT_EQ(padded[i], col < 8 && row < 6 ? map[row * 8 + col] : 0u) << i;
  }
  std::vector<std::uint32_t> filled = map;
  filled.insert(filled.end(), 8, 99);
  EXPECT_EQ(array_numbers(run.listing, "map_fill"), filled);
}

// ----------------------------------------------------------- palette banks

// Cells of an 8-bit picture, each a pattern drawn in a bank (its indices
// plus 16 times the bank): one pattern under banks 2 and 3.
struct BankedCell {
  int pattern;
  int bank;
};
const std::vector<BankedCell> kBankedCells = {{0, 2}, {0, 3}, {1, 7}, {2, 2}, {1, 7}, {0, 3}};

Picture banked_picture() {
  std::vector<TilePixels> patterns = random_patterns(3, 9);
  patterns[1][0][0] = 0;  // index 0 of its bank: the bank's own colour 0
  Picture picture = blank_picture(8 + 8 * 3, 8 + 16);
  picture.colours = colour_table();
  for (std::size_t i = 0; i < kBankedCells.size(); ++i) {
    const BankedCell& cell = kBankedCells[i];
    picture.draw(8 + 8 * static_cast<int>(i % 3), 8 + 8 * static_cast<int>(i / 3),
                 patterns[static_cast<std::size_t>(cell.pattern)], 16 * cell.bank);
  }
  return picture;
}

TEST(SheetPaletteBanks, EachBankIsItsPaletteAndAPatternUnderTwoBanksIsOneTile) {
  const Picture picture = banked_picture();
  const std::vector<Colour> colours = colour_table();
  for (const bool png : {false, true}) {
    SCOPED_TRACE(png ? "PNG" : "BMP");
    TempDir dir;
    dir.write("bg.png", picture.png());
    const std::string source = png ? "bg.png" : "bg.bmp";
    const SheetRun run = run_list(dir, picture.bmp(),
                             source + " A 8 8 24 16 u tiles=unique palette-banks=yes\n" + source +
                                 " A 8 8 24 16 e palette-banks=yes\n" + source +
                                 " A 8 8 24 16 b tiles=unique palette-banks=yes palette-base=1 kind=binary "
                                 "machine=gba\n");
    ASSERT_EQ(run.result.status, 0) << run.result.errors;
    EXPECT_EQ(run.result.errors, "");

    // Banks 0 to 7, those no cell draws from zero words.
    std::vector<std::uint32_t> banks(8 * 16, 0);
    for (const int bank : {2, 3, 7}) {
      for (int i = 0; i < 16; ++i) banks[static_cast<std::size_t>(16 * bank + i)] = design_word(colours[static_cast<std::size_t>(16 * bank + i)]);
    }
    EXPECT_EQ(array_numbers(run.listing, "pal_u"), banks);
    EXPECT_EQ(array_numbers(run.listing, "pal_e"), banks);

    const std::vector<TilePixels> tiles = tiles_of(array_numbers(run.listing, "u"));
    EXPECT_EQ(tiles.size(), 3u);
    const std::vector<std::uint32_t> map = array_numbers(run.listing, "map_u");
    ASSERT_EQ(map.size(), kBankedCells.size());
    for (std::size_t i = 0; i < map.size(); ++i) {
      const Entry entry = entry_of(map[i], kDesignEntry);
      EXPECT_EQ(static_cast<int>(entry.palette), kBankedCells[i].bank) << "cell " << i;
      ASSERT_LT(entry.tile, tiles.size());
      // The pixels' colours as drawn: the bank's palette at the tile's index.
      const TilePixels drawn = flipped(tiles[entry.tile], entry.hflip, entry.vflip);
      const TilePixels cell = picture.cell(8 + 8 * static_cast<int>(i % 3), 8 + 8 * static_cast<int>(i / 3));
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          EXPECT_EQ(banks[16 * entry.palette + drawn[y][x]], design_word(colours[cell[y][x]]));
          EXPECT_EQ(16 * entry.palette + drawn[y][x], cell[y][x]);
        }
      }
    }
    // Every tile: the palette map names each cell's bank.
    EXPECT_EQ(tiles_of(array_numbers(run.listing, "e")).size(), kBankedCells.size());
    EXPECT_EQ(array_numbers(run.listing, "pal_map_e"), (std::vector<std::uint32_t>{2, 3, 7, 2, 7, 3}));

    // The machine's map: the banks plus palette-base, its palettes file all
    // eight banks of 16 colour words.
    const std::vector<std::uint32_t> gba_map = little_endian_16(dir.read("b.map"));
    ASSERT_EQ(gba_map.size(), kBankedCells.size());
    for (std::size_t i = 0; i < gba_map.size(); ++i) {
      EXPECT_EQ(static_cast<int>(entry_of(gba_map[i], kGbaEntry).palette), kBankedCells[i].bank + 1);
    }
    EXPECT_EQ(gba_tiles(dir.read("b")).size(), 3u);
    EXPECT_EQ(dir.read("b.pal").size(), 8u * 16 * 2);
  }
}

// FR and binary records of every tile write their palette map in the
// map's place, and their palettes beside them.
TEST(SheetPaletteBanks, EveryTileRecordsWriteThePaletteMapAndThePalettes) {
  const Picture picture = banked_picture();
  TempDir dir;
  const SheetRun run = run_list(dir, picture.bmp(),
                           "bg.bmp A 8 8 24 16 e.fr palette-banks=yes\n"
                           "bg.bmp A 8 8 24 16 u.fr palette-banks=yes tiles=unique\n"
                           "bg.bmp A 8 8 24 16 eb palette-banks=yes kind=binary machine=gba\n");
  ASSERT_EQ(run.result.status, 0) << run.result.errors;
  const Bytes banks_of_cells = {2, 3, 7, 2, 7, 3};
  EXPECT_EQ(dir.read("e.fr.map"), banks_of_cells);
  EXPECT_EQ(dir.read("eb.map"), banks_of_cells);
  for (const char* name : {"e.fr.pal", "u.fr.pal", "eb.pal"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(dir.exists(name));
    const Bytes pal = dir.read(name);
    ASSERT_EQ(pal.size(), 256u);
    EXPECT_EQ(Bytes(pal.begin(), pal.begin() + 64), Bytes(64, 0)) << "banks 0 and 1";
    EXPECT_NE(Bytes(pal.begin() + 64, pal.begin() + 96), Bytes(32, 0)) << "bank 2";
  }
  EXPECT_EQ(dir.read("e.fr.pal"), dir.read("u.fr.pal"));
  const RunResult listed = run_tileconv(dir, {"--messages=en", "-f", "format.txt", "--list-outputs"});
  EXPECT_EQ(listed.console, "output.txt\ne.fr\ne.fr.map\ne.fr.pal\nu.fr\nu.fr.map\nu.fr.pal\neb\neb.map\neb.pal\n");
}

TEST(SheetPaletteBanks, ATileMixingBanksOrATrueColourPictureIsTurnedAway) {
  Picture mixed = banked_picture();
  mixed.set(8 + 8 + 5, 8 + 3, static_cast<std::uint8_t>(2 * 16 + 4));  // in cell (1, 0), of bank 3
  // True-colour pictures of four colours, each read by two records, so
  // that the run holds them decoded whole.
  const auto colour = [](int k, int r) {
    return Colour{static_cast<std::uint8_t>(k < 8 ? 0 : 255), static_cast<std::uint8_t>(r < 4 ? 0 : 255), 0x80, 0};
  };
  BmpRecipe bmp;
  bmp.width = 16;
  bmp.height = 8;
  bmp.depth = 24;
  bmp.colour = colour;
  PngRecipe png;
  png.width = 16;
  png.height = 8;
  png.colour_type = 2;
  png.colour = colour;
  const auto pictures = [&](const TempDir& dir) {
    dir.write("tc.bmp", build_bmp(bmp));
    dir.write("tc.png", build_png(png));
    dir.write("p.pal", "JASC-PAL\r\n0100\r\n2\r\n0 0 0\r\n255 255 255\r\n");
  };
  const std::string records = "bg.bmp A 8 8 24 16 a tiles=unique palette-banks=yes\n"
                              "bg.bmp A 0 0 32 24 b tiles=unique palette-banks=yes\n"
                              "tc.bmp A 0 0 16 8 c palette-banks=yes\n"
                              "tc.bmp A 0 0 16 8 d\n"
                              "tc.png A 0 0 16 8 e tiles=unique\n"
                              "tc.png A 0 0 16 8 f tiles=unique palette-banks=yes\n"
                              "bg.bmp A 8 8 24 16 g tiles=unique palette-banks=yes palette=p.pal\n";
  TempDir dir;
  pictures(dir);
  const SheetRun run = run_list(dir, mixed.bmp(), records);
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(run.result.errors,
            system_lines("format.txt:2: bg.bmp -> a: the tile at cell (1, 0) of bg.bmp draws from the palette banks 3 "
                         "and 2: the pixel at (21, 11) is of the second\n"
                         "format.txt:3: bg.bmp -> b: the tile at cell (2, 1) of bg.bmp draws from the palette banks 3 "
                         "and 2: the pixel at (21, 11) is of the second\n"
                         "format.txt:4: tc.bmp -> c: palette-banks=yes needs an indexed picture, and tc.bmp is "
                         "true-colour\n"
                         "format.txt:7: tc.png -> f: palette-banks=yes needs an indexed picture, and tc.png is "
                         "true-colour\n"
                         "format.txt:8: bg.bmp -> g: palette-banks=yes reads the indices of bg.bmp as they are drawn, "
                         "and does not go with the palette p.pal\n"));
  for (const char* name : {"_a", "_b", "_c", "_f", "_g"}) EXPECT_EQ(run.listing.find(name), std::string::npos) << name;
  EXPECT_EQ(array_numbers(run.listing, "d").size(), 32u);
  EXPECT_EQ(array_numbers(run.listing, "map_e").size(), 2u);
  TempDir strict;
  pictures(strict);
  EXPECT_EQ(run_list(strict, mixed.bmp(), records, {"--strict"}).result.status, 1);
}

// ---------------------------------------------------------- shared patterns

// Four patterns of 11 colour positions each, drawn under two disjoint sets
// of 10 colours (and the colour 0 they share): first under the first set,
// then under the second in another order, each position's colour of the
// second set another than the first's. Neither set fits a palette beside
// the other.
Picture shared_patterns_picture() {
  Picture picture = blank_picture(64, 8);
  picture.colours = colour_table();
  std::mt19937 random(4);
  std::vector<TilePixels> patterns(4);
  for (TilePixels& tile : patterns) {
    for (auto& row : tile) {
      for (auto& pixel : row) pixel = static_cast<std::uint8_t>(random() % 11);
    }
    // Every position drawn, first met in an order of the pattern's own.
    std::vector<std::uint8_t> positions(11);
    for (std::size_t k = 0; k < positions.size(); ++k) positions[k] = static_cast<std::uint8_t>(k);
    std::shuffle(positions.begin(), positions.end(), random);
    for (std::size_t k = 0; k < positions.size(); ++k) tile[k / 8][k % 8] = positions[k];
  }
  const int second_order[4] = {3, 1, 0, 2};
  const int second_colour[11] = {0, 17, 19, 11, 14, 20, 12, 16, 13, 18, 15};  // position -> index
  for (int i = 0; i < 4; ++i) {
    picture.draw(8 * i, 0, patterns[static_cast<std::size_t>(i)]);  // positions 1-10 are indices 1-10
    TilePixels second = patterns[static_cast<std::size_t>(second_order[i])];
    for (auto& row : second) {
      for (auto& pixel : row) pixel = static_cast<std::uint8_t>(second_colour[pixel]);
    }
    picture.draw(32 + 8 * i, 0, second);
  }
  return picture;
}

TEST(SheetSharedPatterns, APatternUnderTwoPalettesIsOneTileAndDrawsBackExactly) {
  struct Case {
    std::string options;
    std::size_t most_tiles;
    std::uint32_t first_tile;
  };
  const std::vector<Case> cases = {
      {"tiles=unique palettes=2 share-tiles=yes", 4, 0},
      {"tiles=unique palettes=2 share-tiles=yes blank=first", 5, 1},
      {"tiles=unique-hv palettes=2 share-tiles=yes", 4, 0},
  };
  const Picture picture = shared_patterns_picture();
  const std::vector<Colour> colours = colour_table();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    TempDir dir;
    const SheetRun run = run_list(dir, picture.bmp(), "bg.bmp A 0 0 64 8 s " + c.options + "\nbg.bmp A 0 0 64 8 t " +
                                                     c.options.substr(0, c.options.find(" share-tiles")) +
                                                     c.options.substr(c.options.find("share-tiles=yes") + 15) + "\n");
    ASSERT_EQ(run.result.status, 0) << run.result.errors;
    const std::vector<TilePixels> tiles = tiles_of(array_numbers(run.listing, "s"));
    EXPECT_LE(tiles.size(), c.most_tiles);
    EXPECT_GT(tiles_of(array_numbers(run.listing, "t")).size(), c.most_tiles) << "the picture asks for sharing";
    const std::vector<std::uint32_t> palettes = array_numbers(run.listing, "pal_s");
    ASSERT_EQ(palettes.size(), 32u);
    const std::vector<std::uint32_t> map = array_numbers(run.listing, "map_s");
    ASSERT_EQ(map.size(), 8u);
    std::set<std::uint32_t> palettes_used;
    for (std::size_t i = 0; i < map.size(); ++i) {
      const Entry entry = entry_of(map[i], kDesignEntry);
      palettes_used.insert(entry.palette);
      ASSERT_LT(entry.palette, 2u);
      ASSERT_GE(entry.tile, c.first_tile);
      ASSERT_LT(entry.tile, tiles.size());
      const TilePixels drawn = flipped(tiles[entry.tile], entry.hflip, entry.vflip);
      const TilePixels cell = picture.cell(8 * static_cast<int>(i), 0);
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          ASSERT_EQ(palettes[16 * entry.palette + drawn[y][x]], design_word(colours[cell[y][x]]))
              << "cell " << i << " pixel " << x << "," << y;
        }
      }
    }
    EXPECT_EQ(palettes_used.size(), 2u);
  }
}

// share-tiles=no is today's record, byte for byte.
TEST(SheetSharedPatterns, WithoutTheKeyTheRecordKeepsItsBytes) {
  const Picture picture = shared_patterns_picture();
  for (const std::string& options : {std::string("tiles=unique palettes=2"), std::string("tiles=unique-hv palettes=3"),
                                     std::string("palettes=2")}) {
    SCOPED_TRACE(options);
    TempDir plain;
    const SheetRun today = run_list(plain, picture.bmp(), "bg.bmp A 0 0 64 8 s " + options + "\n");
    ASSERT_EQ(today.result.status, 0) << today.result.errors;
    TempDir no;
    const SheetRun with_no = run_list(no, picture.bmp(), "bg.bmp A 0 0 64 8 s " + options + " share-tiles=no\n");
    EXPECT_EQ(with_no.result.errors, today.result.errors);
    EXPECT_EQ(with_no.listing, today.listing);
  }
}

// ----------------------------------------------------- keys on the command line

// Each key as --KEY=VALUE gives the bytes of the key in the list, every
// output alike.
TEST(SheetKeys, EachKeyOnTheCommandLineGivesTheBytesOfTheKeyInTheList) {
  const std::vector<std::vector<std::string>> cases = {
      {"frame-size=16x16"},
      {"frame-size=16x8", "frame-layout=2d:6"},
      {"frame-size=16x16", "tiles=unique-hv"},
      {"tiles=unique", "metatiles=2x2"},
      {"tiles=unique-hv", "metatiles=2x1", "metatile-entry=16le,tile:0-9,hflip:10,vflip:11", "metatiles-flip=yes"},
      {"tiles=unique", "map-size=8x4"},
      {"tiles=unique", "map-size=8x4", "map-fill=513"},
      {"tiles=unique", "metatiles=2x2", "map-size=4x4", "map-fill=3"},
      {"palette-banks=yes"},
      {"palette-banks=yes", "tiles=unique"},
      {"tiles=unique", "palettes=3", "share-tiles=yes"},
  };
  const Picture banked = banked_picture();
  Picture picture = blank_picture(32, 16);
  picture.colours = banked.colours;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 32; ++x) picture.set(x, y, banked.at(8 + (x % 24), 8 + y));
  }
  for (const std::vector<std::string>& keys : cases) {
    std::string record_keys;
    std::vector<std::string> options;
    for (const std::string& key : keys) {
      record_keys += " " + key;
      options.push_back("--" + key);
    }
    SCOPED_TRACE(record_keys);
    for (const std::string& target : {std::string("t"), std::string("t.fr"), std::string("g kind=binary machine=gba")}) {
      SCOPED_TRACE(target);
      TempDir in_list;
      const SheetRun listed = run_list(in_list, picture.bmp(), "bg.bmp A 0 0 32 16 " + target + record_keys + "\n");
      ASSERT_EQ(listed.result.status, 0) << listed.result.errors;
      TempDir on_line;
      const SheetRun given = run_list(on_line, picture.bmp(), "bg.bmp A 0 0 32 16 " + target + "\n", options);
      ASSERT_EQ(given.result.status, 0) << given.result.errors;
      EXPECT_EQ(given.result.errors, listed.result.errors);
      EXPECT_EQ(given.listing, listed.listing);
      for (const char* file : {"t.fr", "t.fr.map", "t.fr.meta", "t.fr.pal", "g", "g.map", "g.meta", "g.pal"}) {
        EXPECT_EQ(on_line.exists(file), in_list.exists(file)) << file;
        if (in_list.exists(file) && on_line.exists(file)) {
          EXPECT_EQ(on_line.read(file), in_list.read(file)) << file;
        }
      }
    }
  }
}

// ---------------------------------------------------- keys that do not go together

TEST(SheetKeys, KeysThatDoNotGoTogetherRefuseTheListWhereTheLastOfThemStands) {
  struct Case {
    std::string keys;
    std::string at;  // the key whose value the fault stands at
    std::string word;
  };
  const std::vector<Case> cases = {
      {"frame-size=16x16 metatiles=2x2 tiles=unique", "metatiles", "frame-size=16x16 and metatiles=2x2"},
      {"map-size=32x32 tiles=unique frame-size=16x16", "frame-size", "frame-size=16x16 and map-size=32x32"},
      {"frame-size=32x16 frame-layout=2d:3", "frame-layout", "frame-size=32x16 and frame-layout=2d:3"},
      {"frame-layout=2d:4 frame-size=16x16 tiles=unique-hv", "tiles", "frame-layout=2d:4 and tiles=unique-hv"},
      {"tiles=unique frame-size=16x16 frame-layout=2d:4", "frame-layout", "frame-layout=2d:4 and tiles=unique"},
      {"metatiles=2x2", "metatiles", "metatiles=2x2 and tiles=every"},
      {"metatiles=2x2 tiles=every", "tiles", "metatiles=2x2 and tiles=every"},
      {"map-size=32x32", "map-size", "map-size=32x32 and tiles=every"},
      {"palette-banks=yes palettes=2", "palettes", "palette-banks=yes and palettes=2"},
      {"palettes=4 palette-banks=yes", "palette-banks", "palette-banks=yes and palettes=4"},
      {"share-tiles=yes palette-banks=yes", "palette-banks", "palette-banks=yes and share-tiles=yes"},
      {"tiles=unique map-size=32x32 map-fill=65536", "map-fill", "map-fill=65536 and a map entry of 16 bits"},
      {"tiles=unique map-entry=8,tile:0-7 map-size=32x32 map-fill=256", "map-fill",
       "map-fill=256 and a map entry of 8 bits"},
      {"tiles=unique metatiles=2x2 map-size=8x8 map-fill=65536", "map-fill",
       "map-fill=65536 and a map entry of 16 bits"},
      {"tiles=unique metatiles=2x2 metatile-entry=8,tile:0-7 map-size=8x8 map-fill=300", "map-fill",
       "map-fill=300 and a map entry of 8 bits"},
      {"tiles=unique metatiles=2x2 map-size=8x8 map-fill=300 metatile-entry=8,tile:0-7", "metatile-entry",
       "map-fill=300 and a map entry of 8 bits"},
      {"tiles=unique metatiles=2x2 metatiles-flip=yes", "metatiles-flip",
       "metatiles-flip=yes and a metatile entry without flips"},
      {"tiles=unique metatiles-flip=yes metatiles=2x2 metatile-entry=16le,tile:0-14", "metatile-entry",
       "metatiles-flip=yes and a metatile entry without flips"},
      {"tiles=unique metatiles=2x2 machine=gbc", "machine", "metatiles=2x2 and an attribute map (attr-entry=)"},
  };
  const Picture picture = frame_sheet();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    TempDir dir;
    dir.write("output.txt", std::string("kept\n"));
    dir.write("pal.bmp", picture.bmp());
    const std::string line = "bg.bmp A 0 0 32 32 t " + c.keys;
    const SheetRun run = run_list(dir, picture.bmp(), "bg.bmp A 0 0 16 16 fine\n" + line + "\n");
    EXPECT_EQ(run.result.status, 2);
    EXPECT_EQ(run.result.errors, system_lines("format.txt:3:" + std::to_string(value_column(line, c.at)) + ": " +
                                              c.word + " do not go together\n"));
    EXPECT_EQ(run.listing, "kept\n");
  }
}

TEST(SheetKeys, KeysThatDoNotGoTogetherOnTheCommandLineRefuseIt) {
  struct Case {
    std::vector<std::string> options;
    std::string word;
  };
  const std::vector<Case> cases = {
      {{"--frame-size=16x16", "--map-size=32x32"}, "--frame-size=16x16 and --map-size=32x32"},
      {{"--tiles=unique", "--metatiles=4x2", "--frame-size=8x32"}, "--frame-size=8x32 and --metatiles=4x2"},
      {{"--metatiles=2x2"}, "--metatiles=2x2 and --tiles=every"},
      {{"--palette-banks=yes", "--palettes=3"}, "--palette-banks=yes and --palettes=3"},
      {{"--tiles=unique", "--map-size=4x4", "--map-fill=65536"}, "--map-fill=65536 and a map entry of 16 bits"},
      {{"--tiles=unique", "--metatiles=2x2", "--metatiles-flip=yes"},
       "--metatiles-flip=yes and a metatile entry without flips"},
  };
  const Picture picture = frame_sheet();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    TempDir dir;
    dir.write("bg.bmp", picture.bmp());
    std::vector<std::string> arguments = {"--messages=en"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.insert(arguments.end(), {"bg.bmp", "A", "0", "0", "32", "32", "t"});
    const RunResult result = run_tileconv(dir, arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.errors, system_lines("tileconv: " + c.word + " do not go together\n"
                                          "Try 'tileconv --help' for more information.\n"));
    EXPECT_FALSE(dir.exists("output.txt"));
  }
}

}  // namespace
}  // namespace tileconv::test
