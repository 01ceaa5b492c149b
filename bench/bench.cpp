// Benchmark of tileconv against the I/O floor of the same work. Generates its
// inputs in a temporary directory, runs each workload several times, and
// prints a table of median wall times, tiles per second and peak memory.
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bitmap/source_bitmap.h"
#include "bmp_builder.h"
#include "output/fr_layout.h"

namespace fs = std::filesystem;
using tileconv::test::BmpRecipe;
using tileconv::test::Bytes;

namespace {

struct Workload {
  std::string name;
  fs::path dir;
  long long tiles = 0;
  long long memory_bound = 0;  // largest source + largest FR buffer + 8 MiB
  double ratio_limit = 0;      // program / floor at most
};

struct Sample {
  double seconds = 0;
  long peak_kib = 0;
  int status = 0;
};

void write_file(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

Bytes picture(int width, int height) {
  BmpRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.pixel = [](int k, int r) { return static_cast<std::uint8_t>((k * 7 + r * 13 + (k >> 3) * (r >> 3)) & 0xFF); };
  return tileconv::test::build_bmp(recipe);
}

long long fr_file_size(int width, int height) { return tileconv::fr_file_length(tileconv::output_size(8, width, height)); }

long long listing_size(long long target_length, long long tiles) { return 170 + 2 * target_length + 131 * tiles; }

Workload whole_picture(const fs::path& root, const std::string& name, int side, bool listing) {
  Workload w{name, root / name, 0, 0, listing ? 2.0 : 1.5};
  fs::create_directories(w.dir);
  const Bytes source = picture(side, side);
  write_file(w.dir / "pic.bmp", source);
  w.tiles = static_cast<long long>(side / 8) * (side / 8);
  const std::string target = listing ? "tiles" : "pic.fr";
  write_file(w.dir / "format.txt", "pic.bmp B 0 0 " + std::to_string(side) + " " + std::to_string(side) + " " +
                                       target + "\r\n");
  const long long out_bytes = listing ? listing_size(5, w.tiles) : fr_file_size(side, side);
  write_file(w.dir / "floor.txt", "read pic.bmp\nwrite " + std::string(listing ? "output.txt" : "pic.fr") + " " +
                                      std::to_string(out_bytes) + "\n");
  const long long fr_buffer = listing ? 0 : tileconv::output_size(8, side, side);
  w.memory_bound = static_cast<long long>(source.size()) + fr_buffer + (8 << 20);
  return w;
}

// 10,000 records of 64 x 64 taken from 100 pictures of 128 x 128, every
// second record into an FR file of its own, the others into the listing.
Workload many_records(const fs::path& root) {
  Workload w{"3: 10,000 records", root / "many", 0, 0, 3.0};
  fs::create_directories(w.dir);
  long long source_size = 0;
  for (int i = 0; i < 100; ++i) {
    const Bytes source = picture(128, 128);
    source_size = static_cast<long long>(source.size());
    write_file(w.dir / ("p" + std::to_string(i) + ".bmp"), source);
  }
  std::string job_list, floor;
  long long listing_bytes = 0;
  for (int i = 0; i < 10000; ++i) {
    const std::string source = "p" + std::to_string(i % 100) + ".bmp";
    const std::string region = std::to_string((i / 100) % 2 * 64) + " " + std::to_string((i / 200) % 2 * 64);
    const bool fr = i % 2 == 1;
    const std::string target = fr ? "f" + std::to_string(i) + ".fr" : "t" + std::to_string(i);
    job_list += source + " B " + region + " 64 64 " + target + "\r\n";
    floor += "read " + source + "\n";
    if (fr) floor += "write " + target + " " + std::to_string(fr_file_size(64, 64)) + "\n";
    if (!fr) listing_bytes += listing_size(static_cast<long long>(target.size()), 64);
  }
  floor += "write output.txt " + std::to_string(listing_bytes) + "\n";
  write_file(w.dir / "format.txt", job_list);
  write_file(w.dir / "floor.txt", floor);
  w.tiles = 10000LL * 64;
  w.memory_bound = source_size + tileconv::output_size(8, 64, 64) + (8 << 20);
  return w;
}

Sample run_in(const fs::path& dir, const std::vector<std::string>& words) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0 || ::chdir(dir.c_str()) != 0 || ::dup2(null, 1) < 0) _exit(126);
    std::vector<char*> argv;
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  Sample sample;
  sample.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  sample.peak_kib = usage.ru_maxrss;
  sample.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return sample;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Result {
  double program = 0;
  double floor = 0;
  long peak_kib = 0;
  bool ok = true;
};

// Program and floor take turns, so both see the same state of the machine.
Result measure(const Workload& w, const std::string& exe, const std::string& floor_exe, int runs) {
  run_in(w.dir, {exe});  // warms the page cache
  run_in(w.dir, {floor_exe, "floor.txt"});
  std::vector<double> program, floor;
  Result result;
  for (int i = 0; i < runs; ++i) {
    const Sample p = run_in(w.dir, {exe});
    const Sample f = run_in(w.dir, {floor_exe, "floor.txt"});
    program.push_back(p.seconds);
    floor.push_back(f.seconds);
    result.peak_kib = std::max(result.peak_kib, p.peak_kib);
    result.ok = result.ok && p.status == 0 && f.status == 0;
  }
  result.program = median(program);
  result.floor = median(floor);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const std::string exe = fs::absolute(TILECONV_EXE).string();
  const std::string floor_exe = (fs::path(fs::absolute(argv[0])).parent_path() / "io_floor").string();
  const fs::path root = fs::temp_directory_path() / ("tileconv-bench-" + std::to_string(::getpid()));
  std::printf("generating inputs in %s ...\n", root.c_str());
  std::vector<Workload> workloads = {
      whole_picture(root, "1: FrFile 4096x4096", 4096, false),
      whole_picture(root, "2: Listing 4096x4096", 4096, true),
      many_records(root),
      whole_picture(root, "4: FrFile 1024x1024", 1024, false),
      whole_picture(root, "4: FrFile 2048x2048", 2048, false),
      whole_picture(root, "4: FrFile 4096x4096", 4096, false),
  };
  std::printf("%d runs each, medians; %u cores\n\n", runs, std::max(1u, static_cast<unsigned>(sysconf(_SC_NPROCESSORS_ONLN))));
  std::printf("| workload | tiles | program ms | floor ms | program/floor (limit) | Mtiles/s | ns/tile | peak MiB (limit) |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|---:|\n");
  bool all_ok = true;
  for (const Workload& w : workloads) {
    const Result r = measure(w, exe, floor_exe, runs);
    const double ratio = r.program / r.floor;
    const double peak_mib = static_cast<double>(r.peak_kib) / 1024;
    const double limit_mib = static_cast<double>(w.memory_bound) / (1 << 20);
    const bool within = r.ok && ratio <= w.ratio_limit && peak_mib <= limit_mib;
    all_ok = all_ok && within;
    std::printf("| %s | %lld | %.1f | %.1f | %.2f (%.1f)%s | %.1f | %.1f | %.1f (%.1f) |\n", w.name.c_str(), w.tiles,
                r.program * 1e3, r.floor * 1e3, ratio, w.ratio_limit, within ? "" : " over", w.tiles / r.program / 1e6,
                r.program * 1e9 / static_cast<double>(w.tiles), peak_mib, limit_mib);
    std::fflush(stdout);
  }
  std::error_code ignored;
  fs::remove_all(root, ignored);
  std::printf("\n%s\n", all_ok ? "all workloads within their limits" : "some workloads are over their limits");
  return all_ok ? 0 : 1;
}
