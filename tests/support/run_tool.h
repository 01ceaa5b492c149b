// Runs the real tileconv in a fresh temporary directory.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "bmp_builder.h"

namespace tileconv::test {

// A temporary directory that is removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& name, const Bytes& bytes) const;
  void write(const std::string& name, const std::string& text) const;
  Bytes read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

struct RunResult {
  int status = -1;      // the exit status as a shell sees it (0 to 255)
  std::string console;  // every byte written to standard output
  std::string errors;   // every byte written to standard error
};

// Runs the program under test with `arguments` and `dir` as the current
// directory: the executable named by TILECONV_EXE (default: this build's
// tileconv), behind the command words of TILECONV_RUNNER if set (for
// example "wine").
RunResult run_tileconv(const TempDir& dir, const std::vector<std::string>& arguments = {});

// Runs the command `words` (the program first) with `dir` as the current
// directory, standard input on the null device.
RunResult run_command(const std::filesystem::path& dir, const std::vector<std::string>& words);

// Runs this build's tileview with `arguments` in `dir`.
RunResult run_tileview(const TempDir& dir, const std::vector<std::string>& arguments);

}  // namespace tileconv::test
