// The command line: options, message forms, per-record lines, --strict, and
// what the program does with arguments it does not know.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <spng.h>

#include <filesystem>
#include <fstream>

#include "expected.h"
#include "gif_builder.h"
#include "png_builder.h"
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

// --help and --version on standard output, their lines ending in CR LF in
// the Shift_JIS form and as the system's otherwise.
TEST(CommandLine, HelpAndVersionReadAndWriteNoFile) {
  const std::vector<std::vector<std::string>> cases = {{"--help"}, {"-h"}, {"--version"}, {"-v", "--help"}};
  for (const bool shift_jis : {true, false}) {
    for (const auto& arguments : cases) {
      SCOPED_TRACE(arguments[0] + (shift_jis ? " in Shift_JIS" : " in English"));
      TempDir dir;
      write_example_job(dir);
      const RunResult result = run_tileconv(dir, arguments, in_locale(shift_jis ? "ja_JP.SJIS" : "C"));
      const auto lines = [&](const std::string& text) { return shift_jis ? crlf(text) : system_lines(text); };
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.errors, "");
      if (arguments[0] == "--version") {
        EXPECT_EQ(result.console, lines("tileconv " TILECONV_VERSION "\n"));
      } else {
        EXPECT_EQ(result.console.rfind(lines("usage: tileconv [OPTION]...\n"), 0), 0u) << result.console;
        EXPECT_NE(result.console.find("--messages=FORM"), std::string::npos);
      }
      if (shift_jis) {
        EXPECT_TRUE(every_line_ends_in_cr_lf(result.console));
      }
      expect_untouched(dir);
    }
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
      {{"--c-style=wide"}, "tileconv: unknown C style 'wide' (short or const)"},
      {{"--header="}, "tileconv: option '--header' needs a file"},
      {{"format.txt"},
       "tileconv: a record on the command line is SOURCE MODE X Y W H TARGET or SOURCE TARGET, not 1 argument"},
      {{"--", "x", "y", "z"},
       "tileconv: a record on the command line is SOURCE MODE X Y W H TARGET or SOURCE TARGET, not 3 arguments"},
      {{"-C", "no-such-dir"}, "tileconv: cannot change to the directory 'no-such-dir'"},
      {{"-C", ""}, "tileconv: cannot change to the directory ''"},
      // Each directory is entered before the palette file is read.
      {{"-C", "no-such-dir", "--palette=none.gpl"}, "tileconv: cannot change to the directory 'no-such-dir'"},
      // Control bytes of an argument are shown as \xNN.
      {{"--bogus\x1B[2J"}, "tileconv: unknown option '--bogus\\x1B[2J'"},
      {{"-C", "no\x1B]0;x\x07"}, "tileconv: cannot change to the directory 'no\\x1B]0;x\\x07'"},
  };
  // A usage error is its line and a pointer to --help; line ends as the form
  // has them.
  for (const bool shift_jis : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.arguments[0] + (shift_jis ? " in Shift_JIS" : " in English"));
      TempDir dir;
      write_example_job(dir);
      const RunResult result = run_tileconv(dir, c.arguments, in_locale(shift_jis ? "ja_JP.SJIS" : ""));
      std::string expected = c.error + "\n";
      if (c.arguments[0] != "-C") expected += "Try 'tileconv --help' for more information.\n";
      EXPECT_EQ(result.status, 2);
      EXPECT_EQ(result.console, "");
      EXPECT_EQ(result.errors, shift_jis ? crlf(expected) : system_lines(expected));
      expect_untouched(dir);
    }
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
// message in Shift_JIS (hex, after the subject) on standard output, and its
// line in UTF-8 and in English on standard error.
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

// The decoding libraries' own descriptions, which the messages quote.
constexpr int kSpngCrcError = SPNG_ECHUNK_CRC;
constexpr int kGifReadFailed = D_GIF_ERR_READ_FAILED;  // what giflib says of a file cut short
std::string png_error_text(int error) { return spng_strerror(error); }
std::string gif_error_text(int error) { return GifErrorString(error); }

