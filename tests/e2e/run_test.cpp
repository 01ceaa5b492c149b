// The run as a whole: job list reading, output files, messages, exit status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "expected.h"
#include "run_tool.h"

namespace tileconv::test {
namespace {

TEST(Run, WithoutJobListPrintsItsMessageAndTouchesNothing) {
  TempDir dir;
  dir.write("output.txt", std::string("keep me"));
  const RunResult result = run_tileconv(dir);
  EXPECT_EQ(result.status, 27);
  EXPECT_EQ(to_bytes(result.console),
            from_hex("66 6F 72 6D 61 74 2E 74 78 74 82 AA 8C A9 82 C2 82 A9 82 E8 82 DC 82 B9 82 F1 0D 0A"));
  EXPECT_EQ(to_string(dir.read("output.txt")), "keep me");
}

TEST(Run, WithoutJobListCreatesNoListing) {
  TempDir dir;
  EXPECT_EQ(run_tileconv(dir).status, 27);
  EXPECT_FALSE(dir.exists("output.txt"));
}

TEST(Run, EmptyOrBlankJobListGivesEmptyListing) {
  for (const std::string job_list : {"", " \r\n\t\v\f  \n", "\x1A" "chr.bmp A 0 0 16 8 chr"}) {
    TempDir dir;
    dir.write("output.txt", std::string("old text"));
    dir.write("format.txt", job_list);
    const RunResult result = run_tileconv(dir);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, "");
    EXPECT_TRUE(dir.exists("output.txt"));
    EXPECT_EQ(dir.read("output.txt").size(), 0u);
  }
}

TEST(Run, LayoutOfTheJobListDoesNotChangeTheOutput) {
  const std::vector<std::string> layouts = {
      "chr.bmp A 0 0 16 8 chr\nchr.bmp B 0 0 16 8 chr.fr\n",
      "chr.bmp A 0 0 16 8 chr chr.bmp B 0 0 16 8 chr.fr",
      "chr.bmp\nA\n0\n0\n16\n8\nchr\nchr.bmp\nB\n0\n0\n16\n8\nchr.fr\n",
      "chr.bmp A 0 0 16 8 chr\r\nchr.bmp B 0 0 16 8 chr.fr\r\n",
      "chr.bmp\r\nA\r\n0\r\n0\r\n16\r\n8\r\nchr\r\n\r\nchr.bmp B0 0 16 8 chr.fr",
  };
  for (const std::string& layout : layouts) {
    SCOPED_TRACE(layout);
    TempDir dir;
    dir.write("chr.bmp", example_bmp());
    dir.write("format.txt", layout);
    const RunResult result = run_tileconv(dir);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, "");
    EXPECT_EQ(to_string(dir.read("output.txt")), example_listing());
    EXPECT_EQ(dir.read("chr.fr"), example_fr(7));
  }
}

TEST(Run, CtrlZBetweenRecordsEndsTheJobList) {
  TempDir dir;
  dir.write("chr.bmp", example_bmp());
  dir.write("format.txt", std::string("chr.bmp A 0 0 16 8 chr\r\n\x1A" "chr.bmp B 0 0 16 8 chr.fr\r\n"));
  const RunResult result = run_tileconv(dir);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(to_string(dir.read("output.txt")), example_listing());
  EXPECT_FALSE(dir.exists("chr.fr"));
}

TEST(Run, OutputModeFollowsDotFrCaseSensitively) {
  TempDir dir;
  dir.write("chr.bmp", example_bmp());
  dir.write("format.txt", std::string("chr.bmp A 0 0 16 8 CHR.FR\nchr.bmp A 0 0 16 8 chr.frz\n"));
  const RunResult result = run_tileconv(dir);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(to_string(dir.read("output.txt")), example_listing("CHR.FR"));
  EXPECT_FALSE(dir.exists("CHR.FR"));
  EXPECT_EQ(dir.read("chr.frz"), example_fr(5));
}

TEST(Run, MissingSourceEndsTheRunAtOnce) {
  TempDir dir;
  dir.write("chr.bmp", example_bmp());
  dir.write("two.fr", std::string("older contents"));
  dir.write("format.txt", std::string("chr.bmp B 0 0 16 8 one.fr\nnone.bmp B 0 0 16 8 two.fr\n"
                                      "chr.bmp B 0 0 16 8 three.fr\n"));
  const RunResult result = run_tileconv(dir);
  EXPECT_EQ(result.status, kExitMissingSource);
  EXPECT_EQ(result.console, "none.bmp" + kNotFound);
  EXPECT_EQ(dir.read("one.fr"), example_fr(7));
  EXPECT_TRUE(dir.exists("two.fr"));
  EXPECT_EQ(dir.read("two.fr").size(), 0u);
  EXPECT_FALSE(dir.exists("three.fr"));
  EXPECT_EQ(dir.read("output.txt").size(), 0u);
}

