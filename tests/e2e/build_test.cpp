// tileconv in a build: --strict leaving no target that make could trust, a
// record on the command line, the listing where -o puts it, a job list from
// a pipe, and the dependency file of --depfile as make and Ninja read it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "expected.h"
#include "run_tool.h"

namespace tileconv::test {
namespace {

namespace fs = std::filesystem;

Bytes sixteen_bit_bmp() {
  BmpRecipe recipe;
  recipe.depth = 16;
  return build_bmp(recipe);
}

// As make runs it: a record turned away leaves no target, also where one
// existed before, and the status makes make stop; once the source is fixed,
// the next run builds it.
TEST(StrictBuild, ATurnedAwayRecordLeavesNoTargetUntilItsSourceIsFixed) {
  TempDir dir;
  dir.write("pic.bmp", sixteen_bit_bmp());
  dir.write("ok.bmp", example_bmp());
  dir.write("pic.fr", std::string("from an earlier run"));
  dir.write("format.txt", std::string("ok.bmp B 0 0 16 8 ok.fr\npic.bmp B 0 0 16 8 pic.fr\nok.bmp A 0 0 16 8 chr\n"));
  RunResult result = run_tileconv(dir, {"--strict"});
  EXPECT_EQ(result.status, 1);
  EXPECT_FALSE(dir.exists("pic.fr"));
  EXPECT_EQ(dir.read("ok.fr"), example_fr());
  EXPECT_EQ(to_string(dir.read("output.txt")), example_listing());
  EXPECT_EQ(result.console, to_string(from_hex(
                                "82 51 82 54 82 55 90 46 82 C5 82 CD 82 A0 82 E8 82 DC 82 B9 82 F1 0D 0A")));
  EXPECT_EQ(result.errors, "format.txt:2: pic.bmp -> pic.fr: " + kNot256.substr(0, kNot256.size() - 2) +
                               "; pic.fr \x82\xF0\x8D\xED\x8F\x9C\x82\xB5\x82\xDC\x82\xB5\x82\xBD\r\n");
  // Without --strict the target is the empty file it always was.
  result = run_tileconv(dir);
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(dir.exists("pic.fr"));
  EXPECT_EQ(dir.read("pic.fr").size(), 0u);
  dir.write("pic.bmp", example_bmp());
  result = run_tileconv(dir, {"--strict"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(dir.read("pic.fr"), example_fr());
}

// A target that is a symbolic link: the link goes, not the file it names.
TEST(StrictBuild, ASymbolicLinkTargetIsRemovedItself) {
  SKIP_BEHIND_RUNNER("symbolic links");
  TempDir dir;
  dir.write("pic.bmp", sixteen_bit_bmp());
  dir.write("elsewhere.fr", std::string("kept"));
  fs::create_symlink("elsewhere.fr", dir.path() / "pic.fr");
  dir.write("format.txt", std::string("pic.bmp B 0 0 16 8 pic.fr\n"));
  EXPECT_EQ(run_tileconv(dir, {"--strict"}).status, 1);
  EXPECT_FALSE(fs::is_symlink(dir.path() / "pic.fr"));
  EXPECT_TRUE(dir.exists("elsewhere.fr"));
}

// What --strict flags besides: a mode letter of an FR record that is neither
// A nor B, an FR region whose tile counts wrap in the header, a region of no
// tiles. Each gets its line; a flagged FR record loses its target, a flagged
// listing record stays in the listing.
TEST(StrictBuild, QuietTrapsAreFlagged) {
  struct Case {
    std::string name;
    std::string record;
    std::string line;  // in English, after "format.txt:1: pic.bmp -> TARGET: "
  };
  const std::vector<Case> cases = {
      {"mode letter b", "pic.bmp b 0 0 16 8 t.fr", "tiles written: 2; mode letter 'b' gives mode byte 5; t.fr removed"},
      {"mode letter 7", "pic.bmp 7 0 0 16 8 t.fr", "tiles written: 2; mode letter '7' gives mode byte 5; t.fr removed"},
      {"2048 across", "pic.bmp A 0 0 2048 8 t.fr",
       "tiles written: 256; 2048 pixels or more wide or high: the tile counts of the FR header wrap; t.fr removed"},
      {"no tiles", "pic.bmp A 0 0 0 8 t.fr", "tiles written: 0; a region of no tiles; t.fr removed"},
      {"no tiles in the listing", "pic.bmp A 0 0 16 0 t", "tiles written: 0; a region of no tiles"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = c.record.substr(c.record.rfind(' ') + 1);
    TempDir dir;
    dir.write("pic.bmp", example_bmp(2048, 8));
    dir.write("format.txt", c.record + "\n");
    RunResult result = run_tileconv(dir, {"--strict", "--messages=en"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, system_lines("format.txt:1: pic.bmp -> " + target + ": " + c.line + "\n"));
    if (target.find(".fr") != std::string::npos) {
      EXPECT_FALSE(dir.exists(target));
    } else {
      EXPECT_NE(to_string(dir.read("output.txt")).find("short " + target + "[]={"), std::string::npos);
    }
    result = run_tileconv(dir, {"--messages=en"});
    EXPECT_EQ(result.status, 0) << "without --strict";
    EXPECT_EQ(result.errors, "");
  }
}

// A record on the command line gives the bytes the one-line job list gives,
// and an FR record leaves the listing alone.
TEST(CommandLineRecord, GivesWhatTheOneLineJobListGives) {
  struct Case {
    std::vector<std::string> arguments;
    std::string job_list;
  };
  const std::vector<Case> cases = {
      {{"chr.bmp", "B", "0", "0", "16", "8", "chr.fr"}, "chr.bmp B 0 0 16 8 chr.fr"},
      {{"chr.bmp", "chr.fr"}, "chr.bmp A 0 0 16 8 chr.fr"},
      {{"chr.bmp", "A", "8", "0", "8", "8", "right"}, "chr.bmp A 8 0 8 8 right"},
      {{"chr.bmp", "chr"}, "chr.bmp A 0 0 16 8 chr"},
      {{"--messages=en", "chr.bmp", "A", "-8", "0", "16", "8", "t.fr"}, "chr.bmp A -8 0 16 8 t.fr"},
      {{"chr.bmp", "A", "0", "0", "12", "8", "t.fr"}, "chr.bmp A 0 0 12 8 t.fr"},
      {{"odd.bmp", "t.fr"}, "odd.bmp A 0 0 12 8 t.fr"},
      {{"text.bmp", "t.fr"}, "text.bmp A 0 0 0 0 t.fr"},
      {{"none.bmp", "t"}, "none.bmp A 0 0 0 0 t"},
      {{"--", "chr.bmp", "A", "0", "0", "16", "8", "x y.fr"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[c.arguments[0].rfind("--", 0) == 0 ? 1 : 0] + " " + c.arguments.back());
    const auto files = [](const TempDir& dir) {
      dir.write("chr.bmp", example_bmp());
      dir.write("odd.bmp", example_bmp(12, 8));
      dir.write("text.bmp", std::string("text"));
      dir.write("output.txt", std::string("an earlier listing"));
    };
    TempDir from_list;
    files(from_list);
    from_list.write("format.txt", c.job_list + "\n");
    std::vector<std::string> options;
    if (c.arguments[0] == "--messages=en") options.push_back("--messages=en");
    const RunResult expected = run_tileconv(from_list, options);
    TempDir from_arguments;
    files(from_arguments);
    const RunResult result = run_tileconv(from_arguments, c.arguments);
    const std::string target = c.arguments.back();
    if (c.job_list.empty()) {  // a target with a space, which no job list holds
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(from_arguments.read(target), example_fr(5));
      continue;
    }
    EXPECT_EQ(result.status, expected.status);
    EXPECT_EQ(result.console, expected.console);
    const std::string job_list_name = "format.txt:1:";
    std::string errors = expected.errors;
    if (errors.rfind(job_list_name, 0) == 0) errors.replace(0, job_list_name.size(), "tileconv:1:");
    EXPECT_EQ(result.errors, errors);
    if (target.find(".fr") != std::string::npos) {
      EXPECT_EQ(from_arguments.read(target), from_list.read(target));
      EXPECT_EQ(to_string(from_arguments.read("output.txt")), "an earlier listing") << "the listing is left alone";
    } else {
      EXPECT_EQ(from_arguments.read("output.txt"), from_list.read("output.txt"));
    }
  }
}

TEST(CommandLineRecord, OtherCountsOfArgumentsAreUsageErrors) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{"chr.bmp"}, "a record on the command line is SOURCE MODE X Y W H TARGET or SOURCE TARGET, not 1 argument"},
      {{"chr.bmp", "A", "0"}, "a record on the command line is SOURCE MODE X Y W H TARGET or SOURCE TARGET, not 3 arguments"},
      {{"chr.bmp", "A", "0", "0", "8", "8", "t", "u"},
       "a record on the command line is SOURCE MODE X Y W H TARGET or SOURCE TARGET, not 8 arguments"},
      {{"-f", "list.txt", "chr.bmp", "t.fr"}, "a record on the command line and -f do not go together"},
      {{"chr.bmp", "AB", "0", "0", "8", "8", "t.fr"}, "the mode of a record is one letter, not 'AB'"},
      {{"chr.bmp", ""}, "a field of a record on the command line is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    TempDir dir;
    dir.write("chr.bmp", example_bmp());
    dir.write("output.txt", std::string("kept"));
    const RunResult result = run_tileconv(dir, c.arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.errors, crlf("tileconv: " + c.error + "\nTry 'tileconv --help' for more information.\n"));
    EXPECT_EQ(to_string(dir.read("output.txt")), "kept");
  }
}

// Every file under `dir` with its bytes, by its path inside `dir`.
std::map<std::string, Bytes> every_file(const TempDir& dir) {
  std::map<std::string, Bytes> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir.path())) {
    if (entry.is_regular_file()) {
      const std::string name = fs::relative(entry.path(), dir.path()).generic_string();
      files[name] = dir.read(name);
    }
  }
  return files;
}

// Options may stand before, between or after a record's fields: each
// argument list gives, byte for byte, what its options-first form gives.
TEST(CommandLineRecord, OptionsMayStandAnywhere) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> options_first;
  };
  const std::vector<Case> cases = {
      {{"chr.bmp", "A", "0", "0", "16", "8", "t", "-o", "x.txt"},
       {"-o", "x.txt", "chr.bmp", "A", "0", "0", "16", "8", "t"}},
      {{"chr.bmp", "A", "-o", "x.txt", "0", "0", "16", "8", "t"},
       {"-o", "x.txt", "chr.bmp", "A", "0", "0", "16", "8", "t"}},
      {{"chr.bmp", "t", "--listing", "x.txt", "-v", "--messages=en"},
       {"--listing", "x.txt", "-v", "--messages=en", "chr.bmp", "t"}},
      {{"chr.bmp", "t", "-vox.txt", "--messages", "en"}, {"-vox.txt", "--messages", "en", "chr.bmp", "t"}},
      {{"chr.bmp", "A", "-8", "0", "16", "8", "t.fr", "--messages=en"},
       {"--messages=en", "chr.bmp", "A", "-8", "0", "16", "8", "t.fr"}},
      {{"chr.bmp", "A", "-8", "--strict", "-8", "16", "8", "t.fr", "--messages=en"},
       {"--strict", "--messages=en", "chr.bmp", "A", "-8", "-8", "16", "8", "t.fr"}},
      {{"chr.bmp", "chr.fr", "-C", "sub", "-v"}, {"-C", "sub", "-v", "chr.bmp", "chr.fr"}},
      {{"chr.bmp", "chr", "--depfile=t.d", "--c-style=const"},
       {"--depfile=t.d", "--c-style=const", "chr.bmp", "chr"}},
      {{"-v", "--messages=en", "--", "-x.bmp", "A", "0", "0", "16", "8", "-t.fr"},
       {"-v", "--messages=en", "--", "-x.bmp", "A", "0", "0", "16", "8", "-t.fr"}},
      {{"chr.bmp", "t.fr", "-x.bmp"}, {"-x.bmp", "chr.bmp", "t.fr"}},
      {{"-", "t.fr", "--messages=en"}, {"--messages=en", "-", "t.fr"}},
      {{"chr.bmp", "t.fr", "-f", "list.txt"}, {"-f", "list.txt", "chr.bmp", "t.fr"}},
      {{"chr.bmp", "t.fr", "--"}, {"--", "chr.bmp", "t.fr"}},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& argument : c.arguments) trace += argument + " ";
    SCOPED_TRACE(trace);
    const auto files = [](const TempDir& dir) {
      dir.write("chr.bmp", example_bmp());
      dir.write("-x.bmp", example_bmp());
      dir.write("output.txt", std::string("an earlier listing"));
      fs::create_directory(dir.path() / "sub");
      dir.write("sub/chr.bmp", example_bmp());
    };
    TempDir anywhere;
    files(anywhere);
    const RunResult result = run_tileconv(anywhere, c.arguments);
    TempDir first;
    files(first);
    const RunResult expected = run_tileconv(first, c.options_first);
    EXPECT_EQ(result.status, expected.status);
    EXPECT_EQ(result.console, expected.console);
    EXPECT_EQ(result.errors, expected.errors);
    EXPECT_EQ(every_file(anywhere), every_file(first));
  }
}

