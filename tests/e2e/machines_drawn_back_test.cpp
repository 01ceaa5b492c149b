// Every preset's output drawn back: a picture converted with machine=NAME,
// as binary files and as the listing's arrays, of a record's own tiles, of
// a tileset that records share, and of every tile in several palettes,
// drawn by tileview --jobs from what the run wrote, is its source at the
// machine's colour depth, pixel for pixel (the machine keeps the top bits
// of each channel, and tileview widens them again as its video output
// does).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "drawn_back.h"
#include "png_builder.h"
#include "run_tool.h"

namespace tileconv::test {
namespace {

struct Preset {
  const char* machine;
  const char* keys;    // what its tiles allow: flips, palettes
  int channel_bits;    // what its colour words keep of a channel
};

constexpr Preset kPresets[] = {
    {"gba", "tiles=unique-hv palettes=2", 5},        {"nds", "tiles=unique-hv palettes=2", 5},
    {"gba-8bpp", "tiles=unique-hv", 5},              {"nds-8bpp", "tiles=unique-hv", 5},
    {"gba-affine", "tiles=unique", 5},               {"snes", "tiles=unique-hv palettes=2", 5},
    {"snes-2bpp", "tiles=unique-hv palettes=4", 5},  {"snes-8bpp", "tiles=unique-hv", 5},
    {"gbc", "tiles=unique-hv palettes=4", 5},        {"md", "tiles=unique-hv palettes=2", 3},
    {"pce", "tiles=unique palettes=2", 3},           {"sms", "tiles=unique-hv palettes=2", 2},
    {"gg", "tiles=unique-hv palettes=2", 4},
};

// Four cells of four shades each, 0 the backdrop's, two of them flipped
// copies.
int shade_at(int x, int y) {
  const int cell = x / 8 + 4 * (y / 8);
  const int pattern = cell % 4;
  int px = x % 8;
  const int py = y % 8;
  if (cell >= 4) px = 7 - px;  // the lower row: the upper one flipped across
  return (px * 3 + py * 5 + pattern) % 4;
}

// The cells in three colours each besides the backdrop, 12 colours in
// all: no tile needs more than a 2-bit palette, and the picture more than
// one of 16.
Colour colour_at(int x, int y) {
  static const std::uint32_t kColours[] = {0x0055AA, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0xAA5500, 0x55AAFF,
                                           0xFF55AA, 0x000000, 0x555555, 0xAAAAAA, 0xFFAA55, 0xAA0055};
  const int pattern = (x / 8 + 4 * (y / 8)) % 4;
  const int shade = shade_at(x, y);
  const std::uint32_t rgb = shade == 0 ? kColours[0] : kColours[1 + 3 * pattern + shade - 1];
  return {static_cast<std::uint8_t>(rgb), static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb >> 16),
          0};
}

// The cells in gb's four shades, lightest first.
Colour grey_at(int x, int y) {
  const auto grey = static_cast<std::uint8_t>(0xFF - 0x55 * shade_at(x, y));
  return {grey, grey, grey, 0};
}

// Eight cells of three colours each besides the backdrop, no two alike:
// 25 colours, more than a palette of 16 holds, so that a record of every
// tile in several palettes takes more than one, as a 2-bit palette holds
// one cell's.
Colour colour_of_cell(int x, int y) {
  const int cell = x / 8 + 4 * (y / 8);
  const int shade = (x % 8 * 3 + y % 8 * 5 + cell) % 4;
  // Channels of 0x00, 0x55, 0xAA or 0xFF, the base-4 digits of an odd
  // number from 7: never the backdrop's 0x0055AA, the digits of 6.
  const int digits = shade == 0 ? 6 : 7 + 2 * (3 * cell + shade - 1);
  const auto channel = [](int digit) { return static_cast<std::uint8_t>(digit * 0x55); };
  return {channel(digits % 4), channel(digits / 4 % 4), channel(digits / 16), 0};
}

Bytes picture(std::function<Colour(int, int)> colour = colour_at) {
  PngRecipe recipe;
  recipe.width = 32;
  recipe.height = 16;
  recipe.colour_type = 2;
  recipe.colour = std::move(colour);
  return build_png(recipe);
}

TEST(MachinesDrawnBack, EveryPresetsBinaryFilesAndArraysDrawTheirSource) {
  for (const Preset& preset : kPresets) {
    SCOPED_TRACE(preset.machine);
    const TempDir dir;
    dir.write("pic.png", picture());
    const std::string keys = std::string("machine=") + preset.machine + " " + preset.keys;
    dir.write("format.txt", "#tileconv format=2\npic.png A 0 0 32 16 bin kind=binary " + keys +
                                "\npic.png A 0 0 32 16 arrays " + keys + "\n");
    const RunResult run = run_tileconv(dir);
    ASSERT_EQ(run.status, 0) << run.errors;
    const RunResult drawn = run_tileview(dir, {"--jobs", "pages"});
    ASSERT_EQ(drawn.status, 0) << drawn.errors;
    expect_drawn_in_kept_bits(dir, "0001-bin", preset.channel_bits);
    expect_drawn_in_kept_bits(dir, "0002-arrays", preset.channel_bits);
  }
}

// Records that share a tileset, as binary files and in the listing: the
// top row's tiles, then the whole picture's, whose lower row adds only the
// tiles its flips do not give. Each record's map (and attribute map) is
// drawn from the tileset the run wrote after the last of them, in the
// machine's format.
// `colours`: the format writes colours, in NAME.pal beside the tiles file.
void expect_shared_tilesets_drawn(const Bytes& picture, const std::string& keys, int channel_bits, bool colours) {
  const TempDir dir;
  dir.write("pic.png", picture);
  dir.write("format.txt", "#tileconv format=2\n"
                          "pic.png A 0 0 32 8 top kind=binary " + keys + " tileset=set.bin\n"
                          "pic.png A 0 0 32 16 whole kind=binary " + keys + " tileset=set.bin\n"
                          "pic.png A 0 0 32 8 top_arrays " + keys + " tileset=set_arrays\n"
                          "pic.png A 0 0 32 16 whole_arrays " + keys + " tileset=set_arrays\n");
  const RunResult run = run_tileconv(dir);
  ASSERT_EQ(run.status, 0) << run.errors;
  ASSERT_TRUE(dir.exists("set.bin"));
  EXPECT_EQ(dir.exists("set.bin.pal"), colours);
  EXPECT_FALSE(dir.exists("top")) << "a record of a shared tileset writes no tiles of its own";
  const RunResult drawn = run_tileview(dir, {"--jobs", "pages"});
  ASSERT_EQ(drawn.status, 0) << drawn.errors;
  for (const char* name : {"0001-top", "0002-whole", "0003-top_arrays", "0004-whole_arrays"}) {
    SCOPED_TRACE(name);
    expect_drawn_in_kept_bits(dir, name, channel_bits);
  }
  // The sheet beside each tileset's last record, and the page's count of
  // its tiles, which the machine's form of them holds.
  EXPECT_TRUE(dir.exists("pages/0002-whole-tileset.png"));
  EXPECT_TRUE(dir.exists("pages/0004-whole_arrays-tileset.png"));
  const std::string page = to_string(dir.read("pages/index.html"));
  EXPECT_EQ(page.find(" of 0 tiles"), std::string::npos) << page;
  EXPECT_EQ(page.find("turned away"), std::string::npos) << page;
}

TEST(MachinesDrawnBack, EveryPresetsSharedTilesetsDrawTheirRecordsSources) {
  for (const Preset& preset : kPresets) {
    SCOPED_TRACE(preset.machine);
    expect_shared_tilesets_drawn(picture(), std::string("machine=") + preset.machine + " " + preset.keys,
                                 preset.channel_bits, true);
  }
}

// gb writes no colours: its tileset is its tiles file alone, or the tile
// array without pal_NAME, and draws in its four shades. It has no flips:
// the lower row adds its own tiles.
TEST(MachinesDrawnBack, SharedTilesetsOfAMachineOfNoColoursDrawTheirShades) {
  expect_shared_tilesets_drawn(picture(grey_at), "machine=gb tiles=unique", 8, false);
}

// A record of every tile in several palettes: as binary files, its tiles,
// palettes and palette map (TARGET.map, a palette number a tile); in the
// listing, its arrays and pal_map_TARGET. Each tile is drawn in its own
// palette, so that a tile drawn in another shows other colours than its
// source's.
TEST(MachinesDrawnBack, EveryTileInSeveralPalettesDrawsEachTileInItsPalette) {
  struct Case {
    const char* machine;
    int palettes;  // enough of its size for the picture's 25 colours, 3 a cell
    int channel_bits;
  };
  constexpr Case kCases[] = {
      {"gba", 2, 5}, {"nds", 2, 5}, {"snes", 2, 5}, {"snes-2bpp", 8, 5}, {"gbc", 8, 5},
      {"md", 2, 3},  {"pce", 2, 3}, {"sms", 2, 2},  {"gg", 2, 4},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.machine);
    const TempDir dir;
    dir.write("pic.png", picture(colour_of_cell));
    const std::string keys =
        std::string("machine=") + c.machine + " tiles=every palettes=" + std::to_string(c.palettes);
    dir.write("format.txt", "#tileconv format=2\npic.png A 0 0 32 16 bin kind=binary " + keys +
                                "\npic.png A 0 0 32 16 arrays " + keys + "\n");
    const RunResult run = run_tileconv(dir);
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_TRUE(dir.exists("bin.map"));
    const Bytes palette_map = dir.read("bin.map");
    ASSERT_EQ(palette_map.size(), 8u) << "a palette number a tile";
    EXPECT_NE(palette_map.front(), palette_map.back()) << "the picture takes more than one palette";
    const RunResult drawn = run_tileview(dir, {"--jobs", "pages"});
    ASSERT_EQ(drawn.status, 0) << drawn.errors;
    expect_drawn_in_kept_bits(dir, "0001-bin", c.channel_bits);
    expect_drawn_in_kept_bits(dir, "0002-arrays", c.channel_bits);
  }
}

}  // namespace
}  // namespace tileconv::test
