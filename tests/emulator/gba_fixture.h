// Backgrounds for the GBA emulator tests, made in the GBA's own terms (tiles
// of palette indices, palettes, a map of cells), written as the GBA reads
// them and drawn as it shows them. The bytes follow GBATEK ("LCD VRAM
// Character Data", "LCD VRAM BG Screen Data Format", "LCD Color Palettes"),
// written here from those pages and not from the program under test; the
// emulator shows whether they are right.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bmp_builder.h"

namespace tileconv::test {

struct GbaCell {
  unsigned tile = 0;
  bool hflip = false;
  bool vflip = false;
  unsigned palette = 0;  // 4-bit tiles only
};

struct GbaBackground {
  unsigned tile_bits = 4;  // 4: 16 palettes of 16 colours; 8: one of 256
  unsigned width = 0;      // in cells
  unsigned height = 0;
  std::vector<std::array<std::uint8_t, 64>> tiles;  // each pixel's index, rows from the top
  std::vector<Colour> colours;                      // every palette's entries in turn (blue, green, red, 0)
  std::vector<GbaCell> cells;                       // rows from the top
};

// A full screen (30 x 20 cells) of 4-bit tiles in 4 palettes, 300 tiles
// each drawn twice, in every combination of flips.
GbaBackground four_bit_background();

// A full screen of 8-bit tiles in one palette of 256 colours, 300 tiles
// each drawn twice, in every combination of flips.
GbaBackground eight_bit_background();

// A background of 20 rows and `width` cells (at most 32) of 4-bit tiles
// in 4 palettes or of 8-bit tiles in one, `width` x 10 tiles each drawn
// twice, in every combination of flips.
GbaBackground gba_background_of_width(unsigned tile_bits, unsigned width);

// The first `width` columns of `bg`, its tiles and palettes all kept: what
// the screen shows of a background wider than it.
GbaBackground gba_left_columns(const GbaBackground& bg, unsigned width);

// The tiles as VRAM holds them: a 4-bit tile's row of 8 pixels in 4 bytes,
// the left pixel of each pair in the lower half; an 8-bit tile's row in 8.
Bytes gba_tile_bytes(const GbaBackground& bg);

// The map: an entry of 16 bits a cell, little-endian, the tile number in
// bits 0-9, the flips in 10 and 11, the palette in 12-15.
Bytes gba_map_bytes(const GbaBackground& bg);

// The palettes: a 15-bit colour word a colour, little-endian, red in bits
// 0-4, green in 5-9, blue in 10-14, each the top 5 bits of its 8.
Bytes gba_palette_bytes(const GbaBackground& bg);

// The same bytes as C arrays NAME (the tiles, in elements of `unit_bytes`
// bytes, 1, 2 or 4, each the next bytes little-endian), pal_NAME and
// map_NAME (16-bit words), `const` or not; and a header declaring them.
std::string gba_c_arrays(const GbaBackground& bg, const std::string& name, unsigned unit_bytes, bool constant);
std::string gba_c_header(const GbaBackground& bg, const std::string& name, unsigned unit_bytes);

// What the GBA shows of the background at pixel (x, y): the cell's tile,
// flipped as the cell says, in its palette; index 0 is transparent and
// shows the backdrop, colour 0 of palette 0.
Colour gba_shown_colour(const GbaBackground& bg, unsigned x, unsigned y);

// The picture of every pixel the background covers, an RGB PNG.
Bytes gba_picture_png(const GbaBackground& bg);

}  // namespace tileconv::test
