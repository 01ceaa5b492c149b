#include "output/c_header.h"

namespace tileconv {
namespace {

// "sprites.h" gives SPRITES_H: the file's name, letters and digits in upper
// case, everything else '_', after a letter.
std::string guard_of(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string guard;
  for (const char c : name) {
    if (c >= 'a' && c <= 'z') {
      guard += static_cast<char>(c - 'a' + 'A');
    } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      guard += c;
    } else {
      guard += '_';
    }
  }
  if (guard.empty() || !(guard[0] >= 'A' && guard[0] <= 'Z')) guard = "TILES_" + guard;
  return guard;
}

}  // namespace

std::string c_header(const std::string& header_path, ListingStyle style, const std::vector<HeaderRecord>& records) {
  const std::string guard = guard_of(header_path);
  std::string text = "/* The arrays of the listing tileconv wrote, and their lengths. */\r\n"
                     "#ifndef " + guard + "\r\n#define " + guard + "\r\n\r\n"
                     "#ifdef __cplusplus\r\nextern \"C\" {\r\n#endif\r\n";
  for (const HeaderRecord& record : records) {
    const std::string words = std::to_string(record.tiles * 16);
    text += "\r\n#define " + record.name + "_TILES " + std::to_string(record.tiles) + "\r\n";
    text += "#define " + record.name + "_WORDS " + words + "\r\n";
    if (record.tiles == 0) continue;
    if (style == ListingStyle::Const) {
      text += "extern const unsigned short pal_" + record.name + "[16];\r\n";
      text += "extern const unsigned short " + record.name + "[" + words + "];\r\n";
    } else {
      text += "extern short pal_" + record.name + "[];\r\n";
      text += "extern short " + record.name + "[];\r\n";
    }
  }
  text += "\r\n#ifdef __cplusplus\r\n}\r\n#endif\r\n\r\n#endif\r\n";
  return text;
}

}  // namespace tileconv
