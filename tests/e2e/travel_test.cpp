// Job lists that travel between Windows and Linux: a path that names no file
// as written is read as the other system would have meant it, and the job
// list's own encoding (UTF-8, UTF-16, Shift_JIS) is taken into account.
#include <gtest/gtest.h>

#include <filesystem>

#include "expected.h"
#include "run_tool.h"

namespace tileconv::test {
namespace {

namespace fs = std::filesystem;

// Japanese names: 画像 (a picture), 絵 (a drawing), 表 (a table, whose second
// Shift_JIS byte is a backslash), and the half-width katakana ﾃｽ, whose
// Shift_JIS bytes happen to be valid UTF-8.
const std::string kPictureSjis = "\x89\xE6\x91\x9C";
const std::string kPictureUtf8 = "\xE7\x94\xBB\xE5\x83\x8F";
const std::string kDrawingSjis = "\x8A\x47";
const std::string kDrawingUtf8 = "\xE7\xB5\xB5";
const std::string kTableSjis = "\x95\x5C";
const std::string kTableUtf8 = "\xE8\xA1\xA8";
const std::string kKatakanaSjis = "\xC3\xBD";
const std::string kKatakanaUtf8 = "\xEF\xBE\x83\xEF\xBD\xBD";

// UTF-8 as UTF-16, little- or big-endian, with its byte-order mark; only
// the characters of these tests (below U+10000).
std::string utf16_of(const std::string& utf8, bool big_endian) {
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (std::size_t i = 0; i < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    unsigned code = byte;
    std::size_t length = 1;
    if (byte >= 0xE0) {
      code = ((byte & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F);
      length = 3;
    } else if (byte >= 0xC0) {
      code = ((byte & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
      length = 2;
    }
    const char high = static_cast<char>(code >> 8), low = static_cast<char>(code & 0xFF);
    out += big_endian ? std::string{high, low} : std::string{low, high};
    i += length;
  }
  return out;
}

// On Linux: backslashes of a job list written on Windows, where the path
// names no file as written; the target read the way its source was.
TEST(TravellingJobLists, BackslashesAreReadAsSlashesWhereThePathNamesNoFile) {
  SKIP_BEHIND_RUNNER("backslashes are separators on Windows");
  TempDir dir;
  fs::create_directories(dir.path() / "sub" / "out");
  dir.write("sub/sheet.bmp", example_bmp());
  dir.write("format.txt", std::string("sub\\sheet.bmp B 0 0 16 8 sub\\out\\chr.fr\nsub\\sheet.bmp A 0 0 16 8 a\\b\n"));
  RunResult result = run_tileconv(dir);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.console, "");
  EXPECT_EQ(dir.read("sub/out/chr.fr"), example_fr());
  EXPECT_EQ(to_string(dir.read("output.txt")), example_listing("a\\b")) << "an array name is no path";
  result = run_tileconv(dir, {"-v", "--messages=en"});
  EXPECT_EQ(result.errors, "format.txt:1: sub\\sheet.bmp -> sub\\out\\chr.fr: tiles written: 2; found as sub/sheet.bmp\n"
                           "format.txt:2: sub\\sheet.bmp -> a\\b: tiles written: 2; found as sub/sheet.bmp\n");
}

// A path that names a file as written means that file, backslashes and all.
TEST(TravellingJobLists, APathThatNamesAFileAsWrittenIsUsedAsWritten) {
  SKIP_BEHIND_RUNNER("a backslash in a file's name");
  TempDir dir;
  fs::create_directories(dir.path() / "sub");
  dir.write("sub\\sheet.bmp", example_bmp());
  BmpRecipe other;
  other.pixel = [](int, int) { return std::uint8_t{3}; };
  dir.write("sub/sheet.bmp", build_bmp(other));
  dir.write("format.txt", std::string("sub\\sheet.bmp B 0 0 16 8 sub\\chr.fr\n"));
  EXPECT_EQ(run_tileconv(dir).status, 0);
  EXPECT_EQ(dir.read("sub\\chr.fr"), example_fr());
  EXPECT_FALSE(dir.exists("sub/chr.fr"));
}

// On Linux: a Shift_JIS job list naming files whose names are UTF-8, as the
// file system keeps them; its messages show the paths as written.
TEST(TravellingJobLists, AShiftJisJobListFindsItsUtf8Files) {
  SKIP_BEHIND_RUNNER("file names are bytes on POSIX");
  TempDir dir;
  fs::create_directories(dir.path() / "d");
  dir.write(kPictureUtf8 + ".bmp", example_bmp());
  dir.write("d/" + kTableUtf8 + ".bmp", example_bmp());
  dir.write("format.txt", kPictureSjis + ".bmp B 0 0 16 8 " + kDrawingSjis + ".fr\n" +  //
                              "d\\" + kTableSjis + ".bmp B 0 0 16 8 d\\" + kTableSjis + ".fr\n" +
                              kPictureSjis + ".bmp B 0 0 12 8 x.fr\n");
  RunResult result = run_tileconv(dir);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(dir.read(kDrawingUtf8 + ".fr"), example_fr()) << "the target as its source was found";
  EXPECT_EQ(dir.read("d/" + kTableUtf8 + ".fr"), example_fr()) << "a table's trail byte is no separator";
  EXPECT_EQ(result.console, kNotMultipleOf8) << "a message with the Shift_JIS path as written";
  result = run_tileconv(dir, {"-v", "--messages=utf8"});
  EXPECT_EQ(result.errors.substr(0, result.errors.find('\n')),
            "format.txt:1: 画像.bmp -> 絵.fr: タイル 2 個を書き込みました; 画像.bmp として見つかりました");
}

// A Shift_JIS job list whose files have Shift_JIS names works as before.
TEST(TravellingJobLists, AShiftJisJobListOfShiftJisFilesIsReadAsWritten) {
  SKIP_BEHIND_RUNNER("file names are bytes on POSIX");
  TempDir dir;
  dir.write(kPictureSjis + ".bmp", example_bmp());
  dir.write("format.txt", kPictureSjis + ".bmp B 0 0 16 8 " + kDrawingSjis + ".fr\n");
  EXPECT_EQ(run_tileconv(dir).status, 0);
  EXPECT_EQ(dir.read(kDrawingSjis + ".fr"), example_fr());
  EXPECT_FALSE(dir.exists(kDrawingUtf8 + ".fr"));
}

// On Linux: a UTF-8 job list whose backslash follows a multi-byte character.
// The last byte of あ (E3 81 82) is a Shift_JIS lead byte, and the list is
// valid Shift_JIS too; read as UTF-8, as it is, the backslash is a byte of
// the path of its own: the file by that exact name is the source, and where
// there is none the backslash is a separator, never a trail byte.
TEST(TravellingJobLists, AUtf8BackslashAfterAMultiByteCharacterIsItsOwn) {
  SKIP_BEHIND_RUNNER("a backslash in a file's name");
  struct Case {
    std::string source;  // the file that is there
    std::string target;  // the file written
    std::string found_as;
  };
  const std::string hiragana_a = "\xE3\x81\x82";  // あ
  const Case cases[] = {
      {hiragana_a + "\\sheet.bmp", hiragana_a + "\\chr.fr", ""},
      {hiragana_a + "/sheet.bmp", hiragana_a + "/chr.fr", "; あ/sheet.bmp として見つかりました"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    TempDir dir;
    fs::create_directories(dir.path() / hiragana_a);
    dir.write(c.source, example_bmp());
    dir.write("format.txt", hiragana_a + "\\sheet.bmp B 0 0 16 8 " + hiragana_a + "\\chr.fr\n");
    RunResult result = run_tileconv(dir);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, "");
    EXPECT_EQ(dir.read(c.target), example_fr());
    result = run_tileconv(dir, {"-v", "--messages=utf8"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, "format.txt:1: あ\\sheet.bmp -> あ\\chr.fr: タイル 2 個を書き込みました" + c.found_as + "\n");
  }
}

// A UTF-16 job list, of either byte order, is read as its UTF-8 text: on
// Linux its paths are UTF-8 file names, on Windows they are opened through
// the wide-character API.
TEST(TravellingJobLists, AUtf16JobListIsReadAsItsText) {
  for (const bool big_endian : {false, true}) {
    SCOPED_TRACE(big_endian ? "big-endian" : "little-endian");
    TempDir dir;
    dir.write(kPictureUtf8 + ".bmp", example_bmp());
    dir.write("chr.bmp", example_bmp());
    dir.write("format.txt",
              utf16_of(kPictureUtf8 + ".bmp B 0 0 16 8 " + kDrawingUtf8 + ".fr\r\nchr.bmp A 0 0 16 8 chr\r\n", big_endian));
    const RunResult result = run_tileconv(dir);
    EXPECT_EQ(result.status, 0) << result.console;
    EXPECT_EQ(result.console, "");
    EXPECT_EQ(dir.read(kDrawingUtf8 + ".fr"), example_fr());
    EXPECT_EQ(to_string(dir.read("output.txt")), example_listing());
  }
}

// On Windows with the Japanese code page: a UTF-8 job list, with a
// byte-order mark or without one, names its Japanese files; its messages show
// its paths in Shift_JIS.
TEST(TravellingJobLists, AUtf8JobListOnWindows) {
  if (!runs_behind_runner()) GTEST_SKIP() << "for the Windows executable";
  for (const std::string mark : {"", "\xEF\xBB\xBF"}) {
    SCOPED_TRACE(mark.empty() ? "without a byte-order mark" : "with a byte-order mark");
    TempDir dir;
    dir.write(kPictureUtf8 + ".bmp", example_bmp());
    dir.write("format.txt", mark + kPictureUtf8 + ".bmp B 0 0 16 8 " + kDrawingUtf8 + ".fr\n" + kDrawingUtf8 +
                                ".bmp A 0 0 8 8 x\n");
    const RunResult result = run_tileconv(dir);
    EXPECT_EQ(result.status, kExitMissingSource);
    EXPECT_EQ(dir.read(kDrawingUtf8 + ".fr"), example_fr());
    EXPECT_EQ(result.console, kDrawingSjis + ".bmp" + kNotFound) << "the path in Shift_JIS";
  }
}

// On Windows: a UTF-8 list's palette files are opened as UTF-8, as its
// sources are, though they are read before the sources are looked for.
TEST(TravellingJobLists, APaletteFileOfAUtf8JobListOnWindows) {
  if (!runs_behind_runner()) GTEST_SKIP() << "for the Windows executable";
  const auto run_with = [](const std::string& palette) {
    TempDir dir;
    dir.write("chr.bmp", example_bmp());
    dir.write(palette, example_bmp(8, 8));
    dir.write("format.txt", "#tileconv format=2\nchr.bmp A 0 0 16 8 chr palette=" + palette + "\n");
    const RunResult result = run_tileconv(dir);
    EXPECT_EQ(result.status, 0) << result.errors;
    return dir.exists("output.txt") ? to_string(dir.read("output.txt")) : std::string();
  };
  const std::string listing = run_with("palette.bmp");
  EXPECT_FALSE(listing.empty());
  EXPECT_EQ(run_with(kPictureUtf8 + ".bmp"), listing);
}

// On Windows: a Shift_JIS job list of half-width katakana whose bytes happen
// to be valid UTF-8 names no file read as UTF-8, and is read in the code
// page after all, its target with it.
TEST(TravellingJobLists, ShiftJisKatakanaThatLookLikeUtf8OnWindows) {
  if (!runs_behind_runner()) GTEST_SKIP() << "for the Windows executable";
  TempDir dir;
  dir.write(kKatakanaUtf8 + ".bmp", example_bmp());
  dir.write("format.txt", kKatakanaSjis + ".bmp B 0 0 16 8 " + kKatakanaSjis + ".fr\n");
  const RunResult result = run_tileconv(dir);
  EXPECT_EQ(result.status, 0) << result.console;
  EXPECT_EQ(dir.read(kKatakanaUtf8 + ".fr"), example_fr());
}

// tileview reads a travelling job list as tileconv does, and shows its paths
// as written.
TEST(TravellingJobLists, TileviewFindsWhatTileconvFound) {
  TempDir dir;
  dir.write(kPictureUtf8 + ".bmp", example_bmp());
  dir.write("format.txt", utf16_of(kPictureUtf8 + ".bmp A 0 0 16 8 chr\n", false));
  ASSERT_EQ(run_tileconv(dir).status, 0);
  ASSERT_EQ(run_tileview(dir, {"--jobs", "pages"}).status, 0);
  const std::string page = to_string(dir.read("pages/index.html"));
  EXPECT_NE(page.find("<td>" + kPictureUtf8 + ".bmp</td>"), std::string::npos) << page;
  EXPECT_TRUE(dir.exists("pages/0001-chr.png"));
  EXPECT_TRUE(dir.exists("pages/0001-chr-source.png"));
}

}  // namespace
}  // namespace tileconv::test
