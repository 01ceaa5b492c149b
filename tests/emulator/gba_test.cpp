// The background program on an emulated GBA: built with a background's
// data, as raw binary files and as compiled C arrays, it shows exactly the
// picture the data make, every pixel at 15-bit colour; the check fails
// where the data are not as the GBA reads them, and the program refuses
// data it cannot show.
#include <gtest/gtest.h>

#include <functional>

#include "gba_emulator.h"
#include "gba_fixture.h"
#include "png_builder.h"

namespace tileconv::test {
namespace {

const std::string kPicture = "bg.png";
const std::string kRom = "bg.gba";

struct BinaryFiles {
  Bytes tiles, map, palettes;
};

BinaryFiles binary_files_of(const GbaBackground& bg) {
  return {gba_tile_bytes(bg), gba_map_bytes(bg), gba_palette_bytes(bg)};
}

void write_binary_files(const TempDir& dir, const BinaryFiles& files) {
  dir.write("bg", files.tiles);
  dir.write("bg.map", files.map);
  dir.write("bg.pal", files.palettes);
}

// How the program loads the tiles, the map and the palettes (GbaRomData).
struct Loads {
  const char* tiles = "raw";
  const char* map = "raw";
  const char* palettes = "raw";
};

// Writes the files and builds the ROM of them, 4-bit tiles.
::testing::AssertionResult rom_of_files(const TempDir& dir, const BinaryFiles& files, unsigned map_width = 30,
                                        const Loads& loads = {}) {
  write_binary_files(dir, files);
  GbaRomData data = gba_binary_files("bg", 4, map_width);
  data.tiles_load = loads.tiles;
  data.map_load = loads.map;
  data.palettes_load = loads.palettes;
  const RunResult built = build_gba_rom(dir, kRom, data);
  if (built.status == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << built.errors << built.console;
}

Bytes rgb_png(unsigned width, unsigned height, const std::function<Colour(int x, int y)>& colour) {
  PngRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.colour_type = 2;
  recipe.colour = colour;
  return build_png(recipe);
}

// The ROM built with `data` shows what the picture in `dir` shows.
void expect_shown_exactly(const TempDir& dir, const GbaRomData& data) {
  const RunResult built = build_gba_rom(dir, kRom, data);
  ASSERT_EQ(built.status, 0) << built.errors << built.console;
  const RunResult run = run_gba_rom(dir, kRom, kPicture);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
}

struct ShownCase {
  std::string name;
  std::function<GbaBackground()> background;
  // C arrays: the size of a tile array's element in bytes (0: the binary
  // files instead), whether the arrays are const (else the start-up code
  // copies them into RAM), and whether a header declares them.
  unsigned unit_bytes = 0;
  bool constant = false;
  bool header = false;
};

void PrintTo(const ShownCase& c, std::ostream* out) { *out << c.name; }

class ShownOnTheGba : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownOnTheGba, EveryPixelAsThePicture) {
  GBA_EMULATOR_OR_SKIP();
  const ShownCase& c = GetParam();
  const GbaBackground bg = c.background();
  TempDir dir;
  dir.write(kPicture, gba_picture_png(bg));
  GbaRomData data = gba_binary_files("bg", bg.tile_bits, bg.width);
  if (c.unit_bytes != 0) {
    dir.write("arrays.c", gba_c_arrays(bg, "bg", c.unit_bytes, c.constant));
    data = gba_listing_arrays("arrays.c", "bg", bg.tile_bits, bg.width);
    if (c.header) {
      dir.write("arrays.h", gba_c_header(bg, "bg", c.unit_bytes));
      data.arrays_header = "arrays.h";
    }
  } else {
    write_binary_files(dir, binary_files_of(bg));
  }
  expect_shown_exactly(dir, data);
}

INSTANTIATE_TEST_SUITE_P(
    Backgrounds, ShownOnTheGba,
    ::testing::Values(ShownCase{"FourBitBinaryFiles", four_bit_background},
                      ShownCase{"FourBitArraysOfWordsInRam", four_bit_background, 2, false},
                      ShownCase{"FourBitConstArraysOfLongsWithHeader", four_bit_background, 4, true, true},
                      ShownCase{"EightBitBinaryFiles", eight_bit_background},
                      ShownCase{"EightBitConstArraysOfBytes", eight_bit_background, 1, true}),
    [](const ::testing::TestParamInfo<ShownCase>& info) { return info.param.name; });

// A map narrower and shorter than the screen block: each of its rows goes
// to a row of the 32-wide block, and its picture is the screen's top left.
TEST(GbaEmulator, ShowsAMapSmallerThanTheScreen) {
  GBA_EMULATOR_OR_SKIP();
  const GbaBackground screen = four_bit_background();
  GbaBackground bg = screen;
  bg.width = 7;
  bg.height = 3;
  bg.cells.resize(7 * 3);
  for (unsigned cell = 0; cell < bg.cells.size(); ++cell) bg.cells[cell] = screen.cells[cell * 13];
  TempDir dir;
  dir.write(kPicture, gba_picture_png(bg));
  write_binary_files(dir, binary_files_of(bg));
  expect_shown_exactly(dir, gba_binary_files("bg", 4, 7));
}

// A picture differing from the screen in one pixel, (123, 77), by one step
// of 5-bit red: the runner names it and how its colours differ.
TEST(GbaEmulator, NamesThePixelThatDiffers) {
  GBA_EMULATOR_OR_SKIP();
  const GbaBackground bg = four_bit_background();
  TempDir dir;
  ASSERT_TRUE(rom_of_files(dir, binary_files_of(bg)));
  dir.write(kPicture, rgb_png(240, 160, [&bg](int x, int y) {
    Colour colour = gba_shown_colour(bg, static_cast<unsigned>(x), static_cast<unsigned>(y));
    if (x == 123 && y == 77) colour[2] = static_cast<std::uint8_t>(colour[2] ^ 0x08);
    return colour;
  }));
  const Colour shown = gba_shown_colour(bg, 123, 77);
  const auto five_bits = [](unsigned red, unsigned green, unsigned blue) {
    return std::to_string(red >> 3) + "," + std::to_string(green >> 3) + "," + std::to_string(blue >> 3);
  };
  const RunResult run = run_gba_rom(dir, kRom, kPicture);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, "gba_run: the first pixel that differs is (123, 77): the picture's colour is " +
                            five_bits(shown[2] ^ 0x08u, shown[1], shown[0]) +
                            " in 5-bit red,green,blue, the screen shows " + five_bits(shown[2], shown[1], shown[0]) +
                            "\ngba_run: 1 of the picture's 240 x 160 pixels differ\n");
}

Bytes with_nibbles_swapped(Bytes bytes) {
  for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(byte << 4 | byte >> 4);
  return bytes;
}

Bytes with_byte_pairs_swapped(Bytes bytes) {
  for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) std::swap(bytes[at], bytes[at + 1]);
  return bytes;
}

