// The paths of --depfile as make and Ninja read them back: each path the
// program writes into a depfile, both tools read as written, and each path
// it refuses, one of them reads otherwise; a run that refuses a path leaves
// no depfile, so that the build runs the step again.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "encoding.h"
#include "expected.h"
#include "run_tool.h"

namespace tileconv::test {
namespace {

namespace fs = std::filesystem;

// The escaping a depfile is meant to hold: gcc -MD's (a space or a tab after
// its backslashes doubled, '#' after a backslash, '$' doubled) and ':' after
// a backslash.
std::string escaped(const std::string& path) {
  std::string out;
  std::size_t backslashes = 0;
  for (const char c : path) {
    if (c == ' ' || c == '\t') out.append(backslashes + 1, '\\');
    if (c == '#' || c == ':') out += '\\';
    if (c == '$') out += '$';
    out += c;
    backslashes = c == '\\' ? backslashes + 1 : 0;
  }
  return out;
}

// A path as make and Ninja name the file: both drop a leading "./".
std::string as_the_tools_name_it(std::string path) {
  while (path.size() > 2 && path.rfind("./", 0) == 0) path.erase(0, 2);
  return path;
}

std::string joined(const std::vector<std::string>& paths, const std::string& each_before = "",
                   const std::string& each_after = " ") {
  std::string text;
  for (const std::string& path : paths) text += each_before + path + each_after;
  return text;
}

// The depfile of a run whose inputs are `inputs` and whose only output is
// t.fr, and of a run of the job list below with the listing `listing`.
std::string rules_of_inputs(const std::vector<std::string>& inputs) {
  std::vector<std::string> escaped_inputs;
  for (const std::string& input : inputs) escaped_inputs.push_back(escaped(input));
  std::string rules = "t.fr:" + joined(escaped_inputs, " ", "") + "\n";
  for (const std::string& input : escaped_inputs) rules += input + ":\n";
  return rules;
}

const std::string kListingJobList = "s.bmp A 0 0 16 8 chr\ns.bmp B 0 0 16 8 t.fr\n";

std::string rules_of_listing(const std::string& listing) {
  return escaped(listing) + " t.fr: format.txt s.bmp\nformat.txt:\ns.bmp:\n";
}

// A file in `dir`, and the folders it needs.
void put(const TempDir& dir, const std::string& path, const Bytes& bytes) {
  fs::create_directories((dir.path() / path).parent_path());
  dir.write(path, bytes);
}

// What a tool read of dir/out.d: whether it was what the depfile meant, and
// what it said, for the failure's message.
struct Reading {
  bool as_meant = false;
  std::string said;
};

Reading reading_of(const RunResult& result, const std::string& meant, const std::string& tool) {
  return {result.status == 0 && result.console == meant,
          tool + " (status " + std::to_string(result.status) + "): [" + result.console + "] " + result.errors};
}

// make including the depfile, the inputs named deleted (so that their empty
// rules count): t.fr's first prerequisite and all of them.
Reading make_reads_inputs(const TempDir& dir, const std::vector<std::string>& inputs) {
  for (const std::string& input : inputs) fs::remove(dir.path() / input);
  dir.write("probe.mk", "include out.d\nt.fr:\n\t$(info first=[$<])$(info all=[$^])@:\n");
  std::vector<std::string> names;
  for (const std::string& input : inputs) names.push_back(as_the_tools_name_it(input));
  const std::string all = joined(names);
  const std::string meant = "first=[" + names[0] + "]\nall=[" + all.substr(0, all.size() - 1) + "]\n";
  return reading_of(run_command(dir.path(), {"make", "-s", "-f", "probe.mk", "t.fr"}), meant, "make");
}

// make including the depfile, asked for the target `target`, deleted: what
// it depends on.
Reading make_reads_target(const TempDir& dir, const std::string& target) {
  fs::remove(dir.path() / target);
  dir.write("probe.mk", "include out.d\n%::\n\t$(info made=[$@] all=[$^])@:\n");
  const std::string meant = "made=[" + as_the_tools_name_it(target) + "] all=[format.txt s.bmp]\n";
  return reading_of(run_command(dir.path(), {"make", "-s", "-f", "probe.mk", "--", target}), meant, "make");
}

// Ninja reading the depfile with deps = gcc: the inputs it records.
Reading ninja_reads_inputs(const TempDir& dir, const std::vector<std::string>& inputs) {
  fs::create_directories(dir.path() / "deps");
  dir.write("probe.ninja", std::string("builddir = deps\n"
                                       "rule copy\n"
                                       "  command = cp out.d deps/probe.d && touch deps/probe\n"
                                       "  depfile = deps/probe.d\n"
                                       "  deps = gcc\n"
                                       "build deps/probe: copy\n"));
  const RunResult built = run_command(dir.path(), {"ninja", "-f", "probe.ninja"});
  if (built.status != 0) return reading_of(built, "", "ninja");
  RunResult recorded = run_command(dir.path(), {"ninja", "-f", "probe.ninja", "-t", "deps", "deps/probe"});
  recorded.console.erase(0, recorded.console.find('\n') + 1);  // "deps/probe: #deps N, ..."
  std::vector<std::string> names;
  for (const std::string& input : inputs) names.push_back(as_the_tools_name_it(input));
  return reading_of(recorded, joined(names, "    ", "\n") + "\n", "ninja -t deps");
}

// Ninja reading the depfile without deps, as the depfile of an edge whose
// outputs are `target` (the listing the run wrote) and t.fr: the depfile
// must name them, `target` first, or the edge stays dirty or fails. A name that a build.ninja cannot hold (a
// control byte, '|') is not asked.
Reading ninja_reads_target(const TempDir& dir, const std::string& target) {
  std::string in_ninja;
  for (const char c : target) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '|') return {true, "not in a build.ninja"};
    if (c == '$' || c == ' ' || c == ':') in_ninja += '$';
    in_ninja += c;
  }
  fs::create_directories(dir.path() / "target");
  dir.write("target.ninja", "builddir = target\n"
                            "rule copy\n"
                            "  command = cp out.d target/probe.d\n"
                            "  depfile = target/probe.d\n"
                            "build " + in_ninja + " t.fr: copy\n");
  const RunResult built = run_command(dir.path(), {"ninja", "-f", "target.ninja"});
  if (built.status != 0) return reading_of(built, "", "ninja");
  RunResult again = run_command(dir.path(), {"ninja", "-f", "target.ninja", "-n", "-d", "explain"});
  const bool clean = again.status == 0 && again.console.find("no work to do") != std::string::npos;
  return {clean, "ninja -d explain: " + again.console + again.errors};
}

