// Job lists of format 2 run end to end: each list against the list of
// today's format (and the command-line options) that means the same, in
// tileconv and in tileview --jobs; their faults refuse the list before
// anything is written; the mark in every encoding.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "expected.h"
#include "run_tool.h"

namespace tileconv::test {
namespace {

// The example's sixteen colours in reverse order: a palette that changes
// every index of the example.
const std::string kReversedPalette =
    "EE9911\nD0E0F0\n030201\n7F7F7F\nABCDEF\n302010\nDEBC9A\n3264C8\n"
    "808080\n2F1F0F\nFFFFFF\n563412\n0000FF\n00FF00\nFF0000\n000000\n";

const std::vector<std::string> kFrNames = {"a.fr", "b.fr", "c.fr"};

// Everything a run leaves: its result, the listing, and the FR files.
struct RunOutputs {
  RunResult result;
  std::string listing;
  std::map<std::string, std::string> fr_files;
};

// Writes the example pictures and palettes into `dir`.
void write_inputs(const TempDir& dir) {
  dir.write("chr.bmp", example_bmp());
  dir.write("my #1.bmp", example_bmp());
  std::filesystem::create_directory(dir.path() / "dir");
  dir.write("dir/chr.bmp", example_bmp());
  dir.write("rev.hex", kReversedPalette);
  dir.write("my palette.hex", kReversedPalette);
}

RunOutputs run_list(const TempDir& dir, const std::string& list, const std::vector<std::string>& arguments) {
  write_inputs(dir);
  dir.write("format.txt", list);
  RunOutputs out;
  out.result = run_tileconv(dir, arguments);
  if (dir.exists("output.txt")) out.listing = to_string(dir.read("output.txt"));
  for (const std::string& name : kFrNames) {
    if (dir.exists(name)) out.fr_files[name] = to_string(dir.read(name));
  }
  return out;
}

// The pictures tileview --jobs drew of the run in `dir`, by name, and its page.
std::map<std::string, std::string> drawn(const TempDir& dir, const std::vector<std::string>& arguments) {
  std::vector<std::string> words = {"--jobs"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  words.push_back("pages");
  const RunResult result = run_tileview(dir, words);
  EXPECT_EQ(result.status, 0) << result.errors;
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "pages")) {
    const std::string name = entry.path().filename().string();
    files[name] = to_string(dir.read("pages/" + name));
  }
  return files;
}

const std::string kMark = "#tileconv format=2\n";

// A list of format 2 gives what today's list gives with the options that
// mean the same: every byte of the outputs, the messages, the status; and
// tileview --jobs draws the same pictures of it. Today's lists begin with
// a blank line, so that their records stand on the same lines.
TEST(JobListFormat2, RunsAsTheListOfTodaysFormatThatMeansTheSame) {
  struct Case {
    std::string name;
    std::string v2;
    std::vector<std::string> v2_arguments;
    std::string v1;
    std::vector<std::string> v1_arguments;
    bool same_page = true;  // the page names the same sources
  };
  const std::vector<Case> cases = {
      {"comments and a continuation",
       kMark + "chr.bmp A 0 0 16 8 a  # the hero\nchr.bmp B 0 0 \\\n  16 8 a.fr\n# the end\n", {},
       "\nchr.bmp A 0 0 16 8 a\nchr.bmp B 0 0 16 8 a.fr\n", {}},
      {"blank lines and CR LF", "#tileconv format=2\r\n\r\n  \t\r\nchr.bmp A 0 0 16 8 a\r\n", {},
       "\n\n\nchr.bmp A 0 0 16 8 a\n", {}},
      {"a quoted source with a space and #", kMark + "\"my #1.bmp\" A 0 0 16 8 \"a\"\n", {},
       "\nchr.bmp A 0 0 16 8 a\n", {}, false},
      {"a # inside a word", kMark + "chr.bmp A 0 0 16 8 a#1\n", {}, "\nchr.bmp A 0 0 16 8 a#1\n", {}},
      {"escapes in quotes", kMark + "\"dir\\\\chr.bmp\" B 0 0 16 8 \"a.fr\"\n", {}, "\ndir\\chr.bmp B 0 0 16 8 a.fr\n",
       {}},
      {"set c-style", kMark + "set c-style=const\nchr.bmp A 0 0 16 8 a\nchr.bmp A 0 0 16 8 b\n", {},
       "\n\nchr.bmp A 0 0 16 8 a\nchr.bmp A 0 0 16 8 b\n", {"--c-style=const"}},
      {"a record's c-style over set", kMark + "set c-style=short\nchr.bmp A 0 0 16 8 a c-style=const\n", {},
       "\n\nchr.bmp A 0 0 16 8 a\n", {"--c-style=const"}},
      {"a record's c-style over the command line", kMark + "chr.bmp A 0 0 16 8 a c-style=short\n",
       {"--c-style=const"}, "\nchr.bmp A 0 0 16 8 a\n", {}},
      {"set palette", kMark + "set palette=rev.hex\nchr.bmp A 0 0 16 8 a\nchr.bmp B 0 0 16 8 a.fr\n", {},
       "\n\nchr.bmp A 0 0 16 8 a\nchr.bmp B 0 0 16 8 a.fr\n", {"--palette=rev.hex"}},
      {"a quoted palette path", kMark + "chr.bmp B 0 0 16 8 a.fr palette=\"my palette.hex\"\n", {},
       "\nchr.bmp B 0 0 16 8 a.fr\n", {"--palette=rev.hex"}},
      {"palette= empty takes --palette away", kMark + "chr.bmp B 0 0 16 8 a.fr palette=\n", {"--palette=rev.hex"},
       "\nchr.bmp B 0 0 16 8 a.fr\n", {}},
      {"strict on a record", kMark + "chr.bmp A 0 0 16 8 a strict\nchr.bmp A 0 0 0 8 b strict=yes\n", {},
       "\nchr.bmp A 0 0 16 8 a\nchr.bmp A 0 0 0 8 b\n", {"--strict"}},
      {"strict=no keeps --strict", kMark + "chr.bmp A 0 0 0 8 b strict=no\n", {"--strict"},
       "\nchr.bmp A 0 0 0 8 b\n", {"--strict"}},
      {"a record's strict=no over set", kMark + "set strict\nchr.bmp A 0 0 0 8 b strict=no\n", {},
       "\n\nchr.bmp A 0 0 0 8 b\n", {}},
      {"set strict, then set c-style keeps it", kMark + "set strict\nset c-style=const\nchr.bmp A 0 0 0 8 b\n", {},
       "\n\n\nchr.bmp A 0 0 0 8 b\n", {"--strict", "--c-style=const"}},
      {"messages name a record's line", kMark + "\nchr.bmp A 0 0 16 8 a\nnone.bmp A 0 0 8 8 b\n",
       {"--messages=en", "-v"}, "\n\nchr.bmp A 0 0 16 8 a\nnone.bmp A 0 0 8 8 b\n", {"--messages=en", "-v"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir v2_dir, v1_dir;
    const RunOutputs v2 = run_list(v2_dir, c.v2, c.v2_arguments);
    const RunOutputs v1 = run_list(v1_dir, c.v1, c.v1_arguments);
    EXPECT_EQ(v2.result.status, v1.result.status);
    EXPECT_EQ(v2.result.console, v1.result.console);
    EXPECT_EQ(v2.result.errors, v1.result.errors);
    EXPECT_EQ(v2.listing, v1.listing);
    EXPECT_EQ(v2.fr_files, v1.fr_files);
    EXPECT_FALSE(v2.listing.empty() && v2.fr_files.empty() && v2.result.errors.empty());
    // tileview --jobs takes the same options of the run as tileconv.
    std::vector<std::string> view_v2, view_v1;
    for (const std::string& option : c.v2_arguments) {
      if (option != "-v" && option != "--messages=en") view_v2.push_back(option);
    }
    for (const std::string& option : c.v1_arguments) {
      if (option != "-v" && option != "--messages=en") view_v1.push_back(option);
    }
    const std::map<std::string, std::string> pages_v2 = drawn(v2_dir, view_v2);
    const std::map<std::string, std::string> pages_v1 = drawn(v1_dir, view_v1);
    ASSERT_EQ(pages_v2.count("index.html"), 1u);
    if (c.same_page) {
      EXPECT_EQ(pages_v2, pages_v1);
    } else {
      EXPECT_NE(pages_v2.at("index.html").find("my #1.bmp"), std::string::npos);
      EXPECT_EQ(pages_v2.size(), pages_v1.size());
    }
  }
}

// Records of one list with options of their own: each gives what a run of
// it alone with those options gives.
TEST(JobListFormat2, EachRecordTakesItsOwnOptions) {
  TempDir dir;
  const RunOutputs v2 = run_list(dir,
                                 kMark +
                                     "chr.bmp A 0 0 16 8 a c-style=const\nchr.bmp A 0 0 16 8 b\n"
                                     "chr.bmp B 0 0 16 8 a.fr palette=rev.hex\nchr.bmp B 0 0 16 8 b.fr\n"
                                     "chr.bmp A 0 0 0 8 none strict\nchr.bmp A 0 0 0 8 quiet\n",
                                 {"--messages=en"});
  TempDir const_dir, palette_dir, plain_dir;
  const RunOutputs as_const = run_list(const_dir, "chr.bmp A 0 0 16 8 a\n", {"--c-style=const"});
  const RunOutputs with_palette = run_list(palette_dir, "chr.bmp B 0 0 16 8 a.fr\n", {"--palette=rev.hex"});
  const RunOutputs plain = run_list(
      plain_dir, "chr.bmp A 0 0 16 8 b\nchr.bmp B 0 0 16 8 b.fr\nchr.bmp A 0 0 0 8 none\nchr.bmp A 0 0 0 8 quiet\n", {});
  EXPECT_EQ(v2.listing.substr(0, as_const.listing.size()), as_const.listing);
  EXPECT_EQ(v2.listing.substr(as_const.listing.size()), plain.listing);
  ASSERT_EQ(v2.fr_files.count("a.fr"), 1u);
  EXPECT_EQ(v2.fr_files.at("a.fr"), with_palette.fr_files.at("a.fr"));
  EXPECT_NE(v2.fr_files.at("a.fr"), plain.fr_files.at("b.fr"));
  EXPECT_EQ(v2.fr_files.at("b.fr"), plain.fr_files.at("b.fr"));
  // Only the strict record is flagged, and it makes the status 1.
  EXPECT_EQ(v2.result.status, 1);
  EXPECT_EQ(v2.result.errors, system_lines("format.txt:6: chr.bmp -> none: tiles written: 0; a region of no tiles\n"));
}

// --header declares each array in the style its record was written in.
TEST(JobListFormat2, TheHeaderDeclaresEachRecordInItsOwnStyle) {
  TempDir dir;
  const RunOutputs out =
      run_list(dir, kMark + "chr.bmp A 0 0 16 8 a c-style=const\nchr.bmp A 0 0 16 8 b\n", {"--header=chr.h"});
  EXPECT_EQ(out.result.status, 0) << out.result.errors;
  const std::string header = to_string(dir.read("chr.h"));
  EXPECT_NE(header.find("extern const unsigned short pal_a[16];\r\nextern const unsigned short a[32];\r\n"),
            std::string::npos)
      << header;
  EXPECT_NE(header.find("extern short pal_b[];\r\nextern short b[];\r\n"), std::string::npos) << header;
  TempDir v1_dir;
  const RunOutputs v1 = run_list(v1_dir, "chr.bmp A 0 0 16 8 a\n", {"--header=chr.h", "--c-style=const"});
  EXPECT_EQ(out.listing.substr(0, v1.listing.size()), v1.listing);
}

// The palette files of the records are inputs of the run: in the depfile,
// never replaced by an output.
TEST(JobListFormat2, ARecordsPaletteIsAnInputOfTheRun) {
  TempDir dir;
  dir.write("pal.fr", kReversedPalette);
  const RunOutputs out =
      run_list(dir, kMark + "chr.bmp B 0 0 16 8 a.fr palette=pal.fr\nchr.bmp B 0 0 16 8 pal.fr\n",
               {"--depfile=out.d", "--messages=en"});
  EXPECT_EQ(to_string(dir.read("pal.fr")), kReversedPalette);
  EXPECT_EQ(out.result.status, 255);
  EXPECT_EQ(out.result.errors, system_lines("format.txt:3: chr.bmp -> pal.fr: cannot create pal.fr\n"));
  ASSERT_TRUE(dir.exists("out.d"));
  EXPECT_NE(to_string(dir.read("out.d")).find(" pal.fr\n"), std::string::npos) << to_string(dir.read("out.d"));
}

// A list with faults runs nothing and touches no output: the listing keeps
// its bytes, no FR file, header or depfile is written or removed; a line
// per fault, LIST:LINE:COLUMN, status 2.
TEST(JobListFormat2, FaultsRefuseTheListBeforeAnyOutput) {
  struct Case {
    std::string list;
    std::string errors;  // English, LF
  };
  const std::vector<Case> cases = {
      {kMark + "chr.bmp A 0 0 16 8 a size=2\n", "format.txt:2:22: unknown option 'size'\n"},
      {kMark + "chr.bmp A 0 0 16 8 a c-style=long\n",
       "format.txt:2:30: bad option value: c-style=long (short|const)\n"},
      {kMark + "chr.bmp B 0 0 16 8 a.fr\nchr.bmp A 0 0 16  # no target\n",
       "format.txt:3:19: expected 7 fields: the record ends after field 5\n"},
      {kMark + "\"chr.bmp A 0 0 16 8 a\n", "format.txt:2:1: unterminated quote\n"},
      {kMark + "chr.bmp A x 0 16 8 a\nset\n",
       "format.txt:2:11: expected a number for field 3, not 'x'\n"
       "format.txt:3:4: expected an option KEY=VALUE after set\n"},
      {"#tileconv format=3\nchr.bmp A 0 0 16 8 a\n",
       "format.txt:1:18: the job list declares format 3, which this tileconv does not read (it reads formats 1 and "
       "2)\n"},
      {kMark + "chr.bmp A 0 0 16 8 a\nchr.bmp B 0 0 16 8 a.fr palette=gone.hex\n",
       "format.txt:3:33: cannot read the palette file gone.hex\n"},
      // A key given twice on one line, which its continuations are part of;
      // a bare strict is strict=yes. A set line's key given again by a
      // record is no fault (see above), nor by a later set line.
      {kMark + "chr.bmp A 0 0 16 8 a tiles=unique tiles=every\n",
       "format.txt:2:35: option 'tiles' is given twice on this line (first at column 22)\n"},
      {kMark + "chr.bmp A 0 0 16 8 a c-style=const c-style=short\n",
       "format.txt:2:36: option 'c-style' is given twice on this line (first at column 22)\n"},
      {kMark + "set strict c-style=const\nset strict=no\nchr.bmp A 0 0 16 8 a strict=yes \\\n  strict\n",
       "format.txt:5:3: option 'strict' is given twice (first at line 4, column 22)\n"},
      {kMark + "set tiles=unique blank tiles=unique-hv\nchr.bmp A 0 0 16 8 a\n",
       "format.txt:2:24: option 'tiles' is given twice on this line (first at column 5)\n"},
      // A continuation that the list ends after: the line it asks for is missing.
      {kMark + "chr.bmp A 0 0 16 8 a \\",
       "format.txt:2:22: expected a line after the continuation '\\', not the end of the list\n"},
      {kMark + "chr.bmp A 0 0 16 8 a\r\nchr.bmp B 0 0 16 8 a.fr strict \\\r\n",
       "format.txt:3:32: expected a line after the continuation '\\', not the end of the list\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    TempDir dir;
    write_inputs(dir);
    dir.write("format.txt", c.list);
    dir.write("output.txt", std::string("kept\n"));
    dir.write("out.d", std::string("old: deps\n"));
    const RunResult result = run_tileconv(dir, {"--messages=en", "--depfile=out.d", "--header=chr.h"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.console, "");
    EXPECT_EQ(result.errors, system_lines(c.errors));
    EXPECT_EQ(to_string(dir.read("output.txt")), "kept\n");
    EXPECT_EQ(to_string(dir.read("out.d")), "old: deps\n");
    EXPECT_FALSE(dir.exists("a.fr"));
    EXPECT_FALSE(dir.exists("chr.h"));
    // --list-outputs refuses it too, and tileview --jobs draws nothing of it.
    const RunResult listed = run_tileconv(dir, {"--messages=en", "--list-outputs"});
    EXPECT_EQ(listed.status, 2);
    EXPECT_EQ(listed.console, "");
    const RunResult viewed = run_tileview(dir, {"--jobs", "pages"});
    EXPECT_NE(viewed.status, 0);
    EXPECT_NE(viewed.errors.find("tileview: " + c.errors.substr(0, c.errors.find('\n'))), std::string::npos)
        << viewed.errors;
    EXPECT_FALSE(dir.exists("pages/index.html"));
    // The original form says it on standard error too, in Shift_JIS.
    const RunResult original = run_tileconv(dir);
    EXPECT_EQ(original.status, 2);
    EXPECT_EQ(original.console, "");
    EXPECT_EQ(original.errors.substr(0, 11), "format.txt:");
  }
}

// More faults than are listed end with a line that says so.
TEST(JobListFormat2, ManyFaultsEndWithALineThatSaysMoreWereNotShown) {
  TempDir dir;
  std::string list = kMark;
  for (int i = 0; i < 150; ++i) list += "chr.bmp A x 0 16 8 a\n";
  dir.write("format.txt", list);
  const RunResult result = run_tileconv(dir, {"--messages=en"});
  EXPECT_EQ(result.status, 2);
  const std::string last = system_lines("format.txt: further faults are not listed: the first 100 are\n");
  ASSERT_GE(result.errors.size(), last.size());
  EXPECT_EQ(result.errors.substr(result.errors.size() - last.size()), last);
  EXPECT_NE(result.errors.find(system_lines("format.txt:101:11: expected a number for field 3, not 'x'\n")),
            std::string::npos);
}

// The mark in every encoding of a job list, and after -f -: the list is
// read by the format-2 grammar (a comment and a quoted word).
TEST(JobListFormat2, TheMarkWorksInEveryEncoding) {
  const std::string body = "# the hero\n\"chr.bmp\" A 0 0 16 8 chr  # first\n";
  const std::string plain = kMark + body;
  std::string utf16be;
  for (const char c : utf16le_of(plain).substr(2)) utf16be += c;
  for (std::size_t i = 0; i + 1 < utf16be.size(); i += 2) std::swap(utf16be[i], utf16be[i + 1]);
  utf16be = "\xFE\xFF" + utf16be;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"UTF-8", plain},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + plain},
      {"UTF-16LE", utf16le_of(plain)},
      {"UTF-16BE", utf16be},
      {"Shift_JIS", kMark + "# \x83\x5C\x83\x74\x83\x67 \\\n\"chr.bmp\" A 0 0 16 8 chr\n"},
  };
  for (const auto& [name, list] : cases) {
    SCOPED_TRACE(name);
    TempDir dir;
    dir.write("chr.bmp", example_bmp());
    dir.write("format.txt", list);
    const RunResult result = run_tileconv(dir);
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.console, "");
    EXPECT_EQ(to_string(dir.read("output.txt")), example_listing());
  }
  TempDir dir;
  dir.write("chr.bmp", example_bmp());
  dir.write("list.txt", plain);
  const RunResult piped =
      run_command(dir.path(), {"sh", "-c", "cat list.txt | " + tileconv_command_line() + "-f - --messages=en -v"});
  EXPECT_EQ(piped.status, 0) << piped.errors;
  EXPECT_EQ(piped.errors, system_lines("-:3: chr.bmp -> chr: tiles written: 2\n"));
  EXPECT_EQ(to_string(dir.read("output.txt")), example_listing());
}

// A list that begins with '#', or with the mark's letters in another form,
// is read as it always was: its first line is a record.
TEST(JobListFormat2, OtherFirstLinesAreReadAsToday) {
  for (const std::string first : {"#tileconv  format=2", "#TILECONV format=2", "#tileconv format=2 ",
                                  "#tileconv format=1", "# sprites"}) {
    SCOPED_TRACE(first);
    TempDir dir;
    dir.write("chr.bmp", example_bmp());
    dir.write("format.txt", first + "\nchr.bmp A 0 0 16 8 chr\n");
    const RunResult result = run_tileconv(dir, {"--messages=en"});
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.errors.substr(0, 34), "format.txt:1: the record is incomp");
  }
}

}  // namespace
}  // namespace tileconv::test
