// How a record's data are laid out for the machine that reads them: its
// tiles, its colour words, a second map of attributes where the machine
// keeps one, the kind of file it writes, and how the listing's C arrays
// lie in that machine's memory. The default is the design's own: 4-bit
// tiles, the left pixel in the upper half of each byte, 12-bit words.
#pragma once

#include <optional>
#include <string>

#include "output/colour_format.h"
#include "output/compression.h"
#include "output/map_entry.h"
#include "output/tile_format.h"

namespace tileconv {

// kind=: the record's kind of output; by default its target's name decides
// (an FR file where it contains .fr, else the listing).
enum class OutputChoice { ByName, Listing, Fr, Binary };

struct MachineFormat {
  TileFormat tiles;                          // tile-format=
  ColourFormat colours;                      // colour-format=
  bool writes_colours = true;                // false: the picture's indices are the machine's shades (gb)
  std::optional<MapEntryLayout> attr_entry;  // attr-entry=: a second map, of attributes
  int c_unit = 16;                           // c-unit=: the bits of a tile array's element
  bool c_big_endian = false;                 // c-order=: how an element's bytes lie
  int c_align = 0;                           // c-align=: the arrays' alignment in bytes (0: none asked)
  bool c_unit_given = false;                 // c-unit= given: compressed arrays are of its elements, else bytes
  // compress=, compress-tiles=, compress-map=, compress-palettes=: the
  // stream each kind of data is written in (the map's also holds the
  // attribute map, the palette map and the metatile table).
  Compression compress_tiles = Compression::none;
  Compression compress_map = Compression::none;
  Compression compress_palettes = Compression::none;
  OutputChoice kind = OutputChoice::ByName;  // kind=
  // palettes-out= and attr-map=: the files as the list writes them and as
  // the run opens them; empty for the default beside the target.
  std::string palettes_out;
  std::string palettes_out_opened;
  std::string attr_map;
  std::string attr_map_opened;
  friend bool operator==(const MachineFormat&, const MachineFormat&) = default;
};

// The record writes some of its data compressed.
inline bool compresses(const MachineFormat& format) {
  return format.compress_tiles != Compression::none || format.compress_map != Compression::none ||
         format.compress_palettes != Compression::none;
}

// The record's tiles and colours are the design's own (the FR file holds
// nothing else), and it has no attribute map.
inline bool is_design_format(const MachineFormat& format) {
  return format.tiles == TileFormat{} && format.colours == ColourFormat{} && format.writes_colours &&
         !format.attr_entry;
}

}  // namespace tileconv
