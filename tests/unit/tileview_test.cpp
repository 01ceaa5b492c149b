#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "bmp_builder.h"
#include "example_sheet.h"
#include "output/fr_layout.h"
#include "output/output_modes.h"
#include "run_tool.h"
#include "view/jobs.h"
#include "view/tile_data.h"

namespace tileconv {
namespace {

using test::Bytes;

TEST(WordLayouts, DrawingInvertsConversionForEveryWord) {
  for (unsigned w = 0; w <= 0xFFFF; ++w) {
    const auto p = pixels_of_tile_word(static_cast<std::uint16_t>(w));
    ASSERT_EQ(tile_word_of(p[0], p[1], p[2], p[3]), w);
  }
  for (unsigned w = 0; w <= 0x0FFF; ++w) {
    ASSERT_EQ(palette_word_of(colour_of_palette_word(static_cast<std::uint16_t>(w))), w);
  }
  const ColourEntry white = colour_of_palette_word(0x0FFF);
  EXPECT_EQ(white.red, 255);
  EXPECT_EQ(colour_of_palette_word(0x0100).red, 17);
}

const std::string kPalette =
    "\t0x0000, 0x0F00, 0x00F0, 0x000F, 0x0531, 0x0FFF, 0x0210, 0x0888, \r\n"
    "\t0x036C, 0x0DB9, 0x0321, 0x0ACE, 0x0777, 0x0000, 0x0DEF, 0x0E91, \r\n";

std::string tile_line(const std::string& word) {
  std::string line = "\t";
  for (int i = 0; i < 16; ++i) line += word + ", ";
  return line + "\r\n";
}

std::string record(const std::string& name, const std::string& tiles) {
  return "short pal_" + name + "[]={\r\n" + kPalette + "};\r\nshort " + name + "[]={\r\n" + tiles + "};\r\n";
}

TEST(ReadListing, TakesTheLastPairOfThatName) {
  const std::string text = record("a", tile_line("0x1111")) + "};\r\n" + record("b", tile_line("0x2222")) +
                           record("a", tile_line("0x3333") + tile_line("0x4444"));
  const view::ReadResult result = view::read_listing(text, "a");
  ASSERT_TRUE(result.ok) << result.error;
  ASSERT_EQ(result.data.tile_words.size(), 32u);
  EXPECT_EQ(result.data.tile_words[0], 0x3333);
  EXPECT_EQ(result.data.tile_words[31], 0x4444);
  EXPECT_EQ(result.data.palette.words[15], 0x0E91);
  EXPECT_EQ(result.data.tiles_across, 0);
}

TEST(ReadListing, AcceptsLfLineEndsAndAnEmptyTileArray) {
  std::string text = record("e", "");
  std::erase(text, '\r');
  const view::ReadResult result = view::read_listing(text, "e");
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_TRUE(result.data.tile_words.empty());
}

// The const style holds the same words as the original one.
TEST(ReadListing, BothStylesAreRead) {
  const std::string tiles = tile_line("0x1111");
  const view::ReadResult original = view::read_listing(record("a", tiles), "a");
  const view::ReadResult with_const = view::read_listing(
      "const unsigned short pal_a[16] = {\r\n" + kPalette + "};\r\nconst unsigned short a[16] = {\r\n" + tiles + "};\r\n",
      "a");
  ASSERT_TRUE(original.ok) << original.error;
  ASSERT_TRUE(with_const.ok) << with_const.error;
  EXPECT_EQ(with_const.data.palette.words, original.data.palette.words);
  EXPECT_EQ(with_const.data.tile_words, original.data.tile_words);
}

TEST(ReadListing, BadListingsAreRefusedWithAReason) {
  struct Case {
    std::string text;
    std::string name;
    std::string error;
  };
  const std::vector<Case> cases = {
      {record("a", tile_line("0x1111")), "b", "no array pal_b in the listing"},
      {"short pal_a[]={\r\n" + kPalette + "};\r\n", "a", "no array a in the listing"},
      {record("a", "\t0x1111, 0x2222, \r\n"), "a", "a holds 2 words, not a multiple of 16"},
      {"short pal_a[]={\r\n\t0x0001, \r\n};\r\nshort a[]={\r\n};\r\n", "a", "pal_a holds 1 words, not 16"},
      {record("a", tile_line("0x11G1")), "a", "line 6: malformed number \"0x11G1\""},
      {record("a", tile_line("0x12345")), "a", "line 6: malformed number \"0x12345\""},
      {record("a", tile_line("4660")), "a", "line 6: malformed number \"4660\""},
      {record("a", tile_line("0x")), "a", "line 6: malformed number \"0x\""},
      {"short a[]={\r\n" + tile_line("0x1111"), "a", "array a is not closed with \"};\""},
      {"int x = 3;\r\n", "a",
       "line 1: expected \"short NAME[]={\", \"const unsigned short NAME[N] = {\" or \"};\", found \"int x = "
       "3;\""},
      {"const unsigned short pal_a[16] = {\r\n" + kPalette + "};\r\nconst unsigned short a[32] = {\r\n" +
           tile_line("0x1111") + "};\r\n",
       "a", "line 7: array a holds 16 words, not the 32 it declares"},
      {"const unsigned short a[] = {\r\n", "a",
       "line 1: expected \"short NAME[]={\", \"const unsigned short NAME[N] = {\" or \"};\", found \"const "
       "unsigned short a[] = {\""},
  };
  for (const Case& c : cases) {
    const view::ReadResult result = view::read_listing(c.text, c.name);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, c.error);
  }
}

// An FR file of `across` x `down` tiles whose data block has `extra` bytes more.
Bytes fr_file(int across, int down, std::int64_t block, std::uint16_t first_word = 0x2301) {
  Bytes file(static_cast<std::size_t>(kFrDataStart + block), 0);
  FrHeader header;
  header.size_paragraphs = fr_size_paragraphs(block + kFrHeaderSize);
  header.tiles_across = static_cast<std::uint8_t>(across);
  header.tiles_down = static_cast<std::uint8_t>(down);
  encode_fr_header(header, file.data());
  file[16] = 0x21;
  file[48] = static_cast<std::uint8_t>(first_word);
  file[49] = static_cast<std::uint8_t>(first_word >> 8);
  return file;
}

TEST(ReadFrFile, PaletteAndTheTilesTheHeaderNames) {
  const view::ReadResult result = view::read_fr_file(fr_file(2, 1, fr_data_block_length(output_size(true, 16, 8))));
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.data.tile_words.size(), 32u);
  EXPECT_EQ(result.data.tile_words[0], 0x2301);
  EXPECT_EQ(result.data.palette.words[0], 0x0021);
  EXPECT_EQ(result.data.tiles_across, 2);
  EXPECT_EQ(result.data.warning, "");
}