// Little-endian colour words with red and blue exchanged.
Bytes with_red_and_blue_swapped(Bytes bytes) {
  for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
    const unsigned word = bytes[at] | bytes[at + 1] << 8;
    const unsigned swapped = (word & 0x1Fu) << 10 | (word & 0x3E0u) | (word >> 10 & 0x1Fu);
    bytes[at] = static_cast<std::uint8_t>(swapped);
    bytes[at + 1] = static_cast<std::uint8_t>(swapped >> 8);
  }
  return bytes;
}

struct WrongDataCase {
  std::string name;
  std::function<void(BinaryFiles&)> spoil;
};

void PrintTo(const WrongDataCase& c, std::ostream* out) { *out << c.name; }

class WrongDataOnTheGba : public ::testing::TestWithParam<WrongDataCase> {};

// Data written in another machine's way show another picture, and the
// check says so.
TEST_P(WrongDataOnTheGba, DiffersFromThePicture) {
  GBA_EMULATOR_OR_SKIP();
  const GbaBackground bg = four_bit_background();
  BinaryFiles files = binary_files_of(bg);
  GetParam().spoil(files);
  TempDir dir;
  dir.write(kPicture, gba_picture_png(bg));
  ASSERT_TRUE(rom_of_files(dir, files));
  const RunResult run = run_gba_rom(dir, kRom, kPicture);
  EXPECT_EQ(run.status, 1) << run.errors;
  EXPECT_NE(run.errors.find("gba_run: the first pixel that differs is"), std::string::npos) << run.errors;
}

