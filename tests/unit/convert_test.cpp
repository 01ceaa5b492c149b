#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "convert/convert.h"
#include "output/fr_file.h"
#include "output/output_modes.h"
#include "records/record.h"
#include "run_tool.h"

namespace tileconv {
namespace {

using test::BmpRecipe;
using test::Bytes;

// Writes every event down as a short word, so whole sequences compare.
class RecordingSink final : public ConversionSink {
 public:
  std::vector<std::string> events;
  std::vector<std::uint16_t> tile_words;
  void begin_palette() override { events.push_back("bp"); }
  void put_palette_word(int index, std::uint16_t word) override {
    events.push_back("p" + std::to_string(index) + "=" + std::to_string(word));
  }
  void end_palette() override { events.push_back("ep"); }
  void begin_tiles() override { events.push_back("bts"); }
  void begin_tile() override { events.push_back("bt"); }
  void put_tile_word(std::uint16_t word) override {
    events.push_back("w");
    tile_words.push_back(word);
  }
  void end_tile() override { events.push_back("et"); }
};

// Checks `region` of the picture `file` and converts it into `sink`.
void convert(const Bytes& file, const Region& region, Palette& palette, ConversionSink& sink) {
  SourceFile bitmap = test::source_file_of(file);
  SourceCheck check = check_source(bitmap, region, kMaxFrOutputSize);
  ASSERT_TRUE(check.accepted) << static_cast<int>(check.failure);
  convert_source(check.view.source, palette, sink);
}

// The FR data block of `length` bytes that the conversion of `region`
// writes, and the palette it wrote before it.
struct FrBlock {
  Bytes palette;
  Bytes block;
};

FrBlock fr_block_of(const Bytes& file, const Region& region, std::size_t length, Palette& palette) {
  const Bytes fr = test::written_by([&](OutStream& stream) {
    FrFileWriter writer(stream, fr_header_of(0, region.width, region.height, 'A'),
                        static_cast<std::int64_t>(length), palette);
    convert(file, region, palette, writer);
    writer.finish();
  });
  if (fr.size() < 48) return {};
  return {Bytes(fr.begin() + 16, fr.begin() + 48), Bytes(fr.begin() + 48, fr.end())};
}

const std::uint16_t kExampleWords[16] = {0x0000, 0x0F00, 0x00F0, 0x000F, 0x0531, 0x0FFF, 0x0210, 0x0888,
                                         0x036C, 0x0DB9, 0x0321, 0x0ACE, 0x0777, 0x0000, 0x0DEF, 0x0E91};

TEST(PaletteWordOf, KeepsTheUpperFourBitsOfEachChannel) {
  const auto colours = test::example_colours();
  for (std::size_t i = 0; i < 16; ++i) {
    const ColourEntry entry{colours[i][0], colours[i][1], colours[i][2], colours[i][3]};
    EXPECT_EQ(palette_word_of(entry), kExampleWords[i]) << "entry " << i;
  }
}

TEST(TileWordOf, PixelsInPictureOrderWhenStoredLowByteFirst) {
  struct Case {
    std::uint8_t p[4];
    std::uint16_t word;
  };
  const Case cases[] = {
      {{0x00, 0x01, 0x02, 0x03}, 0x2301}, {{0x0F, 0x0F, 0x0F, 0x0F}, 0xFFFF}, {{0, 0, 0, 0}, 0x0000},
      {{0x01, 0x02, 0x13, 0x04}, 0x3413}, {{0x01, 0x20, 0x03, 0x04}, 0x3430}, {{0x21, 0x02, 0x03, 0x04}, 0x3412},
      {{0x01, 0x02, 0x03, 0x5F}, 0x7F12}, {{0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tile_word_of(c.p[0], c.p[1], c.p[2], c.p[3]), c.word)
        << int(c.p[0]) << " " << int(c.p[1]) << " " << int(c.p[2]) << " " << int(c.p[3]);
  }
}

std::vector<std::string> expected_events(int tiles) {
  std::vector<std::string> events = {"bp"};
  for (int i = 0; i < 16; ++i) events.push_back("p" + std::to_string(i) + "=" + std::to_string(kExampleWords[i]));
  events.push_back("ep");
  events.push_back("bts");
  for (int t = 0; t < tiles; ++t) {
    events.push_back("bt");
    for (int w = 0; w < 16; ++w) events.push_back("w");
    events.push_back("et");
  }
  return events;
}

TEST(ConvertSource, ExamplePictureEventsInOrder) {
  Palette palette;
  RecordingSink sink;
  convert(test::example_bmp(8, 8), {0, 0, 8, 8}, palette, sink);
  EXPECT_EQ(sink.events, expected_events(1));
  const std::vector<std::uint16_t> words = {0x2301, 0x6745, 0x4523, 0x8967, 0x6745, 0xAB89, 0x8967, 0xCDAB,
                                            0xAB89, 0xEFCD, 0xCDAB, 0x01EF, 0xEFCD, 0x2301, 0x01EF, 0x4523};
  EXPECT_EQ(sink.tile_words, words);
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(palette.words[i], kExampleWords[i]);
}

TEST(ConvertSource, ExamplePictureIntoTheFrDataBlock) {
  Palette palette;
  const FrBlock fr = fr_block_of(test::example_bmp(8, 8), {0, 0, 8, 8}, 96, palette);
  const Bytes& block = fr.block;
  const Bytes tile = test::from_hex(
      "01 23 45 67 23 45 67 89 45 67 89 AB 67 89 AB CD 89 AB CD EF AB CD EF 01 CD EF 01 23 EF 01 23 45");
  EXPECT_EQ(Bytes(block.begin(), block.begin() + 32), tile);
  EXPECT_EQ(Bytes(block.begin() + 32, block.end()), Bytes(64, 0)) << "the rest of the block holds no data";
  EXPECT_EQ(fr.palette, test::from_hex("00 00 00 0F F0 00 0F 00 31 05 FF 0F 10 02 88 08 6C 03 B9 0D 21 03 CE 0A 77 07 "
                                       "00 00 EF 0D 91 0E"))
      << "the palette of this record, filled before the first tile";
  EXPECT_EQ(palette.words[15], 0x0E91);
}

TEST(ConvertSource, RegionWithoutTilesStillSendsThePalette) {
  for (const Region& region : {Region{0, 0, 0, 8}, Region{0, 0, 16, 0}, Region{0, 0, 0, 0}}) {
    Palette palette;
    RecordingSink sink;
    convert(test::example_bmp(16, 8), region, palette, sink);
    EXPECT_EQ(sink.events, expected_events(0));
  }
}

TEST(ConvertSource, OneBitSourceSendsNothingAndKeepsThePalette) {
  BmpRecipe recipe;
  recipe.depth = 1;
  recipe.table_entries = 2;
  recipe.colours = {{0xFF, 0xFF, 0xFF, 0}, {0xFF, 0xFF, 0xFF, 0}};
  const Bytes file = test::build_bmp(recipe);
  Palette palette;
  palette.words[3] = 0x0123;
  RecordingSink sink;
  convert(file, {0, 0, 16, 8}, palette, sink);
  const Bytes block = fr_block_of(file, {0, 0, 16, 8}, 24, palette).block;
  EXPECT_TRUE(sink.events.empty());
  EXPECT_EQ(palette.words[3], 0x0123);
  EXPECT_EQ(palette.words[0], 0);
  EXPECT_EQ(block, Bytes(24, 0));
}

TEST(ConvertSource, TilesGoRowByRowFromTheTopLeft) {
  // Each pixel holds its tile's number in a 21 x 24 picture, region (4, 8, 16, 16).
  BmpRecipe recipe;
  recipe.width = 21;
  recipe.height = 24;
  recipe.pixel = [](int k, int r) {
    if (k < 4 || k >= 20 || r < 8) return std::uint8_t{0xE};
    return static_cast<std::uint8_t>(1 + (k - 4) / 8 + 2 * ((r - 8) / 8));
  };
  Palette palette;
  RecordingSink sink;
  convert(test::build_bmp(recipe), {4, 8, 16, 16}, palette, sink);
  ASSERT_EQ(sink.tile_words.size(), 64u);
  for (std::size_t t = 0; t < 4; ++t) {
    const std::uint16_t expected = static_cast<std::uint16_t>(0x1111 * (t + 1));
    for (std::size_t w = 0; w < 16; ++w) EXPECT_EQ(sink.tile_words[t * 16 + w], expected) << "tile " << t;
  }
}

TEST(ConvertSource, RowsOfATileComeFromSuccessivePictureRows) {
  // Pixel value = picture row, so each tile word shows which row it came from.
  BmpRecipe recipe;
  recipe.width = 8;
  recipe.height = 16;
  recipe.pixel = [](int, int r) { return static_cast<std::uint8_t>(r & 15); };
  for (std::int32_t stored_height : {16, -16}) {
    recipe.height = stored_height;
    Palette palette;
    RecordingSink sink;
    convert(test::build_bmp(recipe), {0, 0, 8, 16}, palette, sink);
    ASSERT_EQ(sink.tile_words.size(), 32u);
    for (std::size_t row = 0; row < 16; ++row) {
      EXPECT_EQ(sink.tile_words[row * 2], 0x1111 * row) << "picture row " << row << ", height " << stored_height;
    }
  }
}

TEST(ConvertSource, ListingWordsAndFrDataBlockHoldTheSameTiles) {
  struct Case {
    Region region;
    std::int32_t stored_height;
  };
  const Case cases[] = {
      {{0, 0, 8, 8}, 40},    {{0, 0, 24, 8}, 40},  {{3, 5, 8, 16}, 40},  {{1, 2, 40, 16}, 40},
      {{7, 1, 16, 24}, 40},  {{0, 0, 48, 40}, 40}, {{5, 9, 32, 24}, -40}, {{0, 16, 48, 24}, -40},
      {{11, 3, 8, 32}, -40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.region.x) + "," + std::to_string(c.region.y) + " " +
                 std::to_string(c.region.width) + "x" + std::to_string(c.region.height) + ", height " +
                 std::to_string(c.stored_height));
    BmpRecipe recipe;
    recipe.width = 53;  // rows padded to 56 bytes
    recipe.height = c.stored_height;
    recipe.pixel = [](int k, int r) { return static_cast<std::uint8_t>((k * 7 + r * 11 + k * r) % 23); };
    const Bytes file = test::build_bmp(recipe);
    Palette palette;
    RecordingSink sink;
    convert(file, c.region, palette, sink);
    const std::size_t tiles = static_cast<std::size_t>(c.region.width / 8 * (c.region.height / 8));
    ASSERT_EQ(sink.tile_words.size(), 16 * tiles);
    const std::int64_t block_length = output_size(true, c.region.width, c.region.height) - 16;
    const Bytes block = fr_block_of(file, c.region, static_cast<std::size_t>(block_length), palette).block;
    const int across = c.region.width / 8;
    for (std::size_t i = 0; i < sink.tile_words.size(); ++i) {
      const int tile = static_cast<int>(i / 16);
      const int left = c.region.x + 8 * (tile % across) + 4 * static_cast<int>(i % 2);
      const int top = c.region.y + 8 * (tile / across) + static_cast<int>(i % 16 / 2);
      const auto p = [&](int k) { return recipe.pixel(left + k, top); };
      ASSERT_EQ(sink.tile_words[i], tile_word_of(p(0), p(1), p(2), p(3))) << "word " << i;
      ASSERT_EQ(block[2 * i], sink.tile_words[i] & 0xFF) << "word " << i;
      ASSERT_EQ(block[2 * i + 1], sink.tile_words[i] >> 8) << "word " << i;
    }
    EXPECT_EQ(Bytes(block.begin() + static_cast<std::ptrdiff_t>(32 * tiles), block.end()),
              Bytes(block.size() - 32 * tiles, 0));
  }
}

}  // namespace
}  // namespace tileconv

