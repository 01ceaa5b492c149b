// Listing and FR file contents, byte for byte.
#include <gtest/gtest.h>

#include "expected.h"
#include "run_tool.h"

namespace tileconv::test {
namespace {

struct Outcome {
  RunResult result;
  Bytes listing;
};

// Runs `job_list` with the given pictures; `fr_name` is read back as well.
Outcome run_job(TempDir& dir, const std::vector<std::pair<std::string, Bytes>>& pictures,
                const std::string& job_list) {
  for (const auto& [name, bytes] : pictures) dir.write(name, bytes);
  dir.write("format.txt", job_list);
  Outcome outcome{run_tileconv(dir), {}};
  outcome.listing = dir.read("output.txt");
  return outcome;
}

Bytes one_bit_bmp(std::int32_t width = 16, std::int32_t height = 8) {
  BmpRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.depth = 1;
  recipe.table_entries = 2;
  recipe.colours = {{0xFF, 0xFF, 0xFF, 0}, {0x00, 0x00, 0x00, 0}};
  return build_bmp(recipe);
}

TEST(ExamplePicture, OneTileFillsTheFirst32BytesOfTheDataBlock) {
  TempDir dir;
  const Outcome out = run_job(dir, {{"e.bmp", example_bmp(8, 8)}}, "e.bmp A 0 0 8 8 e.fr\n");
  EXPECT_EQ(out.result.status, 0);
  const Bytes fr = dir.read("e.fr");
  ASSERT_EQ(fr.size(), 144u);
  EXPECT_EQ(Bytes(fr.begin(), fr.begin() + 16), from_hex("46 52 42 4D 27 00 00 00 01 01 05 00 00 00 00 00"));
  EXPECT_EQ(Bytes(fr.begin() + 16, fr.begin() + 48), from_hex(kExamplePaletteHex));
  EXPECT_EQ(Bytes(fr.begin() + 48, fr.begin() + 80), from_hex(kExampleTile0Hex));
  EXPECT_EQ(Bytes(fr.begin() + 80, fr.end()), Bytes(64, 0));
}

TEST(ExamplePicture, ListingOfTwoTilesIs438Bytes) {
  TempDir dir;
  const Outcome out = run_job(dir, {{"chr.bmp", example_bmp()}}, "chr.bmp A 0 0 16 8 chr\n");
  EXPECT_EQ(out.result.status, 0);
  EXPECT_EQ(out.result.console, "");
  EXPECT_EQ(out.listing.size(), 438u);
  EXPECT_EQ(to_string(out.listing), example_listing());
}

TEST(ExamplePicture, FrFileOf176BytesAndItsModeByte) {
  struct Case {
    char mode;
    int mode_byte;
  };
  for (const Case c : {Case{'B', 7}, Case{'A', 5}, Case{'b', 5}}) {
    TempDir dir;
    const Outcome out = run_job(dir, {{"chr.bmp", example_bmp()}},
                                std::string("chr.bmp ") + c.mode + " 0 0 16 8 chr.fr\n");
    EXPECT_EQ(out.result.status, 0);
    EXPECT_EQ(dir.read("chr.fr"), example_fr(c.mode_byte)) << c.mode;
    EXPECT_EQ(out.listing.size(), 0u);
  }
}

TEST(ExamplePicture, RightHalfAsItsOwnRegion) {
  TempDir dir;
  const Outcome out = run_job(dir, {{"chr.bmp", example_bmp()}}, "chr.bmp B 8 0 8 8 half.fr\n");
  EXPECT_EQ(out.result.status, 0);
  Bytes expected = from_hex("46 52 42 4D 27 00 00 00 01 01 07 00 00 00 00 00");
  for (const char* hex : {kExamplePaletteHex, kExampleTile1Hex}) {
    const Bytes part = from_hex(hex);
    expected.insert(expected.end(), part.begin(), part.end());
  }
  expected.resize(144, 0);
  EXPECT_EQ(dir.read("half.fr"), expected);
}

TEST(Listing, SizeIs170Plus2LPlus131T) {
  struct Case {
    int width, height;
    std::string target;
  };
  const std::vector<Case> cases = {{8, 8, "t"},   {16, 8, "chr"},   {32, 16, "a_longer_name"},
                                   {64, 64, "x"}, {0, 8, "empty"}, {16, 0, "none"}};
  for (const Case& c : cases) {
    TempDir dir;
    const Outcome out = run_job(dir, {{"p.bmp", example_bmp(64, 64)}},
                                "p.bmp A 0 0 " + std::to_string(c.width) + " " + std::to_string(c.height) + " " +
                                    c.target + "\n");
    const std::size_t tiles = static_cast<std::size_t>(c.width / 8 * (c.height / 8));
    EXPECT_EQ(out.listing.size(), 170 + 2 * c.target.size() + 131 * tiles) << c.width << "x" << c.height;
  }
}

TEST(Listing, RegionWithoutTilesGivesAnEmptyTileArray) {
  for (const std::string region : {"0 0 0 8", "0 0 16 0"}) {
    TempDir dir;
    const Outcome out = run_job(dir, {{"chr.bmp", example_bmp()}}, "chr.bmp A " + region + " e\n");
    const std::string listing = to_string(out.listing);
    ASSERT_EQ(listing.size(), 172u);
    EXPECT_EQ(listing.substr(0, 155), example_listing("e").substr(0, 155));
    EXPECT_EQ(listing.substr(155), "short e[]={\r\n};\r\n");
  }
}

TEST(FrFile, RegionWithoutTilesGivesHeaderPaletteAndEmptyBlock) {
  TempDir dir;
  const Outcome out = run_job(dir, {{"chr.bmp", example_bmp()}}, "chr.bmp A 0 0 0 8 e.fr\n");
  EXPECT_EQ(out.result.status, 0);
  Bytes expected = from_hex("46 52 42 4D 25 00 00 00 00 01 05 00 00 00 00 00");
  const Bytes palette = from_hex(kExamplePaletteHex);
  expected.insert(expected.end(), palette.begin(), palette.end());
  expected.resize(112, 0);
  EXPECT_EQ(dir.read("e.fr"), expected);
}

TEST(OneBitSource, ListingGetsTheClosingLineAlone) {
  TempDir dir;
  const Outcome out = run_job(dir, {{"mono.bmp", one_bit_bmp()}}, "mono.bmp A 0 0 16 8 m\n");
  EXPECT_EQ(out.result.status, 0);
  EXPECT_EQ(out.result.console, "");
  EXPECT_EQ(out.listing, from_hex("7D 3B 0D 0A"));
}

TEST(OneBitSource, FrFileCarriesZeroPaletteThenTheLastConverted) {
  TempDir dir;
  const Outcome out = run_job(dir, {{"mono.bmp", one_bit_bmp()}, {"chr.bmp", example_bmp()}},
                              "mono.bmp B 0 0 16 8 before.fr\n"
                              "chr.bmp A 0 0 16 8 chr\n"
                              "mono.bmp A 0 0 16 8 after.fr\n"
                              "mono.bmp A 0 0 16 8 m\n");
  EXPECT_EQ(out.result.status, 0);
  Bytes before = from_hex("46 52 42 4D 23 00 00 00 02 01 07 00 00 00 00 00");
  before.resize(72, 0);
  EXPECT_EQ(dir.read("before.fr"), before);
  Bytes after = from_hex("46 52 42 4D 23 00 00 00 02 01 05 00 00 00 00 00");
  const Bytes palette = from_hex(kExamplePaletteHex);
  after.insert(after.end(), palette.begin(), palette.end());
  after.resize(72, 0);
  EXPECT_EQ(dir.read("after.fr"), after);
  EXPECT_EQ(to_string(out.listing), example_listing() + "};\r\n");
}

TEST(FrFile, SizeInParagraphsAndTileCounts) {
  struct Case {
    bool one_bit;
    int width, height;
    std::size_t file_size;
    std::string header;
  };
  const std::vector<Case> cases = {
      {false, 8, 8, 144, "46 52 42 4D 27 00 00 00 01 01"},
      {false, 16, 8, 176, "46 52 42 4D 29 00 00 00 02 01"},
      {false, 0, 8, 112, "46 52 42 4D 25 00 00 00 00 01"},
      {false, 0, 0, 80, "46 52 42 4D 23 00 00 00 00 00"},
      {false, 320, 240, 39440, "46 52 42 4D BF 09 00 00 28 1E"},
      {false, 2040, 1024, 1048656, "46 52 42 4D 23 00 00 00 FF 80"},
      {false, 2048, 8, 8304, "46 52 42 4D 25 02 00 00 00 01"},
      {false, 2056, 8, 8336, "46 52 42 4D 27 02 00 00 01 01"},
      {true, 16, 8, 72, "46 52 42 4D 23 00 00 00 02 01"},
      {true, 2048, 8, 2104, "46 52 42 4D A2 00 00 00 00 01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    TempDir dir;
    const std::int32_t w = c.width < 8 ? 8 : c.width;
    const std::int32_t h = c.height < 8 ? 8 : c.height;
    BmpRecipe recipe;
    recipe.width = w;
    recipe.height = h;
    recipe.depth = c.one_bit ? 1 : 8;
    recipe.table_entries = c.one_bit ? 2 : 256;
    const Outcome out = run_job(dir, {{"p.bmp", build_bmp(recipe)}},
                                "p.bmp A 0 0 " + std::to_string(c.width) + " " + std::to_string(c.height) + " p.fr");
    EXPECT_EQ(out.result.status, 0);
    const Bytes fr = dir.read("p.fr");
    ASSERT_EQ(fr.size(), c.file_size);
    EXPECT_EQ(Bytes(fr.begin(), fr.begin() + 10), from_hex(c.header));
  }
}

TEST(FrFile, PositionAndTargetChangeOnlyTheTileData) {
  TempDir dir;
  const Outcome out = run_job(dir, {{"p.bmp", example_bmp(32, 16)}},
                              "p.bmp B 0 0 16 8 a.fr p.bmp B 8 8 16 8 b.fr p.bmp B 0 0 16 8 c.fr");
  EXPECT_EQ(out.result.status, 0);
  const Bytes a = dir.read("a.fr");
  const Bytes b = dir.read("b.fr");
  EXPECT_EQ(Bytes(a.begin(), a.begin() + 48), Bytes(b.begin(), b.begin() + 48));
  EXPECT_NE(a, b);
  EXPECT_EQ(a, dir.read("c.fr"));
}

TEST(Listing, RecordsFollowEachOtherDirectly) {
  TempDir dir;
  const Outcome out = run_job(dir, {{"chr.bmp", example_bmp()}},
                              "chr.bmp A 0 0 16 8 chr\nchr.bmp A 0 0 16 8 chr\nchr.bmp A 0 0 16 8 my-chr\n"
                              "chr.bmp B 0 0 16 8 skip.fr\nchr.bmp A 0 0 16 8 last\n");
  EXPECT_EQ(out.result.status, 0);
  EXPECT_EQ(to_string(out.listing),
            example_listing() + example_listing() + example_listing("my-chr") + example_listing("last"));
}

TEST(Listing, UpperCaseDigitsAndFullWords) {
  BmpRecipe recipe;
  recipe.width = 16;
  recipe.height = 8;
  recipe.colours = {{0x00, 0x00, 0xFF, 0x00}};
  recipe.pixel = [](int k, int) { return static_cast<std::uint8_t>(k < 8 ? 15 : 0); };
  TempDir dir;
  const Outcome out = run_job(dir, {{"p.bmp", build_bmp(recipe)}}, "p.bmp A 0 0 16 8 t\n");
  std::string fifteen = "\t";
  std::string zero = "\t";
  for (int i = 0; i < 16; ++i) {
    fifteen += "0xFFFF, ";
    zero += "0x0000, ";
  }
  const std::string expected = "short pal_t[]={\r\n\t0x0F00, " + std::string("0x0000, 0x0000, 0x0000, 0x0000, ") +
                               "0x0000, 0x0000, 0x0000, \r\n\t0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, "
                               "0x0000, 0x0000, \r\n};\r\nshort t[]={\r\n" +
                               fifteen + "\r\n" + zero + "\r\n};\r\n";
  EXPECT_EQ(to_string(out.listing), expected);
}

// A record of no tiles writes no arrays in the const style, but the palette
// still follows it: a 1-bit FR record after it carries that palette, as it
// does in the original style.
TEST(Output, AOneBitFrRecordAfterAConstStyleRecordOfNoTilesCarriesItsPalette) {
  BmpRecipe one_bit;
  one_bit.depth = 1;
  one_bit.table_entries = 2;
  one_bit.pixel = [](int k, int r) { return static_cast<std::uint8_t>((k + r) % 2); };
  Bytes first_style_fr;
  for (const char* style : {"--c-style=short", "--c-style=const"}) {
    SCOPED_TRACE(style);
    TempDir dir;
    dir.write("p.bmp", example_bmp());
    dir.write("one.bmp", build_bmp(one_bit));
    dir.write("format.txt", std::string("p.bmp A 0 0 0 0 empty\none.bmp A 0 0 16 8 one.fr\n"));
    ASSERT_EQ(run_tileconv(dir, {style}).status, 0);
    const Bytes fr = dir.read("one.fr");
    ASSERT_GE(fr.size(), 48u);
    dir.write("format.txt", std::string("p.bmp B 0 0 16 8 ref.fr\n"));
    ASSERT_EQ(run_tileconv(dir).status, 0);
    const Bytes ref = dir.read("ref.fr");
    EXPECT_EQ(Bytes(fr.begin() + 16, fr.begin() + 48), Bytes(ref.begin() + 16, ref.begin() + 48));
    if (first_style_fr.empty()) first_style_fr = fr;
    EXPECT_EQ(fr, first_style_fr) << "both styles write the same FR file";
  }
}

}  // namespace
}  // namespace tileconv::test
