#include "console.h"

#include <cstdio>

namespace tileconv {
namespace {

long write_lines(std::FILE* stream, const std::string& text, bool crlf) {
  std::string bytes;
  bytes.reserve(text.size() + 8);
  for (const char c : text) {
    if (c == '\n' && crlf) bytes += '\r';
    bytes += c;
  }
  const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), stream);
  if (std::fflush(stream) != 0 || written != bytes.size()) return -1;
  return static_cast<long>(text.size());
}

}  // namespace

long write_console(const std::string& text, bool crlf) { return write_lines(stdout, text, crlf); }

long write_error_console(const std::string& text, bool crlf) { return write_lines(stderr, text, crlf); }

}  // namespace tileconv
