// --list-outputs: the files a run would write, learnt before any run (CMake
// reads them at configure time), with nothing written.
#include <gtest/gtest.h>

#include <chrono>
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
  EXPECT_EQ(result.errors,
            system_lines("tileconv: option '--list-outputs' cannot list the path 'a\\x0Ab.h', which holds a line end\n"
                         "Try 'tileconv --help' for more information.\n"));
  EXPECT_EQ(run_tileconv(dir, {"--list-outputs", "--messages=en", "-o", "a\rb.c"}).status, 2);
}

// The installed CMake package: find_package(tileconv) and
// tileconv_add_job_list() build a job list into a program under Ninja and
// Makefiles; nothing runs again when nothing changed, and a touched picture
// runs its job list alone.
TEST(CMakePackage, AJobListBuildsIntoATarget) {
  SKIP_BEHIND_RUNNER("cmake runs the Linux build");
  TempDir prefix;
  RunResult result = run_command(prefix.path(), {"cmake", "--install", TILECONV_BINARY_DIR, "--prefix", "."});
  ASSERT_EQ(result.status, 0) << result.console << result.errors;
  ASSERT_TRUE(prefix.exists("share/cmake/tileconv/tileconvConfig.cmake"));
  for (const std::string generator : {"Ninja", "Unix Makefiles"}) {
    SCOPED_TRACE(generator);
    TempDir dir;
    fs::create_directories(dir.path() / "src");
    dir.write("src/chr.bmp", example_bmp());
    dir.write("src/other.bmp", example_bmp());
    dir.write("src/sprites.txt", std::string("../src/chr.bmp B 0 0 16 8 hero.fr\n../src/chr.bmp A 0 0 16 8 chr\n"));
    dir.write("src/other.txt", std::string("../src/other.bmp A 0 0 16 8 other\n"));
    dir.write("src/main.cpp", std::string("#include <cstdio>\n#include \"sprites.h\"\n#include \"gen/other.h\"\n"
                                          "int main() { std::printf(\"%d %d %d\\n\", chr_TILES, other_WORDS, "
                                          "chr[0] == other[0]); }\n"));
    dir.write("src/CMakeLists.txt", std::string("cmake_minimum_required(VERSION 3.20)\nproject(game C CXX)\n"
                                                "find_package(tileconv 4 REQUIRED)\nadd_executable(game main.cpp)\n"
                                                "tileconv_add_job_list(game sprites.txt)\n"
                                                "tileconv_add_job_list(game other.txt HEADER gen/other.h LISTING gen/o.lst)\n"));
    result = run_command(dir.path(), {"cmake", "-S", "src", "-B", "build", "-G", generator,
                                      "-DCMAKE_PREFIX_PATH=" + prefix.path().string()});
    ASSERT_EQ(result.status, 0) << result.console << result.errors;
    const auto build = [&]() { return run_command(dir.path(), {"cmake", "--build", "build"}); };
    result = build();
    ASSERT_EQ(result.status, 0) << result.console << result.errors;
    EXPECT_EQ(dir.read("build/hero.fr"), example_fr());
    EXPECT_TRUE(dir.exists("build/gen/o.lst"));
    EXPECT_EQ(run_command(dir.path(), {"build/game"}).console, "2 32 1\n");
    const auto time_of = [&](const std::string& name) { return fs::last_write_time(dir.path() / "build" / name); };
    const auto hero = time_of("hero.fr"), other = time_of("gen/o.lst"), game = time_of("game");
    result = build();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console.find("tileconv"), std::string::npos) << result.console;
    EXPECT_EQ(time_of("game"), game) << "nothing changed";
    fs::last_write_time(dir.path() / "src" / "chr.bmp", hero + std::chrono::seconds(2));
    result = build();
    EXPECT_EQ(result.status, 0) << result.console;
    EXPECT_NE(time_of("hero.fr"), hero) << "chr.bmp changed";
    EXPECT_EQ(time_of("gen/o.lst"), other) << "other.bmp did not";
    EXPECT_NE(time_of("game"), game);
  }
}

// A job list beside its pictures names them as they lie, and builds from a
// build directory at any depth; SOURCES_FROM names another directory of
// pictures, relative to the source directory. The package runs the
// tileconv under test.
TEST(CMakePackage, AJobListNamesItsPicturesFromItsOwnDirectory) {
  SKIP_BEHIND_RUNNER("cmake runs the Linux build");
  TempDir prefix;
  RunResult result = run_command(prefix.path(), {"cmake", "--install", TILECONV_BINARY_DIR, "--prefix", "."});
  ASSERT_EQ(result.status, 0) << result.console << result.errors;
  TempDir dir;
  fs::create_directories(dir.path() / "src" / "gfx");
  fs::create_directories(dir.path() / "src" / "art");
  dir.write("src/gfx/chr.bmp", example_bmp());
  dir.write("src/gfx/sprites.txt", std::string("chr.bmp B 0 0 16 8 hero.fr\nchr.bmp A 0 0 16 8 chr\n"));
  dir.write("src/art/other.bmp", example_bmp());
  dir.write("src/other.txt", std::string("other.bmp A 0 0 16 8 other\n"));
  dir.write("src/main.c", std::string("#include <stdio.h>\n#include \"sprites.h\"\n#include \"other.h\"\n"
                                      "int main(void) { printf(\"%d %d\\n\", chr_TILES, chr[0] == other[0]); return 0; }\n"));
  dir.write("src/CMakeLists.txt", "cmake_minimum_required(VERSION 3.20)\nproject(game C)\n"
                                  "add_executable(tileconv::tileconv IMPORTED)\n"
                                  "set_target_properties(tileconv::tileconv PROPERTIES IMPORTED_LOCATION \"" +
                                      tileconv_command().back() + "\")\n"
                                  "find_package(tileconv 4 REQUIRED)\nadd_executable(game main.c)\n"
                                  "tileconv_add_job_list(game gfx/sprites.txt)\n"
                                  "tileconv_add_job_list(game other.txt SOURCES_FROM art)\n");
  result = run_command(dir.path(), {"cmake", "-S", "src", "-B", "out/of/tree", "-G", "Ninja",
                                    "-DCMAKE_PREFIX_PATH=" + prefix.path().string()});
  ASSERT_EQ(result.status, 0) << result.console << result.errors;
  result = run_command(dir.path(), {"cmake", "--build", "out/of/tree"});
  ASSERT_EQ(result.status, 0) << result.console << result.errors;
  EXPECT_EQ(dir.read("out/of/tree/hero.fr"), example_fr());
  EXPECT_EQ(run_command(dir.path(), {"out/of/tree/game"}).console, "2 1\n");
  EXPECT_FALSE(dir.exists("src/gfx/hero.fr")) << "the outputs land in the binary directory";
}

}  // namespace
}  // namespace tileconv::test
