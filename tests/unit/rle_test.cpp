#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "source/rle.h"
#include "bmp_builder.h"

namespace tileconv {
namespace {

using test::Bytes;

// A picture's size and depth, for the cases.
struct RlePicture {
  std::int64_t width = 0;
  std::int64_t height = 0;
  int bits = 8;
};

// Decodes columns x to x + w - 1 of rows y to y + h - 1 (h at most 8) of a
// picture, 4 x 3 unless said otherwise, as the top band of a region at
// (x, y); nothing when the data are damaged.
std::optional<Bytes> decode(const Bytes& data, std::int64_t x = 0, std::int64_t y = 0, std::int64_t w = 4,
                            std::int64_t h = 3, RlePicture picture = {4, 3, 8}) {
  const RleData rle{data.data(), static_cast<std::int64_t>(data.size()), picture.width, picture.height, picture.bits};
  const Region region{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), static_cast<std::int32_t>(w), 8};
  RleIndex index;
  if (!index_rle(rle, region, index)) return std::nullopt;
  Bytes band(static_cast<std::size_t>(8 * w), 0xEE);
  decode_rle_band(rle, region, index, 0, 0, w, band.data());
  return Bytes(band.begin(), band.begin() + h * w);
}

// Bottom row: run of four 1s; middle: runs of 2 and 3; top: absolute block.
const Bytes kEveryCommand = {4, 1, 0, 0, 2, 2, 2, 3, 0, 0, 0, 4, 5, 6, 7, 8, 0, 0, 0, 1};

TEST(DecodeRle, RunsAbsoluteBlocksAndLineEnds) {
  EXPECT_EQ(decode(kEveryCommand), (Bytes{5, 6, 7, 8, 2, 2, 3, 3, 1, 1, 1, 1}));
}

TEST(DecodeRle, OddAbsoluteBlockIsPaddedToAnEvenLength) {
  EXPECT_EQ(decode({0, 3, 9, 9, 9, 0xEE, 1, 4, 0, 1}), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 9, 9, 9, 4}));
}

TEST(DecodeRle, DeltaSkipsPixelsThatStayZero) {
  EXPECT_EQ(decode({0, 2, 1, 1, 2, 7, 0, 1}), (Bytes{0, 0, 0, 0, 0, 7, 7, 0, 0, 0, 0, 0}));
}

TEST(DecodeRle, EndOfBitmapLeavesTheRestZero) {
  EXPECT_EQ(decode({2, 5, 0, 1, 4, 4}), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 5, 5, 0, 0}));
}

TEST(DecodeRle, LineEndAfterTheLastRowIsAccepted) {
  EXPECT_TRUE(decode({4, 1, 0, 0, 4, 2, 0, 0, 4, 3, 0, 0, 0, 1}).has_value());
}

TEST(DecodeRle, KeepsOnlyTheRegion) {
  EXPECT_EQ(decode(kEveryCommand, 1, 1, 2, 1), (Bytes{2, 3}));
  EXPECT_EQ(decode(kEveryCommand, 0, 0, 4, 1), (Bytes{5, 6, 7, 8}));
  EXPECT_EQ(decode(kEveryCommand, 3, 0, 1, 3), (Bytes{8, 3, 1}));
  EXPECT_EQ(decode(kEveryCommand, 0, 0, 0, 0), Bytes{});
}

TEST(DecodeRle, DamagedDataAreRejected) {
  const std::vector<Bytes> damaged = {
      {5, 1, 0, 1},                          // run past the end of the row
      {3, 1, 2, 1, 0, 1},                    // second run crosses the row end
      {0, 5, 1, 2, 3, 4, 5, 0, 0, 1},        // absolute block past the row end
      {0, 2, 5, 0, 0, 1},                    // delta right of the picture
      {0, 2, 0, 4, 0, 1},                    // delta above the picture
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 1},        // line end beyond the top row
      {0, 0, 0, 0, 0, 0, 1, 1, 0, 1},        // run on the row above the picture
      {4},                                   // ends inside a command
      {0, 2, 1},                             // delta without its second byte
      {0, 3, 1, 2},                          // absolute block cut short
      {4, 1, 0},                             // ends inside a command after a run
  };
  for (const Bytes& data : damaged) {
    EXPECT_FALSE(decode(data).has_value()) << ::testing::PrintToString(data);
  }
}

TEST(DecodeRle, DataEndingBetweenCommandsLeaveTheRestZero) {
  EXPECT_EQ(decode({4, 1}), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}));
  EXPECT_EQ(decode({}), Bytes(12, 0));
  EXPECT_EQ(decode({4, 1, 0, 0}), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}));
}

