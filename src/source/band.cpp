#include "source/band.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "simd.h"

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

Band unpack_band(const Band& band, std::vector<std::uint8_t>& out) {
  if (band.bits != 4) return band;
  out.resize(static_cast<std::size_t>(8 * band.width));
  for (int k = 0; k < 8; ++k) {
    unpack_pixels(band.top_left + k * band.row_step, 4, 0, band.width, out.data() + k * band.width);
  }
  return {out.data(), band.width, band.width, 8};
}

namespace {

// Bytes of four 4-bit pixels (one output byte pair) for each byte of four
// 2-bit ones, and of eight for each byte of eight 1-bit ones, the leftmost
// pixel in the upper bits throughout.
struct NibbleTables {
  std::array<std::uint16_t, 256> from_two_bits{};  // the left output byte in the low half
  std::array<std::uint32_t, 256> from_one_bit{};   // output bytes from the low end

  constexpr NibbleTables() {
    for (unsigned byte = 0; byte < 256; ++byte) {
      unsigned two = 0;
      for (unsigned i = 0; i < 4; ++i) {
        const unsigned pixel = (byte >> (6 - 2 * i)) & 3;
        two |= pixel << (i % 2 == 0 ? 8 * (i / 2) + 4 : 8 * (i / 2));
      }
      from_two_bits[byte] = static_cast<std::uint16_t>(two);
      std::uint32_t one = 0;
      for (unsigned i = 0; i < 8; ++i) {
        const std::uint32_t pixel = (byte >> (7 - i)) & 1;
        one |= pixel << (i % 2 == 0 ? 8 * (i / 2) + 4 : 8 * (i / 2));
      }
      from_one_bit[byte] = one;
    }
  }
};

constexpr NibbleTables kNibbleTables;

// `bytes` bytes of 1- or 2-bit pixels widened to 4 bits a pixel.
void widen_to_nibbles(const std::uint8_t* in, int bits, std::int64_t bytes, std::uint8_t* out) {
  if (bits == 2) {
    for (std::int64_t i = 0; i < bytes; ++i) {
      const std::uint16_t pair = kNibbleTables.from_two_bits[in[i]];
      out[2 * i] = static_cast<std::uint8_t>(pair);
      out[2 * i + 1] = static_cast<std::uint8_t>(pair >> 8);
    }
  } else {
    for (std::int64_t i = 0; i < bytes; ++i) {
      const std::uint32_t four = kNibbleTables.from_one_bit[in[i]];
      out[4 * i] = static_cast<std::uint8_t>(four);
      out[4 * i + 1] = static_cast<std::uint8_t>(four >> 8);
      out[4 * i + 2] = static_cast<std::uint8_t>(four >> 16);
      out[4 * i + 3] = static_cast<std::uint8_t>(four >> 24);
    }
  }
}

// out[i] = the lower half of in[i] above the upper half of in[i + 1], for
// `whole` bytes whose in[i + 1] exists.
void shift_half_a_byte(const std::uint8_t* in, std::int64_t whole, std::uint8_t* out) {
  std::int64_t i = 0;
#if defined(TILECONV_SSE2)
  const __m128i high_halves = _mm_set1_epi8(static_cast<char>(0xF0));
  for (; i + 16 <= whole; i += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 1));
    const __m128i upper = _mm_and_si128(_mm_slli_epi16(here, 4), high_halves);
    const __m128i lower = _mm_andnot_si128(high_halves, _mm_srli_epi16(next, 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(upper, lower));
  }
#else
  // Eight bytes at a time as one big-endian value, shifted whole.
  for (; i + 8 <= whole; i += 8) {
    std::uint64_t v = 0;
    for (int k = 0; k < 8; ++k) v = (v << 8) | in[i + k];
    v = (v << 4) | (in[i + 8] >> 4);
    for (int k = 7; k >= 0; --k, v >>= 8) out[i + k] = static_cast<std::uint8_t>(v);
  }
#endif
  for (; i < whole; ++i) out[i] = static_cast<std::uint8_t>((in[i] << 4) | (in[i + 1] >> 4));
}

}  // namespace

void align_nibbles(const std::uint8_t* row, std::int64_t first, std::int64_t count, std::uint8_t* out) {
  const std::uint8_t* in = row + first / 2;
  const std::int64_t bytes = (count + 1) / 2;
  if (first % 2 == 0) {
    std::memcpy(out, in, static_cast<std::size_t>(bytes));
    return;
  }
  // The last pixel may sit in the row's last byte, which has no next one.
  const std::int64_t whole = count / 2;
  shift_half_a_byte(in, whole, out);
  if (whole < bytes) out[whole] = static_cast<std::uint8_t>(in[whole] << 4);
}

Band nibble_band(const std::uint8_t* rows, std::int64_t step, int bits, std::int64_t first, std::int64_t width,
                 std::vector<std::uint8_t>& out) {
  if (bits == 4 && first % 2 == 0) return {rows + first / 2, step, width, 4};
  const std::int64_t row_bytes = (width + 1) / 2;
  if (bits == 4) {
    out.resize(static_cast<std::size_t>(8 * row_bytes));
    for (int k = 0; k < 8; ++k) align_nibbles(rows + k * step, first, width, out.data() + k * row_bytes);
    return {out.data(), row_bytes, width, 4};
  }
  // 1 and 2 bits: the bytes that hold the pixels widened to 4 bits a pixel
  // behind the band, then aligned into it.
  const int per_byte = 8 / bits;
  const std::int64_t first_byte = first / per_byte;
  const std::int64_t in_bytes = (first + width + per_byte - 1) / per_byte - first_byte;
  const std::int64_t widened_bytes = in_bytes * per_byte / 2;
  out.resize(static_cast<std::size_t>(8 * row_bytes + widened_bytes));
  std::uint8_t* scratch = out.data() + 8 * row_bytes;
  for (int k = 0; k < 8; ++k) {
    widen_to_nibbles(rows + k * step + first_byte, bits, in_bytes, scratch);
    align_nibbles(scratch, first - first_byte * per_byte, width, out.data() + k * row_bytes);
  }
  return {out.data(), row_bytes, width, 4};
}

}  // namespace tileconv
