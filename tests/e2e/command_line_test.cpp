// The command line: options, message forms, per-record lines, --strict, and
// what the program does with arguments it does not know.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "expected.h"
#include "run_tool.h"

namespace tileconv::test {
namespace {

const std::string kJob = "chr.bmp A 0 0 16 8 chr\nchr.bmp B 0 0 16 8 chr.fr\n";

// A directory holding the example job and an old listing.
void write_example_job(const TempDir& dir, const std::string& job_list_name = "format.txt") {
  dir.write("chr.bmp", example_bmp());
  dir.write(job_list_name, kJob);
  dir.write("output.txt", std::string("old listing"));
}

bool every_line_ends_in_cr_lf(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
  }
  return text.empty() || text.back() == '\n';
}

void expect_untouched(const TempDir& dir) {
  EXPECT_EQ(to_string(dir.read("output.txt")), "old listing");
  EXPECT_FALSE(dir.exists("chr.fr"));
}

TEST(CommandLine, HelpAndVersionReadAndWriteNoFile) {
  const std::vector<std::vector<std::string>> cases = {{"--help"}, {"-h"}, {"--version"}, {"-v", "--help"}};
  for (const auto& arguments : cases) {
    SCOPED_TRACE(arguments[0]);
    TempDir dir;
    write_example_job(dir);
    const RunResult result = run_tileconv(dir, arguments);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, "");
    if (arguments[0] == "--version") {
      EXPECT_EQ(result.console, "tileconv " TILECONV_VERSION "\r\n");
    } else {
      EXPECT_EQ(result.console.rfind("usage: tileconv [OPTION]...\r\n", 0), 0u) << result.console;
      EXPECT_NE(result.console.find("--messages=FORM"), std::string::npos);
    }
    EXPECT_TRUE(every_line_ends_in_cr_lf(result.console));
    expect_untouched(dir);
  }
}

TEST(CommandLine, BadCommandLinesStopBeforeTouchingAFile) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{"--bogus"}, "tileconv: unknown option '--bogus'"},
      {{"-x"}, "tileconv: unknown option '-x'"},
      {{"-vx"}, "tileconv: unknown option '-x'"},
      {{"-f"}, "tileconv: option '-f' needs a value"},
      {{"--directory"}, "tileconv: option '--directory' needs a value"},
      {{"--messages=fr"}, "tileconv: unknown message form 'fr' (sjis, utf8 or en)"},
      {{"--strict=yes"}, "tileconv: option '--strict' takes no value"},
      {{"--cache-size=-1"}, "tileconv: option '--cache-size' needs a number of MiB from 0 to 1048576"},
      {{"--cache-size=1048577"}, "tileconv: option '--cache-size' needs a number of MiB from 0 to 1048576"},
      {{"--cache-size=64k"}, "tileconv: option '--cache-size' needs a number of MiB from 0 to 1048576"},
      {{"--cache-size="}, "tileconv: option '--cache-size' needs a number of MiB from 0 to 1048576"},
      {{"format.txt"}, "tileconv: unexpected argument 'format.txt'"},
      {{"--", "x"}, "tileconv: unexpected argument 'x'"},
      {{"-C", "no-such-dir"}, "tileconv: cannot change to the directory 'no-such-dir'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    TempDir dir;
    write_example_job(dir);
    const RunResult result = run_tileconv(dir, c.arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.console, "");
    EXPECT_EQ(result.errors.substr(0, result.errors.find('\r')), c.error);
    EXPECT_TRUE(every_line_ends_in_cr_lf(result.errors));
    if (c.arguments[0] != "-C") {
      EXPECT_NE(result.errors.find("\r\nusage: tileconv"), std::string::npos) << result.errors;
    }
    expect_untouched(dir);
  }
}

TEST(CommandLine, DirectoryOptionRunsThereWhateverTheOrder) {
  const std::vector<std::vector<std::string>> cases = {
      {"-C", "sub"}, {"-Csub"}, {"--directory=sub"}, {"--directory", "sub"}, {"-f", "list.txt", "-C", "sub"},
      {"-C", "a", "-C", "sub"},
  };
  for (const auto& arguments : cases) {
    SCOPED_TRACE(arguments.back());
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "a" / "sub");
    std::filesystem::create_directory(dir.path() / "sub");
    const std::string sub = arguments.size() == 4 && arguments[1] == "a" ? "a/sub/" : "sub/";
    dir.write(sub + "chr.bmp", example_bmp());
    dir.write(sub + (arguments[0] == "-f" ? "list.txt" : "format.txt"), kJob);
    const RunResult result = run_tileconv(dir, arguments);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, "");
    EXPECT_EQ(to_string(dir.read(sub + "output.txt")), example_listing());
    EXPECT_EQ(dir.read(sub + "chr.fr"), example_fr(7));
    EXPECT_FALSE(dir.exists("output.txt"));
  }
}