// What the runs above give: a field of '-' and a digit or '-' alone is
// never an option, and after "--" no argument is one.
TEST(CommandLineRecord, WhatIsAFieldAndWhatAnOption) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string errors;
    std::string written;  // the file the run writes, if any
  };
  const std::vector<Case> cases = {
      {{"chr.bmp", "t", "-o", "x.txt"}, 0, "", "x.txt"},
      {{"chr.bmp", "A", "-8", "0", "16", "8", "t.fr"}, 0,
       "tileconv:1: chr.bmp -> t.fr: the region -8,0 16x8 of chr.bmp reaches outside the picture, which is 16x8\n",
       "t.fr"},
      {{"--", "-x.bmp", "-t.fr"}, 0, "", "-t.fr"},
      {{"-", "t.fr"}, 255, "tileconv:1: - -> t.fr: - not found; the run stops here\n", ""},
      {{"-x.bmp", "t.fr"}, 2, "tileconv: unknown option '-x'\nTry 'tileconv --help' for more information.\n", ""},
      {{"chr.bmp", "t.fr", "-q"}, 2, "tileconv: unknown option '-q'\nTry 'tileconv --help' for more information.\n",
       ""},
      {{"chr.bmp", "t.fr", "-o"}, 2, "tileconv: option '-o' needs a value\nTry 'tileconv --help' for more information.\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
    TempDir dir;
    dir.write("chr.bmp", example_bmp());
    dir.write("-x.bmp", example_bmp());
    std::vector<std::string> arguments = {"--messages=en"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const RunResult result = run_tileconv(dir, arguments);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.console, "");
    EXPECT_EQ(result.errors, system_lines(c.errors));
    if (!c.written.empty()) {
      EXPECT_TRUE(dir.exists(c.written));
    }
    if (c.status == 2) {
      EXPECT_FALSE(dir.exists("t.fr")) << "a bad command line writes nothing";
    }
  }
}

