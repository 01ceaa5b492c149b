#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "bitmap/rle.h"
#include "bmp_builder.h"

namespace tileconv {
namespace {

using test::Bytes;

// Decodes a region of a 4 x 3 picture; nothing when the data are damaged.
std::optional<Bytes> decode(const Bytes& data, std::int64_t x = 0, std::int64_t y = 0, std::int64_t w = 4,
                            std::int64_t h = 3) {
  Bytes pixels(static_cast<std::size_t>(w * h), 0);
  const RleRegion region{x, y, w, h, pixels.data()};
  if (!decode_rle(data.data(), static_cast<std::int64_t>(data.size()), RlePicture{4, 3}, region)) {
    return std::nullopt;
  }
  return pixels;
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
      {4, 1},                                // no end of bitmap
      {},                                    // no data at all
  };
  for (const Bytes& data : damaged) {
    EXPECT_FALSE(decode(data).has_value()) << ::testing::PrintToString(data);
  }
}

TEST(DecodeRle, HugeDeclaredPictureNeedsOnlyTheRegion) {
  Bytes pixels(64, 0);
  const RleRegion region{0, (std::int64_t{1} << 31) - 8, 8, 8, pixels.data()};
  // One run on the bottom row, then a jump to the far right and the end.
  const Bytes data = {8, 3, 0, 2, 255, 0, 0, 1};
  ASSERT_TRUE(decode_rle(data.data(), 8, RlePicture{std::int64_t{1} << 31, std::int64_t{1} << 31}, region));
  EXPECT_EQ(Bytes(pixels.end() - 8, pixels.end()), Bytes(8, 3));
}

}  // namespace
}  // namespace tileconv

namespace tileconv {
namespace {

// Decodes a 6 x 2 RLE4 picture whole; nothing when the data are damaged.
std::optional<test::Bytes> decode4(const test::Bytes& data) {
  test::Bytes pixels(12, 0);
  const RleRegion region{0, 0, 6, 2, pixels.data()};
  if (!decode_rle(data.data(), static_cast<std::int64_t>(data.size()), RlePicture{6, 2, 4}, region)) {
    return std::nullopt;
  }
  return pixels;
}

TEST(DecodeRle4, RunsAlternateTheTwoHalvesOfTheirByte) {
  // Bottom row: a run of 5 of 0x12 and one of 1 of 0xF0; top row: a run of 6 of 0x34.
  EXPECT_EQ(decode4({5, 0x12, 1, 0xF0, 0, 0, 6, 0x34, 0, 1}), (test::Bytes{3, 4, 3, 4, 3, 4, 1, 2, 1, 2, 1, 15}));
}

TEST(DecodeRle4, AbsoluteBlocksArePaddedToAnEvenNumberOfBytes) {
  // 3 pixels in 2 bytes (no padding), then 3 more; top row: 5 pixels in 3 bytes and a pad byte.
  EXPECT_EQ(decode4({0, 3, 0x12, 0x30, 0, 3, 0x45, 0x60, 0, 0, 0, 5, 0x78, 0x9A, 0xB0, 0xEE, 0, 1}),
            (test::Bytes{7, 8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6}));
}

TEST(DecodeRle4, DamagedDataAreRejected) {
  const std::vector<test::Bytes> damaged = {
      {7, 0x11, 0, 1},           // run past the end of the row
      {0, 7, 1, 2, 3, 4, 0, 1},  // absolute block past the end of the row
      {0, 5, 0x12, 0x34},        // absolute block cut short
      {0, 2, 7, 0, 0, 1},        // delta right of the picture
      {6, 0x11},                 // no end of bitmap
  };
  for (const test::Bytes& data : damaged) EXPECT_FALSE(decode4(data).has_value()) << ::testing::PrintToString(data);
}

}  // namespace
}  // namespace tileconv