namespace tileconv {
namespace {

TEST(TileRows, GivesTheBytesOfTileRowBytesForEveryPixel) {
  // 8 rows of 8 pixels, 16 bytes apart, with every byte value somewhere.
  std::vector<std::uint8_t> pixels(8 * 16);
  for (unsigned seed = 0; seed < 64; ++seed) {
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 37 + seed * 101 + (i >> 3) * seed);
    for (const std::int64_t step : {std::int64_t{16}, std::int64_t{-16}}) {
      const std::uint8_t* top = step > 0 ? pixels.data() : pixels.data() + 7 * 16;
      std::uint32_t rows[8];
      std::uint64_t all = 0;
      tile_rows(top, step, rows, all);
      std::uint64_t expected_all = 0;
      for (int row = 0; row < 8; ++row) {
        const std::uint64_t eight = load_tile_row(top + row * step);
        expected_all |= eight;
        EXPECT_EQ(rows[row], tile_row_bytes(eight)) << "seed " << seed << ", row " << row;
      }
      EXPECT_EQ(all & 0xF0F0F0F0F0F0F0F0ULL, expected_all & 0xF0F0F0F0F0F0F0F0ULL);
    }
  }
}

}  // namespace
}  // namespace tileconv

namespace tileconv {
namespace {

// Packed rows of 1, 2 and 4 bits from any first pixel, and any width, come
// out as the same indices, four bits each, as unpacking them one by one
// gives; 4-bit rows from an even pixel are handed out where they lie.
TEST(NibbleBand, HoldsTheIndicesOfEveryPixelFromAnyColumn) {
  constexpr std::int64_t kStep = 40;
  std::vector<std::uint8_t> rows(8 * kStep);
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::uint8_t>(i * 97 + (i >> 5) * 13 + 5);
  std::vector<std::uint8_t> out;
  for (const int bits : {1, 2, 4}) {
    const std::int64_t pixels = kStep * 8 / bits;
    for (std::int64_t first = 0; first < 19; ++first) {
      for (const std::int64_t width : {std::int64_t{8}, std::int64_t{16}, std::int64_t{40}, pixels - first - 1}) {
        if (first + width > pixels) continue;
        const Band band = nibble_band(rows.data(), kStep, bits, first, width, out);
        ASSERT_EQ(band.bits, 4);
        if (bits == 4 && first % 2 == 0) {
          EXPECT_EQ(band.top_left, rows.data() + first / 2);
        }
        std::vector<std::uint8_t> expected(static_cast<std::size_t>(width)), got(static_cast<std::size_t>(width));
        for (int k = 0; k < 8; ++k) {
          unpack_pixels(rows.data() + k * kStep, bits, first, width, expected.data());
          unpack_pixels(band.top_left + k * band.row_step, 4, 0, width, got.data());
          ASSERT_EQ(got, expected) << bits << " bits, first pixel " << first << ", width " << width << ", row " << k;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tileconv
