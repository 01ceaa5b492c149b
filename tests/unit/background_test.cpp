// The map entry's layouts against the bytes of known cells, the layouts
// refused and why, and the tileset's search for a tile under its flips,
// its maps drawn back by tileview's drawing.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "convert/tile_set.h"
#include "output/map_entry.h"
#include "records/background_settings.h"
#include "view/tile_data.h"

namespace tileconv {
namespace {

struct LayoutCase {
  std::string layout;
  std::uint64_t tile;
  bool hflip;
  bool vflip;
  std::uint64_t palette;
  std::vector<unsigned char> bytes;  // the entry as a binary map holds it
};

TEST(MapEntryLayout, PacksKnownCellsIntoTheirBytes) {
  const LayoutCase cases[] = {
      {std::string(kDefaultMapEntry), 0x123, false, false, 0, {0x23, 0x01}},
      {std::string(kDefaultMapEntry), 0x7FF, true, false, 0, {0xFF, 0x0F}},
      {std::string(kDefaultMapEntry), 1, false, true, 0, {0x01, 0x10}},
      {std::string(kDefaultMapEntry), 2, true, true, 7, {0x02, 0xF8}},
      {"16be,tile:0-10,hflip:11,vflip:12,palette:13-15", 0x123, true, false, 1, {0x29, 0x23}},
      {"8,tile:0-7", 0xAB, false, false, 0, {0xAB}},
      {"8,tile:0-5,hflip:6,vflip:7", 5, true, true, 0, {0xC5}},
      {"32le,tile:0-15,palette:16-19,hflip:30,vflip:31", 0x1234, true, false, 3, {0x34, 0x12, 0x03, 0x40}},
      {"32be,tile:8-23,bits:0-7=165", 0xBEEF, false, false, 0, {0x00, 0xBE, 0xEF, 0xA5}},
      {"16le,tile:0-9,palette:12-15,vflip:10,bits:11-11=1", 0x3FF, false, false, 2, {0xFF, 0x2B}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.layout);
    MapEntryLayout layout;
    std::string error;
    ASSERT_TRUE(parse_map_entry(c.layout, layout, error)) << error;
    const std::uint32_t entry = pack_map_entry(layout, c.tile, c.hflip, c.vflip, c.palette);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(entry_bytes(layout)));
    put_entry_bytes(layout, entry, bytes.data());
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(entry_of_bytes(layout, bytes.data()), entry);
    const UnpackedEntry back = unpack_map_entry(layout, entry);
    EXPECT_EQ(back.tile, c.tile);
    EXPECT_EQ(back.hflip, c.hflip && layout.hflip.present());
    EXPECT_EQ(back.vflip, c.vflip && layout.vflip.present());
    EXPECT_EQ(back.palette, layout.palette.present() ? c.palette : 0);
  }
}

TEST(MapEntryLayout, TheDefaultIsTheLayoutWithoutTheOption) {
  MapEntryLayout parsed;
  std::string error;
  ASSERT_TRUE(parse_map_entry(kDefaultMapEntry, parsed, error));
  const MapEntryLayout given;
  EXPECT_EQ(pack_map_entry(parsed, 0x555, true, false, 5), pack_map_entry(given, 0x555, true, false, 5));
  EXPECT_EQ(given.tile.limit(), 2047u);
  EXPECT_EQ(given.palette.limit(), 7u);
  EXPECT_STREQ(c_type_of_entry(given), "unsigned short");
}

// The metatile map's entry without metatile-entry= is the one its text
// names, field for field: the key's default and the settings' agree.
TEST(MapEntryLayout, TheDefaultMetatileEntryIsItsText) {
  MapEntryLayout parsed;
  std::string error;
  ASSERT_TRUE(parse_map_entry(kDefaultMetatileEntry, parsed, error)) << error;
  EXPECT_EQ(parsed, default_metatile_entry());
  EXPECT_EQ(parsed.tile.limit(), 65535u);
  EXPECT_FALSE(parsed.hflip.present());
  EXPECT_FALSE(parsed.vflip.present());
  EXPECT_FALSE(parsed.palette.present());
  EXPECT_EQ(BackgroundSettings{}.metatile_entry, parsed);
}

TEST(MapEntryLayout, NamesTheCTypeOfEachSize) {
  const std::pair<const char*, const char*> cases[] = {
      {"8,tile:0-7", "unsigned char"}, {"16be,tile:0-7", "unsigned short"}, {"32le,tile:0-7", "unsigned long"}};
  for (const auto& [text, type] : cases) {
    MapEntryLayout layout;
    std::string error;
    ASSERT_TRUE(parse_map_entry(text, layout, error)) << text;
    EXPECT_STREQ(c_type_of_entry(layout), type);
    EXPECT_EQ(entry_digits(layout), layout.bits / 4);
  }
}

TEST(MapEntryLayout, RefusesLayoutsThatOverlapOrDoNotFit) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "begins with its size"},
      {"16", "begins with its size"},
      {"8le,tile:0-7", "begins with its size"},
      {"24le,tile:0-7", "begins with its size"},
      {"16le", "needs a tile field"},
      {"16le,hflip:11", "needs a tile field"},
      {"16le,tile:0-16", "does not lie inside an entry of 16 bits"},
      {"8,tile:0-8", "does not lie inside an entry of 8 bits"},
      {"16le,tile:5-2", "does not lie inside"},
      {"16le,tile:a-b", "does not lie inside"},
      {"16le,tile", "does not lie inside"},
      {"16le,tile:0-10,hflip:10", "overlaps an earlier field"},
      {"16le,tile:0-10,palette:8-12", "overlaps an earlier field"},
      {"16le,tile:0-10,bits:10-11=1", "overlaps an earlier field"},
      {"16le,tile:0-10,hflip:11-12", "is one bit"},
      {"16le,tile:0-10,tile:11-12", "given twice"},
      {"16le,tile:0-10,bits:14-15=4", "does not fit its 2 bits"},
      {"16le,tile:0-10,bits:14-15", "needs bits:LOW-HIGH=VALUE"},
      {"16le,tile:0-10,priority:13", "is no field of a map entry"},
      {"16le,tile:0-10,", "is no field of a map entry"},
  };
  for (const auto& [text, why] : cases) {
    SCOPED_TRACE(text);
    MapEntryLayout layout;
    std::string error;
    EXPECT_FALSE(parse_map_entry(text, layout, error));
    EXPECT_NE(error.find(why), std::string::npos) << error;
  }
}

