// Arbitrary bytes as a job list: first through the reader alone, which must
// end on every input, then as format.txt of a whole run in a directory of its
// own that holds two small pictures, so that the driver, the checks, the
// conversion and both outputs all see what the records say. The run goes
// into that directory and comes back, so that libFuzzer's own files (its
// logs under -jobs) stay where libFuzzer put them.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/run.h"
#include "output/output_modes.h"
#include "records/job_list.h"

namespace {

// An 8-bit BMP of 16 x 16 pixels, pixel (k + 2r) mod 32, a full colour table.
std::vector<char> small_bmp() {
  std::vector<char> file(14 + 40 + 1024 + 256, 0);
  auto put32 = [&file](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) file[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<std::uint32_t>(file.size()));
  put32(10, 14 + 40 + 1024);
  put32(14, 40);
  put32(18, 16);
  put32(22, 16);
  file[26] = 1;
  file[28] = 8;
  for (std::size_t i = 0; i < 1024; ++i) file[54 + i] = static_cast<char>(i * 37);
  for (std::size_t i = 0; i < 256; ++i) file[1078 + i] = static_cast<char>((i % 16 + 2 * (i / 16)) % 32);
  return file;
}

const std::vector<std::string> kSources = {"a.bmp", "b.bmp"};
int null_output = -1;
std::filesystem::path run_directory;
int working_directory = -1;  // where the fuzzer started, and its files are

void remove_run_directory() {
  std::error_code ignored;
  std::filesystem::remove_all(run_directory, ignored);
}

void write_file(const std::string& name, const char* bytes, std::size_t size) {
  std::ofstream(name, std::ios::binary).write(bytes, static_cast<std::streamsize>(size));
}

// Everything a run left behind goes; the pictures stay.
void clean_up() {
  for (const auto& entry : std::filesystem::directory_iterator(run_directory)) {
    const std::string name = entry.path().filename().string();
    if (name != kSources[0] && name != kSources[1]) std::filesystem::remove_all(entry.path());
  }
}

void read_records(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return;
  std::fwrite(data, 1, size, file);
  std::rewind(file);
  tileconv::JobListStream stream;
  stream.file = file;
  tileconv::JobRecord record;
  // Every read that does not return -1 consumes at least one byte.
  for (std::size_t reads = 0; reads <= size + 1; ++reads) {
    const int fields = tileconv::read_job_record(stream, record);
    if (fields == -1) break;
    if (fields < 0 || fields > 7) __builtin_trap();
    (void)tileconv::output_mode_of(record.target);
  }
  std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The messages would drown the fuzzer's own output.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 0;
  null_output = open("/dev/null", O_WRONLY);
  char directory[] = "/tmp/tileconv-fuzz-XXXXXX";
  if (mkdtemp(directory) == nullptr) std::abort();
  run_directory = directory;
  std::atexit(remove_run_directory);
  working_directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (working_directory < 0) std::abort();
  const std::vector<char> picture = small_bmp();
  for (const std::string& name : kSources) write_file((run_directory / name).string(), picture.data(), picture.size());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  read_records(data, size);
  // Paths with a directory part could reach files outside the run's own
  // directory; and the records are kept few and small, to test the program
  // rather than the fuzzer's limits.
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (size > 4096 || text.find_first_of("/\\") != std::string::npos) return 0;
  if (chdir(run_directory.c_str()) != 0) std::abort();
  write_file("format.txt", text.data(), text.size());
  tileconv::Options options;
  options.verbose = size % 2 == 0;
  options.strict = size % 3 == 0;
  // The per-record lines would drown the fuzzer's own output on standard error.
  const int error_output = dup(2);
  if (error_output < 0 || dup2(null_output, 2) < 0) std::abort();
  tileconv::run(options);
  dup2(error_output, 2);
  close(error_output);
  if (fchdir(working_directory) != 0) std::abort();
  clean_up();
  return 0;
}
