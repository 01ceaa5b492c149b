// What tileconv writes for the GBA, shown by the GBA: a background made by
// machine=gba (and gba-8bpp), as the binary files and as the listing's C
// arrays, loaded by the test's program with no conversion of its own, is
// the source picture on the emulated screen, every pixel at 15-bit colour.
// Compressed, the same data are decompressed by the BIOS itself (mGBA's
// own, which stands in for Nintendo's): straight into video memory by its
// Vram calls, or into work RAM and copied.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gba_emulator.h"
#include "gba_fixture.h"
#include "run_tool.h"

namespace tileconv::test {
namespace {

struct Case {
  const char* name;
  const char* keys;  // of the record
  bool eight_bits;
  bool listing;  // the C arrays, else the binary files
  // How the program loads the tiles, the map and the palettes
  // (GbaRomData): "raw", or decompressed by the BIOS, "vram" or "wram".
  const char* tiles_load = "raw";
  const char* map_load = "raw";
  const char* palettes_load = "raw";
  // The source's width in cells: 32 where the map is decompressed straight
  // into its screen block, whose rows are 32 entries; the screen shows 30.
  unsigned width = 30;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

constexpr unsigned kScreenCells = 30;

// The records' keys, pieced together as string literals.
#define FOUR_BITS "machine=gba tiles=unique-hv palettes=16"
#define FOUR_BITS_BINARY FOUR_BITS " kind=binary"
#define EIGHT_BITS "machine=gba-8bpp tiles=unique-hv"
#define EIGHT_BITS_BINARY EIGHT_BITS " kind=binary"
#define STRAIGHT_INTO_VRAM " compress-tiles=lz77-vram compress-map=lz77-vram compress-palettes=rle"

// Converts the background of `c` with tileconv in `dir` (the source
// bg.png, the screen's part of it screen.png), lets `change` alter what it
// wrote, and builds the ROM bg.gba of the data.
::testing::AssertionResult converted_and_built(const TempDir& dir, const Case& c,
                                               const std::function<void(const TempDir&)>& change = {}) {
  const unsigned bits = c.eight_bits ? 8 : 4;
  const GbaBackground bg = gba_background_of_width(bits, c.width);
  dir.write("bg.png", gba_picture_png(bg));
  dir.write("screen.png", gba_picture_png(gba_left_columns(bg, kScreenCells)));
  dir.write("jobs.txt", "#tileconv format=2\nbg.png A 0 0 " + std::to_string(8 * c.width) + " 160 bg " + c.keys + "\n");
  const RunResult run = run_tileconv(dir, {"-f", "jobs.txt", "--c-style=const"});
  if (run.status != 0) return ::testing::AssertionFailure() << "tileconv: " << run.errors;
  if (change) change(dir);
  GbaRomData data =
      c.listing ? gba_listing_arrays("output.txt", "bg", bits, c.width) : gba_binary_files("bg", bits, c.width);
  data.tiles_load = c.tiles_load;
  data.map_load = c.map_load;
  data.palettes_load = c.palettes_load;
  const RunResult built = build_gba_rom(dir, "bg.gba", data);
  if (built.status != 0) return ::testing::AssertionFailure() << built.errors;
  return ::testing::AssertionSuccess();
}

class TileconvOnTheGba : public ::testing::TestWithParam<Case> {};

TEST_P(TileconvOnTheGba, ShowsThePictureAsItIs) {
  GBA_EMULATOR_OR_SKIP();
  TempDir dir;
  ASSERT_TRUE(converted_and_built(dir, GetParam()));
  const RunResult shown = run_gba_rom(dir, "bg.gba", "screen.png");
  EXPECT_EQ(shown.status, 0) << shown.errors << shown.console;
}

INSTANTIATE_TEST_SUITE_P(
    Machines, TileconvOnTheGba,
    ::testing::Values(Case{"FourBitsBinary", "machine=gba kind=binary tiles=unique-hv palettes=16", false, false},
                      Case{"FourBitsArrays", "machine=gba tiles=unique-hv palettes=16", false, true},
                      Case{"EightBitsBinary", "machine=gba-8bpp kind=binary tiles=unique-hv", true, false},
                      Case{"EightBitsArrays", "machine=gba-8bpp tiles=unique-hv", true, true},
                      // LZ77UnCompVram and RLUnCompVram straight into video memory.
                      Case{"FourBitsBinaryStraightIntoVram", FOUR_BITS_BINARY STRAIGHT_INTO_VRAM, false, false, "vram",
                           "vram", "vram", 32},
                      Case{"FourBitsArraysStraightIntoVram", FOUR_BITS STRAIGHT_INTO_VRAM, false, true, "vram", "vram",
                           "vram", 32},
                      Case{"EightBitsBinaryStraightIntoVram", EIGHT_BITS_BINARY STRAIGHT_INTO_VRAM, true, false, "vram",
                           "vram", "vram", 32},
                      Case{"EightBitsArraysStraightIntoVram", EIGHT_BITS STRAIGHT_INTO_VRAM, true, true, "vram", "vram",
                           "vram", 32},
                      Case{"RunLengthTilesStraightIntoVram", FOUR_BITS_BINARY " compress-tiles=rle", false, false, "vram"},
                      // LZ77UnCompWram, RLUnCompWram and HuffUnComp into work RAM, then copied; the map of 30
                      // cells copied row by row.
                      Case{"Lz77IntoWorkRam", FOUR_BITS_BINARY " compress=lz77", false, false, "wram", "wram", "wram"},
                      Case{"Lz77ArraysIntoWorkRam", EIGHT_BITS " compress=lz77", true, true, "wram", "wram", "wram"},
                      Case{"RunLengthIntoWorkRam", FOUR_BITS_BINARY " compress=rle", false, false, "wram", "wram", "wram"},
                      Case{"Huffman4TilesIntoWorkRam", FOUR_BITS_BINARY " compress-tiles=huffman4", false, false, "wram"},
                      Case{"Huffman8TilesIntoWorkRam", FOUR_BITS_BINARY " compress-tiles=huffman8", false, false, "wram"},
                      Case{"Huffman8EightBitTilesArrays", EIGHT_BITS " compress-tiles=huffman8", true, true, "wram"},
                      Case{"Huffman4MapAndPalettesIntoWorkRam",
                           FOUR_BITS_BINARY " compress-map=huffman4 compress-palettes=huffman8", false, false, "raw",
                           "wram", "wram"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// What the screen shows comes from the BIOS's reading of the stream: the
// first literal of the compressed tiles changed (byte 5, after the header
// and a flag byte, as nothing precedes it to refer to: the first two pixels
// of tile 0, at the screen's top left), and the screen is no longer the
// picture.
TEST(TileconvOnTheGba, ShowsADamagedStreamOtherwise) {
  GBA_EMULATOR_OR_SKIP();
  TempDir dir;
  const Case c{"Damaged", FOUR_BITS_BINARY STRAIGHT_INTO_VRAM, false, false, "vram", "vram", "vram", 32};
  ASSERT_TRUE(converted_and_built(dir, c, [](const TempDir& at) {
    Bytes tiles = at.read("bg");
    ASSERT_GT(tiles.size(), 5u);
    tiles[5] ^= 0x5A;
    at.write("bg", tiles);
  }));
  const RunResult shown = run_gba_rom(dir, "bg.gba", "screen.png");
  EXPECT_EQ(shown.status, 1) << shown.errors;
}

}  // namespace
}  // namespace tileconv::test