TEST(Run, MissingSourceKeepsTheEarlierListingComplete) {
  TempDir dir;
  dir.write("chr.bmp", example_bmp());
  dir.write("format.txt", std::string("chr.bmp A 0 0 16 8 a\nchr.bmp A 0 0 16 8 b\nsub/none.bmp A 0 0 16 8 c\n"
                                      "chr.bmp A 0 0 16 8 d\n"));
  const RunResult result = run_tileconv(dir);
  EXPECT_EQ(result.status, kExitMissingSource);
  EXPECT_EQ(result.console, "sub/none.bmp" + kNotFound);
  EXPECT_EQ(to_string(dir.read("output.txt")), example_listing("a") + example_listing("b"));
}

TEST(Run, DirectoryAsSourceCountsAsMissing) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "pics.bmp");
  dir.write("format.txt", std::string("pics.bmp A 0 0 16 8 chr\n"));
  const RunResult result = run_tileconv(dir);
  EXPECT_EQ(result.status, kExitMissingSource);
  EXPECT_EQ(result.console, "pics.bmp" + kNotFound);
}

// On POSIX the job list's bytes are the file name. The Windows build hands
// them to the ANSI functions, so on a Japanese system (Wine with a Japanese
// locale) they are Shift_JIS, stored as UTF-8 by the file system underneath.
TEST(Run, ShiftJisPathsReachTheFileSystem) {
  TempDir dir;
  const std::string source = "\x89\xE6\x91\x9C.bmp";  // 画像.bmp
  const std::string target = "\x8A\x47.fr";            // 絵.fr
  const bool windows = runs_behind_runner();
  dir.write(windows ? "\xE7\x94\xBB\xE5\x83\x8F.bmp" : source, example_bmp());
  dir.write("format.txt", source + " B 0 0 16 8 " + target + "\n\x82\xA0.bmp A 0 0 8 8 x\n");
  const RunResult result = run_tileconv(dir);
  EXPECT_EQ(result.status, kExitMissingSource);
  EXPECT_EQ(dir.read(windows ? "\xE7\xB5\xB5.fr" : target), example_fr(7));
  EXPECT_EQ(result.console, "\x82\xA0.bmp" + kNotFound);
}

TEST(Run, ZeroByteInAPathNeverOpensAShorterName) {
  TempDir dir;
  dir.write("chr.bmp", example_bmp());
  const std::string fr_target("chr.fr\0x.fr", 11);
  const std::string source("chr.bmp\0x", 9);
  dir.write("format.txt", "chr.bmp A 0 0 16 8 " + fr_target + "\n" + source + " A 0 0 16 8 t\n");
  const RunResult result = run_tileconv(dir);
  EXPECT_EQ(result.status, kExitMissingSource);
  // The messages show the zero byte as \x00, as they show every control byte.
  EXPECT_EQ(result.console, "chr.fr\\x00x.fr" + to_string(from_hex("82 F0 8D EC 90 AC 82 C5 82 AB 82 DC 82 B9 82 F1 0D 0A")) +
                                "chr.bmp\\x00x" + kNotFound);
  EXPECT_FALSE(dir.exists("chr.fr"));
  EXPECT_EQ(dir.read("output.txt").size(), 0u);
}

