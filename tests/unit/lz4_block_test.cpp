#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "example_sheet.h"
#include "output/lz4_block.h"

namespace tileconv {
namespace {

using Stream = std::vector<unsigned char>;

// Bytes that never repeat a pattern LZ4 could refer back to: a 32-bit LCG's
// top bytes.
Stream scrambled(std::size_t size, std::uint32_t seed = 12345) {
  Stream bytes;
  for (std::size_t i = 0; i < size; ++i) {
    seed = seed * 1664525u + 1013904223u;
    bytes.push_back(static_cast<unsigned char>(seed >> 24));
  }
  return bytes;
}

// The bundled example sheet as GBA tiles: its 32 tiles of 8 x 8 in rows,
// 4 bits a pixel, the left pixel of each pair in the low half.
Stream example_sheet_tiles() {
  const test::BmpRecipe sheet = test::example_sheet_recipe();
  Stream tiles;
  for (int top = 0; top < sheet.height; top += 8) {
    for (int left = 0; left < sheet.width; left += 8) {
      for (int r = top; r < top + 8; ++r) {
        for (int k = left; k < left + 8; k += 2) {
          tiles.push_back(static_cast<unsigned char>((sheet.pixel(k, r) & 15) | (sheet.pixel(k + 1, r) & 15) << 4));
        }
      }
    }
  }
  return tiles;
}

std::uint32_t header_of(const Stream& stream) {
  return static_cast<std::uint32_t>(stream[0] | stream[1] << 8 | stream[2] << 16) |
         static_cast<std::uint32_t>(stream[3]) << 24;
}

void set_header(Stream& stream, std::uint32_t size) {
  for (int i = 0; i < 4; ++i) stream[static_cast<std::size_t>(i)] = static_cast<unsigned char>(size >> (8 * i));
}

struct RoundTrip {
  std::string name;
  Stream data;
};

class Lz4RoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(Lz4RoundTrip, DecompressesToTheDataExactly) {
  const Stream& data = GetParam().data;
  const Stream stream = lz4_compress(data);
  ASSERT_GE(stream.size(), kLz4HeaderBytes + 1);
  EXPECT_EQ(stream.size() % 4, 0u);
  EXPECT_EQ(header_of(stream), data.size());
  Stream out = {0xEE};
  std::string error;
  ASSERT_TRUE(lz4_decompress(stream, out, error)) << error;
  EXPECT_EQ(out, data);
}

INSTANTIATE_TEST_SUITE_P(Lz4Block, Lz4RoundTrip,
                         ::testing::Values(RoundTrip{"Empty", {}}, RoundTrip{"OneByte", {0x5A}},
                                           RoundTrip{"OneZeroByte", {0}}, RoundTrip{"LongRun", Stream(100000, 0x11)},
                                           RoundTrip{"NoRepeats", scrambled(5000)},
                                           RoundTrip{"ExampleSheetTiles", example_sheet_tiles()}),
                         [](const auto& info) { return info.param.name; });

// Every length of a block, so that every amount of padding, and data ending
// in zeros that look like padding, come back exactly.
TEST(Lz4Block, EveryShortLengthRoundTrips) {
  Stream data = scrambled(96);
  for (std::size_t i = 40; i < data.size(); ++i) data[i] = i % 3 == 0 ? 0 : data[i % 7];
  for (std::size_t size = 0; size <= data.size(); ++size) {
    const Stream part(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(size));
    Stream out;
    std::string error;
    ASSERT_TRUE(lz4_decompress(lz4_compress(part), out, error)) << size << ": " << error;
    EXPECT_EQ(out, part) << size;
  }
}

TEST(Lz4Block, RepeatsCompress) {
  EXPECT_LT(lz4_compress(Stream(100000, 0x11)).size(), 1000u);
  const Stream tiles = example_sheet_tiles();
  ASSERT_EQ(tiles.size(), 1024u);
  EXPECT_LT(lz4_compress(tiles).size(), tiles.size());
}

struct Damage {
  std::string name;
  Stream stream;
  std::size_t most = std::size_t{1} << 24;
  std::string named;  // a part of the message
};

Stream example_stream() { return lz4_compress(example_sheet_tiles()); }

Stream with_header(Stream stream, std::uint32_t size) {
  set_header(stream, size);
  return stream;
}

Stream cut(Stream stream, std::size_t keep) {
  stream.resize(keep);
  stream.shrink_to_fit();
  return stream;
}

Stream garbage() {
  Stream stream = scrambled(256, 99);
  set_header(stream, 1024);
  return stream;
}

class Lz4Damage : public ::testing::TestWithParam<Damage> {};

// Each stream sits in a vector of exactly its size, so that AddressSanitizer
// sees any read past its end.
TEST_P(Lz4Damage, IsRefusedWithAMessage) {
  const Damage& damage = GetParam();
  const Stream stream(damage.stream.begin(), damage.stream.end());
  Stream out = {0xEE};
  std::string error;
  EXPECT_FALSE(lz4_decompress(stream, out, error, damage.most));
  EXPECT_TRUE(out.empty());
  EXPECT_NE(error.find(damage.named), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Lz4Block, Lz4Damage,
    ::testing::Values(
        Damage{"NoStream", {}, 1 << 24, "header"}, Damage{"CutInsideTheHeader", {1, 0, 0}, 1 << 24, "header"},
        Damage{"HeaderOnly", {1, 0, 0, 0}, 1 << 24, "damaged"},
        Damage{"HeaderBeyondMost", example_stream(), 1023, "beyond"},
        Damage{"HeaderBeyondAnyOutput", with_header(example_stream(), 0xFFFFFFFFu), SIZE_MAX, "beyond"},
        Damage{"HeaderLargerThanTheBlockGives", with_header(example_stream(), 1025), 1 << 24, "block"},
        Damage{"HeaderSmallerThanTheBlockGives", with_header(example_stream(), 1023), 1 << 24, "block"},
        Damage{"BlockCutShort", cut(example_stream(), 40), 1 << 24, "block"},
        Damage{"BlockCutToOneByte", cut(example_stream(), 5), 1 << 24, "block"},
        Damage{"Garbage", garbage(), 1 << 24, "block"},
        Damage{"LiteralsPastTheEnd", {4, 0, 0, 0, 0xF0}, 1 << 24, "damaged"}),
    [](const auto& info) { return info.param.name; });

TEST(Lz4Block, DamageIsNamedAtAnOffsetInTheStream) {
  // A token of 15 literals and more whose length byte is missing: liblz4
  // (1.9, Debian's and the one compiled into the Windows executables) says
  // where it stopped, inside the five bytes of the stream.
  Stream out;
  std::string error;
  ASSERT_FALSE(lz4_decompress(Stream{20, 0, 0, 0, 0xF0}, out, error));
  const std::size_t at = error.find("at byte ");
  ASSERT_NE(at, std::string::npos) << error;
  const unsigned long offset = std::stoul(error.substr(at + 8));
  EXPECT_GE(offset, kLz4HeaderBytes) << error;
  EXPECT_LE(offset, 5u) << error;
}

}  // namespace
}  // namespace tileconv
