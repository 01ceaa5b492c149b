// Benchmark of tileconv against the floor of the same work (floor.cpp):
// every source opened or decoded once per run, one stat per record, only
// the bytes a record needs read, a tight conversion loop, and the
// program's output written with its file operations. Generates its inputs
// in a temporary directory, checks that program and floor write the same
// bytes, runs them in turn, and prints a table of median wall times, their
// ratio, tiles per second and peak memory; exits non-zero when a workload
// is over a limit.
//
//   tileconv_bench [RUNS] [--exe PATH] [--only TEXT] [--keep]
//
// --keep leaves the inputs (and the last run's outputs) for perf and the like.
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "gif_builder.h"
#include "png_builder.h"

namespace fs = std::filesystem;
using tileconv::test::BmpRecipe;
using tileconv::test::Bytes;
using tileconv::test::Colour;

namespace {

constexpr double kRatioLimit = 1.3;
constexpr double kMemoryLimitMiB = 16;  // besides the decoded pictures a run keeps

struct Workload {
  std::string name;
  fs::path dir;
  long long tiles = 0;
  double held_mib = 0;  // decoded pictures the program keeps (cache, interlaced rows)
  std::vector<std::string> arguments;  // the program's, besides the job list
};

// A source as the benchmark writes it: its name, the floor's kind of it
// (bmp, rle8, png, gif), and what it takes decoded.
struct Source {
  std::string name;
  std::string kind;
  double decoded_mib = 0;
  bool interlaced = false;
  bool true_colour = false;  // its own palette comes from all of it, whatever the record reads
};

std::uint8_t index_at(int k, int r) { return static_cast<std::uint8_t>((k * 7 + r * 13 + (k >> 3) * (r >> 3)) & 0xFF); }

// Sprites: stretches of one index, as RLE keeps them small.
std::uint8_t sprite_index_at(int k, int r) {
  return static_cast<std::uint8_t>(((k >> 2) * 3 + (r >> 2) * 5) % 7 == 0 ? 0 : ((k >> 3) + (r >> 3)) & 0x0F);
}

// A background: each cell one of 48 tiles, a few of them the same under
// some flip, as it is or flipped across, down or both, picked by the cell's
// hash; indices below 16.
std::uint8_t background_index_at(int k, int r) {
  const std::uint32_t cell = static_cast<std::uint32_t>((k >> 3) * 73856093) ^ static_cast<std::uint32_t>((r >> 3) * 19349663);
  const std::uint32_t h = (cell ^ (cell >> 13)) * 0x5BD1E995u;
  const int tile = static_cast<int>((h >> 8) % 48), flip = static_cast<int>(h >> 30);
  int x = flip & 1 ? 7 - (k & 7) : k & 7;
  const int y = flip & 2 ? 7 - (r & 7) : r & 7;
  if (tile < 6) x = std::min(x, 7 - x);  // the same across
  return static_cast<std::uint8_t>((tile * 5 + x * 3 + y * 7 + x * y * (tile + 1)) & 0x0F);
}

void save(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<Colour> table(int count) {
  std::vector<Colour> colours;
  for (int i = 0; i < count; ++i) {
    colours.push_back({static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(i * 91 + 17),
                       static_cast<std::uint8_t>(255 - i * 13), 0});
  }
  return colours;
}

// PREFIX, the number, SUFFIX (built up in place: GCC 12 misreads a literal
// added to a temporary string).
std::string numbered(const char* prefix, int number, const char* suffix = "") {
  std::string name(prefix);
  name += std::to_string(number);
  name += suffix;
  return name;
}

double mib(long long bytes) { return static_cast<double>(bytes) / (1 << 20); }

// An uncompressed BMP of 8 or 4 bits, or RLE8.
Source write_bmp(const fs::path& dir, const std::string& name, int side, int depth, bool rle = false) {
  BmpRecipe recipe;
  recipe.width = side;
  recipe.height = side;
  recipe.depth = static_cast<std::uint16_t>(depth);
  recipe.colours = table(depth == 4 ? 16 : 256);
  recipe.table_entries = depth == 4 ? 16 : 256;
  recipe.pixel = rle ? sprite_index_at : depth == 4 ? [](int k, int r) { return static_cast<std::uint8_t>(index_at(k, r) & 0x0F); }
                                                     : index_at;
  if (rle) {
    recipe.compression = 1;
    recipe.rle_data = tileconv::test::encode_rle8(side, side, recipe.pixel);
  }
  save(dir / name, tileconv::test::build_bmp(recipe));
  return {name, rle ? "rle8" : "bmp", rle ? mib(1LL * side * side) : 0};
}

// An indexed PNG of 8 or 4 bits, or RGBA of 15 colours and transparency.
Source write_png(const fs::path& dir, const std::string& name, int side, int bits, bool interlaced = false,
                 bool rgba = false) {
  tileconv::test::PngRecipe recipe;
  recipe.width = static_cast<std::uint32_t>(side);
  recipe.height = static_cast<std::uint32_t>(side);
  recipe.bit_depth = rgba ? 8 : bits;
  recipe.interlaced = interlaced;
  recipe.palette = table(bits == 4 ? 16 : 256);
  recipe.pixel = [bits](int k, int r) { return static_cast<std::uint8_t>(bits == 4 ? index_at(k, r) & 0x0F : index_at(k, r)); };
  if (rgba) {
    recipe.colour_type = 6;
    const std::vector<Colour> colours = table(16);
    recipe.colour = [colours](int k, int r) {
      const std::uint8_t i = sprite_index_at(k, r);
      Colour colour = colours[i];
      colour[3] = i == 0 ? 0 : 255;
      return colour;
    };
  }
  save(dir / name, tileconv::test::build_png(recipe));
  const long long bytes = bits == 4 && !rgba ? 1LL * (side + 1) / 2 * side : 1LL * side * side;
  return {name, "png", mib(bytes), interlaced};
}

// A true-colour RGB PNG of twelve flat colours in blocks of 64 pixels, too
// large for a cache of 64 MiB: its records read it one by one.
Source write_true_colour_png(const fs::path& dir, const std::string& name, int side) {
  tileconv::test::PngRecipe recipe;
  recipe.width = static_cast<std::uint32_t>(side);
  recipe.height = static_cast<std::uint32_t>(side);
  recipe.colour_type = 2;
  const std::vector<Colour> colours = table(12);
  recipe.colour = [colours](int k, int r) { return colours[static_cast<std::size_t>((k / 64 + r / 64) % 12)]; };
  save(dir / name, tileconv::test::build_png(recipe));
  return {name, "png", 0, false, true};
}

Source write_gif(const fs::path& dir, const std::string& name, int side) {
  tileconv::test::GifRecipe recipe;
  recipe.screen_width = side;
  recipe.screen_height = side;
  recipe.global = table(256);
  recipe.images[0].width = side;
  recipe.images[0].height = side;
  recipe.images[0].pixel = index_at;
  save(dir / name, tileconv::test::build_gif(recipe));
  return {name, "gif", mib(1LL * side * side)};
}

// A job list of records and the floor's manifest, built record by record.
struct Job {
  std::string job_list;
  std::string floor = "joblist format.txt\nlisting output.txt\n";
  long long tiles = 0;
  std::map<std::string, int> uses;
  std::map<std::string, Source> sources;
  double interlaced_rows_mib = 0;
  std::string tile_choice;  // every record's tiles= for the floor; empty for every cell's

  void add(const Source& source, int x, int y, int w, int h, const std::string& target) {
    job_list += source.name + " B " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
                std::to_string(h) + " " + target + "\r\n";
    tiles += static_cast<long long>(w / 8) * (h / 8);
    if (uses[source.name]++ == 0) floor += "source " + source.name + " " + source.kind + " " + source.name + "\n";
    sources[source.name] = source;
    if (source.interlaced) interlaced_rows_mib = std::max(interlaced_rows_mib, mib(1LL * w * h));
    floor += "stat " + source.name + "\nregion " + source.name + " " + std::to_string(x) + " " + std::to_string(y) +
             " " + std::to_string(w) + " " + std::to_string(h) + "\n";
    floor += (target.find(".fr") != std::string::npos ? "fr " : "list ") + target + "\n";
  }

  // The pictures the program keeps decoded: those of sources that several
  // records name, and the rows of an interlaced region.
  double held_mib() const {
    double held = interlaced_rows_mib;
    for (const auto& [name, count] : uses) {
      if (count > 1) held += sources.at(name).decoded_mib;
    }
    return held;
  }

  // A PNG or GIF that one record reads, not interlaced nor true colour, is
  // decoded as its bands are converted, as the program reads it.
  std::string floor_manifest() const {
    std::string manifest = floor;
    if (!tile_choice.empty()) manifest.insert(manifest.find('\n') + 1, "tiles " + tile_choice + "\n");
    for (const auto& [name, count] : uses) {
      const Source& source = sources.at(name);
      if (count > 1 || source.interlaced || source.true_colour || (source.kind != "png" && source.kind != "gif")) {
        continue;
      }
      const std::string line = "source " + name + " " + source.kind + " ";
      manifest.replace(manifest.find(line), line.size(), "source " + name + " " + source.kind + "rows ");
    }
    return manifest;
  }

  Workload save(const std::string& name, const fs::path& dir, const std::vector<std::string>& arguments = {}) const {
    std::ofstream(dir / "format.txt", std::ios::binary) << job_list;
    std::ofstream(dir / "floor.txt", std::ios::binary) << floor_manifest();
    return {name, dir, tiles, held_mib(), arguments};
  }
};

fs::path make_dir(const fs::path& root, const std::string& name) {
  fs::create_directories(root / name);
  return root / name;
}

std::string mode_name(bool listing) { return listing ? "listing" : "FR"; }

Workload whole_picture(const fs::path& root, const std::string& name, int side, bool listing,
                       const std::function<Source(const fs::path&)>& write) {
  const fs::path dir = make_dir(root, name + " " + mode_name(listing));
  const Source source = write(dir);
  Job job;
  job.add(source, 0, 0, side, side, listing ? "tiles" : "pic.fr");
  return job.save(name + ", " + mode_name(listing), dir);
}

// 10,000 records of 64 x 64 taken from 100 pictures of 128 x 128, every
// second record into an FR file of its own, the others into the listing.
Workload many_records(const fs::path& root) {
  const fs::path dir = make_dir(root, "many");
  std::vector<Source> pictures;
  for (int i = 0; i < 100; ++i) pictures.push_back(write_bmp(dir, numbered("p", i, ".bmp"), 128, 8));
  Job job;
  for (int i = 0; i < 10000; ++i) {
    const int x = (i / 100) % 2 * 64, y = (i / 200) % 2 * 64;
    job.add(pictures[static_cast<std::size_t>(i % 100)], x, y, 64, 64,
            i % 2 == 1 ? numbered("f", i, ".fr") : numbered("t", i));
  }
  return job.save("3: 10,000 records", dir);
}

// `records` sprites of `size` x `size` cut from one sheet of `side` x `side`,
// row by row: every second one into an FR file and the others into the
// listing (mixed), or all into FR files, or all into the listing.
enum class Targets { Mixed, Fr, Listing };

Workload sprite_sheet(const fs::path& root, const std::string& name, int side, int size, int records, Targets targets,
                      const std::function<Source(const fs::path&)>& write) {
  const std::string mode = targets == Targets::Mixed ? "" : ", " + mode_name(targets == Targets::Listing);
  const fs::path dir = make_dir(root, name + mode);
  const Source sheet = write(dir);
  Job job;
  const int across = side / size;
  for (int i = 0; i < records; ++i) {
    const int x = i % across * size, y = i / across % (side / size) * size;
    const bool fr = targets == Targets::Fr || (targets == Targets::Mixed && i % 2 == 1);
    job.add(sheet, x, y, size, size, fr ? numbered("s", i, ".fr") : numbered("s", i));
  }
  return job.save(name + mode, dir);
}

// Records of 256 x 256 in the top quarter of a 12,000 x 12,000 true-colour
// PNG that the cache cannot hold (--cache-size=64): one alone, or three,
// which should cost little more than one, the picture's colours and the
// verdict of its pass over them kept for the run, and the whole rows of the
// later records' regions (red, green, blue and alpha) that the pass kept.
Workload top_quarter_records(const fs::path& root, int records) {
  const std::string name = records == 1 ? "13: 1 x 256x256 of a 12000x12000 RGB PNG, --cache-size=64"
                                        : "13: 3 x 256x256 of a 12000x12000 RGB PNG, --cache-size=64";
  const fs::path dir = make_dir(root, records == 1 ? "top quarter 1" : "top quarter 3");
  const Source picture = write_true_colour_png(dir, "big.png", 12000);
  Job job;
  for (int i = 0; i < records; ++i) job.add(picture, i * 1024, i * 1000, 256, 256, numbered("q", i));
  Workload workload = job.save(name, dir, {"--cache-size=64"});
  workload.held_mib = mib(4LL * 12000 * 256 * (records - 1));
  return workload;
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
  bool same_output = true;
};

// FNV-1a over the listing and every FR file, by name: what a run wrote.
// Read through one small buffer, so that the benchmark itself stays small:
// a run forked from it starts with the memory it holds.
std::uint64_t fingerprint(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name == "output.txt" || entry.path().extension() == ".fr") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::uint64_t hash = 1469598103934665603ULL;
  const auto add = [&hash](const char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ULL;
  };
  std::vector<char> buffer(1 << 16);
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    while (in) {
      in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      add(buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
    const std::string name = file.filename().string();
    add(name.data(), name.size());
  }
  return hash;
}

// Program and floor take turns, so both see the same state of the machine;
// the first turn, which warms the page cache, checks that they write the
// same bytes.
Result measure(const Workload& w, const std::string& exe, const std::string& floor_exe, int runs) {
  // A forked run starts with the memory the benchmark holds: what it has
  // freed goes back to the system first.
  malloc_trim(0);
  std::vector<std::string> program_words = {exe};
  program_words.insert(program_words.end(), w.arguments.begin(), w.arguments.end());
  Result result;
  result.ok = run_in(w.dir, program_words).status == 0;
  const std::uint64_t program_output = fingerprint(w.dir);
  result.ok = run_in(w.dir, {floor_exe, "floor.txt"}).status == 0 && result.ok;
  result.same_output = fingerprint(w.dir) == program_output;
  std::vector<double> program, floor;
  for (int i = 0; i < runs; ++i) {
    const Sample p = run_in(w.dir, program_words);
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

// A whole background picture converted with --tiles=WHICH, or as ever
// (every) for the same picture's cost without deduplication.
Workload background(const fs::path& root, const std::string& which, bool listing) {
  const std::string name = "14: 4096x4096 BMP of flipped tiles, tiles=" + which + ", " + mode_name(listing);
  const fs::path dir = make_dir(root, "background " + which + " " + mode_name(listing));
  BmpRecipe recipe;
  recipe.width = 4096;
  recipe.height = 4096;
  recipe.depth = 8;
  recipe.colours = table(256);
  recipe.table_entries = 256;
  recipe.pixel = background_index_at;
  save(dir / "pic.bmp", tileconv::test::build_bmp(recipe));
  Job job;
  if (which != "every") job.tile_choice = which;
  job.add({"pic.bmp", "bmp"}, 0, 0, 4096, 4096, listing ? "bg" : "bg.fr");
  return job.save(name, dir, which == "every" ? std::vector<std::string>{} : std::vector<std::string>{"--tiles=" + which});
}

std::vector<Workload> workloads(const fs::path& root) {
  const auto bmp8 = [](int side) { return [side](const fs::path& dir) { return write_bmp(dir, "pic.bmp", side, 8); }; };
  const auto png8 = [](const fs::path& dir) { return write_png(dir, "sheet.png", 1024, 8); };
  const auto rle8 = [](const fs::path& dir) { return write_bmp(dir, "sheet.bmp", 1024, 8, true); };
  const auto rgba = [](const fs::path& dir) { return write_png(dir, "sheet.png", 1024, 8, false, true); };
  const auto bmp_sheet = [](int side) { return [side](const fs::path& dir) { return write_bmp(dir, "sheet.bmp", side, 8); }; };
  std::vector<Workload> all = {
      whole_picture(root, "1: 4096x4096 BMP", 4096, false, bmp8(4096)),
      whole_picture(root, "2: 4096x4096 BMP", 4096, true, bmp8(4096)),
      many_records(root),
      whole_picture(root, "4: 1024x1024 BMP", 1024, false, bmp8(1024)),
      whole_picture(root, "4: 2048x2048 BMP", 2048, false, bmp8(2048)),
      sprite_sheet(root, "5: 4096 x 16x16 of a 1024x1024 BMP", 1024, 16, 4096, Targets::Mixed, bmp_sheet(1024)),
      sprite_sheet(root, "6: 1000 x 64x64 of a 4096x4096 BMP", 4096, 64, 1000, Targets::Mixed, bmp_sheet(4096)),
  };
  for (const bool listing : {false, true}) {
    const Targets targets = listing ? Targets::Listing : Targets::Fr;
    all.push_back(sprite_sheet(root, "7: 100 x 16x16 of a 1024x1024 PNG", 1024, 16, 100, targets, png8));
    all.push_back(sprite_sheet(root, "8: 1000 x 16x16 of a 1024x1024 PNG", 1024, 16, 1000, targets, png8));
    all.push_back(sprite_sheet(root, "9: 1000 x 16x16 of a 1024x1024 RLE8 BMP", 1024, 16, 1000, targets, rle8));
    all.push_back(sprite_sheet(root, "10: 1000 x 16x16 of a 1024x1024 RGBA PNG", 1024, 16, 1000, targets, rgba));
  }
  // 100,000 FR files would measure the file system alone: 10,000 of them.
  all.push_back(sprite_sheet(root, "11: 10,000 x 8x8 of a 1024x1024 BMP", 1024, 8, 10000, Targets::Fr, bmp_sheet(1024)));
  all.push_back(sprite_sheet(root, "11: 100,000 x 8x8 of a 1024x1024 BMP", 1024, 8, 100000, Targets::Listing,
                             bmp_sheet(1024)));
  const std::vector<std::pair<std::string, std::function<Source(const fs::path&)>>> whole = {
      {"12: 4096x4096 4-bit BMP", [](const fs::path& dir) { return write_bmp(dir, "pic.bmp", 4096, 4); }},
      {"12: 4096x4096 8-bit PNG", [](const fs::path& dir) { return write_png(dir, "pic.png", 4096, 8); }},
      {"12: 4096x4096 4-bit PNG", [](const fs::path& dir) { return write_png(dir, "pic.png", 4096, 4); }},
      {"12: 4096x4096 interlaced PNG", [](const fs::path& dir) { return write_png(dir, "pic.png", 4096, 8, true); }},
      {"12: 4096x4096 GIF", [](const fs::path& dir) { return write_gif(dir, "pic.gif", 4096); }},
  };
  for (const auto& [name, write] : whole) {
    for (const bool listing : {false, true}) all.push_back(whole_picture(root, name, 4096, listing, write));
  }
  all.push_back(top_quarter_records(root, 1));
  all.push_back(top_quarter_records(root, 3));
  for (const bool listing : {false, true}) {
    for (const char* which : {"every", "unique-hv"}) all.push_back(background(root, which, listing));
  }
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 15;
  std::string exe = fs::absolute(TILECONV_EXE).string();
  std::string only;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--exe" && i + 1 < argc) {
      exe = fs::absolute(argv[++i]).string();
    } else if (arg == "--keep") {
      keep = true;
    } else if (arg == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else {
      runs = std::max(1, std::atoi(argv[i]));
    }
  }
  const std::string floor_exe = (fs::path(fs::absolute(argv[0])).parent_path() / "tileconv_floor").string();
  const fs::path root = fs::temp_directory_path() / ("tileconv-bench-" + std::to_string(::getpid()));
  std::printf("generating inputs in %s ...\n", root.c_str());
  std::fflush(stdout);
  const std::vector<Workload> all = workloads(root);
  std::printf("%s\n%d runs each, medians; %u cores\n\n", exe.c_str(), runs,
              std::max(1u, static_cast<unsigned>(sysconf(_SC_NPROCESSORS_ONLN))));
  std::printf("| workload | tiles | program ms | floor ms | program/floor (limit %.1f) | Mtiles/s | "
              "peak MiB | limit MiB |\n",
              kRatioLimit);
  std::printf("|---|---:|---:|---:|---:|---:|---:|---:|\n");
  bool all_ok = true;
  for (const Workload& w : all) {
    if (!only.empty() && w.name.find(only) == std::string::npos) continue;
    const Result r = measure(w, exe, floor_exe, runs);
    const double ratio = r.program / r.floor;
    const double peak_mib = static_cast<double>(r.peak_kib) / 1024;
    const double memory_limit = kMemoryLimitMiB + w.held_mib;
    const bool within = r.ok && r.same_output && ratio <= kRatioLimit && peak_mib <= memory_limit;
    all_ok = all_ok && within;
    const char* why = !r.ok ? " failed" : !r.same_output ? " output differs" : within ? "" : " over";
    std::printf("| %s | %lld | %.1f | %.1f | %.2f%s | %.1f | %.1f | %.0f |\n", w.name.c_str(), w.tiles,
                r.program * 1e3, r.floor * 1e3, ratio, why, static_cast<double>(w.tiles) / r.program / 1e6, peak_mib,
                memory_limit);
    std::fflush(stdout);
  }
  std::error_code ignored;
  if (!keep) fs::remove_all(root, ignored);
  std::printf("\n%s\n", all_ok ? "all workloads within their limits" : "some workloads are over their limits");
  return all_ok ? 0 : 1;
}