// Paths may hold control bytes (a job list's fields any but whitespace, a
// command line's any but NUL); every message shows them as \xNN, so that an
// ESC sequence in a name never reaches the terminal, in either form and
// wherever the path stands in the line. Bytes above ASCII stay.
TEST(Run, ControlBytesInPathsAreShownEscaped) {
  const std::string esc = "\x1B";
  const std::string red = esc + "[31mred.bmp";
  const std::string red_shown = "\\x1B[31mred.bmp";
  const std::string title = "no/" + esc + "]0;title\x07.fr";  // an OSC sequence that sets the window's title
  const std::string title_shown = "no/\\x1B]0;title\\x07.fr";
  const std::string not_bmp = kNotBmp.substr(0, kNotBmp.size() - 2);
  const std::string removed = " \x82\xF0\x8D\xED\x8F\x9C\x82\xB5\x82\xDC\x82\xB5\x82\xBD";  // " を削除しました"
  struct Case {
    std::string name;
    std::string job_list;
    std::map<std::string, Bytes> files;
    std::vector<std::string> arguments;
    bool english;
    int status;
    std::string console;
    std::string errors;  // in English with "\n" for the system's line ends
    bool posix_names = false;  // names that Windows cannot hold
  };
  const Bytes text = to_bytes("not a picture");
  const std::vector<Case> cases = {
      {"a missing source", red + " A 0 0 16 8 t\n", {}, {}, false, 255, red_shown + kNotFound, ""},
      {"a missing source, English", red + " A 0 0 16 8 t\n", {}, {}, true, 255, "",
       "format.txt:1: " + red_shown + " -> t: " + red_shown + " not found; the run stops here\n"},
      {"a Shift_JIS name", "\x83\x5E" + esc + ".bmp A 0 0 16 8 t\n", {}, {}, false, 255, "\x83\x5E\\x1B.bmp" + kNotFound,
       ""},
      {"a UTF-8 name, English", "\xE8\xB5\xA4" + esc + ".bmp A 0 0 16 8 t\n", {}, {}, true, 255, "",
       "format.txt:1: \xE8\xB5\xA4\\x1B.bmp -> t: \xE8\xB5\xA4\\x1B.bmp not found; the run stops here\n", true},
      {"a source turned away", red + " A 0 0 16 8 t\nchr.bmp A 0 0 16 8 chr\n", {{red, text}}, {}, false, 0,
       red_shown + kNotBmp, "", true},
      {"a source turned away, English", red + " A 0 0 16 8 t\n", {{red, text}}, {}, true, 0, "",
       "format.txt:1: " + red_shown + " -> t: " + red_shown +
           " is not a picture that tileconv reads (BMP, PNG, GIF or PCX)\n",
       true},
      {"an FR target that cannot be created", "chr.bmp A 0 0 16 8 " + title + "\n", {}, {}, false, 255,
       message(title_shown, kCannotCreate), ""},
      {"an FR target that cannot be created, --verbose", "chr.bmp A 0 0 16 8 " + title + "\n", {}, {"--verbose"},
       false, 255, message(title_shown, kCannotCreate),
       "format.txt:1: chr.bmp -> " + title_shown + ": " + message(title_shown, kCannotCreate)},
      {"an FR target that cannot be created, English", "chr.bmp A 0 0 16 8 " + title + "\n", {}, {}, true, 255, "",
       "format.txt:1: chr.bmp -> " + title_shown + ": cannot create " + title_shown + "\n"},
      {"a listing target, English --verbose", "chr.bmp A 0 0 16 8 " + esc + "[1mbold\n", {}, {"--verbose"}, true, 0,
       "", "format.txt:1: chr.bmp -> \\x1B[1mbold: tiles written: 2\n"},
      {"an FR target --strict removes", "text.bmp B 0 0 8 8 " + esc + "[1mt.fr\n", {{"text.bmp", text}}, {"--strict"},
       false, 1, "text.bmp" + kNotBmp,
       "format.txt:1: text.bmp -> \\x1B[1mt.fr: text.bmp" + not_bmp + "; \\x1B[1mt.fr" + removed + "\r\n", true},
      {"a source found as another reading, English --verbose", "sub\\" + esc + "x.bmp A 0 0 16 8 t\n",
       {{"sub/" + esc + "x.bmp", example_bmp()}}, {"--verbose"}, true, 0, "",
       "format.txt:1: sub\\\\x1Bx.bmp -> t: tiles written: 2; found as sub/\\x1Bx.bmp\n", true},
      {"a listing that cannot be created, English", "chr.bmp A 0 0 16 8 chr\n", {}, {"-o", "no/" + esc + "[2J.txt"}, true,
       255, "", "tileconv: cannot create no/\\x1B[2J.txt\n"},
      {"a missing job list, English", "", {}, {"-f", esc + "[2Jlist"}, true, 27, "",
       "tileconv: job list \\x1B[2Jlist not found\n"},
      {"an incomplete record of a job list so named, English", "", {{esc + "list", to_bytes("chr.bmp A 0 0 16\n")}},
       {"-f", esc + "list"}, true, 255, "",
       "\\x1Blist:1: the record is incomplete: the job list ends after field 5 of 7\n", true},
      {"a record on the command line, English", "", {}, {"a\nb" + esc + ".bmp", "t"}, true, 255, "",
       "tileconv:1: a\\x0Ab\\x1B.bmp -> t: a\\x0Ab\\x1B.bmp not found; the run stops here\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.posix_names && runs_behind_runner()) continue;
    TempDir dir;
    dir.write("chr.bmp", example_bmp());
    std::filesystem::create_directory(dir.path() / "sub");
    if (!c.job_list.empty()) dir.write("format.txt", c.job_list);
    for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
    const RunResult result = run_tileconv(dir, c.arguments, c.english ? in_locale("C") : RunLimits{});
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.console, c.console);
    EXPECT_EQ(result.errors, c.english ? system_lines(c.errors) : c.errors);
  }
}