// One path, as an input and as an output of a run.
struct PathCase {
  std::string path;
  // Where the run refuses the depfile, the end of its English message after
  // the path; empty where the depfile carries the path.
  std::string why;
  // Where only a path named before it makes the tools misread it: that one,
  // given to them as an input before it.
  std::string after = "";
  // A file that make's wildcard finds in the path.
  std::string decoy = "";
};

const std::string kOtherwise = ", which make or Ninja reads otherwise";

std::string holds(const std::string& character) { return "holds " + character + kOtherwise; }
std::string ends_in(const std::string& character) { return "ends in " + character + kOtherwise; }

std::string refusal(const std::string& path, const std::string& why, const std::string& depfile = "out.d") {
  return system_lines("tileconv: the depfile " + depfile + " is not written: the path " + escaped_control_bytes(path) +
                      " " + why + "\n");
}

// The run with `arguments` in `dir`, where out.d is left from an earlier
// run: the depfile `rules`, or the refusal; its FR output either way.
void expect_run(const TempDir& dir, const std::vector<std::string>& arguments, const PathCase& c,
                const std::string& rules) {
  dir.write("out.d", std::string("t.fr: from an earlier run\n"));
  std::vector<std::string> words = {"--messages=en", "--depfile=out.d"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  const RunResult result = run_tileconv(dir, words);
  EXPECT_EQ(dir.read("t.fr"), example_fr()) << "the other outputs are written";
  if (c.why.empty()) {
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(to_string(dir.read("out.d")), rules);
    return;
  }
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.errors, refusal(c.path, c.why));
  EXPECT_FALSE(dir.exists("out.d")) << "the earlier depfile goes";
  dir.write("out.d", rules);  // for the tools to show what they would have read
}