// A PNG whose IHDR checksum is wrong.
Bytes png_with_bad_header_checksum() {
  PngRecipe recipe;
  recipe.palette = example_colours();
  Bytes png = build_png(recipe);
  png[29] ^= 0xFF;  // the last byte of IHDR's checksum
  return png;
}

// A GIF cut inside its image data.
Bytes cut_gif() {
  GifRecipe recipe;
  recipe.global = example_colours();
  Bytes gif = build_gif(recipe);
  gif.resize(gif.size() - 8);
  return gif;
}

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
  const std::string not_bmp = "20 82 CD 20 42 4D 50 20 66 69 6C 65 82 C5 82 CD 82 A0 82 E8 82 DC 82 B9 82 F1";
  const std::string incomplete =
      "82 CC 32 94 D4 96 DA 82 CC 83 66 81 5B 83 5E 82 AA 91 AB 82 E8 82 DC 82 B9 82 F1";
  const std::string damaged = "20 82 CC 88 B3 8F 6B 83 66 81 5B 83 5E 82 AA 89 F3 82 EA 82 C4 82 A2 82 DC 82 B7";
  return {
      {"no job list", {}, "", "format.txt", "82 AA 8C A9 82 C2 82 A9 82 E8 82 DC 82 B9 82 F1",
       "tileconv: ジョブリスト format.txt が見つかりません", "tileconv: job list format.txt not found", 27},
      {"missing source", {}, "none.bmp A 0 0 8 8 t\n", "none.bmp", "82 AA 8C A9 82 C2 82 A9 82 E8 82 DC 82 B9 82 F1",
       "format.txt:1: none.bmp -> t: none.bmp が見つかりません。ここで実行を終えます",
       "format.txt:1: none.bmp -> t: none.bmp not found; the run stops here", 255},
      // Record 2, on line 1: the line is what the prefix gives, the Shift_JIS
      // text keeps the record's number.
      {"incomplete record", {{"p.bmp", bmp}}, "p.bmp A 0 0 8 8 t p.bmp A 0", "format.txt", incomplete,
       "format.txt:1: レコードが不完全です：ジョブリストが 7 項目のうち 3 番目の後で終わっています",
       "format.txt:1: the record is incomplete: the job list ends after field 3 of 7", 255},
      {"a word for a number", {{"p.bmp", bmp}}, "p.bmp A 0 0 8 8 t\np.bmp A 0 0 16abc 8 u\n", "format.txt", incomplete,
       "format.txt:2: レコードが不完全です：5 番目の項目「16abc」は数ではありません",
       "format.txt:2: the record is incomplete: field 5, '16abc', is not a number", 255},
      {"not a picture", {{"p.bmp", to_bytes("text")}}, "p.bmp A 0 0 8 8 t\n", "p.bmp", not_bmp,
       "format.txt:1: p.bmp -> t: p.bmp は tileconv が読める画像（BMP、PNG、GIF、PCX）ではありません",
       "format.txt:1: p.bmp -> t: p.bmp is not a picture that tileconv reads (BMP, PNG, GIF or PCX)", 0},
      {"a JPEG", {{"p.png", from_hex("FF D8 FF E0 00 10 4A 46 49 46")}}, "p.png A 0 0 8 8 t\n", "p.png", not_bmp,
       "format.txt:1: p.png -> t: p.png は JPEG ファイルで、tileconv が読める画像（BMP、PNG、GIF、PCX）ではありません",
       "format.txt:1: p.png -> t: p.png is a JPEG file, not a picture that tileconv reads (BMP, PNG, GIF or PCX)", 0},
      {"not 256 colours", {{"p.bmp", build_bmp(high_colour)}}, "p.bmp A 0 0 8 8 t\n", "",
       "82 51 82 54 82 55 90 46 82 C5 82 CD 82 A0 82 E8 82 DC 82 B9 82 F1",
       "format.txt:1: p.bmp -> t: p.bmp は 16 ビットの BMP で、tileconv では読めません（読めるのは 1、4、8、24、32 "
       "ビットの BMP と PNG、GIF です）",
       "format.txt:1: p.bmp -> t: p.bmp is a 16-bit BMP, which tileconv does not read (it reads BMPs of 1, 4, 8, 24 "
       "and 32 bits, PNG and GIF)",
       0},
      {"not a multiple of 8", {{"p.bmp", bmp}}, "p.bmp A 0 0 12 8 t\n", "",
       "89 E6 91 9C 82 AA 82 57 82 CC 94 7B 90 94 82 C5 82 CD 82 A0 82 E8 82 DC 82 B9 82 F1",
       "format.txt:1: p.bmp -> t: p.bmp の範囲 0,0 12×8 の幅と高さが８の倍数ではありません",
       "format.txt:1: p.bmp -> t: the region 0,0 12x8 of p.bmp is not a multiple of 8 wide and high", 0},
      {"region outside", {{"p.bmp", bmp}}, "p.bmp A 16 0 8 8 t\n", "p.bmp",
       "20 82 CC 94 CD 88 CD 82 AA 89 E6 91 9C 82 A9 82 E7 82 CD 82 DD 8F 6F 82 B5 82 C4 82 A2 82 DC 82 B7",
       "format.txt:1: p.bmp -> t: p.bmp の範囲 16,0 8×8 が 16×8 の画像からはみ出しています",
       "format.txt:1: p.bmp -> t: the region 16,0 8x8 of p.bmp reaches outside the picture, which is 16x8", 0},
      {"data short", {{"p.bmp", short_file}}, "p.bmp A 0 0 16 8 t\n", "p.bmp",
       "20 82 CC 83 66 81 5B 83 5E 82 AA 91 AB 82 E8 82 DC 82 B9 82 F1",
       "format.txt:1: p.bmp -> t: p.bmp のデータが足りません：1206 バイト必要ですが、ファイルは 1142 バイトです",
       "format.txt:1: p.bmp -> t: p.bmp ends before the data the record needs: it needs 1206 bytes, the file holds 1142",
       0},
      {"compression unsupported", {{"p.bmp", build_bmp(bit_fields)}}, "p.bmp A 0 0 8 8 t\n", "p.bmp",
       "20 82 CC 88 B3 8F 6B 8C 60 8E AE 82 C9 82 CD 91 CE 89 9E 82 B5 82 C4 82 A2 82 DC 82 B9 82 F1",
       "format.txt:1: p.bmp -> t: p.bmp の圧縮形式には対応していません",
       "format.txt:1: p.bmp -> t: the compression of p.bmp is not supported", 0},
      {"RLE data damaged", {{"p.bmp", build_bmp(rle)}}, "p.bmp A 0 0 8 8 t\n", "p.bmp", damaged,
       "format.txt:1: p.bmp -> t: p.bmp の RLE データが壊れています：1078 バイト目の命令が画像からはみ出すか、データの"
       "途中で終わっています",
       "format.txt:1: p.bmp -> t: the RLE data of p.bmp are damaged: the command at byte 1078 leaves the picture or the "
       "data end inside it",
       0},
      {"PNG damaged", {{"p.png", png_with_bad_header_checksum()}}, "p.png A 0 0 8 8 t\n", "p.png", damaged,
       "format.txt:1: p.png -> t: p.png の PNG データが壊れています：" + png_error_text(kSpngCrcError),
       "format.txt:1: p.png -> t: the PNG data of p.png are damaged: " + png_error_text(kSpngCrcError), 0},
      {"GIF damaged", {{"p.gif", cut_gif()}}, "p.gif A 0 0 8 8 t\n", "p.gif", damaged,
       "format.txt:1: p.gif -> t: p.gif の GIF データが壊れています：" + gif_error_text(kGifReadFailed),
       "format.txt:1: p.gif -> t: the GIF data of p.gif are damaged: " + gif_error_text(kGifReadFailed), 0},
      {"output too large", {{"p.bmp", huge}}, "p.bmp A 0 0 65536 65536 t.fr\n", "p.bmp",
       "20 82 CC 8F 6F 97 CD 82 AA 91 E5 82 AB 82 B7 82 AC 82 DC 82 B7",
       "format.txt:1: p.bmp -> t.fr: p.bmp の出力が大きすぎます",
       "format.txt:1: p.bmp -> t.fr: the output for p.bmp is too large", 0},
      {"cannot create", {{"p.bmp", bmp}}, "p.bmp A 0 0 8 8 nodir/t.fr\n", "nodir/t.fr",
       "82 F0 8D EC 90 AC 82 C5 82 AB 82 DC 82 B9 82 F1",
       "format.txt:1: p.bmp -> nodir/t.fr: nodir/t.frを作成できません",
       "format.txt:1: p.bmp -> nodir/t.fr: cannot create nodir/t.fr", 255},
  };
}

