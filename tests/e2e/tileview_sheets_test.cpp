// Sheets and screens drawn back: a picture converted as sprite frames (1d
// and 2d tile memory), as metatiles (found flipped or not), as a map padded
// to the screen (in screen blocks too) and in the artist's palette banks,
// into the listing, an FR file and gba's binary files, drawn by tileview
// --jobs from what the run wrote, is the source's region pixel for pixel;
// a padded map is drawn whole, its fill where the region is not.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "png_builder.h"
#include "run_tool.h"

namespace tileconv::test {
namespace {

// Index i's colour: channels of 0x00, 0x55, 0xAA or 0xFF, the base-4
// digits of i, which a 12-bit word and gba's 15-bit one both keep.
Colour colour_of_index(int i) {
  const auto channel = [](int digit) { return static_cast<std::uint8_t>(digit * 0x55); };
  return {channel(i % 4), channel(i / 4 % 4), channel(i / 16 % 4), 0};
}

std::vector<Colour> colours(int count) {
  std::vector<Colour> palette;
  for (int i = 0; i < count; ++i) palette.push_back(colour_of_index(i));
  return palette;
}

// A pattern of a cell's or a block's pixels in 16 indices, a hash of its
// number and the pixel's place: no two patterns alike, none the same
// flipped.
int pattern_pixel(int pattern, int x, int y) {
  std::uint32_t h = static_cast<std::uint32_t>(pattern) * 2654435761u ^
                    (static_cast<std::uint32_t>(x) * 40503u + static_cast<std::uint32_t>(y) * 9973u);
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  h ^= h >> 15;
  return static_cast<int>(h % 16);
}

// Cells of six patterns, each drawn as it is or flipped, four ways: unique-hv
// stores the six. `sets`: two sets of 16 colours, the right half's the
// second (index 0 the backdrop of both), so that the cells take two
// palettes.
Bytes cells_picture(int width, int height, int sets = 1) {
  return streamed_indexed_png(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), colours(16 * sets),
                              [width, sets](std::uint32_t r, std::uint8_t* out) {
                                for (int x = 0; x < width; ++x) {
                                  const int column = x / 8;
                                  const int row = static_cast<int>(r) / 8;
                                  const int flips = (column + row) % 4;
                                  const int px = flips & 1 ? 7 - x % 8 : x % 8;
                                  const int py = flips & 2 ? 7 - static_cast<int>(r) % 8 : static_cast<int>(r) % 8;
                                  const int value = pattern_pixel((column * 3 + row * 5) % 6, px, py);
                                  const int set = sets > 1 && x >= width / 2 && value > 0 ? 16 : 0;
                                  out[x] = static_cast<std::uint8_t>(set + value);
                                }
                              });
}

// 128 x 128 pixels: 64 places of blocks of 16 x 16 from 20 blocks, the
// first 20 places each block in turn, the rest at random; `flipped`: a
// block flipped (its pixels mirrored) at some places.
Bytes blocks_picture(bool flipped) {
  std::vector<int> block_at(64), flips_at(64);
  std::uint32_t seed = 12345;
  for (int place = 0; place < 64; ++place) {
    seed = seed * 1103515245u + 12345u;
    block_at[static_cast<std::size_t>(place)] = place < 20 ? place : static_cast<int>(seed >> 16) % 20;
    flips_at[static_cast<std::size_t>(place)] = flipped && place >= 20 ? static_cast<int>(seed >> 8) % 4 : 0;
  }
  return streamed_indexed_png(128, 128, colours(16), [&](std::uint32_t r, std::uint8_t* out) {
    for (int x = 0; x < 128; ++x) {
      const auto place = static_cast<std::size_t>(x / 16 + 8 * (static_cast<int>(r) / 16));
      const int flips = flips_at[place];
      const int px = flips & 1 ? 15 - x % 16 : x % 16;
      const int py = flips & 2 ? 15 - static_cast<int>(r) % 16 : static_cast<int>(r) % 16;
      out[x] = static_cast<std::uint8_t>(pattern_pixel(block_at[place] + 6, px, py));
    }
  });
}

// An 8-bit picture of 4 x 2 cells in the banks 2, 3 and 7 (index = bank x
// 16 + colour), the first two cells one pattern under two banks.
Bytes banks_picture() {
  static const int kBanks[] = {2, 3, 7, 2, 3, 7, 2, 3};
  return streamed_indexed_png(32, 16, colours(128), [](std::uint32_t r, std::uint8_t* out) {
    for (int x = 0; x < 32; ++x) {
      const int cell = x / 8 + 4 * (static_cast<int>(r) / 8);
      const int pattern = cell < 2 ? 0 : cell;
      out[x] = static_cast<std::uint8_t>(kBanks[cell] * 16 + pattern_pixel(pattern, x % 8, static_cast<int>(r) % 8));
    }
  });
}

struct SheetCase {
  const char* name;
  std::function<Bytes()> picture;
  int width, height;  // the region, from the top left
  const char* keys;
  const char* page_says;  // of every output's record, where it says more than its drawing
  // A map padded to map-size=: the drawing's size in pixels, and the
  // block of the source's top left that its fill draws (a cell, or a
  // metatile); 0 where the drawing is the region's.
  int drawn_width = 0, drawn_height = 0;
  int fill_block = 0;
};

const SheetCase kCases[] = {
    {"frames 1d, every tile", [] { return cells_picture(64, 32); }, 64, 32, "frame-size=16x16", "8 frames of 4 tiles"},
    {"frames 1d of 8 x 16, every tile", [] { return cells_picture(64, 32); }, 64, 32, "frame-size=8x16", "16 frames of 2 tiles"},
    {"frames 1d, every tile in two palettes", [] { return cells_picture(64, 32, 2); }, 64, 32,
     "frame-size=16x16 palettes=2", "<div class=\"palettes\">"},
    {"frames 1d, unique-hv", [] { return cells_picture(64, 32); }, 64, 32, "frame-size=16x16 tiles=unique-hv", "8 frames of 4 tiles"},
    {"frames 1d, unique-hv, blocks", [] { return cells_picture(64, 32); }, 64, 32,
     "frame-size=16x16 tiles=unique-hv map-order=blocks:2x2", ""},
    {"frames 2d, a grid of whole bands", [] { return cells_picture(64, 32); }, 64, 32,
     "frame-size=16x16 frame-layout=2d:8", "8 frames of 4 tiles"},
    {"frames 2d, places left empty", [] { return cells_picture(48, 32); }, 48, 32,
     "frame-size=24x16 frame-layout=2d:8", "4 frames of 6 tiles"},
    {"frames 2d, a last band short", [] { return cells_picture(64, 32); }, 64, 32,
     "frame-size=16x16 frame-layout=2d:6", "8 frames of 4 tiles"},
    {"metatiles", [] { return blocks_picture(false); }, 128, 128, "tiles=unique-hv metatiles=2x2", "<p>20 metatiles;"},
    {"metatiles found flipped", [] { return blocks_picture(true); }, 128, 128,
     "tiles=unique-hv metatiles=2x2 metatiles-flip=yes metatile-entry=16le,tile:0-9,hflip:10,vflip:11", "<p>20 metatiles;"},
    {"metatiles of 2 x 1, unique", [] { return blocks_picture(false); }, 128, 128, "tiles=unique metatiles=2x1", ""},
    {"map-size=32x32", [] { return cells_picture(320, 160); }, 240, 160, "tiles=unique-hv map-size=32x32", "drawn whole", 256, 256,
     8},
    {"map-size=64x32 in screen blocks", [] { return cells_picture(320, 160); }, 320, 160,
     "tiles=unique-hv map-size=64x32 map-order=blocks:32x32", "drawn whole", 512, 256, 8},
    {"map-size=32x32 of metatiles", [] { return blocks_picture(true); }, 128, 128,
     "tiles=unique-hv metatiles=2x2 map-size=32x32", "drawn whole", 512, 512, 16},
    {"map-size=32x32 filled with a tile the tileset lacks", [] { return cells_picture(320, 160); }, 240, 160,
     "tiles=unique-hv map-size=32x32 map-fill=2047", "the region alone is drawn"},
    {"palette banks, unique", banks_picture, 32, 16, "palette-banks=yes tiles=unique", "<div class=\"palettes\">"},
    {"palette banks, every tile", banks_picture, 32, 16, "palette-banks=yes", "<div class=\"palettes\">"},
};

// Where each case goes: the listing, an FR file, gba's binary files, a
// tileset shared in the listing (where the case writes each tile once);
// and what their colour words keep of a channel.
struct Output {
  const char* drawing;  // the record's drawing on the page
  const char* target;
  const char* keys;
  int bits;
  bool shares = false;
};

const Output kOutputs[] = {
    {"0001-arrays", "arrays", "", 4},
    {"0002-sheet.fr", "sheet.fr", "", 4},
    {"0003-bin", "bin", "kind=binary machine=gba", 5},
    {"0004-shared", "shared", "tileset=set_arrays", 4, true},
};

std::vector<Output> outputs_of(const SheetCase& sheet) {
  std::vector<Output> outputs;
  for (const Output& output : kOutputs) {
    if (!output.shares || std::string(sheet.keys).find("tiles=unique") != std::string::npos) outputs.push_back(output);
  }
  return outputs;
}

// A pixel's channels as the output keeps them: red, green, blue.
std::vector<int> kept(const Colour& colour, int bits) {
  return {colour[2] >> (8 - bits), colour[1] >> (8 - bits), colour[0] >> (8 - bits)};
}

// The drawing's pixel at (x, y) is the source's at (sx, sy).
bool same_pixel(const DecodedPng& drawn, std::uint32_t x, std::uint32_t y, const DecodedPng& source, std::uint32_t sx,
                std::uint32_t sy, int bits) {
  const Colour& a = drawn.palette.at(drawn.indices.at(y * drawn.width + x));
  const Colour& b = source.palette.at(source.indices.at(sy * source.width + sx));
  return kept(a, bits) == kept(b, bits);
}

// The drawing is the source's region at its top left, and where it is
// larger (a padded map drawn whole), the fill's block everywhere else.
void expect_drawn_as_region(const DecodedPng& drawn, const DecodedPng& source, const SheetCase& sheet, int bits) {
  const std::uint32_t width = sheet.drawn_width > 0 ? static_cast<std::uint32_t>(sheet.drawn_width) : source.width;
  const std::uint32_t height = sheet.drawn_height > 0 ? static_cast<std::uint32_t>(sheet.drawn_height) : source.height;
  ASSERT_EQ(drawn.width, width);
  ASSERT_EQ(drawn.height, height);
  const auto block = static_cast<std::uint32_t>(sheet.fill_block);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const bool inside = x < source.width && y < source.height;
      const std::uint32_t sx = inside ? x : x % block;
      const std::uint32_t sy = inside ? y : y % block;
      ASSERT_TRUE(same_pixel(drawn, x, y, source, sx, sy, bits)) << "pixel " << x << ", " << y;
    }
  }
}

