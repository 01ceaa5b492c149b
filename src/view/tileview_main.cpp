// tileview: draws an FR file, or a pair of arrays of a tileconv listing,
// back into a picture; or, with --jobs, every record of a job list.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "bitmap/source_bitmap.h"
#include "platform.h"
#include "view/jobs.h"
#include "view/tile_data.h"

namespace {

constexpr const char* kUsage =
    "usage: tileview [options] IN.fr OUT\n"
    "       tileview [options] output.txt NAME OUT\n"
    "       tileview --jobs [-C DIR] [-f FILE] [--scale K] OUT_DIR\n"
    "\n"
    "Draws the tiles of an FR file, or of the arrays pal_NAME and NAME of a\n"
    "listing (the last ones of that name), into a picture, tiles laid out row\n"
    "by row: an indexed PNG when OUT ends in .png, else an 8-bit BMP.\n"
    "\n"
    "With --jobs, reads the job list (format.txt, or FILE) as tileconv does\n"
    "and draws every record from what the run wrote, at the record's own\n"
    "width, beside its source cut to the region, into OUT_DIR: a PNG per\n"
    "record and index.html, a page that shows them all.\n"
    "\n"
    "options:\n"
    "  --across N  tiles per row (default: the FR header's tile count across\n"
    "              where it is not 0, else 16)\n"
    "  --scale K   draw each pixel as K x K pixels (default 1)\n"
    "  --jobs      draw every record of a job list (see above)\n"
    "  -C DIR      with --jobs: run in DIR, as if started there\n"
    "  -f FILE     with --jobs: read the job list from FILE\n"
    "  --help      show this text\n";

constexpr std::int64_t kMaxInputSize = std::int64_t{1} << 30;

int fail(const std::string& message) {
  std::fprintf(stderr, "tileview: %s\n", message.c_str());
  return 1;
}

// A whole number from 1 to 4096.
bool parse_count(const std::string& text, int& value) {
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  value = std::stoi(text);
  return value >= 1 && value <= 4096;
}

// Reads a regular file of at most 1 GiB whole; the reason it cannot, or "".
std::string read_file(const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::FILE* file = tileconv::platform::open_for_reading(path);
  if (file == nullptr) return "cannot read " + path;
  const std::int64_t length = tileconv::file_length(file);
  std::string error;
  if (length < 0) {
    error = "cannot read " + path;
  } else if (length > kMaxInputSize) {
    error = path + " is larger than 1 GiB, more than this tool reads";
  } else {
    bytes.resize(static_cast<std::size_t>(length));
    if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) error = "cannot read " + path;
  }
  std::fclose(file);
  return error;
}

struct Arguments {
  std::vector<std::string> files;
  int across = 0;
  int scale = 1;
  bool help = false;
  bool jobs = false;
  std::vector<std::string> directories;
  std::string job_list = "format.txt";
  std::string error;
};

// The value of an option that takes one, from the next argument.
bool take_value(int argc, char** argv, int& i, std::string& value) {
  if (i + 1 >= argc) return false;
  value = argv[++i];
  return true;
}

Arguments parse_arguments(int argc, char** argv) {
  Arguments args;
  for (int i = 1; i < argc && args.error.empty(); ++i) {
    const std::string arg = argv[i];
    std::string value;
    if (arg == "--help" || arg == "-h") {
      args.help = true;
    } else if (arg == "--jobs") {
      args.jobs = true;
    } else if (arg == "-C" || arg == "-f") {
      if (!take_value(argc, argv, i, value)) {
        args.error = arg + " needs a value";
      } else if (arg == "-C") {
        args.directories.push_back(value);
      } else {
        args.job_list = value;
      }
    } else if (arg == "--across" || arg == "--scale") {
      int& count = arg == "--across" ? args.across : args.scale;
      if (!take_value(argc, argv, i, value) || !parse_count(value, count)) {
        args.error = arg + " needs a whole number from 1 to 4096";
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      args.error = "unknown option " + arg;
    } else {
      args.files.push_back(arg);
    }
  }
  if (!args.error.empty() || args.help) return args;
  if (args.jobs && args.files.size() != 1) {
    args.error = "expected --jobs [-C DIR] [-f FILE] [--scale K] OUT_DIR (see --help)";
  } else if (!args.jobs && (!args.directories.empty() || args.job_list != "format.txt")) {
    args.error = "-C and -f go with --jobs (see --help)";
  } else if (!args.jobs && args.files.size() != 2 && args.files.size() != 3) {
    args.error = "expected IN.fr OUT.bmp or output.txt NAME OUT.bmp (see --help)";
  }
  return args;
}

int draw_one(const Arguments& args) {
  const std::string& in = args.files[0];
  std::vector<std::uint8_t> bytes;
  if (const std::string error = read_file(in, bytes); !error.empty()) return fail(error);
  const bool listing = args.files.size() == 3;
  const tileconv::view::ReadResult read =
      listing ? tileconv::view::read_listing(std::string(bytes.begin(), bytes.end()), args.files[1])
              : tileconv::view::read_fr_file(bytes);
  if (!read.ok) return fail(in + ": " + read.error);
  if (!read.data.warning.empty()) {
    std::fprintf(stderr, "tileview: warning: %s: %s\n", in.c_str(), read.data.warning.c_str());
  }
  const int across = args.across != 0 ? args.across : read.data.tiles_across != 0 ? read.data.tiles_across : 16;
  const tileconv::view::DrawResult drawn = tileconv::view::draw_tiles(read.data, across, args.scale);
  if (!drawn.ok) return fail(in + ": " + drawn.error);
  std::string error;
  if (!tileconv::view::write_picture(args.files.back(), drawn.picture, error)) return fail(error);
  return 0;
}

int run(int argc, char** argv) {
  const Arguments args = parse_arguments(argc, argv);
  if (args.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!args.error.empty()) return fail(args.error);
  if (!args.jobs) return draw_one(args);
  for (const std::string& directory : args.directories) {
    if (!tileconv::platform::change_directory(directory)) return fail("cannot change to the directory " + directory);
  }
  std::string error;
  if (!tileconv::view::draw_jobs(args.job_list, args.files[0], args.scale, error)) return fail(error);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Binary standard streams: the same bytes on every system.
  tileconv::platform::init_console();
  try {
    return run(argc, argv);
  } catch (const std::exception& error) {
    return fail(error.what());
  }
}
