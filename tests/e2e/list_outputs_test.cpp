// --list-outputs: the files a run would write, learnt before any run (CMake
// reads them at configure time), with nothing written.
#include <gtest/gtest.h>

#include <filesystem>

#include "expected.h"
#include "run_tool.h"

namespace tileconv::test {
namespace {

namespace fs = std::filesystem;

// The listing first, every FR target once in the order of the records, then
// the header and the depfile; no file is written or removed.
TEST(ListOutputs, NamesEveryOutputOnceAndWritesNothing) {
  TempDir dir;
  dir.write("chr.bmp", example_bmp());
  dir.write("hero.fr", std::string("from an earlier run"));
  dir.write("format.txt", std::string("chr.bmp B 0 0 16 8 hero.fr\nchr.bmp A 0 0 16 8 chr\n"
                                      "chr.bmp B 0 0 8 8 b.fr\nchr.bmp B 0 0 8 8 hero.fr\n"));
  const RunResult result =
      run_tileconv(dir, {"--list-outputs", "--header=tiles h.h", "--depfile=tiles.d", "-o", "tiles;1.c"});
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.console, "tiles;1.c\nhero.fr\nb.fr\ntiles h.h\ntiles.d\n");
  EXPECT_FALSE(dir.exists("tiles;1.c"));
  EXPECT_FALSE(dir.exists("tiles h.h"));
  EXPECT_FALSE(dir.exists("tiles.d"));
  EXPECT_EQ(to_string(dir.read("hero.fr")), "from an earlier run");
}

// Without options: the listing and the FR targets of format.txt, and lines
// that end in LF in the Shift_JIS form too.
TEST(ListOutputs, LinesEndInLineFeedsInEveryForm) {
  TempDir dir;
  dir.write("chr.bmp", example_bmp());
  dir.write("format.txt", std::string("chr.bmp B 0 0 16 8 chr.fr\n"));
  for (const std::string form : {"sjis", "utf8", "en"}) {
    const RunResult result = run_tileconv(dir, {"--list-outputs", "--messages=" + form});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, "output.txt\nchr.fr\n") << form;
  }
  EXPECT_FALSE(dir.exists("output.txt"));
  EXPECT_FALSE(dir.exists("chr.fr"));
}

// The job list read as a run reads it: after -C, from -f, up to Ctrl-Z, its
// names' bytes as they are.
TEST(ListOutputs, ReadsTheJobListAsARunDoes) {
  TempDir dir;
  fs::create_directories(dir.path() / "sub");
  dir.write("sub/chr.bmp", example_bmp());
  dir.write("sub/list.txt", std::string("chr.bmp B 0 0 16 8 \x83\x5C\x95\x5C.fr\n"
                                        "chr.bmp B 0 0 16 8 \xE3\x82\xBD.fr\n\x1A"
                                        "chr.bmp B 0 0 16 8 after.fr\n"));
  const RunResult result = run_tileconv(dir, {"-C", "sub", "--list-outputs", "-f", "list.txt"});
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(result.console, "output.txt\n\x83\x5C\x95\x5C.fr\n\xE3\x82\xBD.fr\n");
}

// A record on the command line: an FR record leaves the listing alone,
// unless -o names it; a listing record writes to it.
TEST(ListOutputs, ARecordOnTheCommandLine) {
  TempDir dir;
  dir.write("chr.bmp", example_bmp());
  EXPECT_EQ(run_tileconv(dir, {"--list-outputs", "chr.bmp", "chr.fr"}).console, "chr.fr\n");
  EXPECT_EQ(run_tileconv(dir, {"--list-outputs", "-o", "t.c", "chr.bmp", "chr.fr"}).console, "t.c\nchr.fr\n");
  EXPECT_EQ(run_tileconv(dir, {"--list-outputs", "chr.bmp", "A", "0", "0", "8", "8", "chr"}).console,
            "output.txt\n");
  EXPECT_FALSE(dir.exists("chr.fr"));
  EXPECT_FALSE(dir.exists("output.txt"));
}

// A source missing now may be made by the build before the run reads it: its
// record and those after it count. An incomplete record ends what any run
// reads; the records before it count, as a run writes them before it stops.
TEST(ListOutputs, MissingSourcesCountIncompleteRecordsEndTheList) {
  TempDir dir;
  dir.write("chr.bmp", example_bmp());
  dir.write("format.txt", std::string("chr.bmp B 0 0 16 8 a.fr\nmade.bmp B 0 0 16 8 b.fr\n"
                                      "chr.bmp B 0 0 16 8 c.fr\nchr.bmp B 0 x 16 8 d.fr\nchr.bmp B 0 0 16 8 e.fr\n"));
  const RunResult result = run_tileconv(dir, {"--list-outputs"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.console, "output.txt\na.fr\nb.fr\nc.fr\n");
  EXPECT_EQ(result.errors, "");
}

// No job list: the run's message and status; a path of the command line
// that holds a line end cannot be a line: a usage error.
TEST(ListOutputs, NoJobListAndPathsOfTwoLines) {
  TempDir dir;
  RunResult result = run_tileconv(dir, {"--list-outputs", "--messages=en"});
  EXPECT_EQ(result.status, 27);
  EXPECT_EQ(result.console, "");
  EXPECT_NE(result.errors.find("format.txt"), std::string::npos) << result.errors;
  dir.write("format.txt", std::string(""));
  result = run_tileconv(dir, {"--list-outputs", "--messages=en", "--header=a\nb.h"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.console, "");
  EXPECT_EQ(result.errors, "tileconv: option '--list-outputs' cannot list the path 'a\\x0Ab.h', which holds a line end\n"
                           "Try 'tileconv --help' for more information.\n");
  EXPECT_EQ(run_tileconv(dir, {"--list-outputs", "--messages=en", "-o", "a\rb.c"}).status, 2);
}

}  // namespace
}  // namespace tileconv::test