TEST(TileviewSheets, EverySheetAndScreenIsDrawnBackAsItsRegion) {
  for (const SheetCase& sheet : kCases) {
    SCOPED_TRACE(sheet.name);
    const TempDir dir;
    dir.write("pic.png", sheet.picture());
    const std::vector<Output> outputs = outputs_of(sheet);
    std::string list = "#tileconv format=2\n";
    for (const Output& output : outputs) {
      list += "pic.png A 0 0 " + std::to_string(sheet.width) + " " + std::to_string(sheet.height) + " " +
              output.target + " " + sheet.keys + " " + output.keys + "\n";
    }
    dir.write("format.txt", list);
    const RunResult run = run_tileconv(dir, {}, in_locale(""));
    ASSERT_EQ(run.status, 0) << run.errors;
    const RunResult drawn = run_tileview(dir, {"--jobs", "pages"}, in_locale(""));
    ASSERT_EQ(drawn.status, 0) << drawn.errors;
    const std::string page = to_string(dir.read("pages/index.html"));
    for (std::size_t at = 0, found = 0; found < outputs.size(); ++found, ++at) {
      at = page.find(sheet.page_says, at);
      ASSERT_NE(at, std::string::npos) << "the page says \"" << sheet.page_says << "\" of each record\n" << page;
    }
    for (const Output& output : outputs) {
      SCOPED_TRACE(output.target);
      const std::string name = std::string("pages/") + output.drawing;
      ASSERT_TRUE(dir.exists(name + ".png")) << to_string(dir.read("pages/index.html"));
      expect_drawn_as_region(decode_png(dir.read(name + ".png")), decode_png(dir.read(name + "-source.png")), sheet,
                             output.bits);
    }
  }
}

