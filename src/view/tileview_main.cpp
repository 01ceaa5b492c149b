// tileview: draws an FR file, or a pair of arrays of a tileconv listing,
// back into an 8-bit BMP picture.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "bitmap/source_bitmap.h"
#include "platform.h"
#include "view/tile_data.h"

namespace {

constexpr const char* kUsage =
    "usage: tileview [options] IN.fr OUT.bmp\n"
    "       tileview [options] output.txt NAME OUT.bmp\n"
    "\n"
    "Draws the tiles of an FR file, or of the arrays pal_NAME and NAME of a\n"
    "listing (the last ones of that name), into an 8-bit BMP picture, tiles\n"
    "laid out row by row.\n"
    "\n"
    "options:\n"
    "  --across N  tiles per row (default: the FR header's tile count across\n"
    "              where it is not 0, else 16)\n"
    "  --scale K   draw each pixel as K x K pixels (default 1)\n"
    "  --help      show this text\n";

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

constexpr std::int64_t kMaxInputSize = std::int64_t{1} << 30;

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

bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

struct Arguments {
  std::vector<std::string> files;
  int across = 0;
  int scale = 1;
  bool help = false;
  std::string error;
};

Arguments parse_arguments(int argc, char** argv) {
  Arguments args;
  for (int i = 1; i < argc && args.error.empty(); ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      args.help = true;
    } else if (arg == "--across" || arg == "--scale") {
      int& value = arg == "--across" ? args.across : args.scale;
      if (i + 1 >= argc || !parse_count(argv[i + 1], value)) args.error = arg + " needs a whole number from 1 to 4096";
      ++i;
    } else if (arg.size() > 1 && arg[0] == '-') {
      args.error = "unknown option " + arg;
    } else {
      args.files.push_back(arg);
    }
  }
  if (args.error.empty() && !args.help && args.files.size() != 2 && args.files.size() != 3) {
    args.error = "expected IN.fr OUT.bmp or output.txt NAME OUT.bmp (see --help)";
  }
  return args;
}

int run(int argc, char** argv) {
  const Arguments args = parse_arguments(argc, argv);
  if (args.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!args.error.empty()) return fail(args.error);
  const std::string& in = args.files[0];
  std::vector<std::uint8_t> bytes;
  if (const std::string error = read_file(in, bytes); !error.empty()) return fail(error);
  const bool listing = args.files.size() == 3;
  const tileconv::view::ReadResult read =
      listing ? tileconv::view::read_listing(std::string(bytes.begin(), bytes.end()), args.files[1])
              : tileconv::view::read_fr_file(bytes);
  if (!read.ok) return fail(in + ": " + read.error);
  if (!read.data.warning.empty()) std::fprintf(stderr, "tileview: warning: %s: %s\n", in.c_str(), read.data.warning.c_str());
  const int across = args.across != 0 ? args.across : read.data.tiles_across != 0 ? read.data.tiles_across : 16;
  const tileconv::view::DrawResult drawn = tileconv::view::draw_tiles(read.data, across, args.scale);
  if (!drawn.ok) return fail(in + ": " + drawn.error);
  const std::string& out = args.files.back();
  if (!write_file(out, drawn.bmp)) return fail("cannot write " + out);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& error) {
    return fail(error.what());
  }
}
