// What compression saves on the bundled sprite sheet (examples/sheet.bmp,
// read from the source tree as a user would have it): its 32 tiles as the
// GBA holds them, 1,024 bytes raw, take no more than grit 0.9.2 makes of
// the same tiles (`grit sheet.bmp -gt -gB4 -gzl -p! -m! -ftb` and its -gzr
// and -gzh: 412, 764 and 1,016 bytes). Each file is a whole BIOS stream:
// the format's type byte, the 24-bit size of the raw tiles, padded to a
// multiple of 4 (GBATEK, "BIOS Decompression Functions").
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "run_tool.h"

namespace tileconv::test {
namespace {

constexpr std::size_t kRawBytes = 32 * 32;  // 32 tiles of 32 bytes

struct SizeCase {
  const char* kind;
  unsigned type;  // the header's first byte
  std::size_t most;
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.kind; }

Bytes bundled_sheet() {
  std::ifstream in(std::filesystem::path(TILECONV_SOURCE_DIR) / "examples" / "sheet.bmp", std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The tiles file of the sheet as GBA tiles compressed as `kind`.
Bytes compressed_tiles(const std::string& kind) {
  TempDir dir;
  const Bytes sheet = bundled_sheet();
  EXPECT_FALSE(sheet.empty()) << "examples/sheet.bmp not read";
  dir.write("sheet.bmp", sheet);
  dir.write("jobs.txt", "#tileconv format=2\nsheet.bmp A 0 0 64 32 sheet machine=gba kind=binary compress-tiles=" +
                            kind + "\n");
  const RunResult run = run_tileconv(dir, {"-f", "jobs.txt"});
  EXPECT_EQ(run.status, 0) << run.errors;
  return dir.exists("sheet") ? dir.read("sheet") : Bytes{};
}

class CompressedSheet : public ::testing::TestWithParam<SizeCase> {};

TEST_P(CompressedSheet, IsNoLargerThanGritsAndHeadedByItsFormat) {
  const SizeCase& c = GetParam();
  const Bytes stream = compressed_tiles(c.kind);
  std::cout << "examples/sheet.bmp as GBA tiles, compress-tiles=" << c.kind << ": " << stream.size() << " bytes (at most "
            << c.most << ", raw " << kRawBytes << ")\n";
  ASSERT_GE(stream.size(), 4u);
  EXPECT_LE(stream.size(), c.most);
  EXPECT_EQ(stream.size() % 4, 0u);
  EXPECT_EQ(stream[0], c.type);
  EXPECT_EQ(stream[1] | stream[2] << 8 | stream[3] << 16, static_cast<int>(kRawBytes));
}

INSTANTIATE_TEST_SUITE_P(Kinds, CompressedSheet,
                         ::testing::Values(SizeCase{"lz77", 0x10, 412}, SizeCase{"lz77-vram", 0x10, 412},
                                           SizeCase{"rle", 0x30, 764}, SizeCase{"huffman4", 0x24, 1016},
                                           SizeCase{"huffman8", 0x28, 1016}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) {
                           std::string name = info.param.kind;
                           for (char& ch : name) {
                             if (ch == '-') ch = '_';
                           }
                           return name;
                         });

// The raw file the sizes are measured against: 1,024 bytes.
TEST(CompressedSheet, RawTilesAreTheSheetsThirtyTwoTiles) { EXPECT_EQ(compressed_tiles("none").size(), kRawBytes); }

}  // namespace
}  // namespace tileconv::test
