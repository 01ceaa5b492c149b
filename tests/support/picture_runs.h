// The outputs of a run on one picture, the source "pic" of its job list,
// and the same records run one by one, for the tests that compare a kind of
// source with the same picture stored another way.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "run_tool.h"

namespace tileconv::test {

// Everything a run leaves: standard output, status, listing, FR files.
struct Outputs {
  RunResult result;
  std::string listing;
  std::vector<Bytes> fr_files;
};

// One run of `job_list` on `picture` as the source "pic", with `files`
// beside it, keeping the FR files `fr_names`.
inline Outputs run_once(const Bytes& picture, const std::string& job_list, const std::vector<std::string>& arguments,
                        const std::map<std::string, Bytes>& files, const std::vector<std::string>& fr_names) {
  TempDir dir;
  dir.write("pic", picture);
  dir.write("format.txt", job_list);
  for (const auto& [name, bytes] : files) dir.write(name, bytes);
  Outputs out{run_tileconv(dir, arguments), to_string(dir.read("output.txt")), {}};
  for (const std::string& name : fr_names) out.fr_files.push_back(dir.read(name));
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
                                         const std::map<std::string, Bytes>& files, const Outputs& whole,
                                         const std::vector<std::string>& fr_names) {
  const std::size_t lines = static_cast<std::size_t>(std::count(job_list.begin(), job_list.end(), '\n'));
  if (lines < 2) return;
  Outputs alone{{}, "", std::vector<Bytes>(fr_names.size())};
  alone.result.status = 0;
  for (std::size_t line = 0; line < lines; ++line) {
    const Outputs one = run_once(picture, only_line(job_list, line), arguments, files, fr_names);
    if (one.result.status != 0) alone.result.status = one.result.status;
    alone.result.console += one.result.console;
    alone.result.errors += one.result.errors;
    alone.listing += one.listing;
    for (std::size_t k = 0; k < fr_names.size(); ++k) {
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

}  // namespace tileconv::test
