// What a run reads stays what it reads: a job list read whole or refused
// (whatever its length, encoding or origin, within a bounded memory), no
// output that is or would make an input of the run, no file written at the
// end under the name of an FR target, a header that declares only what the
// listing holds whole, and no pixel index mapped that its colour table lacks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "expected.h"
#include "run_tool.h"

namespace tileconv::test {
namespace {

namespace fs = std::filesystem;

void write_large(const TempDir& dir, const std::string& name, const std::string& bytes) {
  std::ofstream(dir.path() / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

const std::string kTooLongSjis =
    " \x82\xCD 256 MiB \x82\xF0\x92\xB4\x82\xA6\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81\x46tileconv \x82\xAA\x93\xC7\x82\xDE"
    "\x83W\x83\x87\x83u\x83\x8A\x83X\x83g\x82\xCD 256 MiB \x82\xDC\x82\xC5\x82\xC5\x82\xB7\r\n";

// A UTF-16 job list longer than 64 MiB is read to its end: the record across
// that mark keeps every byte of its target, and the records after it run.
TEST(WholeJobList, AUtf16JobListIsReadToItsEnd) {
  TempDir dir;
  dir.write("chr.bmp", example_bmp());
  const std::size_t mark = ((std::size_t{64} << 20) - 2) / 2;  // the character at byte 64 MiB of the file
  std::string text = "chr.bmp A 0 0 16 8 first\n";
  const std::string across = "chr.bmp B 0 0 16 8 tiles.fr";
  text.append(mark - text.size() - (across.size() - 1), ' ');
  text += across + "\nchr.bmp A 0 0 16 8 last\n";
  ASSERT_EQ(text[mark], 'r');
  write_large(dir, "format.txt", utf16le_of(text));
  const RunResult result = run_tileconv(dir);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.console, "");
  EXPECT_EQ(dir.read("tiles.fr"), example_fr(7));
  EXPECT_FALSE(dir.exists("tiles.f"));
  EXPECT_EQ(to_string(dir.read("output.txt")), example_listing("first") + example_listing("last"));
}

// A job list longer than 256 MiB, endless ones too, in any encoding and from
// a pipe: refused with one message, status -1, before any output; one of
// 256 MiB exactly is read.
TEST(WholeJobList, AJobListBeyondTheLimitIsRefusedBeforeAnyOutput) {
  const std::string spaces = "tr '\\000' ' ' < /dev/zero";
  const std::string utf16_spaces = "LC_ALL=C perl -e 'print \"\\xFF\\xFE\"; my $s = \" \\0\" x 65536; print $s while 1'";
  struct Case {
    std::string name;
    std::string input;  // a shell command whose output is the job list
    std::vector<std::string> options;
    int status;
    std::string console;
    std::string errors;
  };
  const std::vector<Case> cases = {
      {"endless", spaces, {}, 255, "-" + kTooLongSjis, ""},
      {"endless UTF-16", utf16_spaces, {}, 255, "-" + kTooLongSjis, ""},
      {"endless, in English", spaces, {"--messages=en"}, 255, "",
       "tileconv: - is longer than 256 MiB, the most of a job list that tileconv reads\n"},
      {"one byte too long", spaces + " | head -c 268435457", {}, 255, "-" + kTooLongSjis, ""},
      {"256 MiB exactly", spaces + " | head -c 268435456", {}, 0, "", ""},
      {"a record, then 256 MiB", "{ echo 'chr.bmp A 0 0 16 8 chr'; " + spaces + "; }", {"--depfile=d"}, 255,
       "-" + kTooLongSjis, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("chr.bmp", example_bmp());
    std::string options;
    for (const std::string& option : c.options) options += option + " ";
    const RunResult result = run_command(dir.path(), {"sh", "-c", c.input + " | " + tileconv_command_line() + options + "-f -"});
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.console, c.console);
    EXPECT_EQ(result.errors, system_lines(c.errors));
    EXPECT_EQ(dir.exists("output.txt"), c.status == 0) << "no output before the job list is whole";
    EXPECT_FALSE(dir.exists("d"));
  }
}

// The most memory a job list may cost: 64 MiB, twice its size, and 40 bytes
// a record.
long bound_kib(std::size_t list_bytes, std::size_t records) {
  return static_cast<long>(((std::size_t{64} << 20) + 2 * list_bytes + 40 * records) / 1024);
}

// 800,000 records, 20 MB; the first record's source is missing, so that the
// run ends once the list is read and its sources found.
std::string long_job_list(std::size_t records) {
  std::string text = "none.bmp A 0 0 8 8 first\n";
  for (std::size_t i = 1; i < records; ++i) text += "chr.bmp A 0 0 8 8 tile_" + std::to_string(1000000 + i) + "\n";
  return text;
}

TEST(WholeJobList, ALongJobListCostsAboutItsOwnSize) {
  SKIP_BEHIND_RUNNER("the peak memory of a Windows process");
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's own memory";
#endif
  const std::size_t records = 800000;
  const std::string text = long_job_list(records);
  struct Case {
    std::string name;
    std::string file;
    std::vector<std::string> words;  // the command, in the directory
  };
  const std::string tileconv = tileconv_command_line();
  const std::vector<Case> cases = {
      {"-f FILE", text, {}},
      {"-f -", text, {"sh", "-c", "cat list.txt | " + tileconv + "-f -"}},
      {"UTF-16", utf16le_of(text), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("chr.bmp", example_bmp());
    write_large(dir, "list.txt", c.file);
    const RunResult result = c.words.empty() ? run_tileconv(dir, {"-f", "list.txt"}) : run_command(dir.path(), c.words);
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.console, "none.bmp" + kNotFound);
    EXPECT_LT(result.peak_kib, bound_kib(c.file.size(), records));
  }
}

// Every record of a long job list run: nothing grows with the records
// beyond the list itself.
TEST(WholeJobList, ManyRecordsRunWithinTheBound) {
  SKIP_BEHIND_RUNNER("the peak memory of a Windows process");
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's own memory";
#endif
  const std::size_t records = 300000;
  std::string text;
  for (std::size_t i = 0; i < records; ++i) text += "chr.bmp A 0 0 8 8 tile_" + std::to_string(i) + "\n";
  TempDir dir;
  dir.write("chr.bmp", example_bmp());
  write_large(dir, "format.txt", text);
  const RunResult result = run_tileconv(dir, {"-o", "/dev/null"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.console, "");
  EXPECT_LT(result.peak_kib, bound_kib(text.size(), records));
}

// tileview --jobs holds the records as compactly, and writes its page as it
// draws it.
TEST(WholeJobList, TileviewDrawsALongJobListWithinTheBound) {
  SKIP_BEHIND_RUNNER("the peak memory of a Windows process");
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's own memory";
#endif
  const std::size_t records = 300000;
  const std::string text = long_job_list(records);
  TempDir dir;
  dir.write("chr.bmp", example_bmp());
  write_large(dir, "format.txt", text);
  const RunResult result = run_tileview(dir, {"--jobs", "pages"});
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_LT(result.peak_kib, bound_kib(text.size(), records));
  const std::string page = to_string(dir.read("pages/index.html"));
  EXPECT_NE(page.find("<tr><td>1</td><td>1</td><td>none.bmp</td><td>0, 0, 8 x 8</td><td>first</td><td class=\"pictures\"><p>"
                      "none.bmp not found: the run ended here</p></td></tr>\n<tr><td>2</td>"),
            std::string::npos);
  EXPECT_NE(page.find("<tr><td>300000</td><td>300000</td><td>chr.bmp</td><td>0, 0, 8 x 8</td><td>tile_1299999</td><td "
                      "class=\"pictures\"><p>never run: the run had ended</p></td></tr>\n</table>"),
            std::string::npos);
}

// Before any output is made, every FR target and the listing are compared
// with every source of the run: by identity, and where the output does not
// exist yet, by name with the source that names no file yet. Such a record
// "cannot be created", its input stays as it is, and the other records go on.
TEST(OutputsThatAreInputs, NoOutputIsASourceOfTheRun) {
  struct Case {
    std::string name;
    std::string job_list;
    std::vector<std::string> options;
    std::string console;
    std::function<void(const TempDir&)> prepare = [](const TempDir&) {};
    std::function<void(const TempDir&)> check = [](const TempDir&) {};
  };
  const std::vector<Case> cases = {
      {"a later record's target",
       "walk.frames.bmp A 0 0 16 8 walk\nchr.bmp B 0 0 16 8 walk.frames.bmp\n",
       {},
       message("walk.frames.bmp", kCannotCreate),
       [](const TempDir&) {},
       [](const TempDir& dir) {
         EXPECT_EQ(dir.read("walk.frames.bmp"), example_bmp());
         EXPECT_EQ(to_string(dir.read("output.txt")), example_listing("walk"));
       }},
      {"an earlier record's target",
       "chr.bmp B 0 0 16 8 walk.frames.bmp\nwalk.frames.bmp A 0 0 16 8 walk\n",
       {},
       message("walk.frames.bmp", kCannotCreate),
       [](const TempDir&) {},
       [](const TempDir& dir) {
         EXPECT_EQ(dir.read("walk.frames.bmp"), example_bmp());
         EXPECT_EQ(to_string(dir.read("output.txt")), example_listing("walk"));
       }},
      {"another record's source through a link",
       "chr.bmp B 0 0 16 8 link.fr\nwalk.frames.bmp A 0 0 16 8 walk\n",
       {},
       message("link.fr", kCannotCreate),
       [](const TempDir& dir) { fs::create_symlink("walk.frames.bmp", dir.path() / "link.fr"); },
       [](const TempDir& dir) {
         EXPECT_TRUE(fs::is_symlink(dir.path() / "link.fr"));
         EXPECT_EQ(dir.read("walk.frames.bmp"), example_bmp());
       }},
      {"the missing source, not there yet",
       "chr.bmp B 0 0 16 8 new.fr\nnew.fr A 0 0 16 8 x\n",
       {},
       message("new.fr", kCannotCreate) + "new.fr" + kNotFound,
       [](const TempDir&) {},
       [](const TempDir& dir) { EXPECT_FALSE(dir.exists("new.fr")); }},
      {"the missing source by another name",
       "chr.bmp B 0 0 16 8 sub/../new.fr\n./new.fr A 0 0 16 8 x\n",
       {},
       message("sub/../new.fr", kCannotCreate) + "./new.fr" + kNotFound,
       [](const TempDir& dir) { fs::create_directory(dir.path() / "sub"); },
       [](const TempDir& dir) { EXPECT_FALSE(dir.exists("new.fr")); }},
      {"its own missing source",
       "new.fr B 0 0 16 8 new.fr\nchr.bmp A 0 0 16 8 chr\n",
       {},
       message("new.fr", kCannotCreate),
       [](const TempDir&) {},
       [](const TempDir& dir) {
         EXPECT_FALSE(dir.exists("new.fr"));
         EXPECT_EQ(to_string(dir.read("output.txt")), example_listing());
       }},
      {"the listing as the missing source",
       "chr.bmp B 0 0 16 8 chr.fr\nlist.c A 0 0 16 8 x\n",
       {"-o", "list.c"},
       message("list.c", kCannotCreate) + "list.c" + kNotFound,
       [](const TempDir&) {},
       [](const TempDir& dir) {
         EXPECT_FALSE(dir.exists("list.c"));
         EXPECT_EQ(dir.read("chr.fr"), example_fr(7));
       }},
      {"the header as the missing source",
       "chr.bmp A 0 0 16 8 chr\nlate.h A 0 0 16 8 x\n",
       {"--header=late.h"},
       "late.h" + kNotFound + message("late.h", kCannotCreate),
       [](const TempDir&) {},
       [](const TempDir& dir) { EXPECT_FALSE(dir.exists("late.h")); }},
      {"the depfile as the missing source",
       "chr.bmp A 0 0 16 8 chr\nlate.d A 0 0 16 8 x\n",
       {"--depfile=late.d"},
       "late.d" + kNotFound + message("late.d", kCannotCreate),
       [](const TempDir&) {},
       [](const TempDir& dir) { EXPECT_FALSE(dir.exists("late.d")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.name.find("link") != std::string::npos && runs_behind_runner()) continue;
    TempDir dir;
    dir.write("chr.bmp", example_bmp());
    dir.write("walk.frames.bmp", example_bmp());
    c.prepare(dir);
    dir.write("format.txt", c.job_list);
    const RunResult result = run_tileconv(dir, c.options);
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.console, c.console);
    EXPECT_EQ(to_string(dir.read("format.txt")), c.job_list);
    c.check(dir);
  }
}

// A header or depfile is never written under the name of an FR target of
// the run, whatever became of its record: with --strict a turned-away
// record's target is removed, and make would take the file for built.
TEST(OutputsThatAreInputs, NoFileOfTheRunsEndTakesTheNameOfAnFrTarget) {
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    int status;
    std::string console;
    bool target_left;  // an FR target of 0 bytes stays
  };
  // Records of a job list of today's format: a record of the command line
  // that is its depfile or header is an error of the command line, before
  // anything runs (OutputClashes).
  const std::vector<Case> cases = {
      {"depfile, --strict", {"--strict", "--depfile=bad.fr"}, 255, kNotMultipleOf8 + message("bad.fr", kCannotCreate),
       false},
      {"depfile", {"--depfile=bad.fr"}, 255, kNotMultipleOf8 + message("bad.fr", kCannotCreate), true},
      {"header, --strict", {"--strict", "--header=./bad.fr"}, 255, kNotMultipleOf8 + message("./bad.fr", kCannotCreate),
       false},
      {"depfile of a record that ran", {"--depfile=bad.fr"}, 255, message("bad.fr", kCannotCreate), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("chr.bmp", example_bmp());
    const std::string width = c.name == "depfile of a record that ran" ? "16" : "12";
    dir.write("format.txt", "chr.bmp A 0 0 " + width + " 8 bad.fr\n");
    const RunResult result = run_tileconv(dir, c.arguments);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.console, c.console);
    if (c.name == "depfile of a record that ran") {
      EXPECT_EQ(dir.read("bad.fr"), example_fr(5)) << "the FR file is the record's";
    } else {
      EXPECT_EQ(dir.exists("bad.fr"), c.target_left);
      if (c.target_left) {
        EXPECT_EQ(dir.read("bad.fr").size(), 0u);
      }
    }
  }
  // The target of a record the run never reached counts too.
  TempDir dir;
  dir.write("chr.bmp", example_bmp());
  dir.write("format.txt", std::string("none.bmp A 0 0 8 8 x\nchr.bmp B 0 0 16 8 later.fr\n"));
  const RunResult result = run_tileconv(dir, {"--header=later.fr"});
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.console, "none.bmp" + kNotFound + message("later.fr", kCannotCreate));
  EXPECT_FALSE(dir.exists("later.fr"));
}

// After a write to the listing has failed, the header declares only the
// records whose arrays are whole in it.
TEST(HeaderAfterAFailedListing, DeclaresOnlyWholeRecords) {
  SKIP_BEHIND_RUNNER("a file-size limit on Wine's own files");
  TempDir dir;
  BmpRecipe big;
  big.width = 512;
  big.height = 512;
  dir.write("big.bmp", build_bmp(big));
  dir.write("chr.bmp", example_bmp());
  dir.write("format.txt", std::string("chr.bmp A 0 0 16 8 one\nbig.bmp A 0 0 512 512 big\nchr.bmp A 0 0 16 8 two\n"));
  RunLimits limits;
  limits.file_size = 100 * 1024;
  const RunResult result = run_tileconv(dir, {"--header=tiles.h"}, limits);
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.console, message("output.txt", kCannotWrite));
  const std::string header = to_string(dir.read("tiles.h"));
  EXPECT_NE(header.find("#define one_TILES 2\r\n"), std::string::npos) << header;
  EXPECT_EQ(header.find("big"), std::string::npos) << header;
  EXPECT_EQ(header.find("two"), std::string::npos) << header;
}

// With --palette, an index beyond the picture's colour table has no colour
// to map: the record is turned away, naming the index and a pixel.
TEST(PaletteMapping, AnIndexBeyondTheColourTableIsTurnedAway) {
  BmpRecipe small_table;
  small_table.colours = example_colours();
  small_table.colours.resize(4);
  small_table.colours_used = 4;
  small_table.table_entries = 4;
  small_table.pixel = [](int k, int r) { return static_cast<std::uint8_t>(k == 11 && r == 5 ? 9 : (k + r) % 4); };
  TempDir dir;
  dir.write("four.bmp", build_bmp(small_table));
  dir.write("p.hex", std::string("000000\nFF0000\n00FF00\n0000FF\n"));
  dir.write("format.txt", std::string("four.bmp B 0 0 16 8 t.fr\nfour.bmp A 0 0 8 8 left\n"));
  RunResult result = run_tileconv(dir, {"--palette=p.hex"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.console, "four.bmp \x82\xCC (11, 5) \x82\xCC\x89\xE6\x91\x66\x92\x6C 9 \x82\xCD\x90\x46\x83\x65\x81\x5B"
                            "\x83\x75\x83\x8B\x82\xC9\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\r\n");
  EXPECT_EQ(dir.read("t.fr").size(), 0u);
  EXPECT_NE(to_string(dir.read("output.txt")).find("short left[]={"), std::string::npos) << "the region without it";
  result = run_tileconv(dir, {"--palette=p.hex", "--messages=en"});
  EXPECT_EQ(result.errors,
            system_lines("format.txt:1: four.bmp -> t.fr: pixel (11, 5) of four.bmp has the index 9, which its colour "
                         "table does not hold\n"));
  // Without --palette the index is the picture's own, as before.
  result = run_tileconv(dir);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.console, "");
  EXPECT_EQ(dir.read("t.fr").size(), 176u);
}

}  // namespace
}  // namespace tileconv::test
