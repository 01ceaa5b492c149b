#include "bitmap/rle8.h"

#include <algorithm>
#include <cstring>

namespace tileconv {
namespace {

struct Rle8Cursor {
  const std::uint8_t* data;
  std::int64_t size;
  std::int64_t next = 0;
  std::int64_t column = 0;
  std::int64_t stored_row = 0;  // 0 is the bottom row of the picture
};

bool take(Rle8Cursor& cursor, std::int64_t count, const std::uint8_t*& bytes) {
  if (cursor.size - cursor.next < count) return false;
  bytes = cursor.data + cursor.next;
  cursor.next += count;
  return true;
}

// Copies the part of `count` pixels at the cursor that falls inside the
// region; `source` is null for a run of `value`.
void keep_pixels(const Rle8Cursor& cursor, const Rle8Picture& picture, const Rle8Region& region,
                 std::int64_t count, const std::uint8_t* source, std::uint8_t value) {
  const std::int64_t picture_row = picture.height - 1 - cursor.stored_row;
  if (picture_row < region.y || picture_row >= region.y + region.height) return;
  const std::int64_t first = std::max(cursor.column, region.x);
  const std::int64_t end = std::min(cursor.column + count, region.x + region.width);
  if (first >= end) return;
  std::uint8_t* out = region.pixels + (picture_row - region.y) * region.width + (first - region.x);
  if (source == nullptr) {
    std::memset(out, value, static_cast<std::size_t>(end - first));
  } else {
    std::memcpy(out, source + (first - cursor.column), static_cast<std::size_t>(end - first));
  }
}

bool fits_in_row(const Rle8Cursor& cursor, const Rle8Picture& picture, std::int64_t count) {
  return cursor.stored_row < picture.height && cursor.column + count <= picture.width;
}

// An absolute block of `count` bytes, padded to an even length.
bool absolute_block(Rle8Cursor& cursor, const Rle8Picture& picture, const Rle8Region& region,
                    std::int64_t count) {
  const std::uint8_t* block = nullptr;
  if (!fits_in_row(cursor, picture, count) || !take(cursor, count + (count & 1), block)) return false;
  keep_pixels(cursor, picture, region, count, block, 0);
  cursor.column += count;
  return true;
}

bool delta(Rle8Cursor& cursor, const Rle8Picture& picture) {
  const std::uint8_t* step = nullptr;
  if (!take(cursor, 2, step)) return false;
  cursor.column += step[0];
  cursor.stored_row += step[1];
  return cursor.column <= picture.width && cursor.stored_row <= picture.height;
}

}  // namespace

bool decode_rle8(const std::uint8_t* data, std::int64_t size, const Rle8Picture& picture,
                 const Rle8Region& region) {
  Rle8Cursor cursor{data, size};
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