// A number that is not one is the record's incomplete field, as in a job list.
TEST(CommandLineRecord, AFieldThatIsNoNumberIsAnIncompleteRecord) {
  TempDir dir;
  dir.write("chr.bmp", example_bmp());
  const RunResult result = run_tileconv(dir, {"--messages=en", "chr.bmp", "A", "0", "0", "16abc", "8", "t.fr"});
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.errors, system_lines("tileconv:1: the record is incomplete: field 5, '16abc', is not a number\n"));
  EXPECT_FALSE(dir.exists("t.fr"));
}

// -o: the listing where it is asked for, with the listing's checks.
TEST(ListingOption, TheListingGoesWhereItIsAskedFor) {
  TempDir dir;
  dir.write("chr.bmp", example_bmp());
  dir.write("format.txt", std::string("chr.bmp A 0 0 16 8 chr\n"));
  fs::create_directory(dir.path() / "out");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-o", "out/tiles.c"}, {"--listing=out/tiles.c"}, {"-oout/tiles.c"}}) {
    fs::remove(dir.path() / "out" / "tiles.c");
    const RunResult result = run_tileconv(dir, arguments);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(to_string(dir.read("out/tiles.c")), example_listing());
    EXPECT_FALSE(dir.exists("output.txt"));
  }
  // Two job lists into two listings: each keeps its own.
  dir.write("bg.txt", std::string("chr.bmp A 0 0 16 8 bg\n"));
  EXPECT_EQ(run_tileconv(dir, {"-f", "bg.txt", "-o", "bg.c"}).status, 0);
  EXPECT_EQ(to_string(dir.read("bg.c")), example_listing("bg"));
  EXPECT_EQ(to_string(dir.read("out/tiles.c")), example_listing());
}

