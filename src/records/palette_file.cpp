#include "records/palette_file.h"

#include <cctype>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "encoding.h"
#include "source/source.h"
#include "source/source_file.h"
#include "text.h"

namespace tileconv {
namespace {

// Text palettes are small; anything larger is no palette file.
constexpr std::int64_t kMaxTextPalette = std::int64_t{1} << 20;
constexpr std::size_t kMostEntries = 256;
constexpr std::int64_t kActSize = 768;         // 256 colours of red, green, blue
constexpr std::int64_t kActSizeCounted = 772;  // and a count and a transparent index

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(trimmed(line));
  return lines;
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Three whole numbers from 0 to 255 at the start of `line`, anything after.
bool three_numbers(const std::string& line, ColourEntry& colour) {
  std::istringstream in(line);
  int red = -1, green = -1, blue = -1;
  if (!(in >> red >> green >> blue)) return false;
  if (red < 0 || red > 255 || green < 0 || green > 255 || blue < 0 || blue > 255) return false;
  colour = {static_cast<std::uint8_t>(blue), static_cast<std::uint8_t>(green), static_cast<std::uint8_t>(red), 0};
  return true;
}

// The palette's path as its errors show it: a path may hold any control
// byte but NUL, which would reach the terminal.
std::string path_as_shown(const std::string& path) { return escaped_control_bytes(path); }

struct Parse {
  const std::string& path;
  std::vector<ColourEntry>& entries;
  std::string& error;

  bool fail(const std::string& what) {
    error = path_as_shown(path) + ": " + what;
    return false;
  }
  bool fail_at(std::size_t line, const std::string& what) {
    error = path_as_shown(path) + ":" + std::to_string(line + 1) + ": " + what;
    return false;
  }
  bool add(const ColourEntry& colour) {
    if (entries.size() == kMostEntries) return fail("more than the 256 colours a palette holds");
    entries.push_back(colour);
    return true;
  }
};

// A line of the file as an error quotes it: its first 40 bytes, their
// control bytes (an ESC, a lone CR) shown as \xNN.
std::string shown(const std::string& line) {
  std::string text(1, '\'');
  text += escaped_control_bytes(line.substr(0, 40));
  return text + '\'';
}

bool parse_gimp(const std::vector<std::string>& lines, Parse& parse) {
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty() || line[0] == '#' || line.rfind("Name:", 0) == 0 || line.rfind("Columns:", 0) == 0) continue;
    ColourEntry colour;
    if (!three_numbers(line, colour)) {
      return parse.fail_at(i, "expected red, green and blue from 0 to 255, found " + shown(line));
    }
    if (!parse.add(colour)) return false;
  }
  return true;
}

bool parse_jasc(const std::vector<std::string>& lines, Parse& parse) {
  if (lines.size() < 3 || lines[1] != "0100") return parse.fail_at(1, "expected the version 0100 of JASC-PAL");
  char* end = nullptr;
  const long count = std::strtol(lines[2].c_str(), &end, 10);
  if (lines[2].empty() || *end != '\0' || count < 1 || count > 256) {
    return parse.fail_at(2, "expected the number of colours, 1 to 256, found " + shown(lines[2]));
  }
  for (long k = 0; k < count; ++k) {
    const std::size_t i = 3 + static_cast<std::size_t>(k);
    ColourEntry colour;
    if (i >= lines.size()) return parse.fail_at(i, "expected colour " + std::to_string(k + 1) + " of " + std::to_string(count));
    if (!three_numbers(lines[i], colour)) {
      return parse.fail_at(i, "expected red, green and blue from 0 to 255, found " + shown(lines[i]));
    }
    if (!parse.add(colour)) return false;
  }
  return true;
}

bool is_hex_colour(const std::string& line) {
  const std::string digits = !line.empty() && line[0] == '#' ? line.substr(1) : line;
  if (digits.size() != 6) return false;
  for (const char c : digits) {
    if (std::isxdigit(static_cast<unsigned char>(c)) == 0) return false;
  }
  return true;
}

