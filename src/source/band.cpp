#include "source/band.h"

#include <algorithm>
#include <cstring>

namespace tileconv {

bool has_tiles(const Region& region) { return region.width > 0 && region.height > 0; }

bool region_inside(const Region& region, std::int64_t picture_width, std::int64_t picture_height) {
  if (region.x < 0 || region.y < 0 || region.width < 0 || region.height < 0) return false;
  return std::int64_t{region.x} + region.width <= picture_width &&
         std::int64_t{region.y} + region.height <= picture_height;
}

BandCursor cursor_of(const Region& region) { return {region.width, region.height, 0, 0}; }

bool next_piece(const BandCursor& cursor, std::int64_t& column, std::int64_t& width) {
  if (cursor.width <= 0 || cursor.next_row >= cursor.height) return false;
  column = cursor.next_column;
  width = std::min(kBandSegmentWidth, cursor.width - cursor.next_column);
  return true;
}

void advance(BandCursor& cursor, std::int64_t width) {
  cursor.next_column += width;
  if (cursor.next_column >= cursor.width) {
    cursor.next_column = 0;
    cursor.next_row += 8;
  }
}

void unpack_pixels(const std::uint8_t* row, int bits, std::int64_t first, std::int64_t count, std::uint8_t* out) {
  if (bits == 8) {
    std::memcpy(out, row + first, static_cast<std::size_t>(count));
    return;
  }
  const unsigned mask = (1u << bits) - 1;
  for (std::int64_t i = 0; i < count; ++i) {
    const std::int64_t bit = (first + i) * bits;
    out[i] = static_cast<std::uint8_t>((row[bit / 8] >> (8 - bits - bit % 8)) & mask);
  }
}

Band widened(const Band& band, std::vector<std::uint8_t>& out) {
  if (band.bits != 4) return band;
  out.resize(static_cast<std::size_t>(8 * band.width));
  for (int k = 0; k < 8; ++k) {
    unpack_pixels(band.top_left + k * band.row_step, 4, 0, band.width, out.data() + k * band.width);
  }
  return {out.data(), band.width, band.width, 8};
}

void align_nibbles(const std::uint8_t* row, std::int64_t first, std::int64_t count, std::uint8_t* out) {
  const std::uint8_t* in = row + first / 2;
  const std::int64_t bytes = (count + 1) / 2;
  if (first % 2 == 0) {
    std::memcpy(out, in, static_cast<std::size_t>(bytes));
    return;
  }
  // Each byte takes the lower half of one and the upper half of the next;
  // the last pixel's byte may be the row's last.
  for (std::int64_t i = 0; i < bytes; ++i) {
    const bool last = 2 * i + 1 >= count;
    out[i] = static_cast<std::uint8_t>((in[i] << 4) | (last ? 0 : in[i + 1] >> 4));
  }
}

}  // namespace tileconv