// The case's path as the source of a record, then as the listing of a job
// list: the program writes the depfile exactly where both tools read back
// every path of it as written.
void check_path(const PathCase& c) {
  std::vector<Reading> readings;
  {
    TempDir dir;
    put(dir, c.path, example_bmp());
    if (!c.decoy.empty()) put(dir, c.decoy, Bytes{});
    std::vector<std::string> inputs = {c.path};
    if (!c.after.empty() && !c.why.empty()) inputs.insert(inputs.begin(), c.after);
    expect_run(dir, {"--", c.path, "B", "0", "0", "16", "8", "t.fr"}, c, rules_of_inputs(inputs));
    readings.push_back(ninja_reads_inputs(dir, inputs));
    readings.push_back(make_reads_inputs(dir, inputs));
  }
  {
    TempDir dir;
    dir.write("s.bmp", example_bmp());
    dir.write("format.txt", kListingJobList);
    if (!c.decoy.empty()) put(dir, c.decoy, Bytes{});
    fs::create_directories((dir.path() / c.path).parent_path());
    expect_run(dir, {"-o", c.path}, c, rules_of_listing(c.path));
    readings.push_back(ninja_reads_inputs(dir, {"format.txt", "s.bmp"}));
    readings.push_back(ninja_reads_target(dir, c.path));
    readings.push_back(make_reads_target(dir, c.path));
  }
  bool as_meant = true;
  std::string said;
  for (const Reading& reading : readings) {
    as_meant = as_meant && reading.as_meant;
    said += "\n  " + reading.said;
  }
  EXPECT_EQ(as_meant, c.why.empty()) << (c.why.empty() ? "a tool misreads a depfile the run writes:"
                                                       : "the run refuses a path that both tools read back:")
                                     << said;
}

void check_paths(const std::vector<PathCase>& cases) {
  for (const PathCase& c : cases) {
    SCOPED_TRACE("path '" + escaped_control_bytes(c.path) + "'");
    check_path(c);
  }
}

TEST(DepfilePaths, ControlBytes) {
  SKIP_BEHIND_RUNNER("make and ninja run the Linux build");
  std::vector<PathCase> cases;
  for (int byte = 0x01; byte <= 0x7F; byte = byte == 0x1F ? 0x7F : byte + 1) {
    const std::string path = std::string("a") + static_cast<char>(byte) + "b";
    const bool line_end = byte == '\n' || byte == '\r';
    cases.push_back({path, line_end ? "holds a line end, which ends a rule for make and Ninja"
                                    : holds(escaped_control_bytes(std::string(1, static_cast<char>(byte))))});
  }
  check_paths(cases);
}

TEST(DepfilePaths, Punctuation) {
  SKIP_BEHIND_RUNNER("make and ninja run the Linux build");
  check_paths({
      {"a b", ""},
      {"a!b", ""},
      {"a\"b", holds("'\"'")},
      {"a#b", ""},
      {"a$b", ""},
      {"a%b", holds("'%'")},
      {"a&b", holds("'&'")},
      {"a'b", holds("'''")},
      {"a(b", ""},
      {"a)b", ""},
      {"a*b", holds("'*'"), "", "aXb"},
      {"a+b", ""},
      {"a,b", ""},
      {"a-b", ""},
      {"a.b", ""},
      {"a:b", ""},
      {"a;b", holds("';'")},
      {"a<b", holds("'<'")},
      {"a=b", holds("'='")},
      {"a>b", holds("'>'")},
      {"a?b", holds("'?'"), "", "aXb"},
      {"a@b", ""},
      {"a[b", ""},
      {"a\\b", ""},
      {"a]b", ""},
      {"a^b", holds("'^'")},
      {"a_b", ""},
      {"a`b", holds("'`'")},
      {"a{b", ""},
      {"a|b", holds("'|'")},
      {"a}b", ""},
      {"a~b", ""},
  });
}

