// The tight I/O floor of a benchmark workload: the file operations the
// program makes for it, with the same byte counts, from one reused buffer,
// and nothing else. Its input is a manifest, one operation a line:
//   joblist PATH         read the job list whole
//   listing PATH         create or empty the listing
//   open PATH            open a source (and measure it)
//   read OFFSET COUNT    a positioned read from the open source
//   close                close the source
//   temp PATH            create a new temporary file for writing
//   empty TEMP PATH      create a new empty file and rename it over PATH
//   write COUNT          write COUNT bytes to the temporary file, in FR blocks
//   finish TEMP PATH     close the temporary file and rename it over PATH
//   flush COUNT          write COUNT bytes to the listing, in listing blocks
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kBuffer = std::size_t{1} << 20;

bool write_all(int descriptor, const char* bytes, long long count, std::size_t block) {
  while (count > 0) {
    const std::size_t now = count < static_cast<long long>(block) ? static_cast<std::size_t>(count) : block;
    if (::write(descriptor, bytes, now) != static_cast<ssize_t>(now)) return false;
    count -= static_cast<long long>(now);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: io_floor MANIFEST\n");
    return 2;
  }
  std::ifstream manifest(argv[1]);
  std::vector<char> buffer(kBuffer, 0);
  std::size_t fr_block = kBuffer, listing_block = kBuffer;
  int source = -1, temporary = -1, listing = -1;
  bool ok = true;
  for (std::string line; ok && std::getline(manifest, line);) {
    std::istringstream fields(line);
    std::string verb, path, other;
    fields >> verb;
    if (verb == "blocks") {
      fields >> fr_block >> listing_block;
      ok = fr_block > 0 && fr_block <= kBuffer && listing_block > 0 && listing_block <= kBuffer;
    } else if (verb == "joblist") {
      fields >> path;
      std::ifstream(path, std::ios::binary).read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    } else if (verb == "listing") {
      fields >> path;
      listing = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      ok = listing >= 0;
    } else if (verb == "open") {
      fields >> path;
      source = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
      struct stat status {};
      ok = source >= 0 && ::fstat(source, &status) == 0;
    } else if (verb == "read") {
      long long offset = 0, count = 0;
      fields >> offset >> count;
      ok = ::pread(source, buffer.data(), static_cast<std::size_t>(count), offset) == count;
    } else if (verb == "close") {
      ::close(source);
    } else if (verb == "empty") {
      fields >> other >> path;
      const int empty = ::open(other.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
      ok = empty >= 0 && ::close(empty) == 0 && std::rename(other.c_str(), path.c_str()) == 0;
    } else if (verb == "temp") {
      fields >> path;
      temporary = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
      ok = temporary >= 0;
    } else if (verb == "write" || verb == "flush") {
      long long count = 0;
      fields >> count;
      ok = verb == "write" ? write_all(temporary, buffer.data(), count, fr_block)
                           : write_all(listing, buffer.data(), count, listing_block);
    } else if (verb == "finish") {
      fields >> other >> path;
      ok = ::close(temporary) == 0 && std::rename(other.c_str(), path.c_str()) == 0;
    }
    if (!ok) std::fprintf(stderr, "io_floor: %s failed\n", line.c_str());
  }
  if (listing >= 0) ::close(listing);
  return ok ? 0 : 1;
}