bool parse_hex(const std::vector<std::string>& lines, Parse& parse) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty()) continue;
    if (!is_hex_colour(line)) return parse.fail_at(i, "expected a colour RRGGBB, found " + shown(line));
    const std::uint32_t rgb = static_cast<std::uint32_t>(std::stoul(line[0] == '#' ? line.substr(1) : line, nullptr, 16));
    if (!parse.add(entry_of_rgb(rgb))) return false;
  }
  return true;
}

// A hex list by its name, or by its first line.
bool looks_like_hex_list(const std::string& path, const std::vector<std::string>& lines) {
  if (ends_with(lower(path), ".hex")) return true;
  for (const std::string& line : lines) {
    if (!line.empty()) return is_hex_colour(line);
  }
  return false;
}

bool parse_act(const std::string& bytes, Parse& parse) {
  const auto size = static_cast<std::int64_t>(bytes.size());
  if (size != kActSize && size != kActSizeCounted) {
    return parse.fail(std::to_string(size) + " bytes: an Adobe colour table has 768 or 772");
  }
  std::size_t count = kMostEntries;
  if (size == kActSizeCounted) {
    const std::size_t counted = (static_cast<std::size_t>(static_cast<unsigned char>(bytes[768])) << 8) |
                                static_cast<unsigned char>(bytes[769]);
    if (counted >= 1 && counted <= kMostEntries) count = counted;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const auto channel = [&](std::size_t k) { return static_cast<std::uint8_t>(bytes[3 * i + k]); };
    parse.entries.push_back({channel(2), channel(1), channel(0), 0});
  }
  return true;
}

// Notepad begins UTF-8 text with a byte-order mark, as a job list may: a
// text palette is read without it.
std::string without_utf8_mark(const std::string& bytes) {
  return bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? bytes.substr(3) : bytes;
}

bool parse_text_or_act(const std::string& bytes, Parse& parse) {
  const std::vector<std::string> lines = lines_of(without_utf8_mark(bytes));
  const std::string first = lines.empty() ? "" : lines[0];
  if (ends_with(lower(parse.path), ".act")) return parse_act(bytes, parse);
  if (first == "GIMP Palette") return parse_gimp(lines, parse);
  if (first == "JASC-PAL") return parse_jasc(lines, parse);
  if (looks_like_hex_list(parse.path, lines)) return parse_hex(lines, parse);
  const auto size = static_cast<std::int64_t>(bytes.size());
  if (size == kActSize || size == kActSizeCounted) return parse_act(bytes, parse);
  return parse.fail(
      "not a palette file tileconv reads (a GIMP or JASC palette, an Adobe colour table, a hex list of RRGGBB "
      "lines, or an indexed picture)");
}

// A picture's colour table, where the file is a picture.
bool parse_picture(SourceFile& opened, Parse& parse) {
  Source source;
  if (!colour_table_of(opened, source, parse.entries)) {
    return parse.fail("a picture without a colour table to take a palette from (a true-colour or damaged one)");
  }
  if (parse.entries.empty()) return parse.fail("its colour table holds no colours");
  return true;
}

}  // namespace

bool read_palette_file(const std::string& path, PaletteFile& file, std::string& error) {
  file = PaletteFile{};
  file.palette.file = path;
  SourceFile opened;
  const LoadResult loaded = open_source_file(path, opened);
  if (loaded != LoadResult::Loaded) {
    error = "cannot read the palette file " + path_as_shown(path);
    return false;
  }
  const platform::PathInfo info = platform::path_info(path);
  file.identity_known = info.kind == platform::PathKind::Regular;
  file.identity = info.identity;
  Parse parse{path, file.palette.entries, error};
  if (is_picture(opened)) return parse_picture(opened, parse);
  if (opened.file_length > kMaxTextPalette) return parse.fail("larger than 1 MiB, more than a palette file holds");
  if (load_whole(opened) != LoadResult::Loaded) {
    error = "cannot read the palette file " + path_as_shown(path);
    return false;
  }
  const std::string bytes(reinterpret_cast<const char*>(opened.bytes.get()), static_cast<std::size_t>(opened.length));
  if (!parse_text_or_act(bytes, parse)) return false;
  if (file.palette.entries.empty()) return parse.fail("no colours");
  return true;
}

}  // namespace tileconv