// Where a character stands, and what stands before it.
TEST(DepfilePaths, Positions) {
  SKIP_BEHIND_RUNNER("make and ninja run the Linux build");
  check_paths({
      {" a", ""},
      {"a ", ends_in("' '")},
      {"a\\ ", ends_in("' '")},
      {"a\\", "ends in a backslash, which make and Ninja read otherwise"},
      {"a\\\\", "ends in a backslash, which make and Ninja read otherwise"},
      {"\\a", ""},
      {"a\\\\b", ""},
      {"a\\ b", ""},
      {"a\\\\ b", ""},
      {"a\\#b", "holds a backslash before '#'" + kOtherwise},
      {"a\\\\#b", "holds a backslash before '#'" + kOtherwise},
      {"a\\:b", "holds a backslash before ':'" + kOtherwise},
      {"a\\$b", "holds a backslash before '$'" + kOtherwise},
      {":a", ""},
      {"a::b", ""},
      {"C:/a", ""},
      {"a:", ends_in("':'")},
      {"#a", ""},
      {"a#", ""},
      {"$a", ""},
      {"a$", ""},
      {"-a", ""},
      {"~", "begins with '~', which make reads as a home directory"},
      {"~root", "begins with '~', which make reads as a home directory"},
      {"./~root", "begins with '~', which make reads as a home directory"},
      {"x ~root", ""},
      {"a~", ""},
      // make's wildcard, where a file matches it.
      {"a[b]", holds("'['"), "", "ab"},
      {"a[b", "", "", "ab"},
      // make's archive members: "lib(member)", or one whose "lib(" is an
      // earlier path.
      {"a(b)", ends_in("')'")},
      {"(b)", ends_in("')'"), "a(x"},
      {"b )", ends_in("')'"), "a(x"},
      {"a(x", ""},
      {"(a", ""},
      {"a(b)c", ""},
      {"a)b(", ""},
  });
}

// Names that make takes for its own: suffix rules (".c" and ".y" are
// built-in suffixes, and a makefile declares others), directives.
TEST(DepfilePaths, NamesOfMakesOwn) {
  SKIP_BEHIND_RUNNER("make and ninja run the Linux build");
  const std::string dot = "begins with '.', which make may read as a special target or a suffix rule";
  std::vector<PathCase> cases = {
      {".c", dot},
      {"./.c", dot},
      {".c.o", dot},
      {".y", dot},
      {"sub/.c", ""},
      {"override", ""},
      {"private", ""},
      {"endef", ""},
      {"include x", ""},
  };
  for (const std::string directive : {"define", "undefine", "ifdef", "ifndef", "ifeq", "ifneq", "else", "endif",
                                      "include", "-include", "sinclude", "load", "-load", "export", "unexport",
                                      "vpath"}) {
    cases.push_back({directive, "is the name of one of make's directives"});
  }
  check_paths(cases);
}

// Names of other systems: every byte from 0x80 reads back, UTF-8 and
// Shift_JIS names with them; a Shift_JIS character whose second byte is 0x5C
// is a backslash to the tools.
TEST(DepfilePaths, BytesFrom0x80) {
  SKIP_BEHIND_RUNNER("make and ninja run the Linux build");
  std::string every_byte = "a";
  for (int byte = 0x80; byte <= 0xFF; ++byte) every_byte += static_cast<char>(byte);
  check_paths({
      {every_byte + "b", ""},
      {"\xE6\x97\xA5\xE6\x9C\xAC.bmp", ""},   // 日本.bmp in UTF-8
      {"\x95\x5C\x8E\xA6.bmp", ""},           // 表示.bmp in Shift_JIS
      {"\x95\x5C\x20\x8E\xA6.bmp", ""},       // 表 示.bmp: the 0x5C before the space is doubled
      {"\x83\x5C", "ends in a backslash, which make and Ninja read otherwise"},  // ソ
  });
}