// tileview reads the listing where tileconv wrote it.
TEST(ListingOption, TileviewReadsTheListingFromThere) {
  TempDir dir;
  dir.write("chr.bmp", example_bmp());
  dir.write("format.txt", std::string("chr.bmp A 0 0 16 8 chr\n"));
  ASSERT_EQ(run_tileconv(dir, {"-o", "tiles.c"}).status, 0);
  EXPECT_EQ(run_tileview(dir, {"--jobs", "-o", "tiles.c", "pages"}).status, 0);
  EXPECT_TRUE(dir.exists("pages/0001-chr.png"));
  EXPECT_EQ(run_tileview(dir, {"--jobs", "other"}).status, 0);
  EXPECT_FALSE(dir.exists("other/0001-chr.png")) << "no output.txt";
  EXPECT_NE(to_string(dir.read("other/index.html")).find("there is no output.txt"), std::string::npos);
}

TEST(ListingOption, AListingThatIsAnInputIsRefused) {
  for (const std::string listing : {"format.txt", "chr.bmp"}) {
    SCOPED_TRACE(listing);
    TempDir dir;
    dir.write("chr.bmp", example_bmp());
    dir.write("format.txt", std::string("chr.bmp B 0 0 16 8 chr.fr\n"));
    const Bytes job_list = dir.read("format.txt");
    const RunResult result = run_tileconv(dir, {"-o", listing});
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.console, message(listing, kCannotCreate));
    EXPECT_EQ(dir.read("format.txt"), job_list);
    EXPECT_EQ(dir.read("chr.bmp"), example_bmp());
    EXPECT_EQ(dir.read("chr.fr"), example_fr()) << "the FR records still run";
  }
}

// -f -: the job list from a pipe; a file named "-" is "./-".
TEST(JobListFromInput, AJobListFromAPipe) {
  TempDir dir;
  dir.write("chr.bmp", example_bmp());
  dir.write("list.txt", std::string("chr.bmp A 0 0 16 8 chr\n"));
  const RunResult result =
      run_command(dir.path(), {"sh", "-c", "cat list.txt | " + tileconv_command_line() + "-f - --messages=en -v"});
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(result.errors, system_lines("-:1: chr.bmp -> chr: tiles written: 2\n"));
  EXPECT_EQ(to_string(dir.read("output.txt")), example_listing());
  dir.write("-", std::string("chr.bmp A 0 0 16 8 dash\n"));
  EXPECT_EQ(run_tileconv(dir, {"-f", "./-"}).status, 0);
  EXPECT_EQ(to_string(dir.read("output.txt")), example_listing("dash"));
}

