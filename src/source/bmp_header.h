// The header of a BMP file, parsed once, in file order, and what follows
// from it: the geometry of the stored rows, the colour table, and the checks
// that both BMP readers (uncompressed rows and RLE) make.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "failure.h"
#include "source/band.h"
#include "source/source_file.h"

namespace tileconv {

// The header fields the program uses, read from wherever the header's size
// puts them (OS/2 core headers keep 16-bit sizes and 3-byte colours).
struct BmpHeader {
  std::uint32_t header_size = 0;        // biSize
  std::uint32_t pixel_data_offset = 0;  // bfOffBits
  std::int64_t width = 0;               // biWidth, all 32 bits
  std::int64_t stored_height = 0;       // biHeight: negative for top-down rows
  std::uint16_t depth = 0;              // biBitCount
  std::uint32_t compression = 0;        // biCompression: 0 none, 1 RLE8, 2 RLE4
  std::int64_t colour_table_offset = 0;
  std::int64_t colour_entry_size = 4;  // 3 for OS/2 core headers
  std::int64_t colour_count = 0;       // entries the colour table holds, at most 256
  // BI_BITFIELDS: where red, green, blue and alpha lie in a 32-bit pixel (an
  // alpha mask only in the headers that have one).
  std::uint32_t masks[4] = {};
};

constexpr std::uint32_t kCompressionNone = 0;
constexpr std::uint32_t kCompressionRle8 = 1;
constexpr std::uint32_t kCompressionRle4 = 2;
constexpr std::uint32_t kCompressionBitFields = 3;

// The file begins with "BM".
bool has_bmp_signature(const SourceFile& file);

// A header size (biSize) of a header the program reads.
bool is_known_header_size(std::uint32_t size);

// The header size (biSize) of a file that begins with "BM", where its
// first bytes hold that field.
std::optional<std::uint32_t> bmp_header_size(const SourceFile& file);

// The header of a file that begins with "BM" and holds a complete header of
// a known size; nothing otherwise.
std::optional<BmpHeader> read_bmp_header(const SourceFile& file);

std::int64_t picture_height(const BmpHeader& header);
bool is_top_down(const BmpHeader& header);
bool is_rle(const BmpHeader& header);

// Bytes per stored row: depth x width bits, rounded up to 4 bytes.
std::int64_t row_stride(const BmpHeader& header);
std::int64_t row_stride_of(std::int64_t depth, std::int64_t width);

// Where picture row y (row 0 at the top) is stored: 0 for the first row in
// the file.
std::int64_t stored_row(const BmpHeader& header, std::int64_t y);

// Offset from `pixel_data` of the byte of the pixel in column x of picture
// row y (row 0 at the top), at one byte per pixel.
std::int64_t pixel_offset(const BmpHeader& header, std::int64_t x, std::int64_t y);

// File offset at which the pixel data begin (bfOffBits).
std::int64_t pixel_data(const BmpHeader& header);

// The picture's size, whether it converts (not a 1-bit picture) and whether
// it is true colour (24 and 32 bits).
PictureFacts facts_of(const BmpHeader& header);

// The depth message for depths other than 1, 4, 8, 24 and 32.
std::optional<Failure> depth_failure(const BmpHeader& header);

// `count` pixels of a stored 24- or 32-bit row from pixel `first` on, as
// red, green, blue and alpha (opaque unless an alpha mask says otherwise).
void true_colour_pixels(const BmpHeader& header, const std::uint8_t* row, std::int64_t first, std::int64_t count,
                        std::uint8_t* rgba);

// What a converted file's layout breaks: pixel data that begin inside the
// headers, or a compression that does not go with its depth (RLE rows
// stored top-down; bit fields other than 8-bit masks of a 32-bit picture).
// Nothing for a 1-bit file, which is never converted.
std::optional<Failure> layout_failure(const BmpHeader& header);

// Colour table entry `index`; all zero when the table does not hold it or the
// file ends before it.
ColourEntry colour_entry(const SourceFile& file, const BmpHeader& header, int index);

// The first 16 entries the table declares lie in the file's first bytes.
bool colour_table_in_file(const SourceFile& file, const BmpHeader& header);

// Where those entries end: what the file must hold for them.
std::int64_t colour_table_end(const BmpHeader& header);

// The colours of the colour table, as far as the file holds them, the first
// `most` of them at most.
void read_colours(const SourceFile& file, const BmpHeader& header, PictureFacts& picture, int most = 256);

// Every colour of the colour table, as far as the file holds them.
std::vector<ColourEntry> colour_table_of(const SourceFile& file, const BmpHeader& header);

}  // namespace tileconv