// The Shift_JIS and UTF-8 texts of the refusal: 依存ファイル DEPFILE は書き込みません：パス PATH ...
const std::string kSjisDepfile = "\x88\xCB\x91\xB6\x83\x74\x83\x40\x83\x43\x83\x8B ";
const std::string kSjisNotWrittenPath = " \x82\xCD\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x82\xDC\x82\xB9\x82\xF1\x81\x46\x83\x70\x83\x58 ";
const std::string kUtf8Depfile = "\xE4\xBE\x9D\xE5\xAD\x98\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB ";
const std::string kUtf8NotWrittenPath =
    " \xE3\x81\xAF\xE6\x9B\xB8\xE3\x81\x8D\xE8\xBE\xBC\xE3\x81\xBF\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93\xEF\xBC\x9A"
    "\xE3\x83\x91\xE3\x82\xB9 ";

// 3.0.0's depfile of one record: gcc's escaping, without the colon's.
std::string depfile_of_3_0_0(const std::string& target, const std::string& source) {
  std::string escaped_source;
  std::size_t backslashes = 0;
  for (const char c : source) {
    if (c == ' ') escaped_source.append(backslashes + 1, '\\');
    if (c == '#') escaped_source += '\\';
    if (c == '$') escaped_source += '$';
    escaped_source += c;
    backslashes = c == '\\' ? backslashes + 1 : 0;
  }
  return target + ": " + escaped_source + "\n" + escaped_source + ":\n";
}

// Whether a file whose name begins with "INJECTED" is in `dir`.
bool injected(const TempDir& dir) {
  for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
    if (entry.path().filename().string().rfind("INJECTED", 0) == 0) return true;
  }
  return false;
}