// --depfile: every output depending on the job list, the sources and the
// palette, then an empty rule for each of them; paths escaped as make and
// Ninja read them.
TEST(Depfile, NamesEveryOutputAndInputEscaped) {
  TempDir dir;
  dir.write("a b.bmp", example_bmp());
  dir.write("c$#.bmp", example_bmp());
  dir.write("p.hex", std::string("000000\nFF0000\n00FF00\n0000FF\n"));
  dir.write("format.txt", std::string("a\\ b.bmp A 0 0 16 8 x\n"));
  // Paths with spaces cannot be in a job list: the record on the command line.
  RunResult result = run_tileconv(dir, {"--depfile=out.d", "a b.bmp", "B", "0", "0", "16", "8", "o$#.fr"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(to_string(dir.read("out.d")), "o$$\\#.fr: a\\ b.bmp\na\\ b.bmp:\n");
  dir.write("format.txt", std::string("c$#.bmp A 0 0 16 8 x\nc$#.bmp B 0 0 16 8 y.fr\nnone.bmp B 0 0 8 8 z.fr\n"));
  result = run_tileconv(dir, {"--depfile", "deps/list.d", "-o", "lst.c"});
  EXPECT_EQ(result.status, 255) << "a missing source";
  EXPECT_FALSE(dir.exists("deps/list.d")) << "its directory does not exist";
  fs::create_directory(dir.path() / "deps");
  result = run_tileconv(dir, {"--depfile", "deps/list.d", "-o", "lst.c"});
  EXPECT_EQ(to_string(dir.read("deps/list.d")),
            "lst.c y.fr z.fr: format.txt c$$\\#.bmp none.bmp\nformat.txt:\nc$$\\#.bmp:\nnone.bmp:\n");
  dir.write("format.txt", std::string("c$#.bmp A 0 0 16 8 x\n"));
  result = run_tileconv(dir, {"--depfile=deps/list.d", "--palette=p.hex"});
  EXPECT_EQ(to_string(dir.read("deps/list.d")),
            "output.txt: format.txt c$$\\#.bmp p.hex\nformat.txt:\nc$$\\#.bmp:\np.hex:\n");
}

TEST(Depfile, NotWrittenForABadCommandLineOrWithoutAJobList) {
  TempDir dir;
  EXPECT_EQ(run_tileconv(dir, {"--depfile=out.d"}).status, 27);
  EXPECT_EQ(run_tileconv(dir, {"--depfile=out.d", "--bogus"}).status, 2);
  EXPECT_FALSE(dir.exists("out.d"));
  EXPECT_FALSE(dir.exists("output.txt"));
}

TEST(Depfile, ADepfileThatIsAnInputIsRefused) {
  TempDir dir;
  dir.write("chr.bmp", example_bmp());
  dir.write("format.txt", std::string("chr.bmp B 0 0 16 8 chr.fr\n"));
  const RunResult result = run_tileconv(dir, {"--depfile=chr.bmp"});
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.console, message("chr.bmp", kCannotCreate));
  EXPECT_EQ(dir.read("chr.bmp"), example_bmp());
  EXPECT_EQ(dir.read("chr.fr"), example_fr());
}

// A build tool that runs tileconv and reads its depfile: the files of the
// build, how it is configured and run, and where it puts hero.fr and
// ran.log, a line for each time tileconv ran.
struct BuildTool {
  std::string name;
  std::string source;                         // a copy of the example sheet
  std::map<std::string, std::string> files;   // the build's own
  std::vector<std::string> configure;         // none where empty
  std::vector<std::string> build;
  std::string built;                          // the directory of hero.fr and ran.log: "" or "build/"
  Bytes target;                               // hero.fr as built
  std::string up_to_date;                     // what a build with nothing to do says, where checked
  std::string depfile_text;                   // tiles.d after the first build, where checked
  bool fails_without_source = false;          // a deleted source stops the build (make)
};

std::vector<BuildTool> build_tools() {
  const std::string tileconv = tileconv_command_line();
  // make with the depfile included, Ninja with the rule of the README
  // (deps = gcc), CMake's DEPFILE with the command of the README under both
  // of its usual generators, where the source is named nowhere but in the
  // depfile.
  std::vector<BuildTool> tools = {
      {"make",
       "c$#.bmp",
       {{"sprites.txt", "c$#.bmp B 0 0 16 8 hero.fr\nc$#.bmp A 0 0 8 8 tile\n"},
        {"Makefile", ".DELETE_ON_ERROR:\n"
                     "hero.fr tiles.c: sprites.txt\n"
                     "\t" + tileconv + "--strict -f sprites.txt -o tiles.c --depfile=tiles.d\n"
                     "\techo ran >> ran.log\n"
                     "-include tiles.d\n"}},
       {},
       {"make", "hero.fr"},
       "",
       example_fr(),
       "",
       "tiles.c hero.fr: sprites.txt c$$\\#.bmp\nsprites.txt:\nc$$\\#.bmp:\n",
       true},
      {"Ninja",
       "hero.bmp",
       {{"build.ninja", "rule tile\n"
                        "  command = " + tileconv + "--strict --depfile=$out.d $in $out && echo ran >> ran.log\n"
                        "  depfile = $out.d\n"
                        "  deps = gcc\n"
                        "build hero.fr: tile hero.bmp\n"}},
       {},
       {"ninja"},
       "",
       example_fr(5),
       "no work to do",
       "",
       false},
  };
  for (const std::string generator : {"Ninja", "Unix Makefiles"}) {
    tools.push_back({"CMake with " + generator,
                     "src/hero.bmp",
                     {{"src/CMakeLists.txt",
                       "cmake_minimum_required(VERSION 3.20)\nproject(sprites NONE)\n"
                       "add_custom_command(\n  OUTPUT hero.fr\n"
                       "  COMMAND " + tileconv_command_line(false) +
                           "--strict --depfile=hero.d ${CMAKE_CURRENT_SOURCE_DIR}/hero.bmp hero.fr\n"
                       "  COMMAND echo ran >> ran.log\n"
                       "  DEPFILE hero.d)\n"
                       "add_custom_target(tiles ALL DEPENDS hero.fr)\n"}},
                     {"cmake", "-S", "src", "-B", "build", "-G", generator},
                     {"cmake", "--build", "build"},
                     "build/",
                     example_fr(5),
                     "",
                     "",
                     false});
  }
  return tools;
}

// A touched source rebuilds, an untouched one nothing.
void expect_rebuilds_what_the_source_changes(const BuildTool& tool) {
  TempDir dir;
  fs::create_directories((dir.path() / tool.source).parent_path());
  dir.write(tool.source, example_bmp());
  for (const auto& [name, text] : tool.files) dir.write(name, text);
  RunResult result;
  if (!tool.configure.empty()) {
    result = run_command(dir.path(), tool.configure);
    ASSERT_EQ(result.status, 0) << result.console << result.errors;
  }
  const auto build = [&]() { return run_command(dir.path(), tool.build); };
  const auto runs = [&]() {
    return dir.exists(tool.built + "ran.log") ? to_string(dir.read(tool.built + "ran.log")).size() / 4 : 0;
  };
  result = build();
  ASSERT_EQ(result.status, 0) << result.console << result.errors;
  EXPECT_EQ(runs(), 1u);
  EXPECT_EQ(dir.read(tool.built + "hero.fr"), tool.target);
  if (!tool.depfile_text.empty()) {
    EXPECT_EQ(to_string(dir.read("tiles.d")), tool.depfile_text);
  }
  result = build();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(runs(), 1u) << "nothing changed: " << result.console;
  if (!tool.up_to_date.empty()) {
    EXPECT_NE(result.console.find(tool.up_to_date), std::string::npos) << result.console;
  }
  // Two seconds later, so that the file's time is newer on any file system.
  fs::last_write_time(dir.path() / tool.source,
                      fs::last_write_time(dir.path() / (tool.built + "hero.fr")) + std::chrono::seconds(2));
  result = build();
  EXPECT_EQ(result.status, 0) << result.console << result.errors;
  EXPECT_EQ(runs(), 2u) << "the source changed";
  if (!tool.fails_without_source) return;
  fs::remove(dir.path() / tool.source);
  result = build();
  EXPECT_EQ(result.errors.find("No rule to make target"), std::string::npos) << result.errors;
  EXPECT_EQ(runs(), 2u) << "tileconv ran and failed: the source is missing";
  EXPECT_NE(result.status, 0);
  EXPECT_FALSE(dir.exists("hero.fr")) << "make deletes a target whose recipe failed";
}

TEST(Depfile, MakeNinjaAndCMakeRebuildWhatASourceChanges) {
  SKIP_BEHIND_RUNNER("the build tools run the Linux build");
  for (const BuildTool& tool : build_tools()) {
    SCOPED_TRACE(tool.name);
    expect_rebuilds_what_the_source_changes(tool);
  }
}

// A program built from a job list: main.c includes the header alone and
// prints from it and from the listing, which is compiled beside it. The
// build runs tileconv by the name `tileconv`, a wrapper on PATH (or CMake's
// tileconv::tileconv) that notes each run in ran.log.
struct HeaderBuild {
  std::string name;
  std::map<std::string, std::string> files;  // the build's own and the job list; @WRAPPER@ the wrapper's path
  std::string picture;                       // hero.bmp, where the job list names it
  std::vector<std::string> configure;        // none where empty
  std::vector<std::string> build;
  std::string header;                        // where they are built
  std::string listing_object;
  std::string header_object;
  std::string program;
};

const std::string kHeroList = "hero.bmp B 0 0 16 8 hero.fr\nhero.bmp A 0 0 16 8 hero\n";

std::string main_c(const std::string& header) {
  return "#include <stdio.h>\n#include \"" + header +
         "\"\nint main(void) { printf(\"%d %d\\n\", hero_WORDS, hero[0]); return 0; }\n";
}

// The rules of the README: make's grouped targets, with the header a target
// of its own whose recipe is empty; the stamp rule of a make before 4.3;
// Ninja's rule with restat; and tileconv_add_job_list under CMake's two
// generators, with the job list beside its picture.
std::vector<HeaderBuild> header_builds() {
  const std::string compile = "\ngame: main.o tiles.o\n\t$(CC) -o $@ main.o tiles.o\n\nmain.o: main.c tiles.h\n";
  const std::string tileconv = "tileconv --strict -f sprites.txt -o tiles.c --c-style=const --header=tiles.h "
                               "--depfile=tiles.d\n";
  std::vector<HeaderBuild> builds = {
      {"make",
       {{"sprites.txt", kHeroList},
        {"main.c", main_c("tiles.h")},
        {"Makefile", ".DELETE_ON_ERROR:\n" + compile + "\ntiles.c hero.fr &: sprites.txt\n\t" + tileconv +
                         "\ntiles.h: tiles.c ;\n\n-include tiles.d\n"}},
       "hero.bmp", {}, {"make", "-j4"}, "tiles.h", "tiles.o", "main.o", "game"},
      {"make before 4.3",
       {{"sprites.txt", kHeroList},
        {"main.c", main_c("tiles.h")},
        {"Makefile", ".DELETE_ON_ERROR:\n" + compile + "\ntiles.c tiles.h hero.fr: tiles.stamp ;\n\n" +
                         "tiles.stamp: sprites.txt\n\t" + tileconv +
                         "\tsed -E '1s/^([^\\\\:]|\\\\.)*:/tiles.stamp:/' tiles.d > tiles.stamp.d\n\ttouch $@\n\n"
                         "-include tiles.stamp.d\n"}},
       "hero.bmp", {}, {"make", "-j4"}, "tiles.h", "tiles.o", "main.o", "game"},
      {"Ninja",
       {{"sprites.txt", kHeroList},
        {"main.c", main_c("tiles.h")},
        {"build.ninja", "rule tileconv\n  command = " + tileconv + "  depfile = tiles.d\n  deps = gcc\n  restat = 1\n\n"
                        "rule cc\n  command = cc -MD -MF $out.d -c $in -o $out\n  depfile = $out.d\n  deps = gcc\n\n"
                        "rule link\n  command = cc -o $out $in\n\n"
                        "build tiles.c tiles.h hero.fr: tileconv sprites.txt\nbuild tiles.o: cc tiles.c\n"
                        "build main.o: cc main.c | tiles.h\nbuild game: link main.o tiles.o\n"}},
       "hero.bmp", {}, {"ninja"}, "tiles.h", "tiles.o", "main.o", "game"},
  };
  for (const std::string generator : {"Ninja", "Unix Makefiles"}) {
    builds.push_back({"tileconv_add_job_list with " + generator,
                      {{"src/gfx/sprites.txt", kHeroList},
                       {"src/main.c", main_c("sprites.h")},
                       {"src/CMakeLists.txt",
                        "cmake_minimum_required(VERSION 3.20)\nproject(game C)\n"
                        "add_executable(tileconv::tileconv IMPORTED)\n"
                        "set_target_properties(tileconv::tileconv PROPERTIES IMPORTED_LOCATION \"@WRAPPER@\")\n"
                        "find_package(tileconv 4 REQUIRED)\nadd_executable(game main.c)\n"
                        "tileconv_add_job_list(game gfx/sprites.txt HEADER sprites.h)\n"}},
                      "src/gfx/hero.bmp",
                      {"cmake", "-S", "src", "-B", "build", "-G", generator},
                      {"cmake", "--build", "build"},
                      "build/sprites.h",
                      "build/CMakeFiles/game.dir/sprites.c.o",
                      "build/CMakeFiles/game.dir/main.c.o",
                      "build/game"});
  }
  return builds;
}

// Writes `bytes` as `name` until its time is later than `than`'s, as a
// change made after the build on a file system of any precision.
void write_later(const TempDir& dir, const std::string& name, const Bytes& bytes, const std::string& than) {
  for (int attempt = 0; attempt < 40; ++attempt) {
    dir.write(name, bytes);
    if (fs::last_write_time(dir.path() / name) > fs::last_write_time(dir.path() / than)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// The wrapper, the build's files and the picture in `dir`, the build
// configured where it is configured; the environment that finds the wrapper
// first.
RunLimits set_up(const HeaderBuild& tool, const TempDir& dir, const TempDir& prefix) {
  const fs::path wrapper = dir.path() / "bin" / "tileconv";
  fs::create_directories(wrapper.parent_path());
  dir.write("bin/tileconv", "#!/bin/sh\necho ran >> '" + (dir.path() / "ran.log").string() + "'\nexec " +
                                tileconv_command_line() + "\"$@\"\n");
  fs::permissions(wrapper, fs::perms::owner_all, fs::perm_options::add);
  for (const auto& [name, text] : tool.files) {
    fs::create_directories((dir.path() / name).parent_path());
    std::string content = text;
    if (const std::size_t at = content.find("@WRAPPER@"); at != std::string::npos) content.replace(at, 9, wrapper.string());
    dir.write(name, content);
  }
  dir.write(tool.picture, example_bmp());
  RunLimits limits;
  limits.environment.push_back("PATH=" + wrapper.parent_path().string() + ":" + std::getenv("PATH"));
  if (!tool.configure.empty()) {
    std::vector<std::string> configure = tool.configure;
    configure.push_back("-DCMAKE_PREFIX_PATH=" + prefix.path().string());
    const RunResult result = run_command(dir.path(), configure, limits);
    EXPECT_EQ(result.status, 0) << result.console << result.errors;
  }
  return limits;
}

// Built, then a picture changed without changing any array's length: the
// job list runs once and only the listing's object is compiled again (the
// program prints the new word all the same); then nothing runs.
void expect_only_the_listing_compiled_again(const HeaderBuild& tool, const TempDir& prefix) {
  TempDir dir;
  const RunLimits limits = set_up(tool, dir, prefix);
  const auto run = [&](const std::vector<std::string>& words) { return run_command(dir.path(), words, limits); };
  const auto runs = [&]() { return dir.exists("ran.log") ? to_string(dir.read("ran.log")).size() / 4 : 0; };
  const std::size_t configured = runs();
  RunResult result = run(tool.build);
  ASSERT_EQ(result.status, 0) << result.console << result.errors;
  EXPECT_EQ(runs(), configured + 1);
  EXPECT_EQ(run({(dir.path() / tool.program).string()}).console, "32 8961\n");  // hero[0] is 0x2301
  const auto time_of = [&](const std::string& name) { return fs::last_write_time(dir.path() / name); };
  const auto header = time_of(tool.header), header_object = time_of(tool.header_object);
  auto listing_object = time_of(tool.listing_object);
  BmpRecipe other_pixels;
  other_pixels.colours = example_colours();
  other_pixels.pixel = [](int, int) { return std::uint8_t{3}; };
  write_later(dir, tool.picture, build_bmp(other_pixels), tool.listing_object);
  result = run(tool.build);
  ASSERT_EQ(result.status, 0) << result.console << result.errors;
  EXPECT_EQ(runs(), configured + 2) << result.console;
  EXPECT_EQ(time_of(tool.header), header) << "the header holds the same bytes";
  EXPECT_EQ(time_of(tool.header_object), header_object) << "compiled again: " << result.console;
  EXPECT_NE(time_of(tool.listing_object), listing_object) << result.console;
  EXPECT_EQ(run({(dir.path() / tool.program).string()}).console, "32 13107\n");  // 0x3333
  listing_object = time_of(tool.listing_object);
  const auto program = time_of(tool.program);
  result = run(tool.build);
  EXPECT_EQ(result.status, 0) << result.console << result.errors;
  EXPECT_EQ(runs(), configured + 2) << "nothing changed: " << result.console;
  EXPECT_EQ(time_of(tool.listing_object), listing_object) << result.console;
  EXPECT_EQ(time_of(tool.program), program) << result.console;
}

TEST(Header, APictureEditedCompilesTheListingAloneAgain) {
  SKIP_BEHIND_RUNNER("the build tools run the Linux build");
  TempDir prefix;
  const RunResult installed = run_command(prefix.path(), {"cmake", "--install", TILECONV_BINARY_DIR, "--prefix", "."});
  ASSERT_EQ(installed.status, 0) << installed.console << installed.errors;
  for (const HeaderBuild& tool : header_builds()) {
    SCOPED_TRACE(tool.name);
    expect_only_the_listing_compiled_again(tool, prefix);
  }
}

// The include guard of a header whose name starts with a digit starts with a
// letter all the same: a C name.
TEST(Header, TheGuardOfANameStartingWithADigitIsACName) {
  TempDir dir;
  dir.write("p.bmp", example_bmp());
  dir.write("format.txt", std::string("p.bmp A 0 0 16 8 t\n"));
  const RunResult result = run_tileconv(dir, {"--header=8x8.h"});
  ASSERT_EQ(result.status, 0) << result.console;
  const std::string header = to_string(dir.read("8x8.h"));
  EXPECT_NE(header.find(crlf("#ifndef TILES_8X8_H\n#define TILES_8X8_H\n")), std::string::npos) << header;
  EXPECT_NE(header.find(crlf("#define t_TILES 2\n#define t_WORDS 32\nextern short pal_t[];\nextern short t[];\n")),
            std::string::npos)
      << header;
}

}  // namespace
}  // namespace tileconv::test