TEST(ReadFrFile, WarnsWhenTheTileCountsHaveWrapped) {
  // A region 2048 x 8 stores tiles_across 0: the header names no tiles.
  const view::ReadResult result = view::read_fr_file(fr_file(0, 1, fr_data_block_length(output_size(true, 2048, 8))));
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_TRUE(result.data.tile_words.empty());
  EXPECT_NE(result.data.warning.find("low 8 bits"), std::string::npos) << result.data.warning;
}

TEST(ReadFrFile, BadFilesAreRefusedWithAReason) {
  Bytes wrong_magic = fr_file(1, 1, 96);
  wrong_magic[0] = 'X';
  Bytes wrong_size = fr_file(1, 1, 96);
  wrong_size[4] = 0x30;
  struct Case {
    Bytes file;
    std::string error;
  };
  const std::vector<Case> cases = {
      {Bytes(47, 0), "not an FR file: 47 bytes, less than 48"},
      {wrong_magic, "not an FR file: it does not begin with \"FRBM\""},
      {wrong_size, "not an FR file: its size field (48) does not match its length of 144 bytes"},
      {fr_file(2, 1, 24), "the header names 2 tiles, but the data block holds only 24 bytes (an FR file of a "
                          "1-bit picture holds no tiles)"},
  };
  for (const Case& c : cases) {
    const view::ReadResult result = view::read_fr_file(c.file);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, c.error);
  }
}

// The pixel index at (x, y) of a drawn 8-bit picture.
std::uint8_t pixel_at(const SourceFile& bitmap, int x, int y) {
  const BmpHeader header = read_bmp_header(bitmap).value_or(BmpHeader{});
  return bitmap.bytes[static_cast<std::size_t>(pixel_data(header) + pixel_offset(header, x, y))];
}

TEST(DrawTiles, LaysTilesOutRowByRowBottomUp) {
  view::TileData data;
  data.palette.words[1] = 0x0F00;
  data.tile_words.assign(3 * 16, 0);
  for (int i = 0; i < 16; ++i) data.tile_words[16 + static_cast<std::size_t>(i)] = 0x1111;  // tile 1: index 1
  const view::DrawResult drawn = view::draw_tiles(data, 2, 1);
  ASSERT_TRUE(drawn.ok) << drawn.error;
  const SourceFile bitmap = test::source_file_of(view::bmp_bytes(drawn.picture));
  const auto header = read_bmp_header(bitmap);
  ASSERT_TRUE(header.has_value());
  EXPECT_EQ(header->width, 16);
  EXPECT_EQ(header->stored_height, 16);
  EXPECT_EQ(header->depth, 8);
  EXPECT_EQ(colour_entry(bitmap, *header, 1).red, 0xFF);
  const auto pixel = [&](int x, int y) { return pixel_at(bitmap, x, y); };
  EXPECT_EQ(pixel(0, 0), 0);   // tile 0
  EXPECT_EQ(pixel(8, 0), 1);   // tile 1
  EXPECT_EQ(pixel(15, 7), 1);
  EXPECT_EQ(pixel(0, 8), 0);   // tile 2
  EXPECT_EQ(pixel(8, 8), 0);   // no tile
}

