#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "convert/sheets.h"

namespace tileconv {
namespace {

using Palettes = std::vector<std::vector<ColourEntry>>;

ColourEntry colour_number(int n) {
  return {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n * 7), static_cast<std::uint8_t>(n * 13), 0};
}

bool same_colour(const ColourEntry& a, const ColourEntry& b) {
  return a.blue == b.blue && a.green == b.green && a.red == b.red && a.reserved == b.reserved;
}

std::vector<ColourEntry> colours_numbered(const std::vector<int>& numbers) {
  std::vector<ColourEntry> colours;
  for (const int n : numbers) colours.push_back(colour_number(n));
  return colours;
}

// Four shapes of a cell, each pixel a number (0 at pixel 0) that a cell
// drawn from it turns into an index: cells of one shape share a pattern.
const std::vector<IndexTile>& shapes() {
  static const std::vector<IndexTile> all = [] {
    std::vector<IndexTile> made(4);
    for (std::size_t p = 0; p < 64; ++p) {
      const std::size_t x = p % 8;
      const std::size_t y = p / 8;
      made[0][p] = static_cast<std::uint8_t>(x < 3 ? 0 : (y < 4 ? 1 : 2));
      made[1][p] = static_cast<std::uint8_t>((x + y) % 3);
      made[2][p] = static_cast<std::uint8_t>(y < 2 ? 0 : (x == y ? 1 : (x > y ? 2 : 3)));
      made[3][p] = static_cast<std::uint8_t>(p < 8 ? 0 : (p % 5 == 0 ? 1 : (p % 2 == 0 ? 2 : 3)));
    }
    return made;
  }();
  return all;
}

// A cell of `shape`, its pattern number n drawn with index indices[n].
IndexTile drawn(const IndexTile& shape, const std::vector<int>& indices) {
  IndexTile cell{};
  for (std::size_t p = 0; p < 64; ++p) cell[p] = static_cast<std::uint8_t>(indices[shape[p]]);
  return cell;
}

// What each pixel of each cell draws: its colour, or -1 where its index
// lies beyond its palette.
std::vector<std::int64_t> colours_drawn(const std::vector<IndexTile>& cells, const std::vector<int>& palette_of_cell,
                                        const Palettes& palettes) {
  std::vector<std::int64_t> drawn_colours;
  for (std::size_t c = 0; c < cells.size(); ++c) {
    const std::vector<ColourEntry>& palette = palettes[static_cast<std::size_t>(palette_of_cell[c])];
    for (const std::uint8_t index : cells[c]) {
      if (index >= palette.size()) {
        drawn_colours.push_back(-1);
        continue;
      }
      const ColourEntry& e = palette[index];
      drawn_colours.push_back(std::int64_t{e.blue} | std::int64_t{e.green} << 8 | std::int64_t{e.red} << 16 |
                              std::int64_t{e.reserved} << 24);
    }
  }
  return drawn_colours;
}

std::size_t distinct_tiles(const std::vector<IndexTile>& cells) {
  return std::set<IndexTile>(cells.begin(), cells.end()).size();
}

// share_patterns on copies of the cells and palettes, checked to keep
// every pixel drawing the colour it drew before; the cells after it.
struct Shared {
  std::vector<IndexTile> cells;
  Palettes palettes;
};
Shared share_checked(const std::vector<IndexTile>& cells, const std::vector<int>& palette_of_cell,
                     const Palettes& palettes, int bits) {
  Shared shared{cells, palettes};
  share_patterns(shared.cells, palette_of_cell, shared.palettes, bits);
  EXPECT_EQ(colours_drawn(shared.cells, palette_of_cell, shared.palettes),
            colours_drawn(cells, palette_of_cell, palettes));
  EXPECT_EQ(shared.palettes.size(), palettes.size());
  return shared;
}

// --- palette banks ---

TEST(PaletteBanks, CellsOfBanksTwoThreeAndSevenTakeTheirBanksColours) {
  // Shape 0 under bank 2 and bank 7 with the same colours of its bank,
  // shape 1 under bank 3.
  const std::vector<IndexTile> read = {drawn(shapes()[0], {32, 33, 37}), drawn(shapes()[1], {48 + 4, 48 + 9, 48 + 15}),
                                       drawn(shapes()[0], {112, 113, 117})};
  std::vector<IndexTile> cells = read;
  const BankedCells banked = split_into_banks(cells, 4);
  EXPECT_FALSE(banked.mixed_cell.has_value());
  EXPECT_EQ(banked.bank_of_cell, (std::vector<int>{2, 3, 7}));
  EXPECT_EQ(banked.highest_bank, 7);
  EXPECT_EQ(cells[0], drawn(shapes()[0], {0, 1, 5}));
  EXPECT_EQ(cells[1], drawn(shapes()[1], {4, 9, 15}));
  EXPECT_EQ(cells[2], cells[0]);

  std::vector<int> numbers(256);
  for (int n = 0; n < 256; ++n) numbers[static_cast<std::size_t>(n)] = n;
  const Palettes palettes = bank_palettes(colours_numbered(numbers), 4, banked.highest_bank);
  ASSERT_EQ(palettes.size(), 8u);
  for (std::size_t c = 0; c < read.size(); ++c) {
    const auto& palette = palettes[static_cast<std::size_t>(banked.bank_of_cell[c])];
    ASSERT_EQ(palette.size(), 16u);
    for (std::size_t p = 0; p < 64; ++p) EXPECT_TRUE(same_colour(palette[cells[c][p]], colour_number(read[c][p])));
  }
}

struct MixedCase {
  std::string name;
  int bits;
  std::uint8_t base;     // every pixel's index but one
  int pixel;             // the pixel of another bank
  std::uint8_t other;    // its index
};

class MixedBanks : public ::testing::TestWithParam<MixedCase> {};

TEST_P(MixedBanks, NameTheFirstMixedCellAndItsPixelAndChangeNoCell) {
  const MixedCase& c = GetParam();
  IndexTile plain{};
  plain.fill(c.base);
  IndexTile mixed = plain;
  mixed[static_cast<std::size_t>(c.pixel)] = c.other;
  IndexTile mixed_later = plain;
  mixed_later[1] = c.other;
  const std::vector<IndexTile> read = {plain, plain, mixed, mixed_later};
  std::vector<IndexTile> cells = read;
  const BankedCells banked = split_into_banks(cells, c.bits);
  ASSERT_TRUE(banked.mixed_cell.has_value());
  EXPECT_EQ(*banked.mixed_cell, 2);
  EXPECT_EQ(banked.mixed_pixel, c.pixel);
  EXPECT_TRUE(banked.bank_of_cell.empty());
  EXPECT_EQ(banked.highest_bank, -1);
  EXPECT_EQ(cells, read);
}

INSTANTIATE_TEST_SUITE_P(Cases, MixedBanks,
                         ::testing::Values(MixedCase{"four_bits", 4, 17, 37, 40}, MixedCase{"one_bit", 1, 2, 63, 4},
                                           MixedCase{"two_bits", 2, 5, 9, 3},
                                           MixedCase{"bank_zero_and_last", 4, 0, 1, 255}),
                         [](const auto& info) { return info.param.name; });

TEST(PaletteBanks, EightBitsKeepEveryIndexInBankZero) {
  IndexTile every{};
  for (std::size_t p = 0; p < 64; ++p) every[p] = static_cast<std::uint8_t>(p * 4 + 3);
  std::vector<IndexTile> cells = {every, drawn(shapes()[2], {0, 255, 128, 64})};
  const std::vector<IndexTile> read = cells;
  const BankedCells banked = split_into_banks(cells, 8);
  EXPECT_FALSE(banked.mixed_cell.has_value());
  EXPECT_EQ(banked.bank_of_cell, (std::vector<int>{0, 0}));
  EXPECT_EQ(banked.highest_bank, 0);
  EXPECT_EQ(cells, read);

  const Palettes palettes = bank_palettes(colours_numbered({9, 8, 7}), 8, 0);
  ASSERT_EQ(palettes.size(), 1u);
  ASSERT_EQ(palettes[0].size(), 256u);
  EXPECT_TRUE(same_colour(palettes[0][2], colour_number(7)));
  EXPECT_TRUE(same_colour(palettes[0][255], ColourEntry{}));
}

TEST(PaletteBanks, NoCellsHaveNoBanksAndNoPalettes) {
  std::vector<IndexTile> cells;
  const BankedCells banked = split_into_banks(cells, 4);
  EXPECT_EQ(banked.highest_bank, -1);
  EXPECT_TRUE(banked.bank_of_cell.empty());
  EXPECT_FALSE(banked.mixed_cell.has_value());
  EXPECT_TRUE(bank_palettes(colours_numbered({1, 2}), 4, banked.highest_bank).empty());
}

TEST(PaletteBanks, BanksBeyondAShortPicturePaletteAreZeroColours) {
  std::vector<int> numbers;
  for (int n = 1; n <= 20; ++n) numbers.push_back(n);
  const std::vector<ColourEntry> picture = colours_numbered(numbers);
  for (const int bits : {2, 4}) {
    SCOPED_TRACE("bits " + std::to_string(bits));
    const std::size_t size = std::size_t{1} << bits;
    const Palettes palettes = bank_palettes(picture, bits, 6);
    ASSERT_EQ(palettes.size(), 7u);
    for (std::size_t b = 0; b < palettes.size(); ++b) {
      ASSERT_EQ(palettes[b].size(), size);
      for (std::size_t i = 0; i < size; ++i) {
        const std::size_t k = b * size + i;
        const ColourEntry expected = k < picture.size() ? picture[k] : ColourEntry{};
        EXPECT_TRUE(same_colour(palettes[b][i], expected)) << "bank " << b << " entry " << i;
      }
    }
  }
}

// --- tiles shared by their palettes ---

TEST(SharePatterns, FourPatternsUnderTwoColourSetsBecomeFourTiles) {
  // Palette 0 holds the shapes' colours in shape order, palette 1 its own
  // colours in the order shapes 2, 0, 3, 1 first meet them.
  std::vector<int> numbers0 = {0};
  std::vector<int> numbers1 = {0};
  for (int n = 1; n <= 12; ++n) numbers0.push_back(n);
  for (int n = 1; n <= 12; ++n) numbers1.push_back(100 + n);
  const Palettes palettes = {colours_numbered(numbers0), colours_numbered(numbers1)};
  // Each shape's pattern number 0 is colour 0; shapes 0 and 1 have three
  // numbers, 2 and 3 four.
  const std::vector<std::vector<int>> in_palette0 = {{0, 1, 2}, {0, 3, 4}, {0, 5, 6, 7}, {0, 8, 9, 10}};
  const std::vector<std::vector<int>> in_palette1 = {{0, 4, 5}, {0, 9, 10}, {0, 1, 2, 3}, {0, 6, 7, 8}};
  std::vector<IndexTile> cells;
  for (std::size_t s = 0; s < 4; ++s) cells.push_back(drawn(shapes()[s], in_palette0[s]));
  for (const std::size_t s : {2, 0, 3, 1}) cells.push_back(drawn(shapes()[s], in_palette1[s]));
  cells.push_back(drawn(shapes()[1], in_palette1[1]));  // a later cell, met once the entries have moved
  const std::vector<int> palette_of_cell = {0, 0, 0, 0, 1, 1, 1, 1, 1};
  ASSERT_EQ(distinct_tiles(cells), 8u);

  const Shared shared = share_checked(cells, palette_of_cell, palettes, 4);
  EXPECT_EQ(distinct_tiles(shared.cells), 4u);
  EXPECT_EQ(shared.cells[4], shared.cells[2]);
  EXPECT_EQ(shared.cells[5], shared.cells[0]);
  EXPECT_EQ(shared.cells[6], shared.cells[3]);
  EXPECT_EQ(shared.cells[7], shared.cells[1]);
  EXPECT_EQ(shared.cells[8], shared.cells[1]);
  for (std::size_t c = 0; c < 4; ++c) EXPECT_EQ(shared.cells[c], cells[c]) << "the first palette's cell " << c;
  EXPECT_EQ(shared.palettes[0].size(), palettes[0].size());
  EXPECT_TRUE(std::equal(shared.palettes[0].begin(), shared.palettes[0].end(), palettes[0].begin(), same_colour));
}

struct KeptCase {
  std::string name;
  std::vector<IndexTile> cells;
  std::vector<int> palette_of_cell;
  std::size_t kept;  // the cell that must keep its indices
};

class KeptIndices : public ::testing::TestWithParam<KeptCase> {};

// Sixteen colours in each of two palettes.
Palettes two_full_palettes() {
  std::vector<int> numbers0;
  std::vector<int> numbers1;
  for (int n = 0; n < 16; ++n) numbers0.push_back(n);
  for (int n = 0; n < 16; ++n) numbers1.push_back(50 + n);
  return {colours_numbered(numbers0), colours_numbered(numbers1)};
}

TEST_P(KeptIndices, ACellThatCannotTakeTheEarlierIndicesKeepsItsOwn) {
  const KeptCase& c = GetParam();
  const Palettes palettes = two_full_palettes();
  const Shared shared = share_checked(c.cells, c.palette_of_cell, palettes, 4);
  EXPECT_EQ(shared.cells[c.kept], c.cells[c.kept]);
  EXPECT_EQ(shared.palettes[1].size(), palettes[1].size());
  EXPECT_TRUE(std::equal(shared.palettes[1].begin(), shared.palettes[1].end(), palettes[1].begin(), same_colour));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeptIndices,
    ::testing::Values(
        // Shape 3 met first under palette 1 locks entries 1 and 2, which
        // shape 0 would need there.
        KeptCase{"target_locked",
                 {drawn(shapes()[0], {0, 1, 2}), drawn(shapes()[3], {0, 1, 2, 3}), drawn(shapes()[0], {0, 4, 5})},
                 {0, 1, 1},
                 2},
        // Entry 6 of palette 1, which shape 0 would move, is already drawn.
        KeptCase{"source_locked",
                 {drawn(shapes()[0], {0, 1, 2}), drawn(shapes()[3], {0, 6, 7, 8}), drawn(shapes()[0], {0, 6, 9})},
                 {0, 1, 1},
                 2},
        // Index 0 would become another.
        KeptCase{"zero_would_move",
                 {drawn(shapes()[0], {5, 1, 2}), drawn(shapes()[0], {0, 1, 2})},
                 {0, 1},
                 1},
        // Another index would become 0.
        KeptCase{"would_move_to_zero",
                 {drawn(shapes()[0], {0, 1, 2}), drawn(shapes()[0], {3, 1, 2})},
                 {0, 1},
                 1},
        // The earlier cell of the pattern is in the same palette.
        KeptCase{"same_palette",
                 {drawn(shapes()[1], {0, 1, 2}), drawn(shapes()[1], {0, 3, 4})},
                 {1, 1},
                 1}),
    [](const auto& info) { return info.param.name; });

TEST(SharePatterns, IndexZeroStaysWhileTheOthersMove) {
  const Palettes palettes = two_full_palettes();
  const std::vector<IndexTile> cells = {drawn(shapes()[2], {0, 3, 4, 5}), drawn(shapes()[2], {0, 9, 1, 14})};
  const Shared shared = share_checked(cells, {0, 1}, palettes, 4);
  EXPECT_EQ(shared.cells[1], cells[0]);
  EXPECT_TRUE(same_colour(shared.palettes[1][0], palettes[1][0]));
}

TEST(SharePatterns, APaletteGrowsToTheEntriesTheEarlierCellUses) {
  std::vector<int> numbers0;
  for (int n = 0; n < 16; ++n) numbers0.push_back(n);
  const Palettes palettes = {colours_numbered(numbers0), colours_numbered({0, 71, 72})};
  const std::vector<IndexTile> cells = {drawn(shapes()[0], {0, 14, 15}), drawn(shapes()[0], {0, 1, 2})};
  const Shared shared = share_checked(cells, {0, 1}, palettes, 4);
  EXPECT_EQ(shared.cells[1], cells[0]);
  ASSERT_EQ(shared.palettes[1].size(), 16u);
  EXPECT_TRUE(same_colour(shared.palettes[1][14], colour_number(71)));
  EXPECT_TRUE(same_colour(shared.palettes[1][15], colour_number(72)));
  for (std::size_t i = 1; i < 14; ++i) EXPECT_TRUE(same_colour(shared.palettes[1][i], ColourEntry{})) << i;
}

TEST(SharePatterns, TwoBitsMoveOnlyEntriesOneToThree) {
  const Palettes palettes = {colours_numbered({0, 1, 2, 3}), colours_numbered({0, 11, 12, 13})};
  const std::vector<IndexTile> cells = {drawn(shapes()[0], {0, 3, 1}), drawn(shapes()[0], {0, 1, 2})};
  const Shared shared = share_checked(cells, {0, 1}, palettes, 2);
  EXPECT_EQ(shared.cells[1], cells[0]);
  EXPECT_EQ(shared.palettes[1].size(), 4u);
}

// Cells drawn from a few shapes under random indices of four palettes:
// whatever is shared, every pixel keeps its colour.
TEST(SharePatterns, RandomCellsKeepTheirColours) {
  std::mt19937 random(4801);
  const auto below = [&random](std::uint32_t n) { return static_cast<int>(random() % n); };
  Palettes palettes(4);
  for (std::size_t q = 0; q < palettes.size(); ++q) {
    const int size = 6 + below(11);
    for (int i = 0; i < size; ++i) palettes[q].push_back(colour_number(below(250) + 1));
  }
  std::vector<IndexTile> cells;
  std::vector<int> palette_of_cell;
  for (int c = 0; c < 200; ++c) {
    const int q = below(4);
    const auto palette_size = static_cast<std::uint32_t>(palettes[static_cast<std::size_t>(q)].size());
    std::vector<int> indices;
    // Pattern number 0 is mostly colour 0; the others distinct entries.
    while (indices.size() < 4) {
      const int index = indices.empty() && below(4) != 0 ? 0 : 1 + below(palette_size - 1);
      if (std::find(indices.begin(), indices.end(), index) == indices.end()) indices.push_back(index);
    }
    cells.push_back(drawn(shapes()[static_cast<std::size_t>(below(4))], indices));
    palette_of_cell.push_back(q);
  }
  const Shared shared = share_checked(cells, palette_of_cell, palettes, 4);
  // The case is worth its cells only where entries did move.
  std::size_t moved = 0;
  for (std::size_t c = 0; c < cells.size(); ++c) moved += shared.cells[c] != cells[c] ? 1 : 0;
  EXPECT_GT(moved, 20u);
  for (const auto& palette : shared.palettes) EXPECT_LE(palette.size(), 16u);
}

}  // namespace
}  // namespace tileconv
