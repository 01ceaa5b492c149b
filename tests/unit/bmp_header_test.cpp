#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "bmp_builder.h"
#include "source/band.h"
#include "source/bmp_header.h"

namespace tileconv {
namespace {

using test::BmpRecipe;
using test::Bytes;

SourceFile bitmap_of(const Bytes& bytes) { return test::source_file_of(bytes); }

SourceFile bitmap_of(const BmpRecipe& recipe) { return bitmap_of(test::build_bmp(recipe)); }

BmpHeader header_of(const BmpRecipe& recipe) {
  const std::optional<BmpHeader> header = read_bmp_header(bitmap_of(recipe));
  EXPECT_TRUE(header.has_value());
  return header.value_or(BmpHeader{});
}

BmpRecipe picture(std::int32_t width, std::int32_t height, std::uint16_t depth = 8) {
  BmpRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.depth = depth;
  return recipe;
}

TEST(ExampleFile, HeaderBytesAndGeometry) {
  const SourceFile bitmap = bitmap_of(picture(20, 16));
  const Bytes start(bitmap.bytes.get(), bitmap.bytes.get() + 30);
  EXPECT_EQ(start, test::from_hex("42 4D 76 05 00 00 00 00 00 00 36 04 00 00 28 00 00 00 14 00 00 00 10 00 00 00 "
                                  "01 00 08 00"));
  EXPECT_EQ(bitmap.length, 1398);
  const BmpHeader header = header_of(picture(20, 16));
  EXPECT_EQ(row_stride(header), 20);
  EXPECT_EQ(pixel_data(header), 1078);
}

TEST(ExampleFile, PixelOffsets) {
  const BmpHeader header = header_of(picture(20, 16));
  struct Case {
    int x, y;
    std::int64_t offset;
  };
  const Case cases[] = {{0, 0, 300}, {19, 15, 19}, {2, 4, 222}, {10, 4, 230}, {2, 5, 202}};
  for (const Case& c : cases) {
    EXPECT_EQ(pixel_offset(header, c.x, c.y), c.offset) << c.x << "," << c.y;
    EXPECT_EQ(pixel_data(header) + c.offset, 1078 + c.offset);
  }
}

TEST(PixelOffset, TopDownRowsAreStoredInPictureOrder) {
  const BmpHeader header = header_of(picture(20, -16));
  EXPECT_EQ(pixel_offset(header, 0, 0), 0);
  EXPECT_EQ(pixel_offset(header, 2, 4), 82);
  EXPECT_EQ(pixel_offset(header, 19, 15), 319);
}

TEST(RowStride, RoundsUpToFourBytesOverTheWholeWidth) {
  struct Case {
    std::int32_t width;
    std::uint16_t depth;
    std::int64_t stride;
  };
  const Case cases[] = {{20, 8, 20}, {21, 8, 24}, {13, 8, 16}, {1, 8, 4},     {640, 8, 640},
                        {20, 1, 4},  {33, 1, 8},  {65536, 8, 65536}, {65537, 8, 65540}};
  for (const Case& c : cases) {
    BmpRecipe recipe = picture(c.width, 1, c.depth);
    recipe.pixel = [](int, int) { return std::uint8_t{0}; };
    EXPECT_EQ(row_stride(header_of(recipe)), c.stride) << c.width << " at depth " << c.depth;
  }
}

TEST(ReadBmpHeader, ColourTableFollowsTheHeaderWhateverItsSize) {
  struct Case {
    std::uint32_t header_size;
    std::int64_t table_offset;
    std::int64_t entry_size;
  };
  const Case cases[] = {{12, 26, 3}, {16, 30, 4}, {40, 54, 4}, {52, 66, 4},
                        {56, 70, 4}, {64, 78, 4}, {108, 122, 4}, {124, 138, 4}};
  for (const Case& c : cases) {
    BmpRecipe recipe = picture(16, 8);
    recipe.header_size = c.header_size;
    const SourceFile bitmap = bitmap_of(recipe);
    const auto header = read_bmp_header(bitmap);
    ASSERT_TRUE(header.has_value()) << c.header_size;
    EXPECT_EQ(header->colour_table_offset, c.table_offset);
    EXPECT_EQ(header->colour_entry_size, c.entry_size);
    EXPECT_EQ(header->width, 16);
    EXPECT_EQ(header->stored_height, 8);
    EXPECT_EQ(header->depth, 8);
    EXPECT_EQ(header->colour_count, 256);
  }
}

TEST(ReadBmpHeader, UnknownHeaderSizesAndShortFilesAreNotBmps) {
  for (std::uint32_t size : {0u, 11u, 13u, 15u, 65u, 100u, 107u, 125u, 0xFFFFFFFFu}) {
    Bytes file = test::build_bmp(picture(16, 8));
    test::put_u32(file, 14, size);
    EXPECT_FALSE(read_bmp_header(bitmap_of(file)).has_value()) << size;
  }
  const Bytes file = test::build_bmp(picture(16, 8));
  for (std::size_t length : {0u, 1u, 2u, 17u, 18u, 30u, 53u}) {
    EXPECT_FALSE(read_bmp_header(bitmap_of(Bytes(file.begin(), file.begin() + length))).has_value()) << length;
  }
  EXPECT_TRUE(read_bmp_header(bitmap_of(Bytes(file.begin(), file.begin() + 54))).has_value());
}

TEST(ReadBmpHeader, SignatureMustBeExactlyBM) {
  for (const char* signature : {"bm", "MB", "Bm", "BN"}) {
    Bytes file = test::build_bmp(picture(16, 8));
    file[0] = static_cast<std::uint8_t>(signature[0]);
    file[1] = static_cast<std::uint8_t>(signature[1]);
    EXPECT_FALSE(read_bmp_header(bitmap_of(file)).has_value()) << signature;
  }
}

TEST(ReadBmpHeader, ShortHeadersReadMissingFieldsAsZero) {
  BmpRecipe recipe = picture(16, 8);
  recipe.header_size = 16;
  recipe.compression = 1;   // beyond a 16-byte header: not written
  recipe.colours_used = 2;  // likewise
  const auto header = read_bmp_header(bitmap_of(recipe));
  ASSERT_TRUE(header.has_value());
  EXPECT_EQ(header->compression, 0u);
  EXPECT_EQ(header->colour_count, 256);
}

TEST(ColourEntry, OnlyEntriesTheTableHoldsAreRead) {
  struct Case {
    std::uint32_t colours_used;
    std::int64_t count;
  };
  for (const Case c : {Case{0, 256}, Case{2, 2}, Case{16, 16}, Case{1000, 256}}) {
    BmpRecipe recipe = picture(16, 8);
    recipe.colours_used = c.colours_used;
    recipe.table_entries = static_cast<int>(c.count);
    recipe.colours = std::vector<test::Colour>(16, {0x11, 0x22, 0x33, 0x44});
    const SourceFile bitmap = bitmap_of(recipe);
    const auto header = read_bmp_header(bitmap);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->colour_count, c.count);
    for (int i = 0; i < 16; ++i) {
      const ColourEntry entry = colour_entry(bitmap, *header, i);
      EXPECT_EQ(entry.red, i < c.count ? 0x33 : 0) << "entry " << i << " of " << c.count;
    }
  }
}

TEST(ColourEntry, CoreHeaderEntriesHaveThreeBytes) {
  BmpRecipe recipe = picture(16, 8);
  recipe.header_size = 12;
  recipe.colours = {{1, 2, 3, 0}, {4, 5, 6, 0}};
  const SourceFile bitmap = bitmap_of(recipe);
  const auto header = read_bmp_header(bitmap);
  ASSERT_TRUE(header.has_value());
  const ColourEntry second = colour_entry(bitmap, *header, 1);
  EXPECT_EQ(second.blue, 4);
  EXPECT_EQ(second.green, 5);
  EXPECT_EQ(second.red, 6);
}

}  // namespace
}  // namespace tileconv