TEST(Run, CheckFailureInFrFileModeLeavesAnEmptyFile) {
  TempDir dir;
  dir.write("chr.bmp", example_bmp());
  dir.write("text.bmp", std::string("just some text, not a picture at all"));
  dir.write("bad.fr", std::string("older contents"));
  dir.write("format.txt", std::string("text.bmp B 0 0 16 8 bad.fr\nchr.bmp B 0 0 16 8 good.fr\n"));
  const RunResult result = run_tileconv(dir);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.console, "text.bmp" + kNotBmp);
  EXPECT_EQ(dir.read("bad.fr").size(), 0u);
  EXPECT_EQ(dir.read("good.fr"), example_fr(7));
}

TEST(Run, CheckMessagesAndWhatTheyLeave) {
  struct Case {
    std::string name;
    Bytes file;
    std::string region;
    std::string console;
  };
  Bytes lower_bm = example_bmp();
  lower_bm[0] = 'b';
  lower_bm[1] = 'm';
  Bytes swapped = example_bmp();
  swapped[0] = 'M';
  swapped[1] = 'B';
  BmpRecipe high_colour;  // 16 bits per pixel: a depth still refused
  high_colour.depth = 16;
  BmpRecipe deep;
  deep.depth = 264;
  const std::vector<Case> cases = {
      {"lower.bmp", lower_bm, "0 0 16 8", "lower.bmp" + kNotBmp},
      {"swapped.bmp", swapped, "0 0 16 8", "swapped.bmp" + kNotBmp},
      {"empty.bmp", {}, "0 0 16 8", "empty.bmp" + kNotBmp},
      {"tiny.bmp", from_hex("42 4D 00"), "0 0 16 8", "tiny.bmp" + kNotBmp},
      {"rgb.bmp", build_bmp(high_colour), "0 0 16 8", kNot256},
      {"deep.bmp", build_bmp(deep), "0 0 16 8", kNot256},
      {"both.bmp", build_bmp(high_colour), "0 0 12 8", kNot256},
      {"wide.bmp", example_bmp(), "0 0 12 8", kNotMultipleOf8},
      {"tall.bmp", example_bmp(), "0 0 16 4", kNotMultipleOf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string target : {"chr", "chr.fr"}) {
      TempDir dir;
      dir.write(c.name, c.file);
      dir.write("format.txt", c.name + " A " + c.region + " " + target + "\n");
      const RunResult result = run_tileconv(dir);
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.console, c.console);
      EXPECT_EQ(dir.read("output.txt").size(), 0u);
      if (target == "chr.fr") {
        EXPECT_EQ(dir.read("chr.fr").size(), 0u);
      }
    }
  }
}

TEST(Run, RegionNeedNotStartOnAMultipleOfEight) {
  TempDir dir;
  dir.write("pic.bmp", example_bmp(20, 16));
  dir.write("format.txt", std::string("pic.bmp A 2 4 16 8 t.fr\n"));
  const RunResult result = run_tileconv(dir);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(dir.read("t.fr").size(), 176u);
}