// Every message in every form: the Shift_JIS bytes on standard output in a
// Japanese Shift_JIS locale or with --messages=sjis, whatever the locale;
// the UTF-8 and English lines on standard error.
TEST(CommandLine, EveryMessageInEveryForm) {
  for (const MessageCase& c : message_cases()) {
    SCOPED_TRACE(c.name);
    struct Form {
      std::string name;
      std::vector<std::string> arguments;
      RunLimits limits;
      std::string console;
      std::string errors;
    };
    const std::string shift_jis = c.subject + to_string(from_hex(c.shift_jis_hex)) + "\r\n";
    const std::vector<Form> forms = {
        {"default", {}, {}, shift_jis, ""},
        {"sjis", {"--messages=sjis"}, in_locale("en_US.UTF-8"), shift_jis, ""},
        {"utf8", {"--messages=utf8"}, {}, "", system_lines(c.utf8 + "\n")},
        {"en", {"--messages", "en"}, {}, "", system_lines(c.english + "\n")},
        // On Windows a Japanese locale, whatever its codeset, is the code page 932.
        {"a Japanese UTF-8 locale", {}, in_locale("ja_JP.UTF-8"), runs_behind_runner() ? shift_jis : "",
         runs_behind_runner() ? "" : system_lines(c.utf8 + "\n")},
        {"no locale", {}, in_locale(""), "", system_lines(c.english + "\n")},
    };
    for (const Form& form : forms) {
      SCOPED_TRACE(form.name);
      TempDir dir;
      for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
      if (!c.job_list.empty()) dir.write("format.txt", c.job_list);
      const RunResult result = run_tileconv(dir, form.arguments, form.limits);
      EXPECT_EQ(result.status, c.status);
      EXPECT_EQ(result.console, form.console);
      EXPECT_EQ(result.errors, form.errors);
    }
  }
}

