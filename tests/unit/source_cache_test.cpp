#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "records/record.h"
#include "records/source_cache.h"
#include "run_tool.h"

namespace tileconv {
namespace {

// A kept source is found by its file's identity, size and last change: a
// file replaced while the cache holds it, in place or by another file
// renamed over it, is read afresh.
TEST(SourceCache, AReplacedSourceIsReadAfresh) {
  test::BmpRecipe high_colour;  // a depth that is turned away
  high_colour.depth = 16;
  const test::Bytes refused = test::build_bmp(high_colour);
  struct Case {
    const char* name;
    bool renamed;
  };
  for (const Case c : {Case{"rewritten in place", false}, Case{"another file renamed over it", true}}) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string path = (dir.path() / "sheet.bmp").string();
    dir.write("sheet.bmp", test::example_bmp());
    JobRecord record;
    record.source_path = path;
    record.mode_letter = 'A';
    record.width = 16;
    record.height = 8;
    record.target = "t";
    const RecordPlan plan = plan_record(record);
    SourceCache cache;
    for (int use = 0; use < 2; ++use) {
      SourceFile bitmap;
      EXPECT_TRUE(check_record_source(record, plan, bitmap, {}, &cache).check.accepted);
    }
    if (c.renamed) {
      dir.write("new.bmp", refused);
      std::filesystem::rename(dir.path() / "new.bmp", path);
    } else {
      dir.write("sheet.bmp", refused);
    }
    SourceFile bitmap;
    const SourceCheck check = check_record_source(record, plan, bitmap, {}, &cache).check;
    EXPECT_FALSE(check.accepted);
    EXPECT_EQ(check.failure, Failure::DepthNotRead);
  }
}

}  // namespace
}  // namespace tileconv