// A metatile table cut short, or a map naming a metatile beyond it, is
// said on the page, not drawn from what is not there.
TEST(TileviewSheets, AMetatileTheTableLacksIsSaid) {
  const TempDir dir;
  dir.write("pic.png", blocks_picture(false));
  dir.write("format.txt", "#tileconv format=2\n"
                          "pic.png A 0 0 128 128 short kind=binary tiles=unique-hv metatiles=2x2\n"
                          "pic.png A 0 0 128 128 beyond kind=binary tiles=unique-hv metatiles=2x2\n");
  ASSERT_EQ(run_tileconv(dir, {}, in_locale("")).status, 0);
  Bytes table = dir.read("short.meta");
  table.resize(table.size() - 2);  // one entry short of 20 metatiles
  dir.write("short.meta", table);
  Bytes map = dir.read("beyond.map");
  map[0] = 20;  // the first block names metatile 20 of a table of 20
  map[1] = 0;
  dir.write("beyond.map", map);
  const RunResult drawn = run_tileview(dir, {"--jobs", "pages"}, in_locale(""));
  ASSERT_EQ(drawn.status, 0) << drawn.errors;
  const std::string page = to_string(dir.read("pages/index.html"));
  EXPECT_NE(page.find("the metatile table holds 79 entries, no whole metatiles of 4 entries each"), std::string::npos)
      << page;
  EXPECT_NE(page.find("map entry 0 names metatile 20, which the table of 20 metatiles lacks"), std::string::npos)
      << page;
  EXPECT_FALSE(dir.exists("pages/0001-short.png"));
  EXPECT_FALSE(dir.exists("pages/0002-beyond.png"));
}

}  // namespace
}  // namespace tileconv::test
