// Two outputs of a run that are one file: a fault of a list of format 2
// and an error of a record on the command line, found before anything
// runs; in a list of today's format the later output cannot be created.
// Two records of one FR target keep the last, as ever.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "expected.h"
#include "run_tool.h"

namespace fs = std::filesystem;

namespace tileconv::test {
namespace {

const std::string kMark = "#tileconv format=2\n";

// One list that must be turned away. The cases fill the fields by position, so a new field belongs
// at the end, with a default, or every case has to change.
struct ListCase {
  std::string name;
  std::string records;  // after the mark, each on a line from line 2
  std::vector<std::string> options;
  std::string fault;  // the line on standard error, without its line end
  bool posix_only = false;
  // Runs in the fresh directory before the tool does. The default does nothing rather than being
  // empty, because calling an empty std::function throws.
  std::function<void(const TempDir&)> prepare = [](const TempDir&) {};
};

TEST(OutputClashes, InAListOfFormat2TheyAreFaultsAndNothingRuns) {
  // A fault names the later of the two records, with the column where the clashing name is
  // written. In "chr.bmp A 0 0 16 8 b.fr tiles=unique map=m.map" the value after "map=" starts at
  // column 42, and after "tileset=" it would be 46. An FR file or a palettes file, whose name
  // comes from the FR target, is reported at column 1. A clash with an option is reported at the
  // record too.
  const std::vector<ListCase> cases = {
      {"a tileset that is a record's palettes file",
       "chr.bmp A 0 0 16 8 p.fr palettes=4\nchr.bmp A 0 0 16 8 t.fr tiles=unique tileset=p.fr.pal\n",
       {},
       "format.txt:3:46: the tileset p.fr.pal is also the palettes file of the record on line 2"},
      {"a palettes file that is a tileset written before it",
       "chr.bmp A 0 0 16 8 t.fr tiles=unique tileset=p.fr.pal\nchr.bmp A 0 0 16 8 p.fr palettes=4\n",
       {},
       "format.txt:3:1: the palettes file p.fr.pal is also the file of the tileset p.fr.pal"},
      {"two records of one map",
       "chr.bmp A 0 0 16 8 a.fr tiles=unique map=m.map\nchr.bmp A 0 0 16 8 b.fr tiles=unique map=m.map\n",
       {},
       "format.txt:3:42: the map m.map is also the map of the record on line 2"},
      {"a map that is an earlier record's FR file",
       "chr.bmp A 0 0 16 8 o.fr\nchr.bmp A 0 0 16 8 b.fr tiles=unique map=o.fr\n",
       {},
       "format.txt:3:42: the map o.fr is also the FR file of the record on line 2"},
      {"an FR file that is an earlier record's map",
       "chr.bmp A 0 0 16 8 b.fr tiles=unique map=o.fr\nchr.bmp A 0 0 16 8 o.fr\n",
       {},
       "format.txt:3:1: the FR file o.fr is also the map of the record on line 2"},
      {"a map that is another record's palettes file",
       "chr.bmp A 0 0 16 8 a.fr palettes=2\nchr.bmp A 0 0 16 8 b.fr tiles=unique map=a.fr.pal\n",
       {},
       "format.txt:3:42: the map a.fr.pal is also the palettes file of the record on line 2"},
      {"a map that is the depfile", "chr.bmp A 0 0 16 8 a.fr tiles=unique map=d.d\n", {"--depfile=d.d"},
       "format.txt:2:42: the map d.d is also the --depfile file"},
      {"a map that is the header", "chr.bmp A 0 0 16 8 a.fr tiles=unique map=tiles.h\n", {"--header=tiles.h"},
       "format.txt:2:42: the map tiles.h is also the --header file"},
      {"a map that is the listing", "chr.bmp A 0 0 16 8 a.fr tiles=unique map=out.txt\n", {"-o", "out.txt"},
       "format.txt:2:42: the map out.txt is also the listing"},
      {"an FR file that is the depfile", "chr.bmp A 0 0 16 8 a.fr\n", {"--depfile=a.fr"},
       "format.txt:2:1: the FR file a.fr is also the --depfile file"},
      {"a map that is a link to another record's FR file",
       "chr.bmp A 0 0 16 8 o.fr\nchr.bmp A 0 0 16 8 b.fr tiles=unique map=link.map\n",
       {},
       "format.txt:3:42: the map link.map is also the FR file of the record on line 2",
       true,
       [](const TempDir& dir) {
         // The old content gives the link a real file to lead to, and is compared after the run to
         // show that nothing wrote through either name.
         dir.write("o.fr", std::string("old"));
         // A relative target is resolved from the link's own directory, so this leads to the o.fr
         // beside it. The two names differ as text, and the clash shows only once the link is
         // followed.
         fs::create_symlink("o.fr", dir.path() / "link.map");
       }},
      {"a map that is a hard link to another record's map",
       "chr.bmp A 0 0 16 8 a.fr tiles=unique map=m.map\nchr.bmp A 0 0 16 8 b.fr tiles=unique map=n.map\n",
       {},
       "format.txt:3:42: the map n.map is also the map of the record on line 2",
       false,
       [](const TempDir& dir) {
         // A hard link can only be made to a file that exists, so this comes first.
         dir.write("m.map", std::string("old"));
         // Neither name is a link to the other here, so following links would not reveal the
         // clash; the two names have to be recognised as one file.
         fs::create_hard_link(dir.path() / "m.map", dir.path() / "n.map");
       }},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.posix_only && runs_behind_runner()) continue;
    TempDir dir;
    dir.write("chr.bmp", example_bmp());
    // The old text marks the listing's default place: a run that got as far as writing its listing
    // there would replace it.
    dir.write("output.txt", std::string("old listing"));
    c.prepare(dir);
    const std::string job_list = kMark + c.records;
    dir.write("format.txt", job_list);
    std::vector<std::string> arguments = c.options;
    // The faults are compared word for word in English, so the language is fixed.
    arguments.push_back("--messages=en");
    const RunResult result = run_tileconv(dir, arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.console, "");
    EXPECT_EQ(result.errors, system_lines(c.fault + "\n"));
    EXPECT_EQ(to_string(dir.read("output.txt")), "old listing") << "nothing ran";
    for (const char* output : {"a.fr", "b.fr", "p.fr", "t.fr", "d.d", "tiles.h", "out.txt", "a.fr.pal"}) {
      EXPECT_FALSE(dir.exists(output)) << output;
    }
    // Only the symbolic link case creates o.fr beforehand. In the other cases an o.fr found here
    // was written by the run, and fails the comparison with "old" as well.
    if (dir.exists("o.fr")) {
      EXPECT_EQ(to_string(dir.read("o.fr")), "old");
    }
    // tileview --jobs draws nothing of such a list.
    const RunResult view = run_tileview(dir, [&] {
      std::vector<std::string> view_arguments = {"--jobs", "pages"};
      for (const std::string& option : c.options) {
        // Keeps the options that name a header or a listing and drops --depfile. "-o" and
        // "out.txt" are separate arguments, so each needs its own test to pass through.
        if (option.rfind("--header", 0) == 0 || option.rfind("-o", 0) == 0 || option == "out.txt") {
          view_arguments.push_back(option);
        }
      }
      return view_arguments;
    }());
    // Without --depfile the viewer has no clash to find in those two lists, so nothing is expected
    // of it there. For the rest it gives status 1, not the 2 of tileconv, and the fault is only
    // searched for within its errors.
    if (c.fault.find("--depfile") == std::string::npos) {
      EXPECT_EQ(view.status, 1);
      EXPECT_NE(view.errors.find(c.fault), std::string::npos) << view.errors;
      EXPECT_FALSE(dir.exists("pages/index.html"));
    }
  }
}

TEST(OutputClashes, RecordsOfOneFrTargetKeepTheLast) {
  TempDir dir;
  dir.write("chr.bmp", example_bmp());
  // The two records differ only in x, 0 and 8, so the files left behind can be told apart by which
  // record made them.
  dir.write("format.txt", kMark + "chr.bmp A 0 0 8 8 a.fr tiles=unique palettes=2\n" +
                              "chr.bmp A 8 0 8 8 a.fr tiles=unique palettes=2\n");
  const RunResult result = run_tileconv(dir, {"--messages=en"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.errors, "");
  // A list holding just the second record gives the expected bytes, for the map and the palettes
  // file as well as the FR file.
  TempDir alone;
  alone.write("chr.bmp", example_bmp());
  alone.write("format.txt", kMark + "chr.bmp A 8 0 8 8 a.fr tiles=unique palettes=2\n");
  // Stops the test here if the reference run fails, as the comparison below would mean nothing.
  ASSERT_EQ(run_tileconv(alone).status, 0);
  for (const char* file : {"a.fr", "a.fr.map", "a.fr.pal"}) EXPECT_EQ(dir.read(file), alone.read(file)) << file;
}

TEST(OutputClashes, ARecordOfTheCommandLineIsAnErrorOfTheCommandLine) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  // The first two clash through derived names: x.fr gives x.fr.map with --tiles=unique and
  // x.fr.pal with --palettes=2. In the third the width of 12 is not a multiple of 8, yet the clash
  // is the error expected.
  const std::vector<Case> cases = {
      {{"--tiles=unique", "--depfile=x.fr.map", "chr.bmp", "x.fr"}, "the map x.fr.map is also the --depfile file"},
      {{"--palettes=2", "--header=x.fr.pal", "chr.bmp", "x.fr"}, "the palettes file x.fr.pal is also the --header file"},
      {{"--depfile=bad.fr", "chr.bmp", "A", "0", "0", "12", "8", "bad.fr"}, "the FR file bad.fr is also the --depfile file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    TempDir dir;
    dir.write("chr.bmp", example_bmp());
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back("--messages=en");
    const RunResult result = run_tileconv(dir, arguments);
    EXPECT_EQ(result.status, 2);
    // There is no list to point into, so the program's name stands where file, line and column
    // would, and the hint about --help follows.
    EXPECT_EQ(result.errors, system_lines("tileconv: " + c.error + "\nTry 'tileconv --help' for more information.\n"));
    for (const char* output : {"x.fr", "x.fr.map", "x.fr.pal", "bad.fr", "output.txt"}) {
      EXPECT_FALSE(dir.exists(output)) << output;
    }
  }
}

// A list of today's format, with the command line's background options:
// the later record's output cannot be created, and the other records go
// on.
TEST(OutputClashes, InAListOfTodaysFormatTheLaterOutputCannotBeCreated) {
  TempDir dir;
  dir.write("chr.bmp", example_bmp());
  // With --tiles=unique the first record also writes a.fr.map, which is the second record's FR
  // target. The third shows that the run goes on after the failure.
  dir.write("format.txt",
            std::string("chr.bmp A 0 0 16 8 a.fr\nchr.bmp A 0 0 16 8 a.fr.map\nchr.bmp A 0 0 16 8 z.fr\n"));
  const RunResult result = run_tileconv(dir, {"--tiles=unique"});
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.console, message("a.fr.map", kCannotCreate));
  TempDir alone;
  alone.write("chr.bmp", example_bmp());
  // The same list without the clashing record; equal files show that the failed record changed
  // nothing of the others, including the a.fr.map it aimed at.
  alone.write("format.txt", std::string("chr.bmp A 0 0 16 8 a.fr\nchr.bmp A 0 0 16 8 z.fr\n"));
  ASSERT_EQ(run_tileconv(alone, {"--tiles=unique"}).status, 0);
  for (const char* file : {"a.fr", "a.fr.map", "z.fr", "z.fr.map"}) {
    EXPECT_EQ(dir.read(file), alone.read(file)) << file << " is the earlier record's";
  }
  // This would be the failed record's own map, so the record is dropped whole and not just its FR
  // file.
  EXPECT_FALSE(dir.exists("a.fr.map.map"));
  // tileview --jobs shows the record as the run had it.
  const RunResult view = run_tileview(dir, {"--jobs", "--tiles=unique", "pages"});
  // The viewer succeeds although the run ended with 255, because the failure becomes part of the
  // page.
  EXPECT_EQ(view.status, 0) << view.errors;
  EXPECT_NE(to_string(dir.read("pages/index.html")).find("cannot create a.fr.map"), std::string::npos);
}

// The header and the depfile never take the name of a map or a palettes
// file of the list's records, whatever became of them.
TEST(OutputClashes, TheHeaderAndTheDepfileNeverTakeTheNameOfAMap) {
  for (const std::string option : {"--depfile", "--header"}) {
    SCOPED_TRACE(option);
    TempDir dir;
    dir.write("chr.bmp", example_bmp());
    // The width of 12 gets the first record turned away, while the second is good.
    dir.write("format.txt", std::string("chr.bmp A 0 0 12 8 a.fr\nchr.bmp A 0 0 16 8 b.fr\n"));
    const RunResult result = run_tileconv(dir, {"--tiles=unique", "--strict", option + "=a.fr.map"});
    EXPECT_EQ(result.status, 255);
    // The record's message comes first, then that of the file the option names: a.fr.map stays
    // refused even though its record failed.
    EXPECT_EQ(result.console, kNotMultipleOf8 + message("a.fr.map", kCannotCreate));
    EXPECT_FALSE(dir.exists("a.fr.map")) << "--strict removed the turned-away record's map";
    EXPECT_TRUE(dir.exists("b.fr.map"));
  }
}

}  // namespace
}  // namespace tileconv::test