// The source of the issue: with 3.0.0, "make -include out.d" ran the
// command after ';'. Now the run writes no depfile and removes the earlier
// one, so that make has nothing to include and runs the step again.
TEST(Depfile, ALineEndInAPathInjectsNoRule) {
  SKIP_BEHIND_RUNNER("file names with line feeds, and make, on the Linux build");
  const std::string source = "\nPWN:\nout.fr:PWN;touch${IFS}INJECTED";
  const std::string seen = "\\x0APWN:\\x0Aout.fr:PWN;touch${IFS}INJECTED";
  TempDir dir;
  dir.write("chr.bmp", example_bmp());
  dir.write(source, example_bmp());
  dir.write("Makefile", std::string("out.fr:\n\t@echo built\n-include out.d\n"));
  ASSERT_EQ(run_tileconv(dir, {"--depfile=out.d", "chr.bmp", "B", "0", "0", "16", "8", "out.fr"}).status, 0);
  ASSERT_TRUE(dir.exists("out.d"));
  RunResult result = run_tileconv(dir, {"--depfile=out.d", source, "B", "0", "0", "16", "8", "out.fr"});
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.console, kSjisDepfile + "out.d" + kSjisNotWrittenPath + seen +
                                " \x82\xC9\x89\xFC\x8D\x73\x82\xAA\x82\xA0\x82\xE8\x81\x41make \x82\xC6 Ninja "
                                "\x82\xCD\x82\xBB\x82\xB1\x82\xC5\x8B\x4B\x91\xA5\x82\xAA\x8F\x49\x82\xED\x82\xE9"
                                "\x82\xC6\x93\xC7\x82\xDD\x82\xDC\x82\xB7\r\n");
  EXPECT_EQ(result.errors, "");
  EXPECT_FALSE(dir.exists("out.d")) << "the earlier depfile goes";
  EXPECT_EQ(dir.read("out.fr"), example_fr()) << "the record is converted all the same";
  result = run_command(dir.path(), {"make", "-f", "Makefile"});
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_FALSE(injected(dir));

  result = run_tileconv(dir, {"--messages=en", "--depfile=out.d", source, "B", "0", "0", "16", "8", "out.fr"});
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.console, "");
  EXPECT_EQ(result.errors, refusal(source, "holds a line end, which ends a rule for make and Ninja"));
  result = run_tileconv(dir, {"--messages=utf8", "--depfile=out.d", source, "B", "0", "0", "16", "8", "out.fr"});
  EXPECT_EQ(result.errors,
            system_lines("tileconv: " + kUtf8Depfile + "out.d" + kUtf8NotWrittenPath + seen +
                         " \xE3\x81\xAB\xE6\x94\xB9\xE8\xA1\x8C\xE3\x81\x8C\xE3\x81\x82\xE3\x82\x8A\xE3\x80\x81make "
                         "\xE3\x81\xA8 Ninja \xE3\x81\xAF\xE3\x81\x9D\xE3\x81\x93\xE3\x81\xA7\xE8\xA6\x8F\xE5\x89\x87"
                         "\xE3\x81\x8C\xE7\xB5\x82\xE3\x82\x8F\xE3\x82\x8B\xE3\x81\xA8\xE8\xAA\xAD\xE3\x81\xBF\xE3\x81"
                         "\xBE\xE3\x81\x99\n"));
  EXPECT_FALSE(dir.exists("out.d"));

  // What 3.0.0 wrote: make ran the command (the empty rule's, which
  // touches "INJECTED:").
  dir.write("old.mk", std::string("out.fr:\n\t@echo built\n-include old.d\n"));
  dir.write("old.d", depfile_of_3_0_0("out.fr", source));
  run_command(dir.path(), {"make", "-f", "old.mk"});
  EXPECT_TRUE(injected(dir)) << "the test would see an injection";
}

// A final backslash, which no escape makes make and Ninja read alike.
TEST(Depfile, APathEndingInABackslashLeavesNoDepfile) {
  SKIP_BEHIND_RUNNER("a backslash in a file name, make and ninja, on the Linux build");
  TempDir dir;
  dir.write("a\\", example_bmp());
  dir.write("b.bmp", example_bmp());
  dir.write("format.txt", std::string("a\\ B 0 0 16 8 a.fr\nb.bmp B 0 0 16 8 b.fr\n"));
  dir.write("out.d", std::string("from an earlier run"));
  RunResult result = run_tileconv(dir, {"--depfile=out.d"});
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.console, kSjisDepfile + "out.d" + kSjisNotWrittenPath + "a\\" +
                                " \x82\xAA\x83\x6F\x83\x62\x83\x4E\x83\x58\x83\x89\x83\x62\x83\x56\x83\x85\x82\xC5"
                                "\x8F\x49\x82\xED\x82\xE8\x81\x41make \x82\xC6 Ninja \x82\xCD\x8F\x91\x82\xA9\x82\xEA"
                                "\x82\xBD\x82\xC6\x82\xA8\x82\xE8\x82\xC9\x93\xC7\x82\xDF\x82\xDC\x82\xB9\x82\xF1\r\n");
  EXPECT_FALSE(dir.exists("out.d"));
  EXPECT_EQ(dir.read("a.fr"), example_fr());
  EXPECT_EQ(dir.read("b.fr"), example_fr());
  result = run_tileconv(dir, {"--messages=en", "--depfile=out.d"});
  EXPECT_EQ(result.errors, refusal("a\\", "ends in a backslash, which make and Ninja read otherwise"));
  EXPECT_EQ(result.status, 255);

  // What 3.0.0 wrote: make stops, and Ninja records a file that does not
  // exist in place of both sources.
  dir.write("out.d", std::string("a.fr b.fr: format.txt a\\ b.bmp\nformat.txt:\na\\:\nb.bmp:\n"));
  dir.write("old.mk", std::string("include out.d\n"));
  result = run_command(dir.path(), {"make", "-f", "old.mk"});
  EXPECT_NE(result.status, 0);
  EXPECT_NE(result.errors.find("missing separator"), std::string::npos) << result.errors;
  const Reading ninja = ninja_reads_inputs(dir, {"format.txt", "a b.bmp"});
  EXPECT_TRUE(ninja.as_meant) << ninja.said;
}

