#include "platform.h"

#ifdef _WIN32
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <sys/mman.h>
#endif

#include <cstdlib>

namespace tileconv::platform {

void init_console() {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
}

// A zero byte would end the name early and open another file.
bool is_file_name(const std::string& path) { return path.find('\0') == std::string::npos; }

std::FILE* open_for_reading(const std::string& path) {
  if (!is_file_name(path)) return nullptr;
  std::FILE* file = std::fopen(path.c_str(), "rb");
#ifndef _WIN32
  struct stat status {};
  if (file != nullptr && (fstat(fileno(file), &status) != 0 || S_ISDIR(status.st_mode))) {
    std::fclose(file);
    return nullptr;
  }
#endif
  return file;
}

std::uint8_t* allocate_block(std::size_t size, bool zeroed) {
  const std::size_t bytes = size == 0 ? 1 : size;
  void* block = zeroed ? std::calloc(bytes, 1) : std::malloc(bytes);
#ifdef __linux__
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  if (block != nullptr && bytes >= 2 * kHugePage) {
    const auto first = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t start = (first + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (first + bytes) & ~(kHugePage - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  }
#endif
  return static_cast<std::uint8_t*>(block);
}

std::FILE* open_for_writing(const std::string& path) {
  return is_file_name(path) ? std::fopen(path.c_str(), "wb") : nullptr;
}

namespace {

long write_lines(std::FILE* stream, const std::string& text) {
  std::string bytes;
  bytes.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), stream);
  if (std::fflush(stream) != 0 || written != bytes.size()) return -1;
  return static_cast<long>(text.size());
}

}  // namespace

long write_console(const std::string& text) { return write_lines(stdout, text); }

long write_error_console(const std::string& text) { return write_lines(stderr, text); }

bool change_directory(const std::string& path) {
  if (!is_file_name(path)) return false;
#ifdef _WIN32
  return _chdir(path.c_str()) == 0;
#else
  return chdir(path.c_str()) == 0;
#endif
}

}  // namespace tileconv::platform