TEST(Run, IncompleteRecordEndsTheRunWithItsMessage) {
  struct Case {
    std::string tail;
    int record_number;
  };
  const std::string complete = "chr.bmp A 0 0 16 8 a\nchr.bmp B 0 0 16 8 one.fr\n";
  const std::vector<Case> cases = {
      {"chr.bmp B 0 0 16 8", 3},                       // the list ends inside the record
      {"chr.bmp B 0 zero 16 8 two.fr\n", 3},            // a number without digits
      {"chr.bmp B 0 0 16 8 two.fr chr.bmp", 4},         // the next record is cut short
      {"chr.bmp B 0 4294967296 16 8 two.fr\n", 3},      // a number beyond 32 bits
      {"chr.bmp", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    TempDir dir;
    dir.write("chr.bmp", example_bmp());
    dir.write("format.txt", complete + c.tail);
    const RunResult result = run_tileconv(dir);
    EXPECT_EQ(result.status, kExitMissingSource);
    EXPECT_EQ(result.console, to_string(from_hex("66 6F 72 6D 61 74 2E 74 78 74 82 CC")) +
                                  std::to_string(c.record_number) +
                                  to_string(from_hex("94 D4 96 DA 82 CC 83 66 81 5B 83 5E 82 AA 91 AB 82 E8 82 DC "
                                                     "82 B9 82 F1 0D 0A")));
    EXPECT_EQ(to_string(dir.read("output.txt")), example_listing("a"));
    EXPECT_EQ(dir.read("one.fr"), example_fr(7));
    if (c.record_number == 3) {
      EXPECT_FALSE(dir.exists("two.fr"));
    }
  }
}

TEST(Run, FrFileRecordsOnlyLeaveAnEmptyListing) {
  TempDir dir;
  dir.write("chr.bmp", example_bmp());
  dir.write("format.txt", std::string("chr.bmp B 0 0 16 8 a.fr chr.bmp b 0 0 16 8 b.fr"));
  const RunResult result = run_tileconv(dir);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(dir.read("output.txt").size(), 0u);
  EXPECT_EQ(dir.read("a.fr"), example_fr(7));
  EXPECT_EQ(dir.read("b.fr"), example_fr(5));
}

TEST(Run, SameFrTargetTwiceHoldsTheSecondResult) {
  TempDir dir;
  dir.write("chr.bmp", example_bmp());
  dir.write("format.txt", std::string("chr.bmp A 0 0 16 8 same.fr\nchr.bmp B 0 0 16 8 same.fr\n"));
  EXPECT_EQ(run_tileconv(dir).status, 0);
  EXPECT_EQ(dir.read("same.fr"), example_fr(7));
}

// A missing source ends the run with status -1 whatever --strict says; the
// FR target its record had emptied stays empty, or with --strict goes, and
// the line says so.
TEST(Run, StrictWithAMissingSourceRemovesItsEmptiedTarget) {
  struct Case {
    std::vector<std::string> arguments;
    std::string errors;
    bool target_stays;
  };
  const Case cases[] = {
      {{"--messages=en"}, "format.txt:2: none.bmp -> b.fr: none.bmp not found; the run stops here\n", true},
      {{"--messages=en", "--strict"},
       "format.txt:2: none.bmp -> b.fr: none.bmp not found; the run stops here; b.fr removed\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    TempDir dir;
    dir.write("p.bmp", example_bmp());
    dir.write("b.fr", std::string("old"));
    dir.write("format.txt", std::string("p.bmp B 0 0 16 8 a.fr\nnone.bmp B 0 0 8 8 b.fr\np.bmp A 0 0 8 8 c\n"));
    const RunResult result = run_tileconv(dir, c.arguments);
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.errors, system_lines(c.errors));
    EXPECT_EQ(result.console, "");
    EXPECT_EQ(dir.exists("b.fr"), c.target_stays);
    if (c.target_stays) {
      EXPECT_EQ(dir.read("b.fr"), Bytes{});
    }
    EXPECT_EQ(dir.read("a.fr").size(), 176u) << "the record before it is whole";
    EXPECT_EQ(dir.read("output.txt"), Bytes{}) << "the record after it never ran";
  }
}

// --strict takes away the FR target of a record it flags, never a file that
// merely has the name of a listing record's arrays.
TEST(Run, StrictNeverRemovesAFileNamedLikeAListingRecordsArrays) {
  const std::string records[] = {"p.bmp A 0 0 0 0 hero\n",     // no tiles
                                 "p.bmp A 0 0 16 8 int\n",     // a name C refuses
                                 "p.bmp A 0 0 16 8 HERO.FR\n"};  // an FR file in other case
  for (const std::string& record : records) {
    SCOPED_TRACE(record);
    const std::string target = record.substr(record.rfind(' ') + 1, record.size() - record.rfind(' ') - 2);
    TempDir dir;
    dir.write("p.bmp", example_bmp());
    dir.write(target, std::string("not an output"));
    dir.write("format.txt", record);
    const RunResult result = run_tileconv(dir, {"--strict", "--messages=en"});
    EXPECT_EQ(result.status, 1) << result.errors;
    ASSERT_TRUE(dir.exists(target));
    EXPECT_EQ(to_string(dir.read(target)), "not an output");
    EXPECT_EQ(result.errors.find("removed"), std::string::npos) << result.errors;
  }
}

}  // namespace
}  // namespace tileconv::test