// A colon, escaped "\:": make and Ninja build from the depfile as they
// would from any other.
TEST(Depfile, AColonIsEscapedAndReadBack) {
  SKIP_BEHIND_RUNNER("make and ninja run the Linux build");
  const std::string tileconv = tileconv_command_line();
  TempDir dir;
  dir.write("a:b.bmp", example_bmp());
  ASSERT_EQ(run_tileconv(dir, {"--depfile=out.d", "a:b.bmp", "B", "0", "0", "16", "8", "x:y.fr"}).status, 0);
  EXPECT_EQ(to_string(dir.read("out.d")), "x\\:y.fr: a\\:b.bmp\na\\:b.bmp:\n");
  dir.write("Makefile", "x\\:y.fr:\n"
                        "\t" + tileconv + "--depfile=out.d a:b.bmp B 0 0 16 8 x:y.fr\n"
                        "\techo ran >> ran.log\n"
                        "-include out.d\n");
  const auto runs = [&]() { return dir.exists("ran.log") ? to_string(dir.read("ran.log")).size() / 4 : 0; };
  EXPECT_EQ(run_command(dir.path(), {"make"}).status, 0);
  EXPECT_EQ(runs(), 0u) << "the target is newer than the source the depfile names";
  fs::last_write_time(dir.path() / "a:b.bmp", fs::last_write_time(dir.path() / "x:y.fr") + std::chrono::seconds(2));
  RunResult result = run_command(dir.path(), {"make"});
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(runs(), 1u) << "the source changed";
  EXPECT_EQ(dir.read("x:y.fr"), example_fr());

  TempDir ninja_dir;  // the source above is newer than the time now
  ninja_dir.write("a:b.bmp", example_bmp());
  ninja_dir.write("build.ninja", "rule tile\n"
                           "  command = " + tileconv + "--depfile=$out.d $in $out\n"
                           "  depfile = $out.d\n"
                           "  deps = gcc\n"
                           "build p$:q.fr: tile a$:b.bmp\n");
  result = run_command(ninja_dir.path(), {"ninja"});
  ASSERT_EQ(result.status, 0) << result.console << result.errors;
  result = run_command(ninja_dir.path(), {"ninja", "-t", "deps", "p:q.fr"});
  EXPECT_NE(result.console.find("\n    a:b.bmp\n"), std::string::npos) << result.console;
  EXPECT_NE(run_command(ninja_dir.path(), {"ninja"}).console.find("no work to do"), std::string::npos);
}

// On Windows the colon of a drive letter is written as gcc writes it there,
// and as 3.0.0 did: make and Ninja read it so, and CMake, whose own reader
// of depfiles takes "\:" for "/:", too.
TEST(Depfile, ADriveLettersColonStaysOnWindows) {
  if (!runs_behind_runner()) GTEST_SKIP() << "drive letters are Windows'";
  TempDir dir;
  const std::string source = "Z:" + (dir.path() / "chr.bmp").string();
  dir.write("chr.bmp", example_bmp());
  ASSERT_EQ(run_tileconv(dir, {"--depfile=out.d", source, "B", "0", "0", "16", "8", "t.fr"}).status, 0);
  EXPECT_EQ(to_string(dir.read("out.d")), "t.fr: " + source + "\n" + source + ":\n");
}