// An incomplete record whose fields suggest what went wrong says so in the
// UTF-8 and English forms; the Shift_JIS line stays the original program's.
TEST(CommandLine, AnIncompleteRecordSaysWhatItsFieldsSuggest) {
  struct Case {
    std::string job_list;
    int record;
    std::string utf8;
    std::string english;
    int line = 0;  // where the record begins, which the prefix gives: its number where 0
  };
  const std::string comment_ja = "。'#' で始まる行は、このジョブリストではコメントではなく項目として読まれます";
  const std::string comment_en = "; a line that begins with '#' is read as fields in this job list, not as a comment";
  const std::string mode_ja = "。モード文字（2 番目の項目）が抜けているようです";
  const std::string mode_en = "; the mode letter, field 2, seems to be missing";
  const std::string name_ja = "。名前のように見えます：前の項目が抜けているか、パスに空白があるようです";
  const std::string name_en = "; it looks like a name: a field before it seems to be missing, or a path holds a space";
  const std::vector<Case> cases = {
      {"rgba.png 0 0 16 16 hero\n", 1, "レコードが不完全です：6 番目の項目「hero」は数ではありません" + mode_ja,
       "the record is incomplete: field 6, 'hero', is not a number" + mode_en},
      {"p.bmp A 0 0 8 8 t\np.bmp 8 0 8 8 u\n", 2, "レコードが不完全です：6 番目の項目「u」は数ではありません" + mode_ja,
       "the record is incomplete: field 6, 'u', is not a number" + mode_en},
      {"# sprites of level 1\np.bmp A 0 0 8 8 t\n", 1,
       "レコードが不完全です：3 番目の項目「prites」は数ではありません" + comment_ja,
       "the record is incomplete: field 3, 'prites', is not a number" + comment_en},
      {"#tileconv format=2 x\np.bmp A 0 0 8 8 t\n", 1,
       "レコードが不完全です：3 番目の項目「ormat=2」は数ではありません" + comment_ja,
       "the record is incomplete: field 3, 'ormat=2', is not a number" + comment_en},
      {"p.bmp A 0 0 8 8 t\n#\n", 2, "レコードが不完全です：ジョブリストが 7 項目のうち 1 番目の後で終わっています" + comment_ja,
       "the record is incomplete: the job list ends after field 1 of 7" + comment_en},
      {"#p.bmp A 0 0 99999999999 8 t\n", 1,
       "レコードが不完全です：5 番目の項目「99999999999」は符号付き 32 ビットの範囲外です" + comment_ja,
       "the record is incomplete: field 5, '99999999999', is outside the signed 32-bit range" + comment_en},
      {"p.bmp A t.fr\n", 1, "レコードが不完全です：3 番目の項目「t.fr」は数ではありません" + name_ja,
       "the record is incomplete: field 3, 't.fr', is not a number" + name_en},
      {"my pic.bmp A 0 0 8 8 t\n", 1, "レコードが不完全です：3 番目の項目「ic.bmp」は数ではありません" + name_ja,
       "the record is incomplete: field 3, 'ic.bmp', is not a number" + name_en},
      {"p.bmp A 0 0 8 t\n", 1, "レコードが不完全です：6 番目の項目「t」は数ではありません" + name_ja,
       "the record is incomplete: field 6, 't', is not a number" + name_en},
      {"p.bmp A 0 ./x 8 8 t\n", 1, "レコードが不完全です：4 番目の項目「./x」は数ではありません" + name_ja,
       "the record is incomplete: field 4, './x', is not a number" + name_en},
      // Nothing in the fields points anywhere: the message alone.
      {"p.bmp A 0 0 16abc 8 u\n", 1, "レコードが不完全です：5 番目の項目「16abc」は数ではありません",
       "the record is incomplete: field 5, '16abc', is not a number"},
      {"p.bmp A 0 0 8 -x t\n", 1, "レコードが不完全です：6 番目の項目「-x」は数ではありません",
       "the record is incomplete: field 6, '-x', is not a number"},
      {"p.bmp A 0 0 8 8 t p.bmp A 0", 2, "レコードが不完全です：ジョブリストが 7 項目のうち 3 番目の後で終わっています",
       "the record is incomplete: the job list ends after field 3 of 7", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.job_list);
    const std::string prefix = "format.txt:" + std::to_string(c.line != 0 ? c.line : c.record) + ": ";
    // format.txtのNN番目のデータが足りません
    const std::string shift_jis = "format.txt\x82\xCC" + std::to_string(c.record) +
                                  "\x94\xD4\x96\xDA\x82\xCC\x83\x66\x81\x5B\x83\x5E\x82\xAA\x91\xAB\x82\xE8\x82\xDC\x82\xB9\x82\xF1\r\n";
    for (const std::string form : {"sjis", "utf8", "en"}) {
      SCOPED_TRACE(form);
      TempDir dir;
      dir.write("p.bmp", example_bmp());
      dir.write("format.txt", c.job_list);
      const RunResult result = run_tileconv(dir, {"--messages=" + form});
      EXPECT_EQ(result.status, 255);
      if (form == "sjis") {
        EXPECT_EQ(result.console.substr(result.console.size() - std::min(result.console.size(), shift_jis.size())),
                  shift_jis);
        EXPECT_EQ(result.errors, "");
      } else {
        EXPECT_EQ(result.console, "");
        const std::string& text = form == "utf8" ? c.utf8 : c.english;
        const std::string line = system_lines(prefix + text + "\n");
        EXPECT_EQ(result.errors.substr(result.errors.size() - std::min(result.errors.size(), line.size())), line);
      }
    }
  }
}

