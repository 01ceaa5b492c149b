// Every machine preset against the bytes that machine's own documents give:
// a small picture of three cells (a tile A, a tile B whose colours need a
// second palette, and A flipped left to right) converted with machine=NAME
// kind=binary, and its tiles, map, palettes and attribute map compared byte
// for byte with bytes written out by hand below, each with the document it
// follows from (docs/machines.md gives the sources in full).
//
// What the program decides itself follows the README: tiles in order of
// first appearance and no blank tile ("Backgrounds"); palettes ordered by
// the first colour they hold, entry 0 the picture's first colour in every
// palette, the other colours in their order of first appearance, and the
// unused entries 0 ("Several palettes"); a colour list that one palette
// holds whole is that palette as it is ("Which pictures are read").
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "background_sheet.h"
#include "png_builder.h"
#include "run_tool.h"

namespace tileconv::test {
namespace {

// The picture's colours as 0xRRGGBB, in their order of first appearance
// (rows from the top, left to right), so that the number of a colour is
// its place in the region's colour list. Every channel is 0x00, 0x55, 0xAA
// or 0xFF, whose top bits are clear-cut at every depth a machine takes:
//
//   channel   2 bits   3 bits   4 bits   5 bits
//   0x00        0        0        0        0
//   0x55        1        2        5       10
//   0xAA        2        5       10       21
//   0xFF        3        7       15       31
//
// and no two colours share a word at 2 bits a channel, the fewest any
// preset keeps (sms), so they stay apart in every machine's format.
constexpr std::array<std::uint32_t, 17> kColours = {
    0x0055AA,  //  0 C0: the picture's first pixel, entry 0 of every palette
    0xFF0000,  //  1 A1  \.
    0x00FF00,  //  2 A2   |
    0x0000FF,  //  3 A3   |
    0xFFFFFF,  //  4 A4   | tile A's colours besides C0 (and, in the
    0xAA5500,  //  5 A5   | picture of four colours, 4 to 6 are B1 to B3)
    0x55AAFF,  //  6 A6   |
    0xFF55AA,  //  7 A7  /
    0x000000,  //  8 B1  \.
    0x555555,  //  9 B2   |
    0xAAAAAA,  // 10 B3   |
    0xFFAA55,  // 11 B4   |
    0xAA0055,  // 12 B5   | tile B's nine colours: with A's seven they are
    0x00AA55,  // 13 B6   | 16 besides C0, more than one palette of 16
    0x5500FF,  // 14 B7   | holds beside it
    0xAAFF00,  // 15 B8   |
    0xFF00AA,  // 16 B9  /  (first seen in row 1: B's row 0 holds B1 to B8)
};

// The pictures, 24 x 8 pixels: cell 0 is tile A, cell 1 tile B, cell 2
// tile A flipped left to right. Each gives the colour number of a pixel.
//
// Sixteen colours beside C0 (the 4-bit and 8-bit machines): A's pixel
// (x, y) is colour (x + y) % 8, so A's row 0 is C0 A1 ... A7; B's is
// 8 + (x + y) % 9, so its row 0 is B1 ... B8 and B9 first appears in row 1.
// In its palette a colour's entry is its place among the palette's colours
// in their order: A's entries are its colour numbers, 0 to 7; B's are
// 1 + (x + y) % 9 in a palette of its own (1 to 9), and 8 + (x + y) % 9 in
// one palette of all 17 colours (8 to 16).
int sixteen_colour_number(int x, int y) {
  const int cell = x / 8;
  const int column = x % 8;
  if (cell == 1) return 8 + (column + y) % 9;
  const int a_column = cell == 2 ? 7 - column : column;
  return (a_column + y) % 8;
}

// Three colours beside C0 a tile (the 2-bit machines): A's pixel is entry
// (x + y) % 4, colours 0 to 3; B's is entry (x + 3y) % 4 of its palette, C0
// and colours 4 to 6 (B1 to B3). B's index grid is neither A's nor A's
// flip, so that it is a tile of its own whatever the palettes.
int four_colour_entry_of_b(int x, int y) { return (x + 3 * y) % 4; }

int four_colour_number(int x, int y) {
  const int cell = x / 8;
  const int column = x % 8;
  if (cell == 1) {
    const int entry = four_colour_entry_of_b(column, y);
    return entry == 0 ? 0 : 3 + entry;
  }
  const int a_column = cell == 2 ? 7 - column : column;
  return (a_column + y) % 4;
}

enum class Picture { SixteenColours, FourColours, GameBoyShades };

Colour colour_of(std::uint32_t rgb) {
  return Colour{static_cast<std::uint8_t>(rgb), static_cast<std::uint8_t>(rgb >> 8),
                static_cast<std::uint8_t>(rgb >> 16), 255};
}

Bytes picture_png(Picture picture) {
  PngRecipe recipe;
  recipe.width = 24;
  recipe.height = 8;
  if (picture == Picture::GameBoyShades) {
    // An indexed picture whose indices are the Game Boy's colour numbers,
    // its colour table the four shades lightest first: the DMG's BGP
    // register maps colour number n to shade n as games set it (0xE4),
    // white first (Pan Docs, "Palettes": FF47 BGP). The indices follow the
    // picture of four colours, B's as its entries.
    recipe.colour_type = 3;
    recipe.palette = {colour_of(0xFFFFFF), colour_of(0xAAAAAA), colour_of(0x555555), colour_of(0x000000)};
    recipe.pixel = [](int x, int y) {
      const int cell = x / 8;
      const int column = x % 8;
      if (cell == 1) return static_cast<std::uint8_t>(four_colour_entry_of_b(column, y));
      return static_cast<std::uint8_t>(((cell == 2 ? 7 - column : column) + y) % 4);
    };
    return build_png(recipe);
  }
  recipe.colour_type = 2;
  recipe.colour = [picture](int x, int y) {
    const int number = picture == Picture::SixteenColours ? sixteen_colour_number(x, y) : four_colour_number(x, y);
    return colour_of(kColours[static_cast<std::size_t>(number)]);
  };
  return build_png(recipe);
}

Bytes joined(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// ---------------------------------------------------------------------------
// Tiles. Tile A's row y holds (x + y) % 8, B's 1 + (x + y) % 9 (entries of
// its own palette), A flipped 7 - x in place of x; at 2 bits A's row holds
// (x + y) % 4, B's (x + 3y) % 4. In every planar layout bit 7 of a byte is
// the left pixel and plane p holds bit p of each pixel's entry.
// ---------------------------------------------------------------------------

// GBA and NDS, 4:packed-lsb: 32 bytes a tile, 4 a row, pixel 2k in bits 0-3
// and pixel 2k + 1 in bits 4-7 of byte k (AGB Programming Manual 6.1.4,
// "Character Data Format", 16 colors x 16 palettes: two dots an address,
// the left one in d3-d0).
const Bytes kPackedLsb4TileA = {
    0x10, 0x32, 0x54, 0x76,  // row 0: 0 1 2 3 4 5 6 7
    0x21, 0x43, 0x65, 0x07,  // row 1: 1 2 3 4 5 6 7 0
    0x32, 0x54, 0x76, 0x10,  // row 2: 2 3 4 5 6 7 0 1
    0x43, 0x65, 0x07, 0x21,  // row 3: 3 4 5 6 7 0 1 2
    0x54, 0x76, 0x10, 0x32,  // row 4: 4 5 6 7 0 1 2 3
    0x65, 0x07, 0x21, 0x43,  // row 5: 5 6 7 0 1 2 3 4
    0x76, 0x10, 0x32, 0x54,  // row 6: 6 7 0 1 2 3 4 5
    0x07, 0x21, 0x43, 0x65,  // row 7: 7 0 1 2 3 4 5 6
};
const Bytes kPackedLsb4TileB = {
    0x21, 0x43, 0x65, 0x87,  // row 0: 1 2 3 4 5 6 7 8
    0x32, 0x54, 0x76, 0x98,  // row 1: 2 3 4 5 6 7 8 9
    0x43, 0x65, 0x87, 0x19,  // row 2: 3 4 5 6 7 8 9 1
    0x54, 0x76, 0x98, 0x21,  // row 3: 4 5 6 7 8 9 1 2
    0x65, 0x87, 0x19, 0x32,  // row 4: 5 6 7 8 9 1 2 3
    0x76, 0x98, 0x21, 0x43,  // row 5: 6 7 8 9 1 2 3 4
    0x87, 0x19, 0x32, 0x54,  // row 6: 7 8 9 1 2 3 4 5
    0x98, 0x21, 0x43, 0x65,  // row 7: 8 9 1 2 3 4 5 6
};

// Mega Drive, 4:packed-msb: 32 bytes a tile, 4 a row, two pixels a byte,
// the left one in the upper half (Sega Retro, "Palette": "if a tile byte is
// 0x4F, then the first pixel is color 4, and the second pixel is color 15";
// Sega's Genesis Technical Overview: 4 bits a pixel, 4 bytes a scan line,
// 32 bytes a character).
const Bytes kPackedMsb4TileA = {
    0x01, 0x23, 0x45, 0x67,  // row 0: 0 1 2 3 4 5 6 7
    0x12, 0x34, 0x56, 0x70,  // row 1: 1 2 3 4 5 6 7 0
    0x23, 0x45, 0x67, 0x01,  // row 2
    0x34, 0x56, 0x70, 0x12,  // row 3
    0x45, 0x67, 0x01, 0x23,  // row 4
    0x56, 0x70, 0x12, 0x34,  // row 5
    0x67, 0x01, 0x23, 0x45,  // row 6
    0x70, 0x12, 0x34, 0x56,  // row 7
};
const Bytes kPackedMsb4TileB = {
    0x12, 0x34, 0x56, 0x78,  // row 0: 1 2 3 4 5 6 7 8
    0x23, 0x45, 0x67, 0x89,  // row 1: 2 3 4 5 6 7 8 9
    0x34, 0x56, 0x78, 0x91,  // row 2: 3 4 5 6 7 8 9 1
    0x45, 0x67, 0x89, 0x12,  // row 3
    0x56, 0x78, 0x91, 0x23,  // row 4
    0x67, 0x89, 0x12, 0x34,  // row 5
    0x78, 0x91, 0x23, 0x45,  // row 6
    0x89, 0x12, 0x34, 0x56,  // row 7
};

// The bit planes of tile A's rows: row y is row 0 turned y pixels to the
// left, so each plane byte is row 0's turned y bits to the left. Row 0,
// 0 1 2 3 4 5 6 7, has plane 0 01010101 (0x55), plane 1 00110011 (0x33),
// plane 2 00001111 (0x0F) and plane 3 0. Tile B's rows, 1 + (x + y) % 9:
//
//   row  entries            plane 0  plane 1  plane 2  plane 3
//    0   1 2 3 4 5 6 7 8     0xAA     0x66     0x1E     0x01
//    1   2 3 4 5 6 7 8 9     0x55     0xCC     0x3C     0x03
//    2   3 4 5 6 7 8 9 1     0xAB     0x98     0x78     0x06
//    3   4 5 6 7 8 9 1 2     0x56     0x31     0xF0     0x0C
//    4   5 6 7 8 9 1 2 3     0xAD     0x63     0xE0     0x18
//    5   6 7 8 9 1 2 3 4     0x5A     0xC6     0xC1     0x30
//    6   7 8 9 1 2 3 4 5     0xB5     0x8C     0x83     0x60
//    7   8 9 1 2 3 4 5 6     0x6A     0x19     0x07     0xC0

// Master System and Game Gear, 4:planar-rows: 32 bytes a tile, each row as
// four bytes, planes 0 to 3 (Charles MacDonald, "Sega Master System VDP
// documentation", 8. Patterns; SMS Power, "Tiles": "row 0 bitplane 0, row 0
// bitplane 1, row 0 bitplane 2, row 0 bitplane 3, row 1 bitplane 0 ...").
const Bytes kPlanarRows4TileA = {
    0x55, 0x33, 0x0F, 0x00,  // row 0
    0xAA, 0x66, 0x1E, 0x00,  // row 1
    0x55, 0xCC, 0x3C, 0x00,  // row 2
    0xAA, 0x99, 0x78, 0x00,  // row 3
    0x55, 0x33, 0xF0, 0x00,  // row 4
    0xAA, 0x66, 0xE1, 0x00,  // row 5
    0x55, 0xCC, 0xC3, 0x00,  // row 6
    0xAA, 0x99, 0x87, 0x00,  // row 7
};
const Bytes kPlanarRows4TileB = {
    0xAA, 0x66, 0x1E, 0x01,  // row 0
    0x55, 0xCC, 0x3C, 0x03,  // row 1
    0xAB, 0x98, 0x78, 0x06,  // row 2
    0x56, 0x31, 0xF0, 0x0C,  // row 3
    0xAD, 0x63, 0xE0, 0x18,  // row 4
    0x5A, 0xC6, 0xC1, 0x30,  // row 5
    0xB5, 0x8C, 0x83, 0x60,  // row 6
    0x6A, 0x19, 0x07, 0xC0,  // row 7
};

// SNES and PC Engine, 4:planar-pairs: 32 bytes a tile, planes 0 and 1 as
// eight rows of two bytes (plane 0 first), then planes 2 and 3 the same
// (SNESdev Wiki, "Tiles", 4bpp: "Bit planes 0 and 1 are in the first 16
// bytes, and a second 16 bytes contains bit planes 2 and 3"; for the PC
// Engine, Emanuel Schleussinger's "PC-Engine Video Display Controller
// Documentation", the VRAM's character data: the same planes, two a word,
// the word's low byte first).
const Bytes kPlanarPairs4TileA = {
    0x55, 0x33, 0xAA, 0x66, 0x55, 0xCC, 0xAA, 0x99,  // rows 0-3, planes 0 and 1
    0x55, 0x33, 0xAA, 0x66, 0x55, 0xCC, 0xAA, 0x99,  // rows 4-7
    0x0F, 0x00, 0x1E, 0x00, 0x3C, 0x00, 0x78, 0x00,  // rows 0-3, planes 2 and 3
    0xF0, 0x00, 0xE1, 0x00, 0xC3, 0x00, 0x87, 0x00,  // rows 4-7
};
const Bytes kPlanarPairs4TileB = {
    0xAA, 0x66, 0x55, 0xCC, 0xAB, 0x98, 0x56, 0x31,  // rows 0-3, planes 0 and 1
    0xAD, 0x63, 0x5A, 0xC6, 0xB5, 0x8C, 0x6A, 0x19,  // rows 4-7
    0x1E, 0x01, 0x3C, 0x03, 0x78, 0x06, 0xF0, 0x0C,  // rows 0-3, planes 2 and 3
    0xE0, 0x18, 0xC1, 0x30, 0x83, 0x60, 0x07, 0xC0,  // rows 4-7
};
// Tile A flipped, a tile of its own where the machine has no flip (the PC
// Engine): each plane byte of A with its bits in reverse order.
const Bytes kPlanarPairs4TileAFlipped = {
    0xAA, 0xCC, 0x55, 0x66, 0xAA, 0x33, 0x55, 0x99,  // rows 0-3, planes 0 and 1
    0xAA, 0xCC, 0x55, 0x66, 0xAA, 0x33, 0x55, 0x99,  // rows 4-7
    0xF0, 0x00, 0x78, 0x00, 0x3C, 0x00, 0x1E, 0x00,  // rows 0-3, planes 2 and 3
    0x0F, 0x00, 0x87, 0x00, 0xC3, 0x00, 0xE1, 0x00,  // rows 4-7
};

// GBA and NDS 8 bits, 8:packed-lsb: 64 bytes a tile, a byte a pixel (AGB
// Programming Manual 6.1.4, 256 colors x 1 palette: one dot an address).
// One palette of all 17 colours: B's entries are its colour numbers,
// 8 + (x + y) % 9.
const Bytes kPacked8TileA = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,  // row 0
    0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x00,  // row 1
    0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x00, 0x01,  // row 2
    0x03, 0x04, 0x05, 0x06, 0x07, 0x00, 0x01, 0x02,  // row 3
    0x04, 0x05, 0x06, 0x07, 0x00, 0x01, 0x02, 0x03,  // row 4
    0x05, 0x06, 0x07, 0x00, 0x01, 0x02, 0x03, 0x04,  // row 5
    0x06, 0x07, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05,  // row 6
    0x07, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06,  // row 7
};
const Bytes kPacked8TileB = {
    0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,  // row 0
    0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10,  // row 1
    0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x08,  // row 2
    0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x08, 0x09,  // row 3
    0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x08, 0x09, 0x0A,  // row 4
    0x0D, 0x0E, 0x0F, 0x10, 0x08, 0x09, 0x0A, 0x0B,  // row 5
    0x0E, 0x0F, 0x10, 0x08, 0x09, 0x0A, 0x0B, 0x0C,  // row 6
    0x0F, 0x10, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D,  // row 7
};
// Tile A flipped, a tile of its own on an affine background, which has no
// flip (AGB Programming Manual 6.1.5, rotation/scaling BG screen: a
// character name alone).
const Bytes kPacked8TileAFlipped = {
    0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x00,  // row 0
    0x00, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,  // row 1
    0x01, 0x00, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02,  // row 2
    0x02, 0x01, 0x00, 0x07, 0x06, 0x05, 0x04, 0x03,  // row 3
    0x03, 0x02, 0x01, 0x00, 0x07, 0x06, 0x05, 0x04,  // row 4
    0x04, 0x03, 0x02, 0x01, 0x00, 0x07, 0x06, 0x05,  // row 5
    0x05, 0x04, 0x03, 0x02, 0x01, 0x00, 0x07, 0x06,  // row 6
    0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x00, 0x07,  // row 7
};

// SNES 8 bits, 8:planar-pairs: 64 bytes a tile, planes 0 and 1, 2 and 3,
// 4 and 5, 6 and 7, each pair as eight rows of two bytes (SNESdev Wiki,
// "Tiles", 8bpp: "Planes 0, 1 (16 bytes), Planes 2, 3, Planes 4, 5, Planes
// 6, 7"). A's entries are below 8: its planes 0 to 2 are those of the
// 4-bit tile, the rest 0. B's entries are 8 + (x + y) % 9, 8 to 16: 8 to 15
// are 00001kkk (k = entry - 8), 16 is 00010000.
const Bytes kPlanarPairs8TileA = joined({
    kPlanarPairs4TileA,  // planes 0 to 3
    Bytes(32, 0x00),     // planes 4 to 7
});
const Bytes kPlanarPairs8TileB = {
    0x55, 0x33, 0xAA, 0x66, 0x54, 0xCC, 0xA9, 0x98,  // rows 0-3, planes 0 and 1
    0x52, 0x31, 0xA5, 0x63, 0x4A, 0xC6, 0x95, 0x8C,  // rows 4-7
    0x0F, 0xFF, 0x1E, 0xFE, 0x3C, 0xFD, 0x78, 0xFB,  // rows 0-3, planes 2 and 3
    0xF0, 0xF7, 0xE0, 0xEF, 0xC1, 0xDF, 0x83, 0xBF,  // rows 4-7
    0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x04, 0x00,  // rows 0-3, planes 4 and 5: where 16 lies
    0x08, 0x00, 0x10, 0x00, 0x20, 0x00, 0x40, 0x00,  // rows 4-7
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // rows 0-3, planes 6 and 7
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // rows 4-7
};

// SNES 2 bits, Game Boy and Game Boy Color, 2:planar-pairs: 16 bytes a tile,
// a row as two bytes, plane 0 (each pixel's low bit) first, bit 7 the left
// pixel (SNESdev Wiki, "Tiles", 2bpp: the low byte the bit-0 plane, the
// high byte the bit-1 plane; Pan Docs, "VRAM Tile Data": each line two
// bytes, the first the low bit of each pixel's colour number, the second
// the high bit, bit 7 the leftmost pixel). A's row y holds (x + y) % 4:
// row 0, 0 1 2 3 0 1 2 3 (planes 0x55 and 0x33), turned y bits left; B's
// row y is row 0 turned 3y bits left.
const Bytes kPlanarPairs2TileA = {
    0x55, 0x33,  // row 0: 0 1 2 3 0 1 2 3
    0xAA, 0x66,  // row 1: 1 2 3 0 1 2 3 0
    0x55, 0xCC,  // row 2: 2 3 0 1 2 3 0 1
    0xAA, 0x99,  // row 3: 3 0 1 2 3 0 1 2
    0x55, 0x33,  // row 4
    0xAA, 0x66,  // row 5
    0x55, 0xCC,  // row 6
    0xAA, 0x99,  // row 7
};
const Bytes kPlanarPairs2TileB = {
    0x55, 0x33,  // row 0: 0 1 2 3 0 1 2 3
    0xAA, 0x99,  // row 1: 3 0 1 2 3 0 1 2
    0x55, 0xCC,  // row 2: 2 3 0 1 2 3 0 1
    0xAA, 0x66,  // row 3: 1 2 3 0 1 2 3 0
    0x55, 0x33,  // row 4
    0xAA, 0x99,  // row 5
    0x55, 0xCC,  // row 6
    0xAA, 0x66,  // row 7
};
// Tile A flipped, a tile of its own on the Game Boy, which has no flip.
const Bytes kPlanarPairs2TileAFlipped = {
    0xAA, 0xCC,  // row 0: 3 2 1 0 3 2 1 0
    0x55, 0x66,  // row 1: 0 3 2 1 0 3 2 1
    0xAA, 0x33,  // row 2: 1 0 3 2 1 0 3 2
    0x55, 0x99,  // row 3: 2 1 0 3 2 1 0 3
    0xAA, 0xCC,  // row 4
    0x55, 0x66,  // row 5
    0xAA, 0x33,  // row 6
    0x55, 0x99,  // row 7
};

// ---------------------------------------------------------------------------
// Colour words, one a colour of kColours, in the byte order the machine
// reads them.
// ---------------------------------------------------------------------------

// GBA, NDS, SNES and Game Boy Color: 15 bits, red in bits 0-4, green 5-9,
// blue 10-14, low byte first (AGB Programming Manual 7.3 "Color Data
// Format" and 2.4 "Little-Endian"; SNESdev Wiki, "Palettes", CGDATA:
// ".BBB BBGG GGGR RRRR ... (Low byte first.)"; Pan Docs, "Palettes", BCPD:
// each colour little-endian RGB555, red in bits 0-4).
const std::vector<Bytes> kBgr15Words = {
    {0x40, 0x55},  // C0 0055AA: r 0, g 10, b 21: 0x5540
    {0x1F, 0x00},  // A1 FF0000: r 31: 0x001F
    {0xE0, 0x03},  // A2 00FF00: g 31: 0x03E0
    {0x00, 0x7C},  // A3 0000FF: b 31: 0x7C00
    {0xFF, 0x7F},  // A4 FFFFFF: 0x7FFF
    {0x55, 0x01},  // A5 AA5500: r 21, g 10: 0x0155
    {0xAA, 0x7E},  // A6 55AAFF: r 10, g 21, b 31: 0x7EAA
    {0x5F, 0x55},  // A7 FF55AA: r 31, g 10, b 21: 0x555F
    {0x00, 0x00},  // B1 000000
    {0x4A, 0x29},  // B2 555555: 10, 10, 10: 0x294A
    {0xB5, 0x56},  // B3 AAAAAA: 21, 21, 21: 0x56B5
    {0xBF, 0x2A},  // B4 FFAA55: r 31, g 21, b 10: 0x2ABF
    {0x15, 0x28},  // B5 AA0055: r 21, b 10: 0x2815
    {0xA0, 0x2A},  // B6 00AA55: g 21, b 10: 0x2AA0
    {0x0A, 0x7C},  // B7 5500FF: r 10, b 31: 0x7C0A
    {0xF5, 0x03},  // B8 AAFF00: r 21, g 31: 0x03F5
    {0x1F, 0x54},  // B9 FF00AA: r 31, b 21: 0x541F
};

// Mega Drive: 9 bits, red in bits 1-3, green 5-7, blue 9-11 (the word
// 0BGR, each nybble twice the 3-bit level), high byte first as the 68000
// keeps a word (Sega Retro, "Sega Mega Drive/Palettes and CRAM": 3 bits
// each for blue, green and red, "a word value with the format $0BGR";
// Sega Retro, "Palette": "two bytes (four nybbles) in the format 0B GR").
const std::vector<Bytes> kMegaDriveWords = {
    {0x0A, 0x40},  // C0: r 0, g 2, b 5: 0x0A40
    {0x00, 0x0E},  // A1: r 7: 0x000E
    {0x00, 0xE0},  // A2: g 7: 0x00E0
    {0x0E, 0x00},  // A3: b 7: 0x0E00
    {0x0E, 0xEE},  // A4: 0x0EEE
    {0x00, 0x4A},  // A5: r 5, g 2: 0x004A
    {0x0E, 0xA4},  // A6: r 2, g 5, b 7: 0x0EA4
    {0x0A, 0x4E},  // A7: r 7, g 2, b 5: 0x0A4E
    {0x00, 0x00},  // B1
    {0x04, 0x44},  // B2: 2, 2, 2: 0x0444
    {0x0A, 0xAA},  // B3: 5, 5, 5: 0x0AAA
    {0x04, 0xAE},  // B4: r 7, g 5, b 2: 0x04AE
    {0x04, 0x0A},  // B5: r 5, b 2: 0x040A
    {0x04, 0xA0},  // B6: g 5, b 2: 0x04A0
    {0x0E, 0x04},  // B7: r 2, b 7: 0x0E04
    {0x00, 0xEA},  // B8: r 5, g 7: 0x00EA
    {0x0A, 0x0E},  // B9: r 7, b 5: 0x0A0E
};

// PC Engine: 9 bits, blue in bits 0-2, red 3-5, green 6-8, low byte first
// (Paul Clifford, "PC Engine Video Colour Encoder": "Bit 8-6 - Green, Bit
// 5-3 - Red, Bit 2-0 - Blue", $0404 the LSB of palette data, $0405 the MSB).
const std::vector<Bytes> kPcEngineWords = {
    {0x85, 0x00},  // C0: b 5, r 0, g 2: 5 + 2 * 64 = 0x085
    {0x38, 0x00},  // A1: r 7: 7 * 8 = 0x038
    {0xC0, 0x01},  // A2: g 7: 7 * 64 = 0x1C0
    {0x07, 0x00},  // A3: b 7: 0x007
    {0xFF, 0x01},  // A4: 0x1FF
    {0xA8, 0x00},  // A5: r 5, g 2: 40 + 128 = 0x0A8
    {0x57, 0x01},  // A6: b 7, r 2, g 5: 7 + 16 + 320 = 0x157
    {0xBD, 0x00},  // A7: b 5, r 7, g 2: 5 + 56 + 128 = 0x0BD
    {0x00, 0x00},  // B1
    {0x92, 0x00},  // B2: 2 + 16 + 128 = 0x092
    {0x6D, 0x01},  // B3: 5 + 40 + 320 = 0x16D
    {0x7A, 0x01},  // B4: b 2, r 7, g 5: 2 + 56 + 320 = 0x17A
    {0x2A, 0x00},  // B5: b 2, r 5: 2 + 40 = 0x02A
    {0x42, 0x01},  // B6: b 2, g 5: 2 + 320 = 0x142
    {0x17, 0x00},  // B7: b 7, r 2: 7 + 16 = 0x017
    {0xE8, 0x01},  // B8: r 5, g 7: 40 + 448 = 0x1E8
    {0x3D, 0x00},  // B9: b 5, r 7: 5 + 56 = 0x03D
};

// Master System: a byte, --BBGGRR (Charles MacDonald, "Sega Master System
// VDP documentation", 5. Color RAM; Sega Retro, "Palette": "00BBGGRR").
const std::vector<Bytes> kMasterSystemWords = {
    {0x24},  // C0: r 0, g 1, b 2: 00 10 01 00
    {0x03},  // A1: r 3
    {0x0C},  // A2: g 3
    {0x30},  // A3: b 3
    {0x3F},  // A4
    {0x06},  // A5: r 2, g 1: 00 00 01 10
    {0x39},  // A6: r 1, g 2, b 3: 00 11 10 01
    {0x27},  // A7: r 3, g 1, b 2: 00 10 01 11
    {0x00},  // B1
    {0x15},  // B2: 1, 1, 1
    {0x2A},  // B3: 2, 2, 2
    {0x1B},  // B4: r 3, g 2, b 1: 00 01 10 11
    {0x12},  // B5: r 2, b 1: 00 01 00 10
    {0x18},  // B6: g 2, b 1: 00 01 10 00
    {0x31},  // B7: r 1, b 3: 00 11 00 01
    {0x0E},  // B8: r 2, g 3: 00 00 11 10
    {0x23},  // B9: r 3, b 2: 00 10 00 11
};

// Game Gear: 12 bits, ----BBBBGGGGRRRR, low byte (GGGGRRRR) first (Charles
// MacDonald, "Sega Master System VDP documentation", 14. Game Gear VDP; Sega
// Retro, "Palette": "two bytes ... in the format GR 0B").
const std::vector<Bytes> kGameGearWords = {
    {0x50, 0x0A},  // C0: r 0, g 5, b 10: 0x0A50
    {0x0F, 0x00},  // A1: 0x000F
    {0xF0, 0x00},  // A2: 0x00F0
    {0x00, 0x0F},  // A3: 0x0F00
    {0xFF, 0x0F},  // A4: 0x0FFF
    {0x5A, 0x00},  // A5: r 10, g 5: 0x005A
    {0xA5, 0x0F},  // A6: r 5, g 10, b 15: 0x0FA5
    {0x5F, 0x0A},  // A7: r 15, g 5, b 10: 0x0A5F
    {0x00, 0x00},  // B1
    {0x55, 0x05},  // B2: 0x0555
    {0xAA, 0x0A},  // B3: 0x0AAA
    {0xAF, 0x05},  // B4: r 15, g 10, b 5: 0x05AF
    {0x0A, 0x05},  // B5: r 10, b 5: 0x050A
    {0xA0, 0x05},  // B6: g 10, b 5: 0x05A0
    {0x05, 0x0F},  // B7: r 5, b 15: 0x0F05
    {0xFA, 0x00},  // B8: r 10, g 15: 0x00FA
    {0x0F, 0x0A},  // B9: r 15, b 10: 0x0A0F
};

// A palettes file: each palette's colours (numbers of kColours) in entry
// order, then its unused entries as words of 0, `entries` a palette.
Bytes palettes_file(const std::vector<Bytes>& words, const std::vector<std::vector<int>>& palettes, int entries) {
  Bytes file;
  for (const std::vector<int>& palette : palettes) {
    for (const int colour : palette) {
      const Bytes& word = words[static_cast<std::size_t>(colour)];
      file.insert(file.end(), word.begin(), word.end());
    }
    const std::size_t unused = static_cast<std::size_t>(entries) - palette.size();
    file.insert(file.end(), unused * words[0].size(), 0x00);
  }
  return file;
}

// The palettes each picture gives. Sixteen colours in two palettes of 16:
// A's (C0 and colours 1 to 7) first, since it holds the picture's first
// colour after C0, then B's (C0 and 8 to 16). In one palette of 256 (the
// 8-bit machines): all 17 in their order. Four colours in two palettes of
// 4: C0 A1 A2 A3, then C0 B1 B2 B3 (colours 4 to 6).
Bytes sixteen_colours_in_two(const std::vector<Bytes>& words) {
  return palettes_file(words, {{0, 1, 2, 3, 4, 5, 6, 7}, {0, 8, 9, 10, 11, 12, 13, 14, 15, 16}}, 16);
}

Bytes sixteen_colours_in_one(const std::vector<Bytes>& words) {
  return palettes_file(words, {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}}, 256);
}

Bytes four_colours_in_two(const std::vector<Bytes>& words) {
  return palettes_file(words, {{0, 1, 2, 3}, {0, 4, 5, 6}}, 4);
}

// ---------------------------------------------------------------------------
// The table: each preset's record and the files it writes. The map's cells
// are A (tile 0, palette 0), B (tile 1, palette 1, or 0 where one palette
// holds all) and A flipped left to right (tile 0 with its flip, or tile 2
// where the machine has no flip).
// ---------------------------------------------------------------------------

struct MachineCase {
  std::string name;     // the preset, machine=NAME
  std::string options;  // the record's other keys
  Picture picture;
  Bytes tiles;          // TARGET
  Bytes map;            // TARGET.map
  Bytes palettes;       // TARGET.pal; empty: none is written
  Bytes attributes;     // TARGET.attr; empty: none is written
};

const std::string kTwoPalettesFlipped = "palettes=2 tiles=unique-h";

std::vector<MachineCase> machine_cases() {
  // GBA and NDS text backgrounds: 16le, tile 0-9, hflip 10, vflip 11,
  // palette 12-15 (AGB Programming Manual 6.1.5, text BG screen: d15-d12
  // color palette, d11 vertical flip, d10 horizontal flip, d09-d00
  // character name). A: 0x0000; B: palette 1, 0x1001; A flipped: 0x0400.
  const Bytes gba_map = {0x00, 0x00, 0x01, 0x10, 0x00, 0x04};
  // 256 colours x 1 palette: the palette bits are "disabled" (ibid.).
  // 0x0000, 0x0001, 0x0400.
  const Bytes gba_8bpp_map = {0x00, 0x00, 0x01, 0x00, 0x00, 0x04};
  // SNES: 16le, vhopppcc cccccccc: tile 0-9, palette 10-12, priority 13,
  // hflip 14, vflip 15 (SNES Development, "Backgrounds": "Each entry
  // in the tilemap is 2 bytes, formatted as (high low): vhopppcc
  // cccccccc", wiki.superfamicom.org). A: 0x0000; B: palette 1, 0x0401; A
  // flipped: 0x4000.
  const Bytes snes_map = {0x00, 0x00, 0x01, 0x04, 0x00, 0x40};
  // 8 bits: one palette, field 0. 0x0000, 0x0001, 0x4000.
  const Bytes snes_8bpp_map = {0x00, 0x00, 0x01, 0x00, 0x00, 0x40};
  // Mega Drive: 16be, priority 15, palette 13-14, vflip 12, hflip 11, tile
  // 0-10 (plutiedev, "Tile ID flags": "Bits 10-0 are the tile number ... Bit
  // 11: flip the picture horizontally, Bit 12: ... vertically, Bits 14-13:
  // pick one of the four palettes, Bit 15: pick layer priority"). A: 0x0000;
  // B: 0x2001; A flipped: 0x0800; the high byte first.
  const Bytes md_map = {0x00, 0x00, 0x20, 0x01, 0x08, 0x00};
  // PC Engine BAT: 16le, palette 12-15, character 0-11, no flips
  // (Schleussinger, the BAT). A: 0x0000; B: 0x1001; A flipped, tile 2:
  // 0x0002.
  const Bytes pce_map = {0x00, 0x00, 0x01, 0x10, 0x02, 0x00};
  // Master System and Game Gear: 16le, ---pcvhn nnnnnnnn: tile 0-8, hflip
  // 9, vflip 10, palette 11, priority 12 (MacDonald, "Sega Master System
  // VDP documentation", 9. Background). A: 0x0000; B: 0x0801; A flipped:
  // 0x0200.
  const Bytes sms_map = {0x00, 0x00, 0x01, 0x08, 0x00, 0x02};
  // A byte a cell, the tile number: GBA affine backgrounds (AGB Programming
  // Manual 6.1.5, rotation/scaling BG screen: "1 byte of screen data per
  // basic character") and the Game Boy's tile maps (Pan Docs, "VRAM Tile
  // Maps": each map "contains the 1-byte indexes of the tiles"). No flip:
  // A flipped is tile 2.
  const Bytes byte_map_of_three = {0x00, 0x01, 0x02};

  return {
      {"gba", kTwoPalettesFlipped, Picture::SixteenColours, joined({kPackedLsb4TileA, kPackedLsb4TileB}), gba_map,
       sixteen_colours_in_two(kBgr15Words), {}},
      {"nds", kTwoPalettesFlipped, Picture::SixteenColours, joined({kPackedLsb4TileA, kPackedLsb4TileB}), gba_map,
       sixteen_colours_in_two(kBgr15Words), {}},
      {"gba-8bpp", "tiles=unique-h", Picture::SixteenColours, joined({kPacked8TileA, kPacked8TileB}), gba_8bpp_map,
       sixteen_colours_in_one(kBgr15Words), {}},
      {"nds-8bpp", "tiles=unique-h", Picture::SixteenColours, joined({kPacked8TileA, kPacked8TileB}), gba_8bpp_map,
       sixteen_colours_in_one(kBgr15Words), {}},
      {"gba-affine", "tiles=unique", Picture::SixteenColours,
       joined({kPacked8TileA, kPacked8TileB, kPacked8TileAFlipped}), byte_map_of_three,
       sixteen_colours_in_one(kBgr15Words), {}},
      {"snes", kTwoPalettesFlipped, Picture::SixteenColours, joined({kPlanarPairs4TileA, kPlanarPairs4TileB}),
       snes_map, sixteen_colours_in_two(kBgr15Words), {}},
      {"snes-2bpp", kTwoPalettesFlipped, Picture::FourColours, joined({kPlanarPairs2TileA, kPlanarPairs2TileB}),
       snes_map, four_colours_in_two(kBgr15Words), {}},
      {"snes-8bpp", "tiles=unique-h", Picture::SixteenColours, joined({kPlanarPairs8TileA, kPlanarPairs8TileB}),
       snes_8bpp_map, sixteen_colours_in_one(kBgr15Words), {}},
      // The Game Boy writes no colours: its picture's indices are the
      // shades.
      {"gb", "tiles=unique", Picture::GameBoyShades,
       joined({kPlanarPairs2TileA, kPlanarPairs2TileB, kPlanarPairs2TileAFlipped}), byte_map_of_three, {}, {}},
      // Game Boy Color: the tile numbers in one map, a byte a cell (A 0, B
      // 1, A flipped 0), and the attributes in a second, VRAM bank 1's
      // (Pan Docs, "VRAM Tile Maps", BG Map Attributes: bit 7 priority, 6 Y
      // flip, 5 X flip, 4 not used, 3 tile VRAM bank, 2-0 palette): A 0x00,
      // B palette 1 0x01, A flipped 0x20.
      {"gbc", kTwoPalettesFlipped, Picture::FourColours, joined({kPlanarPairs2TileA, kPlanarPairs2TileB}),
       {0x00, 0x01, 0x00}, four_colours_in_two(kBgr15Words), {0x00, 0x01, 0x20}},
      {"md", kTwoPalettesFlipped, Picture::SixteenColours, joined({kPackedMsb4TileA, kPackedMsb4TileB}), md_map,
       sixteen_colours_in_two(kMegaDriveWords), {}},
      {"pce", "palettes=2 tiles=unique", Picture::SixteenColours,
       joined({kPlanarPairs4TileA, kPlanarPairs4TileB, kPlanarPairs4TileAFlipped}), pce_map,
       sixteen_colours_in_two(kPcEngineWords), {}},
      {"sms", kTwoPalettesFlipped, Picture::SixteenColours, joined({kPlanarRows4TileA, kPlanarRows4TileB}), sms_map,
       sixteen_colours_in_two(kMasterSystemWords), {}},
      {"gg", kTwoPalettesFlipped, Picture::SixteenColours, joined({kPlanarRows4TileA, kPlanarRows4TileB}), sms_map,
       sixteen_colours_in_two(kGameGearWords), {}},
  };
}

std::string hex_of(const Bytes& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    if (k > 0) text += k % 16 == 0 ? '\n' : ' ';
    text += kDigits[bytes[k] >> 4];
    text += kDigits[bytes[k] & 0xF];
  }
  return text;
}