TEST(DrawTiles, ScaleEnlargesEachPixel) {
  view::TileData data;
  data.tile_words.assign(16, 0);
  data.tile_words[0] = 0x2301;  // top row: pixels 0, 1, 2, 3
  const view::DrawResult drawn = view::draw_tiles(data, 1, 3);
  ASSERT_TRUE(drawn.ok);
  const SourceFile bitmap = test::source_file_of(view::bmp_bytes(drawn.picture));
  EXPECT_EQ(read_bmp_header(bitmap)->width, 24);
  const auto pixel = [&](int x, int y) { return pixel_at(bitmap, x, y); };
  EXPECT_EQ(pixel(2, 2), 0);
  EXPECT_EQ(pixel(3, 0), 1);
  EXPECT_EQ(pixel(5, 2), 1);
  EXPECT_EQ(pixel(9, 1), 3);
  EXPECT_EQ(pixel(9, 3), 0);
}

TEST(DrawTiles, NothingToDrawOrTooLarge) {
  view::TileData data;
  EXPECT_EQ(view::draw_tiles(data, 16, 1).error, "there are no tiles to draw");
  data.tile_words.assign(16 * 4096, 0);
  EXPECT_FALSE(view::draw_tiles(data, 4096, 4096).ok);
}

}  // namespace
}  // namespace tileconv

namespace tileconv {
namespace {

TEST(ExampleSheet, TheBundledPicturesAreTheOnesDrawnHere) {
  struct Case {
    std::string path;
    test::BmpRecipe recipe;
    std::string command;
  };
  const std::vector<Case> cases = {
      {"examples/sheet.bmp", test::example_sheet_recipe(), "build/tests/draw_example examples/sheet.bmp"},
      {"examples/level.bmp", test::example_level_recipe(), "build/tests/draw_example --level examples/level.bmp"},
  };
  for (const Case& c : cases) {
    std::ifstream in(std::string(TILECONV_SOURCE_DIR) + "/" + c.path, std::ios::binary);
    const test::Bytes bundled((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bundled, test::build_bmp(c.recipe)) << "run " << c.command << " after changing the drawing";
  }
}

}  // namespace
}  // namespace tileconv

namespace tileconv::test {
namespace {

// The page of --jobs, drawn in `dir` with `settings`.
std::string jobs_page(const TempDir& dir, view::JobsSettings settings) {
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  settings.out_dir = "pages";
  std::string error;
  const bool drawn = view::draw_jobs(settings, error);
  std::filesystem::current_path(before);
  EXPECT_TRUE(drawn) << error;
  return drawn ? to_string(dir.read("pages/index.html")) : "";
}

// tileview --jobs given the options of the run it draws takes each record's
// verdict as that run did: a name the const style turned away, a record
// --strict flagged, and the FR target it took away.
TEST(DrawJobs, TakesTheVerdictOfTheOptionsOfTheRun) {
  TempDir dir;
  dir.write("p.bmp", example_bmp());
  dir.write("format.txt", std::string("p.bmp A 0 0 16 8 int\np.bmp A 0 0 16 8 ok\np.bmp b 0 0 16 8 g.fr\n"));
  ASSERT_EQ(run_tileconv(dir, {"--c-style=const", "--strict"}).status, 1);
  ASSERT_FALSE(dir.exists("g.fr"));
  view::JobsSettings settings;
  settings.listing_style = ListingStyle::Const;
  settings.strict = true;
  const std::string page = jobs_page(dir, settings);
  for (const std::string text : {"turned away: the array name int is a C or C++ keyword",
                                 "--strict flags mode letter 'b' gives mode byte 5", "--strict: g.fr removed"}) {
    EXPECT_NE(page.find(text), std::string::npos) << text;
  }
  EXPECT_EQ(page.find("no FR file g.fr"), std::string::npos) << "the page says why there is none";
  EXPECT_TRUE(dir.exists("pages/0002-ok.png"));
  EXPECT_FALSE(dir.exists("pages/0001-int.png"));
  EXPECT_FALSE(dir.exists("pages/0001-int-source.png")) << "a record turned away has no drawing";
}

// With a header, a name the header's guard takes is turned away too.
TEST(DrawJobs, AHeaderRefusesTheNameOfItsGuard) {
  TempDir dir;
  dir.write("p.bmp", example_bmp());
  dir.write("format.txt", std::string("p.bmp A 0 0 16 8 T_H\np.bmp A 0 0 16 8 ok\n"));
  ASSERT_EQ(run_tileconv(dir, {"--header=t.h"}).status, 0);
  view::JobsSettings settings;
  settings.header = "t.h";
  const std::string page = jobs_page(dir, settings);
  EXPECT_NE(page.find("turned away: the array name T_H"), std::string::npos) << page;
  EXPECT_TRUE(dir.exists("pages/0002-ok.png"));
}

}  // namespace
}  // namespace tileconv::test