// A record on the command line gets the hint too.
TEST(CommandLine, AnIncompleteRecordOnTheCommandLineGetsItsHint) {
  TempDir dir;
  dir.write("p.bmp", example_bmp());
  const RunResult result = run_tileconv(dir, {"--messages=en", "p.bmp", "A", "t.fr", "0", "8", "8", "t"});
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.errors, system_lines("tileconv:1: the record is incomplete: field 3, 't.fr', is not a number; it "
                                        "looks like a name: a field before it seems to be missing, or a path holds a "
                                        "space\n"));
}

// The form without --messages, by the environment: the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty. --messages wins.
TEST(CommandLine, TheLocaleChoosesTheFormOfTheMessages) {
  SKIP_BEHIND_RUNNER("the ANSI code page, not the locale, chooses on Windows");
  enum Form { ShiftJis, Utf8, English };
  struct Case {
    std::vector<std::string> environment;  // on top of LC_ALL, LC_MESSAGES and LANG unset
    Form form;
    std::vector<std::string> arguments;
  };
  const std::vector<Case> cases = {
      {{}, English, {}},
      {{"LC_ALL=", "LC_MESSAGES=", "LANG="}, English, {}},
      {{"LC_ALL=ja_JP.SJIS"}, ShiftJis, {}},
      {{"LC_ALL=ja_JP.UTF-8"}, Utf8, {}},
      {{"LC_ALL=ja_JP.utf8"}, Utf8, {}},
      {{"LC_ALL=ja_JP.CP932"}, ShiftJis, {}},
      {{"LC_ALL=ja_JP.Shift_JIS"}, ShiftJis, {}},
      {{"LC_ALL=ja_JP.windows-31j"}, ShiftJis, {}},
      {{"LC_ALL=ja_JP"}, English, {}},
      {{"LC_ALL=ja_JP.eucJP"}, English, {}},
      {{"LC_ALL=en_US.UTF-8"}, English, {}},
      {{"LC_ALL=C"}, English, {}},
      {{"LC_ALL=POSIX"}, English, {}},
      {{"LC_ALL=", "LC_MESSAGES=ja_JP.SJIS", "LANG=en_US.UTF-8"}, ShiftJis, {}},
      {{"LC_MESSAGES=ja_JP.UTF-8", "LANG=ja_JP.SJIS"}, Utf8, {}},
      {{"LC_MESSAGES=", "LANG=ja_JP.SJIS"}, ShiftJis, {}},
      {{"LANG=ja_JP.UTF-8"}, Utf8, {}},
      {{"LANG=ja_JP.eucJP"}, English, {}},
      {{"LC_ALL=C", "LC_MESSAGES=ja_JP.SJIS", "LANG=ja_JP.SJIS"}, English, {}},
      {{"LC_ALL=en_US.UTF-8"}, ShiftJis, {"--messages=sjis"}},
      {{"LC_ALL=ja_JP.SJIS"}, English, {"--messages=en"}},
      {{"LC_ALL=ja_JP.SJIS"}, Utf8, {"--messages=utf8"}},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& setting : c.environment) name += setting + " ";
    for (const std::string& argument : c.arguments) name += argument;
    SCOPED_TRACE(name);
    TempDir dir;
    dir.write("format.txt", std::string("none.bmp A 0 0 8 8 t\n"));
    RunLimits limits = in_locale("");
    limits.environment.insert(limits.environment.end(), c.environment.begin(), c.environment.end());
    const RunResult result = run_tileconv(dir, c.arguments, limits);
    EXPECT_EQ(result.status, 255);
    if (c.form == ShiftJis) {
      EXPECT_EQ(result.console, "none.bmp" + kNotFound);
      EXPECT_EQ(result.errors, "");
    } else {
      EXPECT_EQ(result.console, "");
      EXPECT_EQ(result.errors, c.form == Utf8 ? "format.txt:1: none.bmp -> t: none.bmp が見つかりません。ここで実行を終えます\n"
                                              : "format.txt:1: none.bmp -> t: none.bmp not found; the run stops here\n");
    }
  }
}

