#include "output/c_header.h"

#include <algorithm>

#include "output/c_names.h"

namespace tileconv {
namespace {

std::string map_declaration(const HeaderRecord& record) {
  const std::string cells = std::to_string(record.map_width * record.map_height);
  std::string text = "#define " + record.name + "_MAP_WIDTH " + std::to_string(record.map_width) + "\r\n";
  text += "#define " + record.name + "_MAP_HEIGHT " + std::to_string(record.map_height) + "\r\n";
  if (record.style == ListingStyle::Const) {
    return text + "extern const " + record.map_type + " " + record.map_name + "[" + cells + "];\r\n";
  }
  return text + "extern " + record.map_type + " " + record.map_name + "[];\r\n";
}

}  // namespace

std::string c_header(const std::string& header_path, const std::vector<HeaderRecord>& records) {
  const std::string guard = include_guard_of(header_path);
  std::string text = "/* The arrays of the listing tileconv wrote, and their lengths. */\r\n"
                     "#ifndef " + guard + "\r\n#define " + guard + "\r\n\r\n"
                     "#ifdef __cplusplus\r\nextern \"C\" {\r\n#endif\r\n";
  for (const HeaderRecord& record : records) {
    if (record.map_only) {
      text += "\r\n" + map_declaration(record);
      continue;
    }
    const std::string words = std::to_string(record.tiles * 16);
    text += "\r\n#define " + record.name + "_TILES " + std::to_string(record.tiles) + "\r\n";
    text += "#define " + record.name + "_WORDS " + words + "\r\n";
    if (record.tiles == 0) continue;
    const std::string palette_words = std::to_string(std::max(record.palettes, 1) * 16);
    if (record.palettes > 0) text += "#define " + record.name + "_PALETTES " + std::to_string(record.palettes) + "\r\n";
    if (record.style == ListingStyle::Const) {
      text += "extern const unsigned short pal_" + record.name + "[" + palette_words + "];\r\n";
      text += "extern const unsigned short " + record.name + "[" + words + "];\r\n";
    } else {
      text += "extern short pal_" + record.name + "[];\r\n";
      text += "extern short " + record.name + "[];\r\n";
    }
    if (record.map_type != nullptr) text += map_declaration(record);
    if (!record.palette_map_name.empty()) {
      text += record.style == ListingStyle::Const
                  ? "extern const unsigned char " + record.palette_map_name + "[" + std::to_string(record.tiles) + "];\r\n"
                  : "extern unsigned char " + record.palette_map_name + "[];\r\n";
    }
  }
  text += "\r\n#ifdef __cplusplus\r\n}\r\n#endif\r\n\r\n#endif\r\n";
  return text;
}

}  // namespace tileconv