TEST(CommandLine, JobListFromAnotherFile) {
  const std::vector<std::vector<std::string>> cases = {
      {"-f", "list.txt"}, {"-flist.txt"}, {"--file=list.txt"}, {"--file", "list.txt"}};
  for (const auto& arguments : cases) {
    SCOPED_TRACE(arguments[0]);
    TempDir dir;
    write_example_job(dir, "list.txt");
    const RunResult result = run_tileconv(dir, arguments);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, "");
    EXPECT_EQ(to_string(dir.read("output.txt")), example_listing());
    EXPECT_EQ(dir.read("chr.fr"), example_fr(7));
  }
}

// A case for every message: the files it needs, the job list, and the
// message in Shift_JIS (hex, after the subject), UTF-8 and English.
struct MessageCase {
  std::string name;
  std::vector<std::pair<std::string, Bytes>> files;
  std::string job_list;  // "" for none
  std::string subject;
  std::string shift_jis_hex;
  std::string utf8;
  std::string english;
  int status;
};

std::vector<MessageCase> message_cases() {
  BmpRecipe high_colour;  // 16 bits per pixel: a depth still refused
  high_colour.depth = 16;
  BmpRecipe rle = BmpRecipe{};
  rle.compression = 1;
  rle.rle_data = {17, 1, 0, 1};
  BmpRecipe bit_fields;
  bit_fields.compression = 3;
  Bytes short_file = example_bmp();
  short_file.resize(1078 + 16 * 4);
  Bytes huge = example_bmp();
  put_u32(huge, 18, 65536);
  put_u32(huge, 22, 65536);
  const Bytes bmp = example_bmp();
  return {
      {"no job list", {}, "", "format.txt", "82 AA 8C A9 82 C2 82 A9 82 E8 82 DC 82 B9 82 F1",
       "format.txtが見つかりません", "format.txt not found", 27},
      {"missing source", {}, "none.bmp A 0 0 8 8 t\n", "none.bmp", "82 AA 8C A9 82 C2 82 A9 82 E8 82 DC 82 B9 82 F1",
       "none.bmpが見つかりません", "none.bmp not found", 255},
      {"incomplete record", {{"p.bmp", bmp}}, "p.bmp A 0 0 8 8 t p.bmp A 0", "format.txt",
       "82 CC 32 94 D4 96 DA 82 CC 83 66 81 5B 83 5E 82 AA 91 AB 82 E8 82 DC 82 B9 82 F1",
       "format.txtの2番目のデータが足りません", "record 2 of format.txt is incomplete", 255},
      {"not a BMP", {{"p.bmp", to_bytes("text")}}, "p.bmp A 0 0 8 8 t\n", "p.bmp",
       "20 82 CD 20 42 4D 50 20 66 69 6C 65 82 C5 82 CD 82 A0 82 E8 82 DC 82 B9 82 F1", "p.bmp は BMP fileではありません",
       "p.bmp is not a BMP file", 0},
      {"not 256 colours", {{"p.bmp", build_bmp(high_colour)}}, "p.bmp A 0 0 8 8 t\n", "",
       "82 51 82 54 82 55 90 46 82 C5 82 CD 82 A0 82 E8 82 DC 82 B9 82 F1", "２５６色ではありません", "not 256 colours", 0},
      {"not a multiple of 8", {{"p.bmp", bmp}}, "p.bmp A 0 0 12 8 t\n", "",
       "89 E6 91 9C 82 AA 82 57 82 CC 94 7B 90 94 82 C5 82 CD 82 A0 82 E8 82 DC 82 B9 82 F1",
       "画像が８の倍数ではありません", "picture not a multiple of 8", 0},
      {"region outside", {{"p.bmp", bmp}}, "p.bmp A 16 0 8 8 t\n", "p.bmp",
       "20 82 CC 94 CD 88 CD 82 AA 89 E6 91 9C 82 A9 82 E7 82 CD 82 DD 8F 6F 82 B5 82 C4 82 A2 82 DC 82 B7",
       "p.bmp の範囲が画像からはみ出しています", "the region of p.bmp reaches outside the picture", 0},
      {"data short", {{"p.bmp", short_file}}, "p.bmp A 0 0 16 8 t\n", "p.bmp",
       "20 82 CC 83 66 81 5B 83 5E 82 AA 91 AB 82 E8 82 DC 82 B9 82 F1", "p.bmp のデータが足りません",
       "p.bmp is missing data", 0},
      {"compression unsupported", {{"p.bmp", build_bmp(bit_fields)}}, "p.bmp A 0 0 8 8 t\n", "p.bmp",
       "20 82 CC 88 B3 8F 6B 8C 60 8E AE 82 C9 82 CD 91 CE 89 9E 82 B5 82 C4 82 A2 82 DC 82 B9 82 F1",
       "p.bmp の圧縮形式には対応していません", "the compression of p.bmp is not supported", 0},
      {"compressed data damaged", {{"p.bmp", build_bmp(rle)}}, "p.bmp A 0 0 8 8 t\n", "p.bmp",
       "20 82 CC 88 B3 8F 6B 83 66 81 5B 83 5E 82 AA 89 F3 82 EA 82 C4 82 A2 82 DC 82 B7",
       "p.bmp の圧縮データが壊れています", "the compressed data of p.bmp are damaged", 0},
      {"output too large", {{"p.bmp", huge}}, "p.bmp A 0 0 65536 65536 t.fr\n", "p.bmp",
       "20 82 CC 8F 6F 97 CD 82 AA 91 E5 82 AB 82 B7 82 AC 82 DC 82 B7", "p.bmp の出力が大きすぎます",
       "the output for p.bmp is too large", 0},
      {"cannot create", {{"p.bmp", bmp}}, "p.bmp A 0 0 8 8 nodir/t.fr\n", "nodir/t.fr",
       "82 F0 8D EC 90 AC 82 C5 82 AB 82 DC 82 B9 82 F1", "nodir/t.frを作成できません", "cannot create nodir/t.fr", 255},
  };
}