// On Windows the ANSI code page chooses: 932 gives the Shift_JIS form, any
// other English. Under Wine the locale of the run sets the code page.
TEST(CommandLine, TheCodePageChoosesTheFormOfTheMessagesOnWindows) {
  if (!runs_behind_runner()) GTEST_SKIP() << "for the Windows executable";
  for (const bool japanese : {true, false}) {
    SCOPED_TRACE(japanese ? "code page 932" : "code page 1252");
    TempDir dir;
    dir.write("format.txt", std::string("none.bmp A 0 0 8 8 t\n"));
    const RunResult result = run_tileconv(dir, {}, in_locale(japanese ? "ja_JP.UTF-8" : "en_US.UTF-8"));
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.console, japanese ? "none.bmp" + kNotFound : "");
    EXPECT_EQ(result.errors, japanese ? "" : "format.txt:1: none.bmp -> t: none.bmp not found; the run stops here\r\n");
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
  EXPECT_EQ(result.errors, system_lines("tileconv: job list jobs/none.txt not found\n"));
  dir.write("list.txt", std::string("chr.bmp A 0 0 16 8 a chr.bmp"));
  result = run_tileconv(dir, {"-f", "list.txt", "--messages=en"});
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.errors, system_lines("list.txt:1: the record is incomplete: the job list ends after field 1 of 7\n"));
}

