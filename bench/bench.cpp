// Benchmark of tileconv against the tight I/O floor of the same work: for
// every record the floor opens the source, reads exactly the bytes the
// program reads, and makes the program's file operations with the same byte
// counts from one reused buffer (io_floor.cpp), and nothing else. Generates
// its inputs in a temporary directory, runs program and floor in turn, and
// prints a table of median wall times, their ratio, tiles per second and
// peak memory; exits non-zero when a workload is over a limit.
//
//   tileconv_bench [RUNS] [--exe PATH]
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

#include "bmp_builder.h"
#include "output/fr_layout.h"
#include "output/out_stream.h"
#include "output/output_modes.h"
#include "source/bmp_rows.h"
#include "source/source_bitmap.h"

namespace fs = std::filesystem;
using tileconv::test::BmpRecipe;
using tileconv::test::Bytes;

namespace {

constexpr double kRatioLimit = 1.3;
constexpr double kMemoryLimitMiB = 16;

struct Workload {
  std::string name;
  fs::path dir;
  long long tiles = 0;
};

// An 8-bit bottom-up BMP as the benchmark writes it: where its rows lie.
struct Picture {
  std::string name;
  int width = 0, height = 0;
  long long file_size = 0, pixel_data = 0, stride = 0;
};

Picture write_picture(const fs::path& dir, const std::string& name, int width, int height) {
  BmpRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.pixel = [](int k, int r) { return static_cast<std::uint8_t>((k * 7 + r * 13 + (k >> 3) * (r >> 3)) & 0xFF); };
  const Bytes bytes = tileconv::test::build_bmp(recipe);
  std::ofstream(dir / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return {name, width, height, static_cast<long long>(bytes.size()), 14 + 40 + 1024, (width + 3) / 4 * 4};
}

// The reads the program makes for the region (x, y, w, h) of `p`: its first
// bytes, then the rows of as many bands at once as one read of at most
// kMaxBandRead bytes holds; rows inside the first bytes are not read again.
std::string source_reads(const Picture& p, int x, int y, int w, int h) {
  std::string reads = "open " + p.name + "\n";
  const long long prefix = std::min<long long>(p.file_size, tileconv::kSourcePrefix);
  reads += "read 0 " + std::to_string(prefix) + "\n";
  const long long s = p.stride;
  const long long most = ((tileconv::kMaxBandRead - w) / s + 1) / 8 * 8;
  for (long long row = 0; w > 0 && row < h;) {
    const long long rows = std::min<long long>(h - row, std::max(8LL, most));
    const long long lowest = p.pixel_data + (p.height - 1 - (y + row + rows - 1)) * s + x;
    const long long span = (rows - 1) * s + w;
    if (lowest + span > prefix) reads += "read " + std::to_string(lowest) + " " + std::to_string(span) + "\n";
    row += rows;
  }
  return reads + "close\n";
}

long long fr_file_size(int width, int height) { return tileconv::fr_file_length(tileconv::output_size(8, width, height)); }

long long listing_size(long long target_length, long long tiles) { return 170 + 2 * target_length + 131 * tiles; }

// A job list of records and its floor, built record by record.
struct Job {
  std::string job_list;
  std::string floor = "blocks " + std::to_string(tileconv::kFrBufferSize) + " " +
                      std::to_string(tileconv::kListingBufferSize) + "\njoblist format.txt\nlisting output.txt\n";
  long long tiles = 0;

  void add(const Picture& p, int x, int y, int w, int h, const std::string& target) {
    job_list += p.name + " B " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
                std::to_string(h) + " " + target + "\r\n";
    const long long record_tiles = static_cast<long long>(w / 8) * (h / 8);
    tiles += record_tiles;
    if (target.find(".fr") != std::string::npos) {
      const std::string temporary = ".floor-data-tmp", empty = ".floor-empty-tmp";
      floor += "temp " + temporary + "\nempty " + empty + " " + target + "\n" + source_reads(p, x, y, w, h) +
               "write " + std::to_string(fr_file_size(w, h)) + "\nfinish " + temporary + " " + target + "\n";
    } else {
      floor += source_reads(p, x, y, w, h) + "flush " +
               std::to_string(listing_size(static_cast<long long>(target.size()), record_tiles)) + "\n";
    }
  }

  Workload save(const std::string& name, const fs::path& dir) const {
    std::ofstream(dir / "format.txt", std::ios::binary) << job_list;
    std::ofstream(dir / "floor.txt", std::ios::binary) << floor;
    return {name, dir, tiles};
  }
};

fs::path make_dir(const fs::path& root, const std::string& name) {
  fs::create_directories(root / name);
  return root / name;
}

Workload whole_picture(const fs::path& root, const std::string& name, int side, bool listing) {
  const fs::path dir = make_dir(root, name);
  const Picture picture = write_picture(dir, "pic.bmp", side, side);
  Job job;
  job.add(picture, 0, 0, side, side, listing ? "tiles" : "pic.fr");
  return job.save(name, dir);
}

// 10,000 records of 64 x 64 taken from 100 pictures of 128 x 128, every
// second record into an FR file of its own, the others into the listing.
Workload many_records(const fs::path& root) {
  const fs::path dir = make_dir(root, "many");
  std::vector<Picture> pictures;
  for (int i = 0; i < 100; ++i) pictures.push_back(write_picture(dir, "p" + std::to_string(i) + ".bmp", 128, 128));
  Job job;
  for (int i = 0; i < 10000; ++i) {
    const int x = (i / 100) % 2 * 64, y = (i / 200) % 2 * 64;
    job.add(pictures[static_cast<std::size_t>(i % 100)], x, y, 64, 64,
            i % 2 == 1 ? "f" + std::to_string(i) + ".fr" : "t" + std::to_string(i));
  }
  return job.save("3: 10,000 records", dir);
}

// `records` sprites of `size` x `size` cut from one sheet of `side` x `side`,
// row by row, every second one into an FR file, the others into the listing.
Workload sprite_sheet(const fs::path& root, const std::string& name, int side, int size, int records) {
  const fs::path dir = make_dir(root, name);
  const Picture sheet = write_picture(dir, "sheet.bmp", side, side);
  Job job;
  const int across = side / size;
  for (int i = 0; i < records; ++i) {
    const int x = i % across * size, y = i / across % (side / size) * size;
    job.add(sheet, x, y, size, size, i % 2 == 1 ? "s" + std::to_string(i) + ".fr" : "s" + std::to_string(i));
  }
  return job.save(name, dir);
}

struct Sample {
  double seconds = 0;
  long peak_kib = 0;
  int status = 0;
};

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
  int runs = 15;
  std::string exe = fs::absolute(TILECONV_EXE).string();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--exe" && i + 1 < argc) {
      exe = fs::absolute(argv[++i]).string();
    } else {
      runs = std::max(1, std::atoi(argv[i]));
    }
  }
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
      sprite_sheet(root, "5: 4096 x 16x16 of 1024x1024", 1024, 16, 4096),
      sprite_sheet(root, "6: 1000 x 64x64 of 4096x4096", 4096, 64, 1000),
  };
  std::printf("%s\n%d runs each, medians; %u cores\n\n", exe.c_str(), runs,
              std::max(1u, static_cast<unsigned>(sysconf(_SC_NPROCESSORS_ONLN))));
  std::printf("| workload | tiles | program ms | floor ms | program/floor (limit %.1f) | Mtiles/s | ns/tile | "
              "peak MiB (limit %.0f) |\n",
              kRatioLimit, kMemoryLimitMiB);
  std::printf("|---|---:|---:|---:|---:|---:|---:|---:|\n");
  bool all_ok = true;
  for (const Workload& w : workloads) {
    const Result r = measure(w, exe, floor_exe, runs);
    const double ratio = r.program / r.floor;
    const double peak_mib = static_cast<double>(r.peak_kib) / 1024;
    const bool within = r.ok && ratio <= kRatioLimit && peak_mib <= kMemoryLimitMiB;
    all_ok = all_ok && within;
    std::printf("| %s | %lld | %.1f | %.1f | %.2f%s | %.1f | %.1f | %.1f |\n", w.name.c_str(), w.tiles,
                r.program * 1e3, r.floor * 1e3, ratio, within ? "" : " over", w.tiles / r.program / 1e6,
                r.program * 1e9 / static_cast<double>(w.tiles), peak_mib);
    std::fflush(stdout);
  }
  std::error_code ignored;
  fs::remove_all(root, ignored);
  std::printf("\n%s\n", all_ok ? "all workloads within their limits" : "some workloads are over their limits");
  return all_ok ? 0 : 1;
}