TEST(CommandLine, EveryMessageInEveryForm) {
  for (const MessageCase& c : message_cases()) {
    SCOPED_TRACE(c.name);
    struct Form {
      std::vector<std::string> arguments;
      std::string line;
    };
    const std::vector<Form> forms = {
        {{}, c.subject + to_string(from_hex(c.shift_jis_hex)) + "\r\n"},
        {{"--messages=sjis"}, c.subject + to_string(from_hex(c.shift_jis_hex)) + "\r\n"},
        {{"--messages=utf8"}, c.utf8 + "\r\n"},
        {{"--messages", "en"}, c.english + "\r\n"},
    };
    for (const Form& form : forms) {
      TempDir dir;
      for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
      if (!c.job_list.empty()) dir.write("format.txt", c.job_list);
      const RunResult result = run_tileconv(dir, form.arguments);
      EXPECT_EQ(result.status, c.status);
      EXPECT_EQ(result.console, form.line) << (form.arguments.empty() ? "default" : form.arguments.back());
    }
  }
}

TEST(CommandLine, MessagesAboutTheJobListNameIt) {
  TempDir dir;
  dir.write("chr.bmp", example_bmp());
  RunResult result = run_tileconv(dir, {"-f", "jobs/none.txt"});
  EXPECT_EQ(result.status, 27);
  EXPECT_EQ(result.console, "jobs/none.txt" + kNotFound);
  result = run_tileconv(dir, {"-f", "jobs/none.txt", "--messages=en"});
  EXPECT_EQ(result.status, 27);
  EXPECT_EQ(result.console, "jobs/none.txt not found\r\n");
  dir.write("list.txt", std::string("chr.bmp A 0 0 16 8 a chr.bmp"));
  result = run_tileconv(dir, {"-f", "list.txt", "--messages=en"});
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.console, "record 2 of list.txt is incomplete\r\n");
}

TEST(CommandLine, VerboseGivesALinePerRecordOnStandardError) {
  BmpRecipe high_colour;  // 16 bits per pixel: a depth still refused
  high_colour.depth = 16;
  BmpRecipe one_bit;
  one_bit.depth = 1;
  one_bit.table_entries = 2;
  const std::string job_list =
      "chr.bmp A 0 0 16 8 chr\nrgb.bmp B 0 0 8 8 rgb.fr\nmono.bmp A 0 0 16 8 m\nchr.bmp A 0 0 12 8 odd\n"
      "chr.bmp B 0 0 8 8 one.fr\nchr.bmp A 0 0";
  for (const std::string form : {"en", "utf8"}) {
    TempDir dir;
    dir.write("chr.bmp", example_bmp());
    dir.write("rgb.bmp", build_bmp(high_colour));
    dir.write("mono.bmp", build_bmp(one_bit));
    dir.write("format.txt", job_list);
    const RunResult quiet = run_tileconv(dir, {"--messages=" + form});
    const Bytes listing = dir.read("output.txt");
    const RunResult result = run_tileconv(dir, {"-v", "--messages=" + form});
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.console, quiet.console) << "standard output is unchanged";
    EXPECT_EQ(dir.read("output.txt"), listing);
    const std::string expected =
        form == "en"
            ? "format.txt:1: chr.bmp -> chr: tiles written: 2\r\n"
              "format.txt:2: rgb.bmp -> rgb.fr: not 256 colours\r\n"
              "format.txt:3: mono.bmp -> m: 1-bit picture, no tiles\r\n"
              "format.txt:4: chr.bmp -> odd: picture not a multiple of 8\r\n"
              "format.txt:5: chr.bmp -> one.fr: tiles written: 1\r\n"
              "format.txt:6: record 6 of format.txt is incomplete\r\n"
            : "format.txt:1: chr.bmp -> chr: タイル 2 個を書き込みました\r\n"
              "format.txt:2: rgb.bmp -> rgb.fr: ２５６色ではありません\r\n"
              "format.txt:3: mono.bmp -> m: 1 ビットの画像なのでタイルはありません\r\n"
              "format.txt:4: chr.bmp -> odd: 画像が８の倍数ではありません\r\n"
              "format.txt:5: chr.bmp -> one.fr: タイル 1 個を書き込みました\r\n"
              "format.txt:6: format.txtの6番目のデータが足りません\r\n";
    EXPECT_EQ(result.errors, expected);
  }
}

