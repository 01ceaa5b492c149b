// The I/O floor of a benchmark workload: opens, reads and writes the same
// files and byte counts as tileconv would, and does nothing else. Its input
// is a manifest of lines "read PATH" and "write PATH BYTES".
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kChunk = std::size_t{1} << 20;

bool read_whole(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::fseek(file, 0, SEEK_END);
  const long length = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  std::unique_ptr<char[]> bytes(new char[static_cast<std::size_t>(length) + 1]);
  const std::size_t got = std::fread(bytes.get(), 1, static_cast<std::size_t>(length), file);
  std::fclose(file);
  return got == static_cast<std::size_t>(length);
}

bool write_bytes(const std::string& path, long long count, const char* zeros) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  std::setvbuf(file, nullptr, _IONBF, 0);
  bool ok = true;
  for (long long left = count; left > 0 && ok;) {
    const std::size_t now = left < static_cast<long long>(kChunk) ? static_cast<std::size_t>(left) : kChunk;
    ok = std::fwrite(zeros, 1, now, file) == now;
    left -= static_cast<long long>(now);
  }
  return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: io_floor MANIFEST\n");
    return 2;
  }
  std::ifstream manifest(argv[1]);
  const std::vector<char> zeros(kChunk, 0);
  for (std::string line; std::getline(manifest, line);) {
    std::istringstream fields(line);
    std::string verb, path;
    long long count = 0;
    fields >> verb >> path >> count;
    const bool ok = verb == "read" ? read_whole(path) : write_bytes(path, count, zeros.data());
    if (!ok) {
      std::fprintf(stderr, "io_floor: %s %s failed\n", verb.c_str(), path.c_str());
      return 1;
    }
  }
  return 0;
}
