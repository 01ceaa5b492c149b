// tileview: draws an FR file, or a pair of arrays of a tileconv listing,
// back into an 8-bit BMP picture.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

bool read_file(const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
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

}  // namespace

int main(int argc, char** argv) {
  const Arguments args = parse_arguments(argc, argv);
  if (args.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!args.error.empty()) return fail(args.error);
  const std::string& in = args.files[0];
  std::vector<std::uint8_t> bytes;
  if (!read_file(in, bytes)) return fail("cannot read " + in);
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
