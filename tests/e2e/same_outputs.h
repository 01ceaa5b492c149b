// Runs a picture through a job list of both modes and keeps every output,
// for the tests that compare a kind of source with the same picture stored
// another way.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "picture_runs.h"

namespace tileconv::test {

// Regions of both modes across a 24 x 16 picture, one of no tiles.
inline const std::string kJobList =
    "pic A 0 0 24 16 all\npic B 3 5 16 8 part.fr\npic A 16 8 8 8 right\npic b 0 8 0 8 none.fr\npic B 0 0 24 16 all.fr\n";
inline const std::vector<std::string> kFrNames = {"part.fr", "none.fr", "all.fr"};

// `picture` as the source "pic" of `job_list`, with `files` beside it; each
// record run alone too, which must give the same.
inline Outputs run_on(const Bytes& picture, const std::string& job_list = kJobList,
                      const std::vector<std::string>& arguments = {},
                      const std::map<std::string, Bytes>& files = {}) {
  Outputs out = run_once(picture, job_list, arguments, files, kFrNames);
  expect_same_record_by_record(picture, job_list, arguments, files, out, kFrNames);
  return out;
}

// `picture`, run with `arguments` and `files`, gives the outputs that
// `reference` gives without them, and says nothing.
inline void expect_same(const Bytes& picture, const Bytes& reference, const std::vector<std::string>& arguments = {},
                        const std::map<std::string, Bytes>& files = {}) {
  const Outputs expected = run_on(reference, kJobList);
  ASSERT_EQ(expected.result.status, 0);
  ASSERT_EQ(expected.result.console, "");
  const Outputs out = run_on(picture, kJobList, arguments, files);
  EXPECT_EQ(out.result.status, 0);
  EXPECT_EQ(out.result.console, "");
  EXPECT_EQ(out.result.errors, "");
  EXPECT_EQ(out.listing, expected.listing);
  EXPECT_EQ(out.fr_files, expected.fr_files);
  EXPECT_GT(expected.listing.size(), 400u);
}

}  // namespace tileconv::test
