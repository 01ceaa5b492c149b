#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "driver/run.h"
#include "run_tool.h"

namespace tileconv {
namespace {

// Open descriptors of this process, where the system lists them.
long open_descriptors() {
  std::error_code error;
  long count = 0;
  for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end; it.increment(error))
    ++count;
  return error ? -1 : count;
}

// The program's work runs in the process that calls run(), so whatever way
// a run ends, it must leave no file behind it open.
TEST(Run, LeavesNoFileOpenHoweverItEnds) {
  if (open_descriptors() < 0) GTEST_SKIP() << "no /proc/self/fd here";
  struct Case {
    const char* name;
    const char* job_list;
    int status;
  };
  const Case cases[] = {
      {"complete", "", 0},
      {"record cut short", "a.bmp,L,0,0,8", kStatusFailed},
      {"source missing", "missing.bmp,L,0,0,8,8,tiles\n", kStatusFailed},
  };
  test::TempDir dir;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("format.txt", std::string(c.job_list));
    const long before = open_descriptors();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(run(Options{}), c.status);
    EXPECT_EQ(open_descriptors(), before);
  }
  std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace tileconv