// A file the record wrote, or why it is missing.
void expect_file(const TempDir& dir, const std::string& name, const Bytes& expected) {
  SCOPED_TRACE(name);
  ASSERT_TRUE(dir.exists(name)) << "not written";
  EXPECT_EQ(hex_of(dir.read(name)), hex_of(expected));
}

// A case as a failure names it.
void PrintTo(const MachineCase& machine, std::ostream* out) { *out << "machine=" << machine.name; }

class MachineBytes : public ::testing::TestWithParam<MachineCase> {};

TEST_P(MachineBytes, FilesHoldTheBytesOfTheMachinesDocuments) {
  const MachineCase& machine = GetParam();
  TempDir dir;
  dir.write("pic.png", picture_png(machine.picture));
  dir.write("format.txt",
            kMark + "pic.png A 0 0 24 8 out machine=" + machine.name + " kind=binary " + machine.options + "\n");
  const RunResult run = run_tileconv(dir, {"--messages=en"});
  ASSERT_EQ(run.status, 0) << run.errors;
  expect_file(dir, "out", machine.tiles);
  expect_file(dir, "out.map", machine.map);
  if (machine.palettes.empty()) {
    EXPECT_FALSE(dir.exists("out.pal")) << "a palettes file for a machine of no colour words";
  } else {
    expect_file(dir, "out.pal", machine.palettes);
  }
  if (machine.attributes.empty()) {
    EXPECT_FALSE(dir.exists("out.attr")) << "an attribute map for a machine of one map";
  } else {
    expect_file(dir, "out.attr", machine.attributes);
  }
}

