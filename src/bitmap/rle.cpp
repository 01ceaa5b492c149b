#include "bitmap/rle.h"

#include <algorithm>

namespace tileconv {
namespace {

struct RleCursor {
  const std::uint8_t* data;
  std::int64_t size;
  std::int64_t next = 0;
  std::int64_t column = 0;
  std::int64_t stored_row = 0;  // 0 is the bottom row of the picture
};

bool take(RleCursor& cursor, std::int64_t count, const std::uint8_t*& bytes) {
  if (cursor.size - cursor.next < count) return false;
  bytes = cursor.data + cursor.next;
  cursor.next += count;
  return true;
}

// Pixel i of a run whose byte is `value`.
std::uint8_t run_pixel(int bits, std::uint8_t value, std::int64_t i) {
  if (bits == 8) return value;
  return (i & 1) == 0 ? static_cast<std::uint8_t>(value >> 4) : static_cast<std::uint8_t>(value & 15);
}

// Pixel i of an absolute block.
std::uint8_t block_pixel(int bits, const std::uint8_t* block, std::int64_t i) {
  if (bits == 8) return block[i];
  return run_pixel(4, block[i / 2], i);
}

// Stores the part of `count` pixels at the cursor that falls inside the
// region; `block` is null for a run of `value`.
void keep_pixels(const RleCursor& cursor, const RlePicture& picture, const RleRegion& region, std::int64_t count,
                 const std::uint8_t* block, std::uint8_t value) {
  const std::int64_t picture_row = picture.height - 1 - cursor.stored_row;
  if (picture_row < region.y || picture_row >= region.y + region.height) return;
  const std::int64_t first = std::max(cursor.column, region.x);
  const std::int64_t end = std::min(cursor.column + count, region.x + region.width);
  std::uint8_t* out = region.pixels + (picture_row - region.y) * region.width;
  for (std::int64_t column = first; column < end; ++column) {
    const std::int64_t i = column - cursor.column;
    out[column - region.x] = block == nullptr ? run_pixel(picture.bits, value, i) : block_pixel(picture.bits, block, i);
  }
}

bool fits_in_row(const RleCursor& cursor, const RlePicture& picture, std::int64_t count) {
  return cursor.stored_row < picture.height && cursor.column + count <= picture.width;
}

// An absolute block of `count` pixels, padded to an even number of bytes.
bool absolute_block(RleCursor& cursor, const RlePicture& picture, const RleRegion& region, std::int64_t count) {
  const std::int64_t bytes = picture.bits == 8 ? count : (count + 1) / 2;
  const std::uint8_t* block = nullptr;
  if (!fits_in_row(cursor, picture, count) || !take(cursor, bytes + (bytes & 1), block)) return false;
  keep_pixels(cursor, picture, region, count, block, 0);
  cursor.column += count;
  return true;
}

bool delta(RleCursor& cursor, const RlePicture& picture) {
  const std::uint8_t* step = nullptr;
  if (!take(cursor, 2, step)) return false;
  cursor.column += step[0];
  cursor.stored_row += step[1];
  return cursor.column <= picture.width && cursor.stored_row <= picture.height;
}

}  // namespace

bool decode_rle(const std::uint8_t* data, std::int64_t size, const RlePicture& picture, const RleRegion& region) {
  RleCursor cursor{data, size};
  const std::uint8_t* command = nullptr;
  while (take(cursor, 2, command)) {
    const std::int64_t count = command[0];
    const std::uint8_t value = command[1];
    if (count > 0) {
      if (!fits_in_row(cursor, picture, count)) return false;
      keep_pixels(cursor, picture, region, count, nullptr, value);
      cursor.column += count;
    } else if (value == 0) {  // end of line
      cursor.column = 0;
      if (++cursor.stored_row > picture.height) return false;
    } else if (value == 1) {  // end of bitmap
      return true;
    } else if (value == 2) {
      if (!delta(cursor, picture)) return false;
    } else if (!absolute_block(cursor, picture, region, value)) {
      return false;
    }
  }
  return false;
}

}  // namespace tileconv
