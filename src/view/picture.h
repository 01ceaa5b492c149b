// Pictures that tileview writes: indexed, one byte per pixel, drawn and
// encoded a row at a time, as an 8-bit BMP or an 8-bit indexed PNG, so that
// no picture is ever held whole in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "source/band.h"

namespace tileconv::view {

struct PictureRows {
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::vector<ColourEntry> colours;  // at most 256
  // Draws picture row y (0 at the top) into `row`, `width` bytes. A PNG
  // asks for its rows top-down, a BMP bottom-up.
  std::function<void(std::int64_t y, std::uint8_t* row)> row;
};

// The most pixels a picture tileview draws may have; a drawing beyond it is
// not made.
constexpr std::int64_t kMaxPicturePixels = std::int64_t{1} << 30;

// Where encoded bytes go; false when they cannot be taken.
using ByteSink = std::function<bool(const void* bytes, std::size_t size)>;

// A bottom-up 8-bit BMP with a colour table of 256 entries.
bool encode_bmp(const PictureRows& picture, const ByteSink& out);

// An indexed PNG of bit depth 8 whose PLTE holds the picture's colours;
// false, with the reason, when it cannot be encoded.
bool encode_png(const PictureRows& picture, const ByteSink& out, std::string& error);

// The BMP's bytes in memory, for small pictures.
std::vector<std::uint8_t> bmp_bytes(const PictureRows& picture);

enum class PictureFormat { Png, Bmp, Unknown };

// By the name's ending, ".png" or ".bmp" in any case.
PictureFormat picture_format_of(const std::string& path);

// Writes `path` whole or not at all: through a new temporary file beside it,
// renamed over it when complete, so that a file of that name is replaced,
// never truncated or written through a link. False when it cannot be.
bool write_file(const std::string& path, const std::function<bool(const ByteSink&)>& write);

// PNG or BMP, as the name ends; false, with the reason, when the file
// cannot be encoded or written, or its name ends otherwise.
bool write_picture(const std::string& path, const PictureRows& picture, std::string& error);

}  // namespace tileconv::view
