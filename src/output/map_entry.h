// A map entry as the user's hardware lays it out: its size (8, 16 or 32
// bits), its byte order, where the tile number, the flip bits and the
// palette number lie, and bits that always hold the same value. Parsed from
// the text of map-entry= (16le,tile:0-10,hflip:11,vflip:12,palette:13-15),
// packed per cell, and named as C's type for the listing's map array.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/tile_set.h"
#include "output/word_layout.h"

namespace tileconv {

struct MapEntryLayout {
  int bits = 16;              // 8, 16 or 32
  bool little_endian = true;  // the byte order of a binary map
  EntryField tile{0, 11};
  EntryField hflip{11, 1};
  EntryField vflip{12, 1};
  EntryField palette{13, 3};
  std::vector<EntryConstant> constants;
  bool operator==(const MapEntryLayout&) const = default;
};

// The layout with no map-entry= given.
inline constexpr std::string_view kDefaultMapEntry = "16le,tile:0-10,hflip:11,vflip:12,palette:13-15";

// The entry of a metatile map with no metatile-entry= given: the metatile
// number in 16 bits, no flips, no palette.
inline constexpr std::string_view kDefaultMetatileEntry = "16le,tile:0-15";
inline MapEntryLayout default_metatile_entry() {
  MapEntryLayout layout;
  layout.tile = {0, 16};
  layout.hflip = {};
  layout.vflip = {};
  layout.palette = {};
  return layout;
}

// Reads a map-entry= value: the size and byte order first ("8", "16le",
// "16be", "32le", "32be"; 8 bits has no order to give), then fields
// tile:LOW-HIGH, hflip:BIT, vflip:BIT, palette:LOW-HIGH and constants
// bits:LOW-HIGH=VALUE, each at most once but constants, none overlapping
// another, all inside the entry. The tile field is needed. False, with the
// reason in `error`, for anything else.
bool parse_map_entry(std::string_view text, MapEntryLayout& layout, std::string& error);

// Reads an attr-entry= value: the entry of a second map, which holds a
// cell's attributes where the machine keeps them apart from its tile
// number (the Game Boy Color's VRAM bank 1). Written as a map entry is,
// with the same fields, but none is needed: its tile field, where it has
// one, holds the tile number's bits above the map entry's (a VRAM bank).
bool parse_attr_entry(std::string_view text, MapEntryLayout& layout, std::string& error);

// tile-base= and palette-base=: digits only, from 0 to 4294967295.
bool parse_entry_base(std::string_view text, std::uint32_t& base);

// One cell's entry: the tile's number (base added), its flips, its palette
// number (base added), and the constants. The numbers must fit their fields;
// a flip the layout has no bit for is not asked for.
std::uint32_t pack_map_entry(const MapEntryLayout& layout, std::uint64_t tile, bool hflip, bool vflip,
                             std::uint64_t palette);

// Every cell's entry, rows from the top: the tile's number plus
// `tile_base`, the cell's palette number plus `palette_base`.
std::vector<std::uint32_t> map_entries(const MapEntryLayout& layout, const std::vector<MapCell>& cells,
                                       std::uint32_t tile_base, std::uint32_t palette_base);

// The order of a map's entries: rows from the top, or cut into blocks of
// `block_width` x `block_height` cells, blocks rows from the top and each
// block's rows in turn, as the screen memory of many machines lies. A block
// at the right or bottom edge holds only the cells the region has.
struct MapOrder {
  std::int64_t block_width = 0;  // 0: rows
  std::int64_t block_height = 0;
  bool operator==(const MapOrder&) const = default;
};

// "rows", or "blocks:WxH" of 1 to 1024 cells each way; false for another.
bool parse_map_order(std::string_view text, MapOrder& order);

// A map's entries in their order, and the length of each line the listing
// writes them in: a map row, or a block's row.
struct OrderedMap {
  std::vector<std::uint32_t> entries;
  std::vector<std::int64_t> lines;
};
OrderedMap ordered_map(std::vector<std::uint32_t> rows, std::int64_t width, const MapOrder& order);

// The hex digits of an entry in the listing: 2, 4 or 8.
inline int entry_digits(const MapEntryLayout& layout) { return layout.bits / 4; }

// The entry's fields back from its value, for drawing a map back.
struct UnpackedEntry {
  std::uint64_t tile = 0;
  bool hflip = false;
  bool vflip = false;
  std::uint64_t palette = 0;
};
UnpackedEntry unpack_map_entry(const MapEntryLayout& layout, std::uint32_t entry);

// C's type for the listing's map array.
inline const char* c_type_of_entry(const MapEntryLayout& layout) { return c_type_of_word(layout.bits); }

// The entry's bytes in a binary map, in the layout's order.
inline int entry_bytes(const MapEntryLayout& layout) { return word_bytes(layout.bits); }
inline void put_entry_bytes(const MapEntryLayout& layout, std::uint32_t entry, unsigned char* out) {
  put_word_bytes(layout.bits, layout.little_endian, entry, out);
}
inline std::uint32_t entry_of_bytes(const MapEntryLayout& layout, const unsigned char* in) {
  return word_of_bytes(layout.bits, layout.little_endian, in);
}

}  // namespace tileconv