TEST(CommandLine, VerboseLinesAreShiftJisByDefault) {
  TempDir dir;
  BmpRecipe high_colour;  // 16 bits per pixel: a depth still refused
  high_colour.depth = 16;
  dir.write("rgb.bmp", build_bmp(high_colour));
  dir.write("format.txt", std::string("rgb.bmp A 0 0 8 8 t\n"));
  const RunResult result = run_tileconv(dir, {"--verbose"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.errors, "format.txt:1: rgb.bmp -> t: " + kNot256);
}

TEST(CommandLine, StrictStatuses) {
  BmpRecipe high_colour;  // 16 bits per pixel: a depth still refused
  high_colour.depth = 16;
  BmpRecipe one_bit;
  one_bit.depth = 1;
  one_bit.table_entries = 2;
  BmpRecipe high;
  high.pixel = [](int k, int) { return static_cast<std::uint8_t>(k == 5 ? 16 : 1); };
  struct Case {
    std::string name;
    std::string job_list;
    int status;
    std::string errors;
  };
  const std::vector<Case> cases = {
      {"clean", "chr.bmp A 0 0 16 8 a\nchr.bmp B 0 0 16 8 a.fr\n", 0, ""},
      {"turned away", "chr.bmp A 0 0 16 8 a\nrgb.bmp B 0 0 8 8 b.fr\n", 1,
       "format.txt:2: rgb.bmp -> b.fr: not 256 colours\r\n"},
      {"1-bit", "mono.bmp A 0 0 16 8 m\n", 1, "format.txt:1: mono.bmp -> m: 1-bit picture, no tiles\r\n"},
      {"index of 16", "chr.bmp A 0 0 16 8 a\nhigh.bmp A 0 0 16 8 h\n", 1,
       "format.txt:2: high.bmp -> h: tiles written: 2; pixel indices of 16 and more\r\n"},
      {"missing source", "rgb.bmp A 0 0 8 8 b\nnone.bmp A 0 0 8 8 n\n", 255,
       "format.txt:1: rgb.bmp -> b: not 256 colours\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("chr.bmp", example_bmp());
    dir.write("rgb.bmp", build_bmp(high_colour));
    dir.write("mono.bmp", build_bmp(one_bit));
    dir.write("high.bmp", build_bmp(high));
    dir.write("format.txt", c.job_list);
    const RunResult result = run_tileconv(dir, {"--strict", "--messages=en"});
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.errors, c.errors);
    EXPECT_EQ(run_tileconv(dir, {"--messages=en"}).status, c.status == 1 ? 0 : c.status) << "without --strict";
  }
  TempDir empty;
  EXPECT_EQ(run_tileconv(empty, {"--strict"}).status, 27);
}

TEST(JobList, ByteOrderMarkAtTheStartIsSkipped) {
  TempDir dir;
  dir.write("chr.bmp", example_bmp());
  dir.write("format.txt", "\xEF\xBB\xBF" + kJob);
  RunResult result = run_tileconv(dir);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.console, "");
  EXPECT_EQ(to_string(dir.read("output.txt")), example_listing());
  // Only a whole mark at the very start is one.
  dir.write("format.txt", "\xEF\xBB" + kJob);
  result = run_tileconv(dir);
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.console, "\xEF\xBB" "chr.bmp" + kNotFound);
  dir.write("format.txt", " \xEF\xBB\xBF" + kJob);
  result = run_tileconv(dir);
  EXPECT_EQ(result.console, "\xEF\xBB\xBF" "chr.bmp" + kNotFound);
}

}  // namespace
}  // namespace tileconv::test
