// The parts of several palettes that stand alone: the option values, the
// listing's palette array and palette map, the header's declarations, the
// map entries' palette field, and tileview's reading and drawing of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/c_header.h"
#include "output/listing_writer.h"
#include "output/map_entry.h"
#include "records/background_settings.h"
#include "run_tool.h"
#include "view/tile_data.h"

namespace tileconv {
namespace {

TEST(PaletteOptions, ThePaletteCountIsOneToSixteen) {
  struct Case {
    std::string text;
    bool ok;
    int count;
  };
  const Case cases[] = {{"1", true, 1},   {"9", true, 9},   {"16", true, 16}, {"0", false, 0},  {"17", false, 0},
                        {"02", false, 0}, {"", false, 0},   {"-1", false, 0}, {"1a", false, 0}, {"100", false, 0},
                        {" 3", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int count = -5;
    EXPECT_EQ(parse_palette_count(c.text, count), c.ok);
    EXPECT_EQ(count, c.ok ? c.count : -5) << "a refused value leaves the count alone";
  }
}

TEST(PaletteOptions, ColourZeroIsHashAndSixHexDigits) {
  struct Case {
    std::string text;
    bool ok;
    std::uint32_t rgb;
  };
  const Case cases[] = {{"#000000", true, 0},         {"#FFFFFF", true, 0xFFFFFF}, {"#a0B1c2", true, 0xA0B1C2},
                        {"000000", false, 0},         {"#12345", false, 0},        {"#1234567", false, 0},
                        {"#12345G", false, 0},        {"", false, 0},              {"#", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::uint32_t rgb = 7;
    EXPECT_EQ(parse_colour0(c.text, rgb), c.ok);
    EXPECT_EQ(rgb, c.ok ? c.rgb : 7u);
  }
}

std::vector<Palette> three_palettes() {
  std::vector<Palette> palettes(3);
  for (std::size_t p = 0; p < 3; ++p) {
    for (std::size_t i = 0; i < 16; ++i) palettes[p].words[i] = static_cast<std::uint16_t>(0x100 * p + i);
  }
  return palettes;
}

TEST(ListingWriter, SeveralPalettesAreOneArrayTwoLinesAPalette) {
  const std::vector<Palette> palettes = three_palettes();
  const std::string target = "bg";  // the writer keeps it by reference
  for (const ListingStyle style : {ListingStyle::Short, ListingStyle::Const}) {
    const std::string text = test::to_string(test::written_by([&](OutStream& stream) {
      ListingWriter writer(stream, target, style);
      writer.put_palettes(palettes);
    }));
    const std::string declaration =
        style == ListingStyle::Short ? "short pal_bg[]={\r\n" : "const unsigned short pal_bg[48] = {\r\n";
    ASSERT_EQ(text.substr(0, declaration.size()), declaration);
    EXPECT_EQ(text.substr(declaration.size(), 9), "\t0x0000, ");
    EXPECT_NE(text.find("\r\n\t0x0208, 0x0209, 0x020A, 0x020B, 0x020C, 0x020D, 0x020E, 0x020F, \r\n};\r\n"),
              std::string::npos)
        << text;
    std::size_t lines = 0;
    for (const char c : text) lines += c == '\n' ? 1 : 0;
    EXPECT_EQ(lines, 1u + 6u + 1u);
  }
}

TEST(CHeader, DeclaresThePalettesAndThePaletteMap) {
  HeaderRecord record;
  record.name = "bg";
  record.tiles = 4;
  record.palettes = 3;
  record.palette_map_name = "pal_map_bg";
  record.style = ListingStyle::Const;
  const std::string text = c_header("bg.h", {record});
  EXPECT_NE(text.find("#define bg_PALETTES 3\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("extern const unsigned short pal_bg[48];\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("extern const unsigned char pal_map_bg[4];\r\n"), std::string::npos) << text;
  record.style = ListingStyle::Short;
  EXPECT_NE(c_header("bg.h", {record}).find("extern unsigned char pal_map_bg[];\r\n"), std::string::npos);
  record.palettes = 0;
  record.palette_map_name.clear();
  const std::string one = c_header("bg.h", {record});
  EXPECT_EQ(one.find("PALETTES"), std::string::npos) << "a record of one palette declares as ever";
  EXPECT_NE(one.find("extern short pal_bg[];\r\n"), std::string::npos);
}

TEST(MapEntries, EachCellsPaletteGoesInThePaletteField) {
  MapEntryLayout layout;
  std::vector<MapCell> cells(3);
  cells[0].tile = 1;
  cells[1].tile = 2;
  cells[1].palette = 1;
  cells[2].tile = 0;
  cells[2].palette = 2;
  cells[2].hflip = true;
  EXPECT_EQ(map_entries(layout, cells, 0, 0), (std::vector<std::uint32_t>{0x0001, 0x2002, 0x4800}));
  EXPECT_EQ(map_entries(layout, cells, 16, 3), (std::vector<std::uint32_t>{0x6011, 0x8012, 0xA810}));
}

view::ListingArray array_of(const std::string& name, std::vector<std::uint16_t> words) {
  view::ListingArray array;
  array.name = name;
  array.words = std::move(words);
  return array;
}

TEST(TileviewPalettes, APaletteArrayOfSeveralPalettes) {
  std::vector<std::uint16_t> words(48);
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<std::uint16_t>(i);
  const view::ReadResult read = view::tile_data_of(array_of("pal_bg", words), array_of("bg", std::vector<std::uint16_t>(32)));
  ASSERT_TRUE(read.ok) << read.error;
  ASSERT_EQ(read.data.palettes.size(), 3u);
  EXPECT_EQ(read.data.palettes[2].words[15], 47);
  EXPECT_EQ(read.data.palette.words[1], 1);
  struct Case {
    std::size_t words;
    std::string error;
  };
  const Case refused[] = {{20, "pal_bg holds 20 words, not 16 for each of up to 16 palettes"},
                          {272, "pal_bg holds 272 words, not 16 for each of up to 16 palettes"},
                          {0, "pal_bg holds 0 words, not 16"}};
  for (const Case& c : refused) {
    const view::ReadResult bad =
        view::tile_data_of(array_of("pal_bg", std::vector<std::uint16_t>(c.words)), array_of("bg", {}));
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.error, c.error);
  }
}

TEST(TileviewPalettes, APaletteMapGivesEachTileItsPalette) {
  view::TileData data;
  data.palettes.resize(2);
  data.palettes[1].words[1] = 0x0F00;
  data.palette = data.palettes[0];
  data.tile_words.assign(2 * 16, 0x1111);  // two tiles of index 1
  view::ListingArray map;
  map.name = "pal_map_bg";
  map.entries_array = true;
  map.entries = {0, 1};
  std::string error;
  ASSERT_TRUE(view::take_palette_map(map, data, error)) << error;
  const view::DrawResult drawn = view::draw_tiles(data, 2, 1);
  ASSERT_TRUE(drawn.ok) << drawn.error;
  EXPECT_EQ(drawn.picture.colours.size(), 32u);
  std::vector<std::uint8_t> row(16);
  drawn.picture.row(0, row.data());
  EXPECT_EQ(row[0], 1);
  EXPECT_EQ(row[8], 17) << "tile 1's index 1 of palette 1";
  EXPECT_EQ(drawn.picture.colours[17].red, 0xFF);

  map.entries = {0};
  EXPECT_FALSE(view::take_palette_map(map, data, error));
  EXPECT_EQ(error, "pal_map_bg holds 1 entries, not one for each of the 2 tiles");
  map.entries = {0, 2};
  EXPECT_FALSE(view::take_palette_map(map, data, error));
  EXPECT_EQ(error, "pal_map_bg names palette 2, which the 2 palettes lack");
}

TEST(TileviewPalettes, AMapDrawsEachCellInThePaletteItsEntryNames) {
  view::TileData tileset;
  tileset.palettes.resize(2);
  tileset.palette = tileset.palettes[0];
  tileset.tile_words.assign(16, 0x1111);
  const MapEntryLayout layout;
  view::TileData drawn;
  std::string error;
  ASSERT_TRUE(view::draw_map(tileset, {0x2000, 0x0000}, 2, layout, MapOrder{}, 0, drawn, error)) << error;
  EXPECT_EQ(drawn.palette_of_tile, (std::vector<std::uint8_t>{1, 0}));
  ASSERT_TRUE(view::draw_map(tileset, {0x4000, 0x2000}, 2, layout, MapOrder{}, 0, drawn, error, 1)) << error;
  EXPECT_EQ(drawn.palette_of_tile, (std::vector<std::uint8_t>{1, 0})) << "palette-base taken off";
  EXPECT_FALSE(view::draw_map(tileset, {0x4000}, 1, layout, MapOrder{}, 0, drawn, error));
  EXPECT_EQ(error, "map entry 0 names palette 2, which the 2 palettes lack");
}

}  // namespace
}  // namespace tileconv