std::string case_name(const ::testing::TestParamInfo<MachineCase>& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Presets, MachineBytes, ::testing::ValuesIn(machine_cases()), case_name);

// A true-colour picture whose colours a tile's depth cannot hold is named
// for its colours, whether it is read by one record or by several (which
// may hold it decoded, as the indices of its colours).
TEST(MachineDepth, ATrueColourPictureIsNamedForItsColoursHoweverItIsHeld) {
  PngRecipe png;
  png.width = 16;
  png.height = 8;
  png.colour_type = 2;
  png.colour = [](int k, int) {
    const auto level = static_cast<std::uint8_t>(40 * (k % 6));
    return Colour{level, level, level, 0};
  };
  const std::string refusal = "format.txt:3: tc.png -> b: tc.png has more colours than the 4 of a palette of "
                              "2-bit tiles: the first beyond them is #A0A0A0, at (4, 0)\n";
  for (const bool read_before : {false, true}) {
    SCOPED_TRACE(read_before);
    TempDir dir;
    dir.write("tc.png", build_png(png));
    const std::string first = read_before ? "tc.png A 0 0 16 8 a\n" : "tc.png A 0 0 8 8 a machine=gg\n";
    dir.write("format.txt", "#tileconv format=2\n" + first +
                                "tc.png A 0 0 16 8 b machine=gg tile-format=2:planar-rows\n");
    const RunResult result = run_tileconv(dir, {"--messages=en"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, system_lines(refusal));
  }
}

}  // namespace
}  // namespace tileconv::test
