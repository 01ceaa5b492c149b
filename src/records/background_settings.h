// How a record that writes each tile once writes its tileset and map: the
// command line's --tiles and the rest, or the record's own options.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "convert/sheets.h"
#include "convert/tile_set.h"
#include "output/machine_format.h"
#include "output/map_entry.h"
#include "output/output_modes.h"

namespace tileconv {

// How a record that writes each tile once writes its tileset and map.
struct BackgroundSettings {
  TileChoice tiles = TileChoice::Every;  // --tiles, tiles=
  bool blank_first = false;              // --blank=first, blank=first
  MapEntryLayout entry;                  // --map-entry, map-entry=
  std::uint32_t tile_base = 0;           // --tile-base, tile-base=
  std::uint32_t palette_base = 0;        // --palette-base, palette-base=
  MapOrder order;                        // --map-order, map-order=
  // map=: the listing's map array, or an FR record's map file, as the list
  // writes it and (a file) as the run opens it; empty for the default.
  std::string map_name;
  std::string map_opened;
  // tileset=: the tileset the record adds its tiles to, shared with the
  // other records that name it (empty: the record's own). Its name as the
  // list writes it (the listing's array, or an FR file where it contains
  // .fr) and the file as the run opens it.
  std::string tileset_name;
  std::string tileset_opened;
  // --palettes, palettes=: the most palettes the tiles may take (1: the
  // one palette of every record before them).
  int palettes = 1;
  // --colour0, colour0=: the colour every palette shares as entry 0, where
  // the picture has no transparency to put there.
  bool colour0_given = false;
  std::uint32_t colour0 = 0;  // 0xRRGGBB
  // machine=, tile-format=, colour-format=, kind= and the rest: how its
  // data are laid out for the machine that reads them.
  MachineFormat format;
  // The map entry is a machine's (machine=), not map-entry='s: a flip that
  // tiles= finds and neither it nor the attribute entry can hold is a
  // fault, where map-entry= alone drops it as it always did.
  bool entry_of_machine = false;
  // A record that writes into an FR file (writes_into_fr_file) and that
  // the defaults' tiles, colour words or attribute entry (of the command
  // line or a set line) did not reach. --verbose says so.
  bool fr_kept_its_format = false;
  // frame-size=, frame-layout=: the region a sheet of sprite frames, its
  // tiles written frame by frame as the sprite hardware reads them.
  FrameSize frame;
  FrameLayout frame_layout;
  // metatiles=, metatile-entry=, metatiles-flip=, meta=: the map cut into
  // blocks, each distinct one stored once in the metatile table (its name
  // and file as map= gives them), the map naming blocks.
  MetatileSize metatiles;
  MapEntryLayout metatile_entry = default_metatile_entry();
  bool metatiles_flip = false;
  std::string meta_name;
  std::string meta_opened;
  // map-size=, map-fill=: the map written as a screen of this size, the
  // entries beyond the region's the fill (the raw entry value).
  MapSize map_size;
  bool map_fill_given = false;
  std::uint32_t map_fill = 0;
  // palette-banks=yes: an indexed picture's index names its palette (the
  // bits above the tiles' depth) and its colour (the rest), as drawn.
  bool palette_banks = false;
  // share-tiles=yes: a tile pattern met under two packed palettes is one
  // tile where reordering the later palette's entries allows it.
  bool share_tiles = false;
};

// The record lays its cells out as a sheet or a screen (frames,
// metatiles, a map size, palette banks or shared patterns): its cells are
// held whole between reading and writing.
// share-tiles=yes changes nothing of a record of one palette, or of one
// that writes every cell's tile: such a record converts as ever.
inline bool lays_out_sheet(const BackgroundSettings& background) {
  const bool shares = background.share_tiles && background.palettes > 1 && background.tiles != TileChoice::Every;
  return background.frame.across > 0 || background.metatiles.across > 0 || background.map_size.across > 0 ||
         background.palette_banks || shares;
}

// The record's tiles take palettes of their own.
inline bool several_palettes(const BackgroundSettings& background) { return background.palettes > 1; }

// A palettes= or --palettes value, 1 to 16.
bool parse_palette_count(std::string_view text, int& count);

// A colour0= or --colour0 value, #RRGGBB (either case of hex digit).
bool parse_colour0(std::string_view text, std::uint32_t& rgb);

// The record writes an FR file: kind=fr, or by default a target that
// contains .fr (case-sensitive), as the run opens it.
inline bool is_fr_record(const MachineFormat& format, std::string_view opened_target) {
  return format.kind == OutputChoice::Fr || (format.kind == OutputChoice::ByName && is_fr_target(opened_target));
}

// The record adds its tiles to a tileset that other records share.
inline bool shares_tileset(const BackgroundSettings& background) {
  return background.tiles != TileChoice::Every && !background.tileset_name.empty();
}

// The record's tiles and palette go to an FR file, which holds the
// listing's tile words and 12-bit words only: its own, or that of the
// tileset it shares (a name that contains .fr).
inline bool writes_into_fr_file(const BackgroundSettings& background, std::string_view opened_target) {
  return is_fr_record(background.format, opened_target) ||
         (shares_tileset(background) && is_fr_target(background.tileset_name));
}

}  // namespace tileconv