// The earlier depfile goes where the run may remove it: a file or a link
// (the link itself); never an input, another output of the run, or a
// folder.
TEST(Depfile, ARefusedDepfileGoesOnlyWhereTheRunMayTouchIt) {
  SKIP_BEHIND_RUNNER("symbolic links on the Linux build");
  enum class Before { File, LinkToAFile, DanglingLink, LinkToTheJobList, Folder, Named };
  struct Case {
    std::string depfile;
    Before before;
    bool removed;
  };
  const std::vector<Case> cases = {
      {"out.d", Before::File, true},
      {"out.d", Before::LinkToAFile, true},
      {"out.d", Before::DanglingLink, true},
      {"out.d", Before::LinkToTheJobList, false},
      {"out.d", Before::Folder, false},
      {"format.txt", Before::Named, false},
      {"a;b.bmp", Before::Named, false},
      {"t.fr", Before::Named, false},
      {"output.txt", Before::Named, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depfile + " " + std::to_string(static_cast<int>(c.before)));
    TempDir dir;
    dir.write("a;b.bmp", example_bmp());
    dir.write("format.txt", std::string("a;b.bmp B 0 0 16 8 t.fr\na;b.bmp A 0 0 16 8 chr\n"));
    dir.write("kept", std::string("kept"));
    const fs::path depfile = dir.path() / c.depfile;
    if (c.before == Before::File) dir.write(c.depfile, std::string("t.fr: a.bmp\n"));
    if (c.before == Before::LinkToAFile) fs::create_symlink("kept", depfile);
    if (c.before == Before::DanglingLink) fs::create_symlink("nowhere", depfile);
    if (c.before == Before::LinkToTheJobList) fs::create_symlink("format.txt", depfile);
    if (c.before == Before::Folder) fs::create_directory(depfile);
    const RunResult result = run_tileconv(dir, {"--messages=en", "--depfile=" + c.depfile});
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.errors, refusal("a;b.bmp", holds("';'"), c.depfile));
    EXPECT_EQ(fs::symlink_status(depfile).type() != fs::file_type::not_found, !c.removed);
    EXPECT_EQ(to_string(dir.read("kept")), "kept");
    EXPECT_EQ(dir.read("a;b.bmp"), example_bmp());
    EXPECT_EQ(to_string(dir.read("format.txt")), "a;b.bmp B 0 0 16 8 t.fr\na;b.bmp A 0 0 16 8 chr\n");
    EXPECT_EQ(dir.read("t.fr"), example_fr());
    EXPECT_EQ(to_string(dir.read("output.txt")), example_listing());
  }
}

// A job list on standard input is no file: the depfile names the outputs
// and the sources, never "-".
TEST(Depfile, AJobListOnStandardInputIsNotNamed) {
  SKIP_BEHIND_RUNNER("the job list is piped in by a POSIX shell");
  TempDir dir;
  dir.write("p.bmp", example_bmp());
  const RunResult result = run_command(
      dir.path(), {"sh", "-c", "printf 'p.bmp B 0 0 16 8 a.fr\\n' | " + tileconv_command_line() + "-f - --depfile deps.d"});
  ASSERT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(result.console, "");
  EXPECT_EQ(to_string(dir.read("deps.d")), "output.txt a.fr: p.bmp\np.bmp:\n");
}

// Backslashes before a space are doubled, and the space escaped: make reads
// the path back as written.
TEST(Depfile, BackslashesBeforeASpaceAreDoubled) {
  SKIP_BEHIND_RUNNER("a backslash is a separator on Windows");
  TempDir dir;
  fs::create_directory(dir.path() / "d\\\\ x");
  dir.write("d\\\\ x/p.bmp", example_bmp());
  const RunResult result = run_tileconv(dir, {"--depfile", "deps.d", "d\\\\ x/p.bmp", "a.fr"});
  ASSERT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(to_string(dir.read("deps.d")), "a.fr: d\\\\\\\\\\ x/p.bmp\nd\\\\\\\\\\ x/p.bmp:\n");
}

}  // namespace
}  // namespace tileconv::test