INSTANTIATE_TEST_SUITE_P(
    Spoilt, WrongDataOnTheGba,
    ::testing::Values(
        WrongDataCase{"TilesWithTheLeftPixelInTheUpperHalf",
                      [](BinaryFiles& files) { files.tiles = with_nibbles_swapped(files.tiles); }},
        WrongDataCase{"BigEndianMapEntries",
                      [](BinaryFiles& files) { files.map = with_byte_pairs_swapped(files.map); }},
        WrongDataCase{"BigEndianColourWords",
                      [](BinaryFiles& files) { files.palettes = with_byte_pairs_swapped(files.palettes); }},
        WrongDataCase{"ColourWordsBlueFirst",
                      [](BinaryFiles& files) { files.palettes = with_red_and_blue_swapped(files.palettes); }}),
    [](const ::testing::TestParamInfo<WrongDataCase>& info) { return info.param.name; });

struct RefusedCase {
  std::string name;
  std::function<void(BinaryFiles&)> change;
  unsigned map_width;
  std::string fault;
  Loads loads = {};
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class RefusedOnTheGba : public ::testing::TestWithParam<RefusedCase> {};

// Data the program cannot show are refused, the screen left alone, and
// the runner names the fault.
TEST_P(RefusedOnTheGba, NamesTheFault) {
  GBA_EMULATOR_OR_SKIP();
  const RefusedCase& c = GetParam();
  const GbaBackground bg = four_bit_background();
  BinaryFiles files = binary_files_of(bg);
  c.change(files);
  TempDir dir;
  dir.write(kPicture, gba_picture_png(bg));
  ASSERT_TRUE(rom_of_files(dir, files, c.map_width, c.loads));
  const RunResult run = run_gba_rom(dir, kRom, kPicture);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.errors, "gba_run: the program refused its background: " + c.fault + "\n");
}

const std::string kTilesFault = "no whole number of tiles, or more than VRAM holds below the map";
const std::string kMapRowsFault = "a map of no whole number of rows, or more than 32 rows";
const std::string kStreamFault = "a compressed part whose header is of no kind its BIOS call reads";

