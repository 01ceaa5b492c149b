// The messages name a record by the line its first field stands on, as an
// editor counts lines: ending at LF, CR LF or a lone CR, in any encoding.
#include <gtest/gtest.h>

#include "expected.h"
#include "run_tool.h"

namespace tileconv::test {
namespace {

TEST(LineNumbers, EveryPrefixGivesTheLineOfTheRecordsFirstField) {
  const std::string a = "chr.bmp A 0 0 16 8 a";
  const std::string b = "chr.bmp A 0 0 16 8 b";
  // A job list's block is 64 KiB: a CR LF across the end of one.
  const std::string across = std::string(65535, ' ') + "\r\n" + a + "\n";
  const std::string lone_across = std::string(65535, ' ') + "\r" + a + "\n";
  struct Case {
    std::string name;
    std::string job_list;
    std::string lines;  // "N N": the lines of records a and b, or one line
  };
  const std::vector<Case> cases = {
      {"blank lines before", "\n\n\n\n" + a + "\n", "5"},
      {"CR LF", "\r\n\r\n" + a + "\r\n", "3"},
      {"lone CRs", "\r\r\r" + a + "\r", "4"},
      {"CR LF, LF, CR", "\r\n\n\r" + a + "\n", "4"},
      {"a record over several lines", "chr.bmp\nA\n0 0\r\n16 8\na\n" + b + "\n", "1 6"},
      {"two records on a line", a + " " + b + "\n", "1 1"},
      {"a byte-order mark", "\xEF\xBB\xBF\n" + a + "\n", "2"},
      {"UTF-16", utf16le_of("\r\n\r\n" + a + "\r\n" + b + "\n"), "3 4"},
      {"CR LF across a block", across, "2"},
      {"a lone CR at a block's end", lone_across, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("chr.bmp", example_bmp());
    dir.write("format.txt", c.job_list);
    std::string expected;
    const std::size_t space = c.lines.find(' ');
    expected += "format.txt:" + c.lines.substr(0, space) + ": chr.bmp -> a: tiles written: 2\n";
    if (space != std::string::npos) {
      expected += "format.txt:" + c.lines.substr(space + 1) + ": chr.bmp -> b: tiles written: 2\n";
    }
    const RunResult result = run_tileconv(dir, {"--verbose", "--messages=en"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, system_lines(expected));
  }
}

// The Shift_JIS form's lines of --verbose give the line too; its message of
// an incomplete record keeps the record's number, as it always did.
TEST(LineNumbers, AnIncompleteRecordInEveryForm) {
  TempDir dir;
  dir.write("chr.bmp", example_bmp());
  dir.write("format.txt", std::string("\nchr.bmp A 0 0 16 8 a\n\n\nchr.bmp A\n0\n"));
  RunResult result = run_tileconv(dir, {"--verbose"});
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.console, "format.txt\x82\xCC" "2\x94\xD4\x96\xDA\x82\xCC\x83\x66\x81\x5B\x83\x5E\x82\xAA\x91\xAB\x82\xE8"
                            "\x82\xDC\x82\xB9\x82\xF1\r\n");
  EXPECT_EQ(result.errors, "format.txt:2: chr.bmp -> a: \x83\x5E\x83\x43\x83\x8B 2 \x8C\xC2\x82\xF0\x8F\x91\x82\xAB\x8D"
                           "\x9E\x82\xDD\x82\xDC\x82\xB5\x82\xBD\r\nformat.txt:5: format.txt\x82\xCC" "2\x94\xD4\x96\xDA\x82\xCC"
                           "\x83\x66\x81\x5B\x83\x5E\x82\xAA\x91\xAB\x82\xE8\x82\xDC\x82\xB9\x82\xF1\r\n");
  result = run_tileconv(dir, {"--messages=en"});
  EXPECT_EQ(result.errors,
            system_lines("format.txt:5: the record is incomplete: the job list ends after field 3 of 7\n"));
}

TEST(LineNumbers, TheJobsPageShowsTheLine) {
  TempDir dir;
  dir.write("chr.bmp", example_bmp());
  dir.write("format.txt", std::string("\n\nchr.bmp A 0 0 16 8 a\r\nchr.bmp\nA 0 0\n"));
  ASSERT_EQ(run_tileconv(dir).status, 255);
  ASSERT_EQ(run_tileview(dir, {"--jobs", "pages"}).status, 0);
  const std::string page = to_string(dir.read("pages/index.html"));
  EXPECT_NE(page.find("<tr><th>record</th><th>line</th><th>source</th>"), std::string::npos);
  EXPECT_NE(page.find("<tr><td>1</td><td>3</td><td>chr.bmp</td>"), std::string::npos);
  EXPECT_NE(page.find("<tr><td>2</td><td>4</td><td colspan=\"4\">incomplete record"), std::string::npos);
}

}  // namespace
}  // namespace tileconv::test
