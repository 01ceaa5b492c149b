// --sources-from=DIR: a job list beside its pictures, run from elsewhere.
// The sources of its records and its records' palette files are read from
// DIR; the outputs, and every path of the command line, stay relative to
// the working directory; the messages name a source as the list writes it,
// and the depfile names it absolute.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "expected.h"
#include "run_tool.h"

namespace tileconv::test {
namespace {

namespace fs = std::filesystem;

const std::string kJobList = "hero.bmp A 0 0 16 8 chr\nhero.bmp B 0 0 16 8 chr.fr\n";

// The example's sixteen colours in reverse order, and rotated by one: two
// palettes that change every index of the example, each its own way.
const std::string kReversedPalette =
    "EE9911\nD0E0F0\n030201\n7F7F7F\nABCDEF\n302010\nDEBC9A\n3264C8\n"
    "808080\n2F1F0F\nFFFFFF\n563412\n0000FF\n00FF00\nFF0000\n000000\n";
const std::string kRotatedPalette = kReversedPalette.substr(7) + kReversedPalette.substr(0, 7);

// Every regular file under `dir`, by its path inside it.
std::vector<std::string> files_under(const fs::path& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), dir).generic_string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The directory as the program under test names it when it runs there (a
// Windows executable under Wine sees the Linux file system as drive Z:); the
// program joins a relative path to it with '/', as every system reads it.
std::string as_the_program_names_it(const fs::path& dir) {
  std::string path = fs::canonical(dir).string();
  if (!runs_behind_runner()) return path;
  std::replace(path.begin(), path.end(), '/', '\\');
  return "Z:" + path;
}

// The job list in gfx/ beside its picture, run from the directory above it
// (or from out/ with -C): the listing and the FR file land where the run
// runs, gfx/ gets nothing, and the bytes are those of a run beside the
// picture without the option. A record on the command line takes the
// option too, its whole-picture form measuring the picture in DIR.
TEST(SourcesFrom, TheSourcesComeFromDirTheOutputsGoHere) {
  struct Case {
    std::string name;
    std::vector<std::string> arguments;  // "@gfx" stands for gfx/'s absolute path
    std::string job_list;                // gfx/list.txt; none where empty
    std::string outputs;                 // where they land: "" or "out/"
    Bytes fr;
  };
  TempDir elsewhere;  // a picture outside gfx/, named by its absolute path
  elsewhere.write("far.bmp", example_bmp());
  const std::string far = fs::canonical(elsewhere.path() / "far.bmp").string();
  const std::string far_list = far + " A 0 0 16 8 chr\n" + far + " B 0 0 16 8 chr.fr\n";
  const std::vector<Case> cases = {
      {"a job list in gfx", {"-f", "gfx/list.txt", "--sources-from=gfx"}, kJobList, "", example_fr()},
      {"DIR with a slash at its end", {"-f", "gfx/list.txt", "--sources-from", "gfx/"}, kJobList, "", example_fr()},
      {"DIR relative to -C", {"-C", "out", "-f", "../gfx/list.txt", "--sources-from=../gfx"}, kJobList, "out/",
       example_fr()},
      {"an absolute DIR", {"-f", "gfx/list.txt", "--sources-from", "@gfx"}, kJobList, "", example_fr()},
      {"an absolute source stays absolute", {"-f", "gfx/list.txt", "--sources-from=gfx"}, far_list, "", example_fr()},
      {"a record on the command line", {"--sources-from=gfx", "hero.bmp", "B", "0", "0", "16", "8", "chr.fr"}, "", "",
       example_fr()},
      {"a whole picture on the command line", {"--sources-from=gfx", "hero.bmp", "chr.fr"}, "", "", example_fr(5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fs::create_directories(dir.path() / "gfx");
    fs::create_directories(dir.path() / "out");
    dir.write("gfx/hero.bmp", example_bmp());
    if (!c.job_list.empty()) dir.write("gfx/list.txt", c.job_list);
    std::vector<std::string> arguments = c.arguments;
    std::replace(arguments.begin(), arguments.end(), std::string("@gfx"), fs::canonical(dir.path() / "gfx").string());
    const RunResult result = run_tileconv(dir, arguments);
    EXPECT_EQ(result.status, 0) << result.console << result.errors;
    EXPECT_EQ(result.console, "");
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(dir.read(c.outputs + "chr.fr"), c.fr);
    if (!c.job_list.empty()) {
      EXPECT_EQ(to_string(dir.read(c.outputs + "output.txt")), example_listing());
    }
    const std::vector<std::string> inputs =
        c.job_list.empty() ? std::vector<std::string>{"hero.bmp"} : std::vector<std::string>{"hero.bmp", "list.txt"};
    EXPECT_EQ(files_under(dir.path() / "gfx"), inputs) << "nothing is written beside the sources";
  }
}

// --palette is the command line's, relative to the working directory; a
// record's palette= is the job list's, read from DIR. --list-outputs names
// the outputs as ever.
TEST(SourcesFrom, ARecordsPaletteComesFromDirTheCommandLinesFromHere) {
  TempDir dir;
  fs::create_directories(dir.path() / "gfx");
  dir.write("gfx/hero.bmp", example_bmp());
  dir.write("gfx/mine.hex", kReversedPalette);
  dir.write("here.hex", kRotatedPalette);
  dir.write("gfx/list.txt", std::string("#tileconv format=2\nhero.bmp A 0 0 16 8 chr palette=mine.hex\n"
                                        "hero.bmp A 0 0 16 8 all\n"));
  // The same run beside the files, without the option, gives the bytes.
  TempDir beside;
  beside.write("hero.bmp", example_bmp());
  beside.write("mine.hex", kReversedPalette);
  beside.write("here.hex", kRotatedPalette);
  beside.write("list.txt", to_string(dir.read("gfx/list.txt")));
  const RunResult expected = run_tileconv(beside, {"-f", "list.txt", "--palette=here.hex"});
  ASSERT_EQ(expected.status, 0) << expected.console;
  RunResult result = run_tileconv(dir, {"-f", "gfx/list.txt", "--sources-from=gfx", "--palette=here.hex"});
  EXPECT_EQ(result.status, 0) << result.console;
  EXPECT_EQ(result.console, "");
  EXPECT_EQ(dir.read("output.txt"), beside.read("output.txt"));
  const std::string listing = to_string(dir.read("output.txt"));
  EXPECT_NE(listing.substr(0, listing.find("short chr")), listing.substr(listing.find("short pal_all")))
      << "the record's palette is not the command line's";
  result = run_tileconv(dir, {"-f", "gfx/list.txt", "--sources-from=gfx", "--palette=gfx/mine.hex",
                              "--list-outputs", "--header=s.h", "--depfile=s.d"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.console, "output.txt\ns.h\ns.d\n");
}

// The messages name a source as the job list writes it; a palette file
// that cannot be read is named as the run looked for it.
TEST(SourcesFrom, MessagesNameTheSourcesAsTheListWritesThem) {
  TempDir dir;
  fs::create_directories(dir.path() / "gfx");
  dir.write("gfx/hero.bmp", example_bmp());
  dir.write("hero.bmp", std::string("not the picture: the one in gfx is read"));
  dir.write("gfx/list.txt", std::string("hero.bmp A 0 0 16 8 chr\nhero.bmp B 0 0 12 8 odd.fr\n"
                                        "none.bmp B 0 0 8 8 z.fr\nhero.bmp A 0 0 16 8 after\n"));
  RunResult result = run_tileconv(dir, {"-f", "gfx/list.txt", "--sources-from=gfx", "-v", "--messages=en"});
  EXPECT_EQ(result.status, kExitMissingSource);
  EXPECT_EQ(result.errors, system_lines("gfx/list.txt:1: hero.bmp -> chr: tiles written: 2\n"
                                        "gfx/list.txt:2: hero.bmp -> odd.fr: the region 0,0 12x8 of hero.bmp is not a "
                                        "multiple of 8 wide and high\n"
                                        "gfx/list.txt:3: none.bmp -> z.fr: none.bmp not found; the run stops here\n"));
  EXPECT_EQ(to_string(dir.read("output.txt")), example_listing());
  result = run_tileconv(dir, {"-f", "gfx/list.txt", "--sources-from=gfx"});
  EXPECT_EQ(result.console, kNotMultipleOf8 + "none.bmp" + kNotFound);
  dir.write("gfx/list.txt", std::string("#tileconv format=2\nhero.bmp A 0 0 16 8 chr palette=none.hex\n"));
  result = run_tileconv(dir, {"-f", "gfx/list.txt", "--sources-from=gfx", "--messages=en"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.errors, system_lines("gfx/list.txt:2:33: cannot read the palette file gfx/none.hex\n"));
}

// On POSIX a backslash of a list written on Windows is read as '/' where
// the path names no file: in DIR, the FR target read the same way and
// still relative to the working directory.
TEST(SourcesFrom, AReadingOfASourceIsFoundInDir) {
  SKIP_BEHIND_RUNNER("backslashes are separators on Windows");
  TempDir dir;
  fs::create_directories(dir.path() / "gfx" / "sub");
  fs::create_directories(dir.path() / "out");
  dir.write("gfx/sub/hero.bmp", example_bmp());
  dir.write("gfx/list.txt", std::string("sub\\hero.bmp B 0 0 16 8 out\\chr.fr\n"));
  const RunResult result = run_tileconv(dir, {"-f", "gfx/list.txt", "--sources-from=gfx", "-v", "--messages=en"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.errors, "gfx/list.txt:1: sub\\hero.bmp -> out\\chr.fr: tiles written: 2; found as gfx/sub/hero.bmp\n");
  EXPECT_EQ(dir.read("out/chr.fr"), example_fr());
}

// The depfile names the sources and the records' palette files absolute,
// escaped as every path is, so that make and Ninja find them from any
// directory; the job list, --palette and the outputs as the command line
// and the list name them. A directory whose absolute path make or Ninja
// would read otherwise gets no depfile.
TEST(SourcesFrom, TheDepfileNamesTheSourcesAbsolute) {
  TempDir dir;
  fs::create_directories(dir.path() / "my gfx");
  dir.write("my gfx/hero.bmp", example_bmp());
  dir.write("my gfx/mine.hex", std::string("000000\nFF0000\n"));
  dir.write("here.hex", std::string("000000\n00FF00\n"));
  dir.write("my gfx/list.txt", std::string("#tileconv format=2\nhero.bmp A 0 0 16 8 chr palette=mine.hex\n"
                                           "hero.bmp B 0 0 16 8 chr.fr\n"));
  const std::vector<std::string> arguments = {"-f", "my gfx/list.txt", "--sources-from=my gfx", "--palette=here.hex",
                                              "--depfile=out.d"};
  RunResult result = run_tileconv(dir, arguments);
  ASSERT_EQ(result.status, 0) << result.console;
  const std::string gfx = as_the_program_names_it(dir.path()) + "/my\\ gfx/";
  const std::string sources = gfx + "hero.bmp here.hex " + gfx + "mine.hex";
  EXPECT_EQ(to_string(dir.read("out.d")), "output.txt chr.fr: my\\ gfx/list.txt " + sources + "\nmy\\ gfx/list.txt:\n" +
                                              gfx + "hero.bmp:\nhere.hex:\n" + gfx + "mine.hex:\n");
  // Without the option the sources are named as the run opened them.
  dir.write("hero.bmp", example_bmp());
  dir.write("list.txt", std::string("hero.bmp B 0 0 16 8 chr.fr\n"));
  ASSERT_EQ(run_tileconv(dir, {"-f", "list.txt", "--depfile=out.d"}).status, 0);
  EXPECT_EQ(to_string(dir.read("out.d")), "output.txt chr.fr: list.txt hero.bmp\nlist.txt:\nhero.bmp:\n");
  // Run from a directory whose name holds '%', a pattern to make.
  fs::create_directories(dir.path() / "100%");
  result = run_tileconv(dir, {"-C", "100%", "-f", "../list.txt", "--sources-from=..", "--depfile=out.d",
                              "--messages=en"});
  EXPECT_EQ(result.status, kExitMissingSource);
  const std::string place = as_the_program_names_it(dir.path() / "100%") + "/";
  EXPECT_EQ(result.errors, system_lines("tileconv: the depfile out.d is not written: the path " + place +
                                        "../hero.bmp holds '%', which make or Ninja reads otherwise\n"));
  EXPECT_FALSE(dir.exists("100%/out.d"));
  EXPECT_EQ(dir.read("100%/chr.fr"), example_fr());
}

// What the run compares its outputs with is the sources as it opens them:
// an FR target, a listing or a header that names a source in DIR is
// refused, and so is a target that would make the source that names no
// file yet.
TEST(SourcesFrom, NoOutputReplacesASourceInDir) {
  struct Case {
    std::string name;
    std::string job_list;
    std::vector<std::string> options;
    std::string refused;  // the path its message names
  };
  const std::vector<Case> cases = {
      {"an FR target", "pic.fr B 0 0 16 8 gfx/pic.fr\n", {}, "gfx/pic.fr"},
      {"the listing", "pic.fr A 0 0 16 8 chr\n", {"-o", "gfx/pic.fr"}, "gfx/pic.fr"},
      {"the header", "pic.fr A 0 0 16 8 chr\n", {"--header=gfx/pic.fr"}, "gfx/pic.fr"},
      {"a source that names no file yet", "pic.fr B 0 0 16 8 gfx/later.fr\nlater.fr B 0 0 16 8 t.fr\n", {},
       "gfx/later.fr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fs::create_directories(dir.path() / "gfx");
    dir.write("gfx/pic.fr", example_bmp());  // a picture, whatever its name
    dir.write("gfx/list.txt", c.job_list);
    std::vector<std::string> arguments = {"-f", "gfx/list.txt", "--sources-from=gfx"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const RunResult result = run_tileconv(dir, arguments);
    EXPECT_EQ(result.status, 255) << "an output that cannot be created";
    EXPECT_NE(result.console.find(message(c.refused, kCannotCreate)), std::string::npos) << result.console;
    EXPECT_EQ(dir.read("gfx/pic.fr"), example_bmp());
    EXPECT_FALSE(dir.exists("gfx/later.fr"));
  }
}

// tileview --jobs reads the list as the run did: with the option, it draws
// what the run wrote here from the sources in DIR, the same pictures as a
// run beside them draws.
TEST(SourcesFrom, TileviewDrawsTheRunFromDir) {
  TempDir dir;
  fs::create_directories(dir.path() / "gfx");
  dir.write("gfx/hero.bmp", example_bmp());
  dir.write("gfx/list.txt", kJobList);
  ASSERT_EQ(run_tileconv(dir, {"-f", "gfx/list.txt", "--sources-from=gfx"}).status, 0);
  const RunResult result = run_tileview(dir, {"--jobs", "-f", "gfx/list.txt", "--sources-from=gfx", "pages"});
  EXPECT_EQ(result.status, 0) << result.errors;
  TempDir beside;
  beside.write("hero.bmp", example_bmp());
  beside.write("list.txt", kJobList);
  ASSERT_EQ(run_tileconv(beside, {"-f", "list.txt"}).status, 0);
  ASSERT_EQ(run_tileview(beside, {"--jobs", "-f", "list.txt", "pages"}).status, 0);
  for (const std::string picture : {"0001-chr.png", "0001-chr-source.png", "0002-chr.fr.png", "0002-chr.fr-source.png"}) {
    SCOPED_TRACE(picture);
    ASSERT_TRUE(dir.exists("pages/" + picture));
    EXPECT_EQ(dir.read("pages/" + picture), beside.read("pages/" + picture));
  }
}

// The option's value is a directory, and tileview takes it with --jobs
// alone.
TEST(SourcesFrom, UsageErrors) {
  struct Case {
    bool tileview;
    std::vector<std::string> arguments;
    std::string error;
  };
  const std::vector<Case> cases = {
      {false, {"--sources-from="}, "tileconv: option '--sources-from' needs a directory\n"
                                   "Try 'tileconv --help' for more information.\n"},
      {false, {"--sources-from"}, "tileconv: option '--sources-from' needs a value\n"
                                  "Try 'tileconv --help' for more information.\n"},
      {true, {"--jobs", "--sources-from=", "pages"}, "tileview: --sources-from needs a directory\n"},
      {true, {"--sources-from=gfx", "chr.fr", "out.png"}, "tileview: --sources-from goes with --jobs (see --help)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    TempDir dir;
    dir.write("chr.bmp", example_bmp());
    dir.write("format.txt", std::string("chr.bmp B 0 0 16 8 chr.fr\n"));
    const RunResult result = c.tileview ? run_tileview(dir, c.arguments) : run_tileconv(dir, c.arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.errors, c.tileview ? c.error : crlf(c.error));
    EXPECT_FALSE(dir.exists("chr.fr"));
    EXPECT_FALSE(dir.exists("pages"));
  }
}

}  // namespace
}  // namespace tileconv::test
