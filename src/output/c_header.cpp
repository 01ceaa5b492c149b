#include "output/c_header.h"

#include <algorithm>

#include "output/c_names.h"
#include "output/machine_arrays.h"

namespace tileconv {
namespace {

// "extern const TYPE NAME[LENGTH];" in the const style, else
// "extern TYPE NAME[];".
std::string extern_array(const HeaderRecord& record, const char* c_type, const std::string& name,
                         std::int64_t length) {
  if (record.style == ListingStyle::Const) {
    return "extern const " + std::string(c_type) + " " + name + "[" + std::to_string(length) + "];\r\n";
  }
  return "extern " + std::string(c_type) + " " + name + "[];\r\n";
}

// An array as it was written: raw, of `c_type` and `length` elements; or
// compressed, its stream's length in bytes defined as NAME_BYTES and the
// array of those bytes in the record's compressed elements.
std::string declared_array(const HeaderRecord& record, const char* c_type, const std::string& name,
                           std::int64_t length, std::int64_t compressed) {
  if (compressed == 0) return extern_array(record, c_type, name, length);
  std::string text = "#define " + name + "_BYTES " + std::to_string(compressed) + "\r\n";
  return text + extern_array(record, c_type_of_unit(record.compressed_unit), name,
                             compressed / (record.compressed_unit / 8));
}

std::string frame_counts(const HeaderRecord& record) {
  if (record.frames == 0) return "";
  return "#define " + record.name + "_FRAMES " + std::to_string(record.frames) + "\r\n#define " + record.name +
         "_FRAME_TILES " + std::to_string(record.frame_tiles) + "\r\n";
}

std::string map_declaration(const HeaderRecord& record) {
  const std::int64_t cells = record.map_width * record.map_height;
  std::string text;
  if (!record.metatiles_name.empty()) {
    text += "#define " + record.name + "_METATILES " + std::to_string(record.metatiles) + "\r\n";
    text += declared_array(record, record.metatiles_type, record.metatiles_name,
                           record.metatiles * record.metatile_entries, record.compressed_metatiles);
  }
  text += "#define " + record.name + "_MAP_WIDTH " + std::to_string(record.map_width) + "\r\n";
  text += "#define " + record.name + "_MAP_HEIGHT " + std::to_string(record.map_height) + "\r\n";
  text += declared_array(record, record.map_type, record.map_name, cells, record.compressed_map);
  if (!record.attr_map_name.empty()) {
    text += declared_array(record, record.attr_map_type, record.attr_map_name, cells, record.compressed_attr_map);
  }
  return text;
}

// A record in a machine's format: NAME_WORDS counts its tile array's
// elements, and its arrays are declared in the types they were written in.
std::string machine_declarations(const HeaderRecord& record) {
  std::string text = "\r\n#define " + record.name + "_TILES " + std::to_string(record.tiles) + "\r\n";
  text += "#define " + record.name + "_WORDS " + std::to_string(record.tile_elements) + "\r\n";
  text += frame_counts(record);
  if (record.tiles == 0) return text;
  if (record.palettes > 0) text += "#define " + record.name + "_PALETTES " + std::to_string(record.palettes) + "\r\n";
  if (record.palette_type != nullptr) {
    text += declared_array(record, record.palette_type, "pal_" + record.name, record.palette_words,
                           record.compressed_palettes);
  }
  text += declared_array(record, record.tile_type, record.name, record.tile_elements, record.compressed_tiles);
  if (record.map_type != nullptr) text += map_declaration(record);
  if (!record.palette_map_name.empty()) {
    text += declared_array(record, "unsigned char", record.palette_map_name, record.tiles,
                           record.compressed_palette_map);
  }
  return text;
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
    if (record.tile_type != nullptr) {
      text += machine_declarations(record);
      continue;
    }
    const std::string words = std::to_string(record.tiles * 16);
    text += "\r\n#define " + record.name + "_TILES " + std::to_string(record.tiles) + "\r\n";
    text += "#define " + record.name + "_WORDS " + words + "\r\n";
    text += frame_counts(record);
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

void describe_machine_arrays(HeaderRecord& record, const MachineFormat& format, std::int64_t palettes) {
  record.tile_type = c_type_of_unit(format.c_unit);
  record.tile_elements = tile_array_elements(format, record.tiles);
  record.palette_type = format.writes_colours ? c_type_of_colour_word(format.colours) : nullptr;
  record.palette_words = palette_array_words(format, palettes);
}

}  // namespace tileconv