// A BIOS stream's header: the type byte, then the decompressed size in 24
// bits (GBATEK, "BIOS Decompression Functions"), padded with zeros to
// `bytes`.
Bytes stream_header(unsigned type, unsigned size, std::size_t bytes = 4) {
  Bytes stream = {static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
                  static_cast<std::uint8_t>(size >> 16)};
  stream.resize(bytes);
  return stream;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RefusedOnTheGba,
    ::testing::Values(
        RefusedCase{"TilesOfNoWholeTile", [](BinaryFiles& files) { files.tiles.resize(files.tiles.size() + 2); }, 30,
                    kTilesFault},
        // 1,985 tiles of 32 bytes: one more than the 0xF800 bytes below screen block 31.
        RefusedCase{"TilesIntoTheMap", [](BinaryFiles& files) { files.tiles.resize(0xF800 + 32); }, 30, kTilesFault},
        RefusedCase{"MapWidthZero", [](BinaryFiles&) {}, 0, "a map width of 0 or more than 32 cells"},
        RefusedCase{"MapWiderThanTheScreenBlock", [](BinaryFiles& files) { files.map.resize(2 * 33 * 20); }, 33,
                    "a map width of 0 or more than 32 cells"},
        RefusedCase{"MapOfNoWholeRows", [](BinaryFiles& files) { files.map.resize(files.map.size() + 2); }, 30,
                    kMapRowsFault},
        RefusedCase{"MapOf33Rows", [](BinaryFiles& files) { files.map.resize(2 * 33); }, 1, kMapRowsFault},
        RefusedCase{"MoreThan256Colours", [](BinaryFiles& files) { files.palettes.resize(2 * 257); }, 30,
                    "palettes of no whole number of colours, or more than 256"},
        // Compressed parts are checked by their headers before the BIOS is
        // called: no Vram call reads Huffman, no GBA call the NDS's LZ11.
        RefusedCase{"HuffmanStraightIntoVram", [](BinaryFiles& files) { files.tiles = stream_header(0x24, 32, 64); },
                    30, kStreamFault, {"vram"}},
        RefusedCase{"Lz11IntoWorkRam", [](BinaryFiles& files) { files.tiles = stream_header(0x11, 32, 64); }, 30,
                    kStreamFault, {"wram"}},
        RefusedCase{"StreamShorterThanItsHeader", [](BinaryFiles& files) { files.palettes = {0x30, 0x20}; }, 30,
                    kStreamFault, {"raw", "raw", "wram"}},
        // Its header's size, one tile more than the room below the map.
        RefusedCase{"StreamIntoTheMap", [](BinaryFiles& files) { files.tiles = stream_header(0x10, 0xF800 + 32, 64); },
                    30, kTilesFault, {"vram"}},
        RefusedCase{"StreamOf257Colours", [](BinaryFiles& files) { files.palettes = stream_header(0x30, 2 * 257, 8); },
                    30, "palettes of no whole number of colours, or more than 256", {"raw", "raw", "vram"}},
        RefusedCase{"StreamOfNoWholeRows", [](BinaryFiles& files) { files.map = stream_header(0x10, 2 * 30 + 2, 8); },
                    30, kMapRowsFault, {"raw", "wram"}},
        RefusedCase{"MapStraightIntoTheBlockNot32Wide",
                    [](BinaryFiles& files) { files.map = stream_header(0x10, 2 * 30 * 20, 8); }, 30,
                    "a map decompressed straight into the screen block that is not 32 cells wide", {"raw", "vram"}}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

// The BIOS reads a stream only from a 4-byte boundary (GBATEK, "BIOS
// Decompression Functions"): one a byte past it is refused.
TEST(GbaEmulator, RefusesAStreamOffItsBoundary) {
  GBA_EMULATOR_OR_SKIP();
  const GbaBackground bg = four_bit_background();
  TempDir dir;
  dir.write(kPicture, gba_picture_png(bg));
  dir.write("arrays.c", gba_c_arrays(bg, "bg", 1, true) +
                            "static const struct { unsigned char before; unsigned char stream[8]; }\n"
                            "    __attribute__((packed, aligned(4))) off_boundary = {0, {0x10, 0x20, 0, 0, 0, 0, 0, 0}};\n");
  GbaRomData data = gba_listing_arrays("arrays.c", "bg", 4, 30);
  data.tiles_array = "off_boundary.stream";
  data.tiles_load = "vram";
  const RunResult built = build_gba_rom(dir, kRom, data);
  ASSERT_EQ(built.status, 0) << built.errors << built.console;
  const RunResult run = run_gba_rom(dir, kRom, kPicture);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.errors,
            "gba_run: the program refused its background: a compressed part that does not start on a 4-byte boundary\n");
}

// The header as GBATEK's "GBA Cartridge Header" gives it, less the Nintendo
// logo, which only a real BIOS checks: an ARM branch at 000h (the top byte
// 0xEA, "B" with the condition "always", is all that mGBA looks for before
// it takes a file as a GBA ROM), the fixed value 96h at 0B2h, and the
// complement check of 0A0h-0BCh at 0BDh.
TEST(GbaEmulator, RomHeaderAsTheCartridgeHeaderIsLaidOut) {
  GBA_EMULATOR_OR_SKIP();
  const GbaBackground bg = four_bit_background();
  TempDir dir;
  ASSERT_TRUE(rom_of_files(dir, binary_files_of(bg)));
  const Bytes rom = dir.read(kRom);
  ASSERT_GE(rom.size(), 0xC0u);
  EXPECT_EQ(rom[3], 0xEA);
  // The branch's offset counts words from the address 8 bytes on: it lands
  // right after the header.
  const std::uint32_t offset = rom[0] | rom[1] << 8 | rom[2] << 16;
  EXPECT_EQ(offset * 4 + 8, 0xC0u);
  EXPECT_EQ(std::string(rom.begin() + 0xA0, rom.begin() + 0xB2), std::string("TILECONV\0\0\0\0TCVE00", 18));
  EXPECT_EQ(rom[0xB2], 0x96);
  unsigned check = 0;
  for (std::size_t at = 0xA0; at <= 0xBC; ++at) check -= rom[at];
  EXPECT_EQ(rom[0xBD], (check - 0x19) & 0xFF);
  EXPECT_EQ(Bytes(rom.begin() + 4, rom.begin() + 0xA0), Bytes(156, 0));
}

TEST(GbaEmulator, RefusesAPictureLargerThanTheScreen) {
  GBA_EMULATOR_OR_SKIP();
  const GbaBackground bg = four_bit_background();
  TempDir dir;
  ASSERT_TRUE(rom_of_files(dir, binary_files_of(bg)));
  dir.write("wide.png", rgb_png(248, 160, [](int, int) { return Colour{0, 0, 0, 0}; }));
  const RunResult run = run_gba_rom(dir, kRom, "wide.png");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.errors, "gba_run: wide.png is 248 x 160 pixels, more than the screen's 240 x 160\n");
}

}  // namespace
}  // namespace tileconv::test