// In UTF-8 and English every record that is turned away has its line on
// standard error, --verbose or not, and --verbose adds the others'; a
// record never has two.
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
    EXPECT_EQ(quiet.console, "");
    EXPECT_EQ(result.console, "");
    EXPECT_EQ(dir.read("output.txt"), listing);
    const std::string turned_away =
        form == "en" ? "format.txt:2: rgb.bmp -> rgb.fr: rgb.bmp is a 16-bit BMP, which tileconv does not read (it "
                       "reads BMPs of 1, 4, 8, 24 and 32 bits, PNG and GIF)\n"
                       "format.txt:4: chr.bmp -> odd: the region 0,0 12x8 of chr.bmp is not a multiple of 8 wide and "
                       "high\n"
                     : "format.txt:2: rgb.bmp -> rgb.fr: rgb.bmp は 16 ビットの BMP で、tileconv では読めません（読める"
                       "のは 1、4、8、24、32 ビットの BMP と PNG、GIF です）\n"
                       "format.txt:4: chr.bmp -> odd: chr.bmp の範囲 0,0 12×8 の幅と高さが８の倍数ではありません\n";
    const std::string incomplete =
        form == "en" ? "format.txt:6: the record is incomplete: the job list ends after field 4 of 7\n"
                     : "format.txt:6: レコードが不完全です：ジョブリストが 7 項目のうち 4 番目の後で終わっています\n";
    EXPECT_EQ(quiet.errors, system_lines(turned_away + incomplete));
    const std::string expected =
        form == "en"
            ? "format.txt:1: chr.bmp -> chr: tiles written: 2\n" + turned_away.substr(0, turned_away.find('\n') + 1) +
                  "format.txt:3: mono.bmp -> m: 1-bit picture, no tiles\n" +
                  turned_away.substr(turned_away.find('\n') + 1) + "format.txt:5: chr.bmp -> one.fr: tiles written: 1\n"
            : "format.txt:1: chr.bmp -> chr: タイル 2 個を書き込みました\n" +
                  turned_away.substr(0, turned_away.find('\n') + 1) +
                  "format.txt:3: mono.bmp -> m: 1 ビットの画像なのでタイルはありません\n" +
                  turned_away.substr(turned_away.find('\n') + 1) + "format.txt:5: chr.bmp -> one.fr: タイル 1 個を書き込みました\n";
    EXPECT_EQ(result.errors, system_lines(expected + incomplete));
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
  const std::string k16Bit =
      "rgb.bmp is a 16-bit BMP, which tileconv does not read (it reads BMPs of 1, 4, 8, 24 and 32 bits, PNG and "
      "GIF)\n";
  const std::vector<Case> cases = {
      {"clean", "chr.bmp A 0 0 16 8 a\nchr.bmp B 0 0 16 8 a.fr\n", 0, ""},
      // Its target removed, and its line says so.
      {"turned away", "chr.bmp A 0 0 16 8 a\nrgb.bmp B 0 0 8 8 b.fr\n", 1,
       "format.txt:2: rgb.bmp -> b.fr: " + k16Bit.substr(0, k16Bit.size() - 1) + "; b.fr removed\n"},
      {"1-bit", "mono.bmp A 0 0 16 8 m\n", 1, "format.txt:1: mono.bmp -> m: 1-bit picture, no tiles\n"},
      {"index of 16", "chr.bmp A 0 0 16 8 a\nhigh.bmp A 0 0 16 8 h\n", 1,
       "format.txt:2: high.bmp -> h: warning: pixel (5, 0) has the index 16, beyond the 16 colours that 4-bit tiles "
       "show; tiles written: 2\n"},
      {"missing source", "rgb.bmp A 0 0 8 8 b\nnone.bmp A 0 0 8 8 n\n", 255,
       "format.txt:1: rgb.bmp -> b: " + k16Bit + "format.txt:2: none.bmp -> n: none.bmp not found; the run stops here\n"},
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
    EXPECT_EQ(result.errors, system_lines(c.errors));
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

// A record on the command line that writes an FR file leaves the default
// listing alone, neither created nor emptied; one that -o names is the
// run's listing, and is emptied.
TEST(CommandLine, AnFrRecordLeavesTheListingAloneUnlessMinusONamesIt) {
  struct Case {
    std::vector<std::string> arguments;
    std::string listing;
    bool emptied;
  };
  const Case cases[] = {
      {{"p.bmp", "x.fr"}, "output.txt", false},
      {{"p.bmp", "B", "0", "0", "16", "8", "x.fr"}, "output.txt", false},
      {{"-o", "list.txt", "p.bmp", "x.fr"}, "list.txt", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    for (const bool existed : {false, true}) {
      TempDir dir;
      dir.write("p.bmp", example_bmp());
      if (existed) dir.write(c.listing, std::string("keep"));
      const RunResult result = run_tileconv(dir, c.arguments);
      EXPECT_EQ(result.status, 0) << result.console;
      EXPECT_EQ(dir.read("x.fr").size(), 176u);
      if (existed) {
        EXPECT_EQ(to_string(dir.read(c.listing)), c.emptied ? "" : "keep");
      } else {
        EXPECT_EQ(dir.exists(c.listing), c.emptied);
      }
    }
  }
}

}  // namespace
}  // namespace tileconv::test
