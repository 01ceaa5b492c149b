// The C header of --header: an include guard from the header's file name,
// extern "C" for C++, and for each listing record written its lengths,
// NAME_TILES and NAME_WORDS, and the extern declarations of its arrays in
// the style its record was written in (none for a record of no tiles); a
// record with a map also NAME_MAP_WIDTH, NAME_MAP_HEIGHT and map_NAME.
// Lines end in CR LF, like the listing's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output/machine_format.h"
#include "output/output_modes.h"

namespace tileconv {

struct HeaderRecord {
  std::string name;
  std::int64_t tiles = 0;
  ListingStyle style = ListingStyle::Short;  // the run's, or the record's own in a job list of format 2
  // A record that writes each tile once: its map array's C type (null for
  // none), and the map's width and height in cells.
  const char* map_type = nullptr;
  std::string map_name;
  std::int64_t map_width = 0;
  std::int64_t map_height = 0;
  // A record of a shared tileset: its map alone, the tileset being a
  // record of its own.
  bool map_only = false;
  // A record whose tiles take several palettes: how many its palette array
  // holds (0 for one palette, as every record before them), and the palette
  // map of a record without a map (empty for none).
  int palettes = 0;
  std::string palette_map_name;
  // A record in a machine's format (machine_arrays): its arrays' C types
  // and lengths as written, NAME_WORDS counting the tile array's elements;
  // a null tile type for the design's own words. No palette type where the
  // format writes no colours.
  const char* tile_type = nullptr;
  std::int64_t tile_elements = 0;
  const char* palette_type = nullptr;
  std::int64_t palette_words = 0;
  // A sheet's frames and the tiles of each (0 for none).
  std::int64_t frames = 0;
  std::int64_t frame_tiles = 0;
  // Its metatile table before its map (empty for none): NAME_METATILES of
  // `metatile_entries` entries each, of the map entry's type.
  std::string metatiles_name;
  const char* metatiles_type = nullptr;
  std::int64_t metatiles = 0;
  std::int64_t metatile_entries = 0;
  // Its arrays written compressed: each stream's bytes (0 for raw), in
  // elements of `compressed_unit` bits, which NAME_BYTES and the like give.
  std::int64_t compressed_tiles = 0;
  std::int64_t compressed_palettes = 0;
  std::int64_t compressed_map = 0;
  std::int64_t compressed_attr_map = 0;
  std::int64_t compressed_palette_map = 0;
  std::int64_t compressed_metatiles = 0;
  int compressed_unit = 8;
  // Its attribute map beside its map (empty for none), of the map's cells.
  const char* attr_map_type = nullptr;
  std::string attr_map_name;
};

// Fills a record's machine arrays from its format, its `tiles` set, and
// `palettes` the palettes it writes: each 2^BPP words.
void describe_machine_arrays(HeaderRecord& record, const MachineFormat& format, std::int64_t palettes);

std::string c_header(const std::string& header_path, const std::vector<HeaderRecord>& records);

}  // namespace tileconv
