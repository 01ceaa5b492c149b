// A whole tileconv run and then a whole tileview --jobs run, in a directory
// of their own, on a job list and a source, as
//   2 bytes  the job list's length L, little-endian
//   L bytes  the job list
//   rest     the source, the file "s"
// so that tileview's records layer, its drawing of sources, and its readers
// of the listing and the FR files see what tileconv made of them. Lines of
// the job list "#poke NAME OFFSET BYTE" and "#cut NAME LENGTH", comments to
// tileconv, then damage a file the run wrote (OFFSET and LENGTH taken
// within the file), so that tileview's decoders of compressed records also
// see streams that no encoder writes.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "driver/run.h"
#include "records/job_list.h"
#include "view/jobs.h"

namespace {

// Regions beyond this many pixels would only test the fuzzer's time limit.
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 18;

std::filesystem::path run_directory;
int working_directory = -1;
int null_output = -1;

void remove_run_directory() {
  std::error_code ignored;
  std::filesystem::remove_all(run_directory, ignored);
}

void write_file(const std::filesystem::path& path, const std::uint8_t* bytes, std::size_t size) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

// Small records only, and no path that leaves the directory: the records
// as the runs read them, a list of format 2 by its own grammar.
bool acceptable(const std::string& job_list_path) {
  tileconv::JobList list;
  if (!tileconv::read_job_list(job_list_path, list, tileconv::FormatMarks::Honoured)) return false;
  for (std::size_t i = 0; i < list.records.size(); ++i) {
    const tileconv::JobRecord record = list.records[i];
    const std::int64_t pixels = std::int64_t{record.width} * record.height;
    if (pixels > kMaxPixels || pixels < -kMaxPixels) return false;
  }
  return true;
}

// The damage the job list's lines ask for, done to the run's files in the
// current directory: regular files only, by names without a directory.
void damage_outputs(const std::string& job_list) {
  std::istringstream lines(job_list);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string verb, name;
    unsigned long long at = 0, value = 0;
    if (!(words >> verb >> name >> at) || (verb != "#poke" && verb != "#cut")) continue;
    if (verb == "#poke" && !(words >> value)) continue;
    std::error_code failed;
    if (!std::filesystem::is_regular_file(name, failed)) continue;
    const std::uintmax_t size = std::filesystem::file_size(name, failed);
    if (failed) continue;
    if (verb == "#cut") {
      std::filesystem::resize_file(name, at % (size + 1), failed);
      continue;
    }
    if (size == 0) continue;
    std::fstream file(name, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(at % size));
    file.put(static_cast<char>(value & 0xFF));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 0;
  null_output = open("/dev/null", O_WRONLY);
  char directory[] = "/tmp/tileview-fuzz-XXXXXX";
  if (mkdtemp(directory) == nullptr) std::abort();
  run_directory = directory;
  std::atexit(remove_run_directory);
  working_directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (working_directory < 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t list_length = std::min<std::size_t>(data[0] | (data[1] << 8), size - 2);
  const std::string job_list(reinterpret_cast<const char*>(data + 2), list_length);
  if (job_list.find_first_of("/\\") != std::string::npos) return 0;
  std::filesystem::create_directory(run_directory / "run");
  write_file(run_directory / "run" / "format.txt", data + 2, list_length);
  write_file(run_directory / "run" / "s", data + 2 + list_length, size - 2 - list_length);
  if (chdir((run_directory / "run").c_str()) != 0) std::abort();
  if (acceptable("format.txt")) {
    const int error_output = dup(2);
    if (error_output < 0 || dup2(null_output, 2) < 0) std::abort();
    tileconv::run(tileconv::Options{});
    damage_outputs(job_list);
    std::string error;
    tileconv::view::JobsSettings settings;
    settings.out_dir = "pages";
    tileconv::view::draw_jobs(settings, error);
    dup2(error_output, 2);
    close(error_output);
  }
  if (fchdir(working_directory) != 0) std::abort();
  std::error_code ignored;
  std::filesystem::remove_all(run_directory / "run", ignored);
  return 0;
}