TEST(MapEntryLayout, ReadsBasesUpTo32Bits) {
  std::uint32_t base = 7;
  EXPECT_TRUE(parse_entry_base("0", base));
  EXPECT_EQ(base, 0u);
  EXPECT_TRUE(parse_entry_base("4294967295", base));
  EXPECT_EQ(base, 4294967295u);
  for (const char* bad : {"", "-1", "+1", "4294967296", "12345678901", "1x", " 1"}) {
    EXPECT_FALSE(parse_entry_base(bad, base)) << bad;
  }
}

TEST(MapOrder, CutsTheMapIntoBlocksEachBlocksRowsInTurn) {
  // A map of 5 x 3 cells whose entries are their own numbers.
  std::vector<std::uint32_t> rows(15);
  for (std::uint32_t i = 0; i < 15; ++i) rows[i] = i;
  struct Case {
    const char* order;
    std::vector<std::uint32_t> entries;
    std::vector<std::int64_t> lines;
  };
  const Case cases[] = {
      {"rows", rows, {5, 5, 5}},
      {"blocks:5x3", rows, {5, 5, 5}},
      {"blocks:2x2", {0, 1, 5, 6, 2, 3, 7, 8, 4, 9, 10, 11, 12, 13, 14}, {2, 2, 2, 2, 1, 1, 2, 2, 1}},
      {"blocks:3x1", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, {3, 2, 3, 2, 3, 2}},
      {"blocks:1x3", {0, 5, 10, 1, 6, 11, 2, 7, 12, 3, 8, 13, 4, 9, 14}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"blocks:32x32", rows, {5, 5, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    MapOrder order;
    ASSERT_TRUE(parse_map_order(c.order, order));
    const OrderedMap map = ordered_map(rows, 5, order);
    EXPECT_EQ(map.entries, c.entries);
    EXPECT_EQ(map.lines, c.lines);
  }
  MapOrder order;
  for (const char* bad : {"", "row", "blocks", "blocks:", "blocks:32", "blocks:0x4", "blocks:4x0", "blocks:1025x1",
                          "blocks:2x2x2", "blocks:-1x2", "columns"}) {
    EXPECT_FALSE(parse_map_order(bad, order)) << bad;
  }
}

// A tile of distinct rows and columns, so that no flip leaves it the same.
TileRows lopsided_tile() {
  TileRows tile;
  for (std::size_t r = 0; r < 8; ++r) tile[r] = 0x01234567u * static_cast<std::uint32_t>(r + 1) + 0x89u;
  return tile;
}

// The cells of a map drawn back from `tiles` by tileview's drawing of a map
// of the default layout, the drawing that shows every map the program
// writes: each cell's tile, flipped as the cell says.
std::vector<TileRows> drawn_back(const std::vector<TileRows>& tiles, const std::vector<MapCell>& cells) {
  view::TileData tileset;
  for (const TileRows& tile : tiles) {
    for (const std::uint32_t row : tile) {
      tileset.tile_words.push_back(static_cast<std::uint16_t>(row));
      tileset.tile_words.push_back(static_cast<std::uint16_t>(row >> 16));
    }
  }
  const MapEntryLayout layout;
  std::vector<std::uint32_t> entries;
  for (const MapCell& cell : cells) entries.push_back(pack_map_entry(layout, cell.tile, cell.hflip, cell.vflip, 0));
  view::TileData drawn;
  std::string error;
  EXPECT_TRUE(view::draw_map(tileset, entries, static_cast<std::int64_t>(cells.size()), layout, MapOrder{}, 0, drawn,
                             error))
      << error;
  std::vector<TileRows> rows(drawn.tile_words.size() / 16);
  for (std::size_t k = 0; k < drawn.tile_words.size(); k += 2) {
    rows[k / 16][(k % 16) / 2] = drawn.tile_words[k] | (std::uint32_t{drawn.tile_words[k + 1]} << 16);
  }
  return rows;
}

TileRows flipped(const TileRows& tile, bool across, bool down) { return drawn_back({tile}, {{0, across, down}}).at(0); }
TileRows flipped_across(const TileRows& tile) { return flipped(tile, true, false); }
TileRows flipped_down(const TileRows& tile) { return flipped(tile, false, true); }

// The flips the tests below take from tileview's drawing.
TEST(DrawnMap, FlipsTurnPixelsAround) {
  TileRows tile{};
  tile[0] = 0x00000012;  // pixels 1 and 2 at the left of the top row
  const TileRows across = flipped_across(tile);
  EXPECT_EQ(across[0], 0x21000000u);  // 2 and 1 at its right
  const TileRows down = flipped_down(tile);
  EXPECT_EQ(down[7], 0x00000012u);
  EXPECT_EQ(down[0], 0u);
  EXPECT_EQ(flipped(tile, true, true)[7], 0x21000000u);
  EXPECT_EQ(flipped_across(across), tile);
  EXPECT_EQ(flipped_down(down), tile);
  EXPECT_EQ(flipped(tile, false, false), tile);
}

TEST(TileSet, FindsATileUnderTheFlipsItsChoiceAllows) {
  const TileRows tile = lopsided_tile();
  const std::vector<TileRows> variants = {tile, flipped_across(tile), flipped_down(tile), flipped(tile, true, true)};
  struct Case {
    TileChoice choice;
    std::size_t tiles;  // after the four variants
    MapCell cells[4];
  };
  const Case cases[] = {
      {TileChoice::Unique, 4, {{0, false, false}, {1, false, false}, {2, false, false}, {3, false, false}}},
      {TileChoice::UniqueH, 2, {{0, false, false}, {0, true, false}, {1, false, false}, {1, true, false}}},
      {TileChoice::UniqueV, 2, {{0, false, false}, {1, false, false}, {0, false, true}, {1, false, true}}},
      {TileChoice::UniqueHV, 1, {{0, false, false}, {0, true, false}, {0, false, true}, {0, true, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.choice));
    TileSet set;
    std::vector<MapCell> cells;
    for (int i = 0; i < 4; ++i) {
      const MapCell cell = place_tile(set, variants[static_cast<std::size_t>(i)], c.choice);
      EXPECT_EQ(cell.tile, c.cells[i].tile) << i;
      EXPECT_EQ(cell.hflip, c.cells[i].hflip) << i;
      EXPECT_EQ(cell.vflip, c.cells[i].vflip) << i;
      cells.push_back(cell);
    }
    EXPECT_EQ(set.tiles.size(), c.tiles);
    EXPECT_EQ(drawn_back(set.tiles, cells), variants) << "the map draws the cells back";
  }
}

TEST(TileSet, TheBlankTileComesFirstAndIsFound) {
  TileSet set;
  add_blank_tile(set);
  const MapCell lopsided = place_tile(set, lopsided_tile(), TileChoice::Unique);
  const MapCell blank = place_tile(set, TileRows{}, TileChoice::UniqueHV);
  EXPECT_EQ(lopsided.tile, 1u);
  EXPECT_EQ(blank.tile, 0u);
  EXPECT_FALSE(blank.hflip || blank.vflip);
  EXPECT_EQ(set.tiles.size(), 2u);
}

// Each tile of the set placed again is found as itself: the table finds
// every tile it holds.
void expect_every_tile_found(TileSet& set, TileChoice choice) {
  const std::vector<TileRows> tiles = set.tiles;
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    const MapCell cell = place_tile(set, tiles[i], choice);
    ASSERT_EQ(cell.tile, i);
    ASSERT_FALSE(cell.hflip || cell.vflip) << i;
  }
  EXPECT_EQ(set.tiles.size(), tiles.size());
}

// A record turned away takes its tiles back: none of them is found after,
// and the next record adds its own from the same number on.
TEST(TileSet, TruncatedLosesTheTilesAfterTheMark) {
  const TileRows tile = lopsided_tile();
  TileSet set;
  add_blank_tile(set);
  place_tile(set, tile, TileChoice::Unique);
  const std::size_t mark = set.tiles.size();
  place_tile(set, flipped_across(tile), TileChoice::Unique);
  place_tile(set, flipped_down(tile), TileChoice::Unique);
  ASSERT_EQ(set.tiles.size(), 4u);
  truncate_tile_set(set, mark);
  EXPECT_EQ(set.tiles.size(), 2u);
  // The flipped tile is new again, numbered after the mark; the kept ones
  // are found as before.
  EXPECT_EQ(place_tile(set, flipped_down(tile), TileChoice::Unique).tile, 2u);
  EXPECT_EQ(place_tile(set, tile, TileChoice::Unique).tile, 1u);
  EXPECT_EQ(place_tile(set, TileRows{}, TileChoice::Unique).tile, 0u);
  truncate_tile_set(set, 0);
  EXPECT_TRUE(set.tiles.empty());
  EXPECT_EQ(place_tile(set, tile, TileChoice::Unique).tile, 0u) << "nothing of the old set is found";
  EXPECT_EQ(set.tiles.size(), 1u);
}

// Random tiles, each distinct from every other by its first row: about ten
// pairs of 300,000 share the 32-bit key, and a lookup tells them apart by
// comparing the tiles.
TEST(TileSet, TilesOfOneKeyAreToldApartByThemselves) {
  constexpr std::uint32_t kTiles = 300'000;
  std::mt19937 random(46);
  std::vector<TileRows> tiles(kTiles);
  for (std::uint32_t i = 0; i < kTiles; ++i) {
    tiles[i][0] = i;
    for (std::size_t r = 1; r < 8; ++r) tiles[i][r] = static_cast<std::uint32_t>(random());
  }
  TileSet set;
  for (std::uint32_t i = 0; i < kTiles; ++i) ASSERT_EQ(place_tile(set, tiles[i], TileChoice::Unique).tile, i);
  for (std::uint32_t i = 0; i < kTiles; ++i) ASSERT_EQ(place_tile(set, tiles[i], TileChoice::Unique).tile, i);
  EXPECT_EQ(set.tiles.size(), kTiles);
}

// The search the table replaces: every stored tile tried as the cell is,
// then the cell flipped across, down and both, each in the order stored.
struct SearchedSet {
  std::vector<TileRows> tiles;
};

MapCell searched_place(SearchedSet& set, const TileRows& tile, TileChoice choice) {
  const bool across = choice == TileChoice::UniqueH || choice == TileChoice::UniqueHV;
  const bool down = choice == TileChoice::UniqueV || choice == TileChoice::UniqueHV;
  const struct {
    bool allowed, h, v;
  } flips[] = {{true, false, false}, {across, true, false}, {down, false, true}, {across && down, true, true}};
  for (const auto& flip : flips) {
    if (!flip.allowed) continue;
    TileRows sought = tile;
    if (flip.h) sought = flipped_across(sought);
    if (flip.v) sought = flipped_down(sought);
    for (std::size_t i = 0; i < set.tiles.size(); ++i) {
      if (set.tiles[i] == sought) return {static_cast<std::uint32_t>(i), flip.h, flip.v};
    }
  }
  set.tiles.push_back(tile);
  return {static_cast<std::uint32_t>(set.tiles.size() - 1), false, false};
}

// A tile from a few pixel values, left as it comes or made the same under
// a flip across, down, both at once (a half turn), or all of them: the
// tiles whose flips find more than one variant equal.
TileRows shaped_tile(std::mt19937& random, int shape, int values) {
  std::uniform_int_distribution<int> pixel(0, values - 1);
  std::uint8_t pixels[8][8];
  for (auto& row : pixels) {
    for (std::uint8_t& p : row) p = static_cast<std::uint8_t>(pixel(random));
  }
  for (int r = 0; r < 8; ++r) {
    for (int k = 0; k < 8; ++k) {
      const bool across = (shape == 1 || shape == 4) && k >= 4;
      const bool down = (shape == 2 || shape == 4) && r >= 4;
      const bool turned = shape == 3 && r >= 4;
      if (across || down || turned) {
        const int from_r = down || turned ? 7 - r : r;
        const int from_k = across || turned ? 7 - k : k;
        pixels[r][k] = pixels[from_r][from_k];
      }
    }
  }
  if (shape == 4) {  // the bottom half mirrors the top one, which is mirrored
    for (int r = 4; r < 8; ++r) {
      for (int k = 0; k < 8; ++k) pixels[r][k] = pixels[7 - r][k];
    }
  }
  TileRows tile{};
  for (std::size_t r = 0; r < 8; ++r) {
    for (std::size_t k = 0; k < 8; ++k) {
      const unsigned shift = static_cast<unsigned>(8 * (k / 2) + (k % 2 == 0 ? 4 : 0));
      tile[r] |= std::uint32_t{pixels[r][k]} << shift;
    }
  }
  return tile;
}

// Cells drawn from a pool of tiles, each flipped at random: the table gives
// every cell the number and flips the search in turn gives, and stores the
// same tiles in the same order, under every choice, with and without the
// blank tile first, across the table's growth and records taken back.
TEST(TileSet, GivesTheCellsAndTilesTheSearchInTurnGives) {
  struct Case {
    int pool;    // distinct tiles before flips
    int values;  // pixel values per tile: few make flips of one another collide
    int cells;
  };
  const Case cases[] = {{1, 2, 200}, {6, 2, 2000}, {40, 3, 3000}, {3000, 16, 6000}};
  const TileChoice choices[] = {TileChoice::Unique, TileChoice::UniqueH, TileChoice::UniqueV, TileChoice::UniqueHV};
  std::mt19937 random(39);
  for (const Case& c : cases) {
    for (const TileChoice choice : choices) {
      for (const bool blank : {false, true}) {
        SCOPED_TRACE(testing::Message() << "pool " << c.pool << " choice " << static_cast<int>(choice)
                                        << " blank " << blank);
        std::vector<TileRows> pool;
        for (int i = 0; i < c.pool; ++i) pool.push_back(shaped_tile(random, i % 5, c.values));
        TileSet set;
        SearchedSet searched;
        if (blank) {
          add_blank_tile(set);
          searched.tiles.push_back(TileRows{});
        }
        std::uniform_int_distribution<int> pick(0, c.pool - 1), flip(0, 3);
        for (int i = 0; i < c.cells; ++i) {
          TileRows cell = pool[static_cast<std::size_t>(pick(random))];
          const int how = flip(random);
          if (how & 1) cell = flipped_across(cell);
          if (how & 2) cell = flipped_down(cell);
          const MapCell got = place_tile(set, cell, choice);
          const MapCell want = searched_place(searched, cell, choice);
          ASSERT_EQ(got.tile, want.tile) << "cell " << i;
          ASSERT_EQ(got.hflip, want.hflip) << "cell " << i;
          ASSERT_EQ(got.vflip, want.vflip) << "cell " << i;
          if (i == c.cells / 2) {  // a record taken back: half the tiles since the start go
            const std::size_t mark = set.tiles.size() / 2;
            truncate_tile_set(set, mark);
            searched.tiles.resize(mark);
          }
        }
        EXPECT_EQ(set.tiles, searched.tiles);
        expect_every_tile_found(set, choice);
      }
    }
  }
}

// The tiles a flip leaves the same: the first variant in turn names the
// cell, so a tile the same across takes no flip where only down differs.
TEST(TileSet, ATileTheSameUnderAFlipTakesTheFirstFlipThatMatches) {
  std::mt19937 random(7);
  for (int shape = 1; shape <= 4; ++shape) {
    SCOPED_TRACE(shape);
    const TileRows tile = shaped_tile(random, shape, 16);
    const TileRows variants[4] = {tile, flipped_across(tile), flipped_down(tile), flipped(tile, true, true)};
    TileSet set;
    SearchedSet searched;
    for (const TileRows& cell : variants) {
      const MapCell got = place_tile(set, cell, TileChoice::UniqueHV);
      const MapCell want = searched_place(searched, cell, TileChoice::UniqueHV);
      EXPECT_EQ(got.tile, want.tile);
      EXPECT_EQ(got.hflip, want.hflip);
      EXPECT_EQ(got.vflip, want.vflip);
    }
    EXPECT_EQ(set.tiles.size(), 1u);
  }
}

TEST(TileSet, ReadsTheChoices) {
  const std::pair<const char*, TileChoice> cases[] = {{"every", TileChoice::Every},
                                                      {"unique", TileChoice::Unique},
                                                      {"unique-h", TileChoice::UniqueH},
                                                      {"unique-v", TileChoice::UniqueV},
                                                      {"unique-hv", TileChoice::UniqueHV}};
  for (const auto& [text, choice] : cases) {
    TileChoice read = TileChoice::Every;
    EXPECT_TRUE(tile_choice_of(text, read));
    EXPECT_EQ(read, choice);
  }
  TileChoice read = TileChoice::Every;
  for (const char* bad : {"", "Unique", "unique-vh", "all"}) EXPECT_FALSE(tile_choice_of(bad, read)) << bad;
}

}  // namespace
}  // namespace tileconv
