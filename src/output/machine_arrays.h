// The listing's C arrays of a record in its machine's format: the tile
// array as the machine's memory holds the tile bytes, the palette array of
// colour words, and the alignment every array of the record may ask for.
// Lines end in CR LF and numbers are "0x" and upper-case hex digits, as in
// the rest of the listing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "listing_style.h"
#include "output/machine_format.h"
#include "output/out_stream.h"
#include "source/colours.h"

namespace tileconv {

// The record's tiles and palettes go to the listing as this file's arrays
// rather than as the design's words: any format but the design's, or
// c-unit=, c-order= or c-align= other than the design's words, or data
// compressed, which the listing holds as arrays of bytes.
inline bool writes_machine_arrays(const MachineFormat& format) {
  return !is_design_format(format) || format.c_unit != 16 || format.c_big_endian || format.c_align != 0 ||
         compresses(format);
}

// C's type of a tile array's element of c-unit bits: unsigned char, short
// or long (long is at least 32 bits in every C).
const char* c_type_of_unit(int c_unit);

// The elements of the tile array of `tiles` tiles.
std::int64_t tile_array_elements(const MachineFormat& format, std::int64_t tiles);

// The words of the palette array of `palettes` palettes: 2^BPP each.
std::int64_t palette_array_words(const MachineFormat& format, std::int64_t palettes);

// The tile bytes composed into c-unit elements in c-order: little puts an
// element's first byte lowest, big highest, so that the array lies in the
// machine's memory byte for byte as the bytes are. `count` is a whole
// number of elements.
std::vector<std::uint32_t> tile_elements_of(const MachineFormat& format, const unsigned char* bytes,
                                            std::size_t count);

// How an array of the listing is declared: its name, C's type, its length
// in elements (declared in the const style) and the alignment asked
// (0 for none). `defines_align` writes the alignment macro before it, once
// for a record, so that the listing compiles as C and as C++ alike.
struct ArrayDeclaration {
  std::string name;
  const char* c_type = "unsigned short";
  std::int64_t elements = 0;
  ListingStyle style = ListingStyle::Short;
  int align = 0;
  bool defines_align = false;
};

// The lines that choose how TILECONV_ALIGN(N) aligns an array for the
// compiler at hand: alignas for C++11, _Alignas for C11, the attribute of
// GCC and Clang or MSVC's declspec for older dialects.
const std::string& align_macro_text();

// "unsigned short NAME[]={" or "const unsigned short NAME[N] = {", the
// alignment before it where one is asked, and its line end.
std::string array_opening(const ArrayDeclaration& array);

// The array: its opening, a line for each of `lines` of that many
// elements, each "0x" and `digits` hex digits and ", ", and "};".
void put_array(OutStream& stream, const ArrayDeclaration& array, const std::vector<std::uint32_t>& elements,
               int digits, const std::vector<std::int64_t>& lines);

// The lines of an array of `groups` groups (tiles, palettes) of `per_group`
// elements each: every group begins a line, and a line holds at most
// `per_line`.
std::vector<std::int64_t> lines_of_groups(std::int64_t groups, std::int64_t per_group, std::int64_t per_line);

// The elements a line of the tile array holds: at most 32 bytes of tile
// (one 4-bit tile in 16-bit elements, as the design's tile line is) and
// at most 16 elements, so that a line stays under 130 characters.
std::int64_t tile_elements_per_line(const MachineFormat& format);

}  // namespace tileconv
