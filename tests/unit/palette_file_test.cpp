// The palette files of --palette: what each kind gives, and the errors of
// files that are nearly one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/palette_file.h"
#include "run_tool.h"

namespace tileconv {
namespace {

// Entries as 0xRRGGBB, to compare at a glance.
std::vector<std::uint32_t> rgb_of_entries(const std::vector<ColourEntry>& entries) {
  std::vector<std::uint32_t> rgb;
  for (const ColourEntry& entry : entries) rgb.push_back(rgb_of(entry));
  return rgb;
}

// An Adobe colour table: entry i is (i, 2i, 3i) modulo 256; 772 bytes with a
// count (big-endian) and a transparent index after the 768.
test::Bytes act_file(int count) {
  test::Bytes bytes;
  for (int i = 0; i < 256; ++i) {
    bytes.push_back(static_cast<std::uint8_t>(i));
    bytes.push_back(static_cast<std::uint8_t>(2 * i));
    bytes.push_back(static_cast<std::uint8_t>(3 * i));
  }
  if (count >= 0) {
    bytes.insert(bytes.end(), {static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count), 0, 5});
  }
  return bytes;
}

std::vector<std::uint32_t> act_entries(int count) {
  std::vector<std::uint32_t> rgb;
  for (int i = 0; i < count; ++i) {
    rgb.push_back((std::uint32_t{static_cast<std::uint8_t>(i)} << 16) | (std::uint32_t{static_cast<std::uint8_t>(2 * i)} << 8) |
                  static_cast<std::uint8_t>(3 * i));
  }
  return rgb;
}

struct Case {
  const char* name;
  std::string file;
  test::Bytes bytes;
  std::vector<std::uint32_t> entries;  // expected, where `error` is empty
  std::string error;
};

TEST(PaletteFile, EachKindGivesItsEntriesOrSaysWhatIsWrong) {
  const std::vector<Case> cases = {
      {"an ACT file without a count", "p.act", act_file(-1), act_entries(256), ""},
      {"an ACT file with a count of 3", "p.act", act_file(3), act_entries(3), ""},
      {"an ACT file with a count of 256", "p.act", act_file(256), act_entries(256), ""},
      {"an ACT count of 0 means all", "p.act", act_file(0), act_entries(256), ""},
      {"an ACT count beyond 256 means all", "p.act", act_file(300), act_entries(256), ""},
      {"JASC with its version line", "p.pal", test::to_bytes("JASC-PAL\r\n0100\r\n2\r\n255 0 0\r\n0 16 32\r\n"),
       {0xFF0000, 0x001020}, ""},
      {"JASC of another version", "p.pal", test::to_bytes("JASC-PAL\r\n0101\r\n1\r\n255 0 0\r\n"), {},
       "p.pal:2: expected the version 0100 of JASC-PAL"},
      {"JASC without its version line", "p.pal", test::to_bytes("JASC-PAL\r\n1\r\n255 0 0\r\n"), {},
       "p.pal:2: expected the version 0100 of JASC-PAL"},
      {"#RRGGBB lines", "p.hex", test::to_bytes("#FF8000\n#00ff10\n\n0a0B0c\n"), {0xFF8000, 0x00FF10, 0x0A0B0C}, ""},
      {"#RRGGBB lines known by the first", "p.txt", test::to_bytes("#123456\r\n#abcdef\r\n"), {0x123456, 0xABCDEF}, ""},
      {"a # line of five digits", "p.hex", test::to_bytes("#FF8000\n#FF800\n"), {},
       "p.hex:2: expected a colour RRGGBB, found '#FF800'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    dir.write(c.file, c.bytes);
    const std::string path = (dir.path() / c.file).string();
    PaletteFile file;
    std::string error;
    const bool read = read_palette_file(path, file, error);
    if (c.error.empty()) {
      EXPECT_TRUE(read) << error;
      EXPECT_EQ(rgb_of_entries(file.palette.entries), c.entries);
    } else {
      EXPECT_FALSE(read);
      EXPECT_EQ(error, (dir.path() / c.error).string());
    }
  }
}

}  // namespace
}  // namespace tileconv