TEST(DecodeRle, HugeDeclaredPictureNeedsOnlyTheRegion) {
  // One run on the bottom row, then a jump to the far right and the end.
  const Bytes data = {8, 3, 0, 2, 255, 0, 0, 1};
  const std::int64_t side = std::int64_t{1} << 31;
  const auto pixels = decode(data, 0, side - 8, 8, 8, RlePicture{side, side, 8});
  ASSERT_TRUE(pixels.has_value());
  EXPECT_EQ(Bytes(pixels->end() - 8, pixels->end()), Bytes(8, 3));
  EXPECT_EQ(Bytes(pixels->begin(), pixels->end() - 8), Bytes(56, 0));
}

TEST(DecodeRle, EveryBandOfATallRegionFromItsNote) {
  // 40 rows of 8 pixels, row r (from the top) holding the value r; five bands.
  Bytes data;
  for (int stored = 0; stored < 40; ++stored) {
    data.insert(data.end(), {8, static_cast<std::uint8_t>(39 - stored), 0, 0});
  }
  const RleData rle{data.data(), static_cast<std::int64_t>(data.size()), 8, 40, 8};
  const Region region{0, 0, 8, 40};
  for (const std::int64_t notes : {std::int64_t{5}, std::int64_t{2}}) {
    RleIndex index;
    ASSERT_TRUE(index_rle(rle, region, index));
    if (notes == 2) {  // every third band noted, as for regions of very many bands
      index.stride = 3;
      index.states = {index.states[0], index.states[3]};
    }
    for (std::int64_t band = 0; band < 5; ++band) {
      Bytes pixels(64, 0xEE);
      decode_rle_band(rle, region, index, band, 2, 4, pixels.data());
      for (int row = 0; row < 8; ++row) {
        EXPECT_EQ(pixels[static_cast<std::size_t>(row * 4)], 8 * band + row) << "band " << band << ", " << notes;
      }
    }
  }
}

}  // namespace
}  // namespace tileconv

namespace tileconv {
namespace {

// Decodes a 6 x 2 RLE4 picture whole; nothing when the data are damaged.
std::optional<test::Bytes> decode4(const test::Bytes& data) { return decode(data, 0, 0, 6, 2, RlePicture{6, 2, 4}); }

TEST(DecodeRle4, RunsAlternateTheTwoHalvesOfTheirByte) {
  // Bottom row: a run of 5 of 0x12 and one of 1 of 0xF0; top row: a run of 6 of 0x34.
  EXPECT_EQ(decode4({5, 0x12, 1, 0xF0, 0, 0, 6, 0x34, 0, 1}), (test::Bytes{3, 4, 3, 4, 3, 4, 1, 2, 1, 2, 1, 15}));
}

TEST(DecodeRle4, AbsoluteBlocksArePaddedToAnEvenNumberOfBytes) {
  // 3 pixels in 2 bytes (no padding), then 3 more; top row: 5 pixels in 3 bytes and a pad byte.
  EXPECT_EQ(decode4({0, 3, 0x12, 0x30, 0, 3, 0x45, 0x60, 0, 0, 0, 5, 0x78, 0x9A, 0xB0, 0xEE, 0, 1}),
            (test::Bytes{7, 8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6}));
}

TEST(DecodeRle4, CommandsMayReachTheStoredRowsWidth) {
  // A stored row of 6 pixels at 4 bits holds 8: a run and a block of 8, the
  // last two pixels dropped.
  EXPECT_EQ(decode4({8, 0x12, 0, 0, 0, 8, 0x34, 0x56, 0x78, 0x9A, 0, 1}),
            (test::Bytes{3, 4, 5, 6, 7, 8, 1, 2, 1, 2, 1, 2}));
  EXPECT_EQ(decode4({0, 2, 8, 0, 0, 1}), (test::Bytes(12, 0))) << "a delta to the stored row's end";
}

TEST(DecodeRle4, DamagedDataAreRejected) {
  const std::vector<test::Bytes> damaged = {
      {9, 0x11, 0, 1},                 // run past the end of the stored row
      {0, 9, 1, 2, 3, 4, 5, 0, 0, 1},  // absolute block past the end of the stored row
      {0, 5, 0x12, 0x34},              // absolute block cut short
      {0, 2, 9, 0, 0, 1},              // delta right of the stored row
      {6, 0x11, 0},              // ends inside a command
  };
  for (const test::Bytes& data : damaged) EXPECT_FALSE(decode4(data).has_value()) << ::testing::PrintToString(data);
}

}  // namespace
}  // namespace tileconv
