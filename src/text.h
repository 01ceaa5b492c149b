// Small helpers on the bytes of a text, for every layer above.
#pragma once

#include <string>

namespace tileconv {

// The digits of every hexadecimal number the program writes: upper case.
inline constexpr char kHexDigits[] = "0123456789ABCDEF";

// `line` without the spaces, tabs and line-end bytes at either end.
inline std::string trimmed(const std::string& line) {
  const std::size_t first = line.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return line.substr(first, line.find_last_not_of(" \t\r\n") - first + 1);
}

// `text` with the ASCII capitals in lower case; every other byte, those of
// Shift_JIS and UTF-8 characters included, as it is, whatever the locale.
inline std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

}  // namespace tileconv
