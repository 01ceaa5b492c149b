// Runs a picture through a job list of both modes and keeps every output,
// for the tests that compare a kind of source with the same picture stored
// another way.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "run_tool.h"

namespace tileconv::test {

struct Outputs {
  RunResult result;
  std::string listing;
  std::vector<Bytes> fr_files;
};

// Regions of both modes across a 24 x 16 picture, one of no tiles.
inline const std::string kJobList =
    "pic A 0 0 24 16 all\npic B 3 5 16 8 part.fr\npic A 16 8 8 8 right\npic b 0 8 0 8 none.fr\npic B 0 0 24 16 all.fr\n";
inline const std::vector<std::string> kFrNames = {"part.fr", "none.fr", "all.fr"};

// One run of `job_list` on `picture` as the source "pic", with `files`
// beside it.
inline Outputs run_once(const Bytes& picture, const std::string& job_list, const std::vector<std::string>& arguments,
                        const std::map<std::string, Bytes>& files) {
  TempDir dir;
  dir.write("pic", picture);
  dir.write("format.txt", job_list);
  for (const auto& [name, bytes] : files) dir.write(name, bytes);
  Outputs out{run_tileconv(dir, arguments), to_string(dir.read("output.txt")), {}};
  for (const std::string& name : kFrNames) out.fr_files.push_back(dir.read(name));
  return out;
}

// The job list with every line but line `keep` (from 0) left empty, so that
// its record is the only one, on the line it had.
inline std::string only_line(const std::string& job_list, std::size_t keep) {
  std::string kept;
  std::size_t line = 0;
  for (std::size_t at = 0; at < job_list.size(); ++line) {
    const std::size_t end = std::min(job_list.find('\n', at), job_list.size() - 1);
    kept += line == keep ? job_list.substr(at, end + 1 - at) : "\n";
    at = end + 1;
  }
  return kept;
}

// A source that several records name is read through the run's cache, one
// named once in one pass as its bands are handed out: each record of
// `job_list` run alone must leave what it left in the whole run (its
// messages, its part of the listing, its FR file), so that both ways of
// reading are compared wherever a test compares the whole run.
inline void expect_same_record_by_record(const Bytes& picture, const std::string& job_list,
                                         const std::vector<std::string>& arguments,
                                         const std::map<std::string, Bytes>& files, const Outputs& whole) {
  const std::size_t lines = static_cast<std::size_t>(std::count(job_list.begin(), job_list.end(), '\n'));
  if (lines < 2) return;
  Outputs alone{{}, "", std::vector<Bytes>(kFrNames.size())};
  alone.result.status = 0;
  for (std::size_t line = 0; line < lines; ++line) {
    const Outputs one = run_once(picture, only_line(job_list, line), arguments, files);
    if (one.result.status != 0) alone.result.status = one.result.status;
    alone.result.console += one.result.console;
    alone.result.errors += one.result.errors;
    alone.listing += one.listing;
    for (std::size_t k = 0; k < kFrNames.size(); ++k) {
      alone.fr_files[k].insert(alone.fr_files[k].end(), one.fr_files[k].begin(), one.fr_files[k].end());
    }
  }
  SCOPED_TRACE("each record of the job list run alone");
  EXPECT_EQ(alone.result.status, whole.result.status);
  EXPECT_EQ(alone.result.console, whole.result.console);
  EXPECT_EQ(alone.result.errors, whole.result.errors);
  EXPECT_EQ(alone.listing, whole.listing);
  EXPECT_EQ(alone.fr_files, whole.fr_files);
}

// `picture` as the source "pic" of `job_list`, with `files` beside it; each
// record run alone too, which must give the same.
inline Outputs run_on(const Bytes& picture, const std::string& job_list = kJobList,
                      const std::vector<std::string>& arguments = {},
                      const std::map<std::string, Bytes>& files = {}) {
  Outputs out = run_once(picture, job_list, arguments, files);
  expect_same_record_by_record(picture, job_list, arguments, files, out);
  return out;
}

}  // namespace tileconv::test
