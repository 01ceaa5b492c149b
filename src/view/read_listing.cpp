#include <sstream>

#include "view/tile_data.h"

namespace tileconv::view {
namespace {

std::string trimmed(const std::string& line) {
  const std::size_t first = line.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

// "0x" and one to four hex digits, as the listing writes its words.
bool parse_word(const std::string& token, std::uint16_t& word) {
  if (token.size() < 3 || token.size() > 6 || token[0] != '0' || (token[1] != 'x' && token[1] != 'X')) return false;
  unsigned value = 0;
  for (std::size_t i = 2; i < token.size(); ++i) {
    const char c = token[i];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                             : -1;
    if (digit < 0) return false;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  word = static_cast<std::uint16_t>(value);
  return true;
}

// Adds the words of one line inside an array; false on a malformed number.
bool parse_words(const std::string& line, std::vector<std::uint16_t>& words, std::string& bad) {
  std::string token;
  std::istringstream tokens(line);
  while (std::getline(tokens, token, ',')) {
    token = trimmed(token);
    if (token.empty()) continue;
    std::uint16_t word = 0;
    if (!parse_word(token, word)) {
      bad = token;
      return false;
    }
    words.push_back(word);
  }
  return true;
}

// "short NAME[]={" gives NAME.
bool array_start(const std::string& line, std::string& name) {
  const std::string head = "short ";
  const std::string tail = "[]={";
  if (line.size() <= head.size() + tail.size() || line.compare(0, head.size(), head) != 0 ||
      line.compare(line.size() - tail.size(), tail.size(), tail) != 0) {
    return false;
  }
  name = line.substr(head.size(), line.size() - head.size() - tail.size());
  return true;
}

}  // namespace

bool read_listing_arrays(const std::string& text, std::vector<ListingArray>& arrays, std::string& error) {
  std::istringstream lines(text);
  std::string line;
  ListingArray array;
  bool inside = false;
  for (long number = 1; std::getline(lines, line); ++number) {
    line = trimmed(line);
    const std::string where = "line " + std::to_string(number) + ": ";
    if (line == "};") {
      if (inside) arrays.push_back(array);  // outside an array: the closing line of a 1-bit record
      inside = false;
    } else if (inside) {
      std::string bad;
      if (!parse_words(line, array.words, bad)) {
        error = where + "malformed number \"" + bad + "\"";
        return false;
      }
    } else if (array_start(line, array.name)) {
      inside = true;
      array.words.clear();
    } else if (!line.empty()) {
      error = where + "expected \"short NAME[]={\" or \"};\", found \"" + line.substr(0, 40) + "\"";
      return false;
    }
  }
  if (inside) error = "array " + array.name + " is not closed with \"};\"";
  return !inside;
}

ReadResult tile_data_of(const ListingArray& palette, const ListingArray& tiles) {
  ReadResult result;
  if (palette.words.size() != 16) {
    result.error = palette.name + " holds " + std::to_string(palette.words.size()) + " words, not 16";
  } else if (tiles.words.size() % 16 != 0) {
    result.error = tiles.name + " holds " + std::to_string(tiles.words.size()) + " words, not a multiple of 16";
  } else {
    for (std::size_t i = 0; i < 16; ++i) result.data.palette.words[i] = palette.words[i];
    result.data.tile_words = tiles.words;
    result.ok = true;
  }
  return result;
}

ReadResult read_listing(const std::string& text, const std::string& name) {
  ReadResult result;
  std::vector<ListingArray> arrays;
  if (!read_listing_arrays(text, arrays, result.error)) return result;
  const ListingArray* palette = nullptr;
  const ListingArray* tiles = nullptr;
  for (const ListingArray& array : arrays) {  // the last of each name
    if (array.name == "pal_" + name) palette = &array;
    if (array.name == name) tiles = &array;
  }
  if (palette == nullptr || tiles == nullptr) {
    result.error = "no array " + std::string(palette == nullptr ? "pal_" : "") + name + " in the listing";
    return result;
  }
  return tile_data_of(*palette, *tiles);
}

}  // namespace tileconv::view
