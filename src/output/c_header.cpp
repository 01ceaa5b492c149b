#include "output/c_header.h"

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
    if (record.style == ListingStyle::Const) {
      text += "extern const unsigned short pal_" + record.name + "[16];\r\n";
      text += "extern const unsigned short " + record.name + "[" + words + "];\r\n";
    } else {
      text += "extern short pal_" + record.name + "[];\r\n";
      text += "extern short " + record.name + "[];\r\n";
    }
    if (record.map_type != nullptr) text += map_declaration(record);
  }
  text += "\r\n#ifdef __cplusplus\r\n}\r\n#endif\r\n\r\n#endif\r\n";
  return text;
}

}  // namespace tileconv