namespace tileconv {
namespace {

TEST(UnpackPixels, EveryDepthLeftmostPixelInTheUpperBits) {
  struct Case {
    int bits;
    std::int64_t first, count;
    test::Bytes expected;
  };
  const test::Bytes row = {0xB4, 0x1E, 0xFF, 0x80};  // 1011 0100 0001 1110 ...
  const Case cases[] = {
      {8, 1, 3, {0x1E, 0xFF, 0x80}},
      {4, 0, 4, {0xB, 0x4, 0x1, 0xE}},
      {4, 3, 3, {0xE, 0xF, 0xF}},
      {2, 0, 5, {2, 3, 1, 0, 0}},
      {2, 5, 4, {1, 3, 2, 3}},
      {1, 0, 9, {1, 0, 1, 1, 0, 1, 0, 0, 0}},
      {1, 13, 5, {1, 1, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    test::Bytes out(static_cast<std::size_t>(c.count), 0xAA);
    unpack_pixels(row.data(), c.bits, c.first, c.count, out.data());
    EXPECT_EQ(out, c.expected) << c.bits << " bits from " << c.first;
  }
}

// A 52-byte header holds the red, green and blue masks of a 32-bit picture
// and no alpha mask: its pixels are opaque whatever their fourth byte, and
// each channel is taken from where its mask says.
TEST(ReadBmpHeader, A32BitPictureWithA52ByteHeaderKeepsItsMasksAndIsOpaque) {
  struct Case {
    const char* name;
    std::array<std::uint32_t, 4> masks;  // as written: red, green, blue, (alpha)
    std::array<std::uint8_t, 4> rgba;    // of the stored pixel bytes 0x11 0x22 0x33 0x00
  };
  const Case cases[] = {
      {"the usual masks", {0x00FF0000, 0x0000FF00, 0x000000FF, 0}, {0x33, 0x22, 0x11, 255}},
      {"red and blue swapped", {0x000000FF, 0x0000FF00, 0x00FF0000, 0}, {0x11, 0x22, 0x33, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BmpRecipe recipe = picture(8, 8, 32);
    recipe.header_size = 52;
    recipe.compression = kCompressionBitFields;
    recipe.masks = c.masks;
    recipe.colour = [](int, int) { return test::Colour{0x11, 0x22, 0x33, 0x00}; };
    const SourceFile bitmap = bitmap_of(recipe);
    const auto header = read_bmp_header(bitmap);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->colour_table_offset, 14 + 52);
    EXPECT_EQ(header->masks[0], c.masks[0]);
    EXPECT_EQ(header->masks[1], c.masks[1]);
    EXPECT_EQ(header->masks[2], c.masks[2]);
    EXPECT_EQ(header->masks[3], 0u);
    EXPECT_EQ(layout_failure(*header), std::nullopt);
    const std::uint8_t stored[4] = {0x11, 0x22, 0x33, 0x00};
    std::array<std::uint8_t, 4> rgba{};
    true_colour_pixels(*header, stored, 0, 1, rgba.data());
    EXPECT_EQ(rgba, c.rgba);
  }
}

}  // namespace
}  // namespace tileconv
