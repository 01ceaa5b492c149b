// The options both programs take for a job list's run, taken apart once and
// worded by each program in its own way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "job_options.h"

namespace tileconv {
namespace {

// The arguments through the shared table alone, up to the first refusal.
struct Taken {
  JobOptions options;
  ValueError error;
  bool ok = true;
};

Taken take(const std::vector<std::string>& arguments) {
  Taken taken;
  const ArgumentList list = parse_arguments(arguments, kJobOptions, Positional::Refused);
  EXPECT_EQ(list.error, ArgumentError::None);
  for (const ParsedOption& option : list.options) {
    EXPECT_TRUE(is_job_option(option.id));
    taken.ok = take_job_option(taken.options, option, taken.error);
    if (!taken.ok) break;
  }
  return taken;
}

TEST(JobOptions, EachOptionFillsItsField) {
  const Taken taken = take({"-C", "a", "--directory=b", "-flist.txt", "--listing", "out.c", "--palette=p.gpl",
                            "--strict", "--c-style=const", "--header", "tiles.h"});
  ASSERT_TRUE(taken.ok);
  const JobOptions& options = taken.options;
  EXPECT_EQ(options.directories, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(options.job_list, "list.txt");
  EXPECT_TRUE(options.job_list_chosen);
  EXPECT_EQ(options.listing, "out.c");
  EXPECT_TRUE(options.listing_chosen);
  EXPECT_EQ(options.palette, "p.gpl");
  EXPECT_TRUE(options.strict);
  EXPECT_EQ(options.listing_style, ListingStyle::Const);
  EXPECT_EQ(options.header, "tiles.h");
}

TEST(JobOptions, WithoutThemTheRunsDefaults) {
  const Taken taken = take({});
  const JobOptions& options = taken.options;
  EXPECT_TRUE(options.directories.empty());
  EXPECT_EQ(options.job_list, "format.txt");
  EXPECT_FALSE(options.job_list_chosen);
  EXPECT_EQ(options.listing, "output.txt");
  EXPECT_FALSE(options.listing_chosen);
  EXPECT_EQ(options.palette, "");
  EXPECT_FALSE(options.strict);
  EXPECT_EQ(options.listing_style, ListingStyle::Short);
  EXPECT_EQ(options.header, "");
  EXPECT_EQ(take({"--c-style=const", "--c-style=short"}).options.listing_style, ListingStyle::Short) << "the last";
}

// The values refused, as tileconv and tileview word them.
TEST(JobOptions, RefusedValuesInBothWordings) {
  struct Case {
    std::vector<std::string> arguments;
    std::string tileconv;
    std::string tileview;
  };
  const std::vector<Case> cases = {
      {{"-o", ""}, "option '-o' needs a file", "-o needs a file"},
      {{"--listing="}, "option '-o' needs a file", "-o needs a file"},
      {{"--palette="}, "option '--palette' needs a file", "--palette needs a file"},
      {{"--header="}, "option '--header' needs a file", "--header needs a file"},
      {{"--c-style=long"}, "unknown C style 'long' (short or const)", "unknown C style long (short or const)"},
      {{"--c-style=Short"}, "unknown C style 'Short' (short or const)", "unknown C style Short (short or const)"},
      {{"--strict", "--header=", "--c-style=x"}, "option '--header' needs a file", "--header needs a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const Taken taken = take(c.arguments);
    EXPECT_FALSE(taken.ok);
    EXPECT_EQ(value_error_text(taken.error, Quoting::Quoted), c.tileconv);
    EXPECT_EQ(value_error_text(taken.error, Quoting::Bare), c.tileview);
  }
  EXPECT_TRUE(take({"-f", ""}).ok) << "an empty job list is one that is not found";
}

TEST(ArgumentErrors, InBothWordings) {
  struct Case {
    std::vector<std::string> arguments;
    std::string tileconv;
    std::string tileview;
  };
  const std::vector<Case> cases = {
      {{"--colour"}, "unknown option '--colour'", "unknown option --colour"},
      {{"-x"}, "unknown option '-x'", "unknown option -x"},
      {{"--header"}, "option '--header' needs a value", "--header needs a value"},
      {{"-C"}, "option '-C' needs a value", "-C needs a value"},
      {{"--strict=yes"}, "option '--strict' takes no value", "--strict takes no value"},
      {{"-o", "out.c"}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const ArgumentList list = parse_arguments(c.arguments, kJobOptions, Positional::Refused);
    EXPECT_EQ(argument_error_text(list, Quoting::Quoted), c.tileconv);
    EXPECT_EQ(argument_error_text(list, Quoting::Bare), c.tileview);
  }
}

}  // namespace
}  // namespace tileconv
