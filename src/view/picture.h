// Pictures that tileview writes: indexed, one byte per pixel, written as an
// 8-bit BMP or an 8-bit indexed PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "source/band.h"

namespace tileconv::view {

struct IndexedPicture {
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::vector<std::uint8_t> pixels;  // top row first, `width` bytes a row
  std::vector<ColourEntry> colours;  // at most 256
};

// The most pixels a picture may have.
constexpr std::int64_t kMaxPicturePixels = std::int64_t{1} << 30;

// A bottom-up 8-bit BMP with a colour table of 256 entries.
std::vector<std::uint8_t> encode_bmp(const IndexedPicture& picture);

// An indexed PNG of bit depth 8 whose PLTE holds the picture's colours;
// false, with the reason, when it cannot be encoded.
bool encode_png(const IndexedPicture& picture, std::vector<std::uint8_t>& png, std::string& error);

// Creates or empties `path` and writes `size` bytes into it; false when it
// cannot.
bool write_file(const std::string& path, const void* bytes, std::size_t size);

enum class PictureFormat { Png, Bmp, Unknown };

// By the name's ending, ".png" or ".bmp" in any case.
PictureFormat picture_format_of(const std::string& path);

// PNG or BMP, as the name ends; false, with the reason, when the file
// cannot be encoded or written, or its name ends otherwise.
bool write_picture(const std::string& path, const IndexedPicture& picture, std::string& error);

}  // namespace tileconv::view
