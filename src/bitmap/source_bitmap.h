// Source BMP files: loaded whole, their header parsed once, and the
// geometry of their stored rows.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform.h"

namespace tileconv {

struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// A record's source: its first bytes, which hold every header and colour
// table, or the whole file where its data must be walked (RLE, PNG). The
// file stays open while not all of it is held, so that the rows a record
// needs can be read where they lie.
struct SourceBitmap {
  platform::Block bytes;  // the file's first bytes, exactly as read
  std::int64_t length = 0;       // how many `bytes` holds
  std::int64_t file_length = 0;  // the whole file's length
  std::unique_ptr<std::FILE, CloseFile> file;
};

// The first bytes read of every source: more than the largest BMP header
// and its colour table.
constexpr std::int64_t kSourcePrefix = 4096;

enum class LoadResult { Loaded, CannotOpen, CannotRead, OutOfMemory };

// Opens the file named by `source_path`, measures it and reads its first
// kSourcePrefix bytes (all of a smaller file, which is then closed).
LoadResult load_source(const std::string& source_path, SourceBitmap& bitmap);

// Reads the rest of the file too, so that `bytes` holds all of it.
LoadResult load_whole(SourceBitmap& bitmap);

// Copies `count` bytes from file offset `offset`, from `bytes` or the file;
// false when the file does not hold them.
bool read_source(const SourceBitmap& bitmap, std::int64_t offset, std::int64_t count, std::uint8_t* out);

// A source held whole in memory: these bytes.
SourceBitmap bitmap_of_bytes(const std::uint8_t* data, std::size_t size);

// Length of an open file; -1 when it cannot be measured or exceeds the
// signed 32-bit range.
std::int64_t file_length(std::FILE* file);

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
};

constexpr std::uint32_t kCompressionNone = 0;
constexpr std::uint32_t kCompressionRle8 = 1;
constexpr std::uint32_t kCompressionRle4 = 2;

// The header of a file that begins with "BM" and holds a complete header of
// a known size; nothing otherwise.
std::optional<BmpHeader> read_bmp_header(const SourceBitmap& bitmap);

std::int64_t picture_height(const BmpHeader& header);
bool is_top_down(const BmpHeader& header);

// Bytes per stored row: depth x width bits, rounded up to 4 bytes.
std::int64_t row_stride(const BmpHeader& header);
std::int64_t row_stride_of(std::int64_t depth, std::int64_t width);

// Offset from `pixel_data` of the byte of the pixel in column x of picture
// row y (row 0 at the top), at one byte per pixel.
std::int64_t pixel_offset(const BmpHeader& header, std::int64_t x, std::int64_t y);

// File offset at which the pixel data begin (bfOffBits).
std::int64_t pixel_data(const BmpHeader& header);

// The record's output size in bytes for a BMP of `depth` bits per pixel
// (pictures of other formats that are converted count as depth 8), or the
// sentinel 0 (depth neither 1, 4 nor 8) or -1 (width or height not a
// multiple of 8). Computed in 64 bits: the caller turns away sizes beyond
// the signed 32-bit range.
std::int64_t output_size(std::uint16_t depth, std::int32_t width, std::int32_t height);

struct ColourEntry {
  std::uint8_t blue = 0;
  std::uint8_t green = 0;
  std::uint8_t red = 0;
  std::uint8_t reserved = 0;
};

// Colour table entry `index`; all zero when the table does not hold it or the
// file ends before it.
ColourEntry colour_entry(const SourceBitmap& bitmap, const BmpHeader& header, int index);

}  // namespace tileconv
