// Palette and tile conversion: the colour table becomes 16 palette words of
// 0x0RGB, the region becomes 8x8 tiles of 16 tile words each, handed to a
// sink as one fixed sequence of conversion events.
#pragma once

#include <array>
#include <cstdint>

#include "simd.h"
#include "source/source.h"

namespace tileconv {

// The run's 16 palette words: zero at the start, overwritten by every
// converted record, kept by every other.
struct Palette {
  std::array<std::uint16_t, kPaletteColours> words{};
};

// Receives one record's conversion events, in this order: begin_palette,
// put_palette_word x16, end_palette, begin_tiles, then per tile begin_tile,
// put_tile_word x16, end_tile.
class ConversionSink {
 public:
  virtual ~ConversionSink() = default;
  virtual void begin_palette() = 0;
  virtual void put_palette_word(int index, std::uint16_t word) = 0;
  virtual void end_palette() = 0;
  virtual void begin_tiles() = 0;
  virtual void begin_tile() = 0;
  virtual void put_tile_word(std::uint16_t word) = 0;
  virtual void end_tile() = 0;
};

// ((red & 0xF0) << 4) | (green & 0xF0) | (blue >> 4)
std::uint16_t palette_word_of(const ColourEntry& entry);

// Four pixels, left to right. Each whole byte takes part: the upper bits of
// an index of 16 or more fall into its left neighbour's 4 bits.
std::uint16_t tile_word_of(std::uint8_t p0, std::uint8_t p1, std::uint8_t p2, std::uint8_t p3);

// The inverses, for drawing converted data back: the four 4-bit pixels of a
// tile word, left to right, and the colour of a palette word with each 4-bit
// channel v widened to v x 17 (0 to 255).
std::array<std::uint8_t, 4> pixels_of_tile_word(std::uint16_t word);
ColourEntry colour_of_palette_word(std::uint16_t word);

// The 4 stored bytes of the two tile words of one tile row, from its 8 pixels
// loaded as one little-endian 64-bit value: per byte pair the left pixel's
// low bits above the right pixel's whole byte, and for the first pair of
// each group of four also the upper bits of the third pixel.
inline std::uint32_t tile_row_bytes(std::uint64_t v) {
  const std::uint64_t pairs = ((v << 4) & 0xF0F0F0F0F0F0F0F0ULL) | (v >> 8) | ((v >> 20) & 0x0000000F0000000FULL);
  return static_cast<std::uint32_t>((pairs & 0xFF) | ((pairs >> 8) & 0xFF00) | ((pairs >> 16) & 0xFF0000) |
                                    ((pairs >> 24) & 0xFF000000));
}

// Eight pixels read byte by byte, which compilers turn into one load.
inline std::uint64_t load_tile_row(const std::uint8_t* p) {
  return std::uint64_t{p[0]} | (std::uint64_t{p[1]} << 8) | (std::uint64_t{p[2]} << 16) |
         (std::uint64_t{p[3]} << 24) | (std::uint64_t{p[4]} << 32) | (std::uint64_t{p[5]} << 40) |
         (std::uint64_t{p[6]} << 48) | (std::uint64_t{p[7]} << 56);
}

// The stored bytes of the eight rows of one tile (row r at rows[r], as for
// tile_row_bytes), and every pixel OR-ed into `all_pixels`. On x86 the rows
// are formed two at a time in SSE2 registers, each 16-bit lane a pair of
// pixels: the left pixel's low bits above the right pixel's whole byte, and
// for the first pair of each group of four the upper bits of the third
// pixel; the same bytes as tile_row_bytes gives.
inline void tile_rows(const std::uint8_t* top_left, std::int64_t row_step, std::uint32_t rows[8],
                      std::uint64_t& all_pixels) {
#if defined(TILECONV_SSE2)
  const __m128i third_pixel_bits = _mm_set1_epi32(0x0000000F);
  const __m128i low_bytes = _mm_set1_epi16(0x00FF);
  __m128i pairs[4];
  __m128i all = _mm_setzero_si128();
  for (int k = 0; k < 4; ++k) {
    const __m128i upper = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(top_left + 2 * k * row_step));
    const __m128i lower = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(top_left + (2 * k + 1) * row_step));
    const __m128i v = _mm_unpacklo_epi64(upper, lower);
    all = _mm_or_si128(all, v);
    __m128i t = _mm_or_si128(_mm_slli_epi16(v, 4), _mm_srli_epi16(v, 8));
    t = _mm_or_si128(t, _mm_and_si128(_mm_srli_epi32(v, 20), third_pixel_bits));
    pairs[k] = _mm_and_si128(t, low_bytes);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(rows), _mm_packus_epi16(pairs[0], pairs[1]));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(rows + 4), _mm_packus_epi16(pairs[2], pairs[3]));
  all = _mm_or_si128(all, _mm_srli_si128(all, 8));
  all_pixels |= low_64_bits(all);
#else
  for (int row = 0; row < 8; ++row) {
    const std::uint64_t pixels = load_tile_row(top_left + row * row_step);
    all_pixels |= pixels;
    rows[row] = tile_row_bytes(pixels);
  }
#endif
}

// Overwrites the palette from the picture's colours 0 to 15; colours the
// palette does not hold give 0.
void fill_palette(const PictureFacts& picture, Palette& palette);

// The first pixel in reading order whose index 4-bit tiles cannot hold, in
// the picture's coordinates, and whether the picture makes that index its
// transparency (a PNG's tRNS, a GIF's transparent index).
struct HighIndex {
  bool found = false;
  std::int64_t x = 0;
  std::int64_t y = 0;
  int index = 0;
  bool transparent = false;
};

// What a conversion met: the tiles it made, and whether any pixel index was
// 16 or more, which 4-bit tiles cannot hold (its upper bits mix into the
// neighbouring pixel), and the first pixel that has one.
struct ConversionStats {
  std::int64_t tiles = 0;
  bool high_indices = false;
  HighIndex first_high;
};

// Where a band piece stands in the region, counted as the pieces go by.
struct PiecePlace {
  std::int64_t column = 0;
  std::int64_t row = 0;
};

// Keeps in `found` the earliest pixel in reading order of the band piece at
// `place` whose index is 16 or more, where it comes before the one found.
// Only a piece known to hold one is searched, so clean pictures never pay.
void note_first_high_index(const Band& band, const Source& source, const PiecePlace& place, HighIndex& found);

// A sink that can take a tile's events at once: the eight rows' stored
// bytes (each row's two tile words, low byte first, as one little-endian
// value), standing for begin_tile, the 16 words and end_tile. The FR writer
// is one: it stores the rows as they are.
template <typename Sink>
concept TakesTileRows = requires(Sink& sink, const std::uint32_t* rows) { sink.put_tile_rows(rows); };

// The stored bytes of the eight rows of one tile of 4-bit indices packed two
// a byte, the left one in the upper half: they are the tile's rows as they
// are, four bytes each.
inline void packed_tile_rows(const std::uint8_t* top_left, std::int64_t row_step, std::uint32_t rows[8]) {
  for (int row = 0; row < 8; ++row) {
    const std::uint8_t* p = top_left + row * row_step;
    rows[row] = std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
                (std::uint32_t{p[3]} << 24);
  }
}

template <typename Sink>
void send_tile(Sink& sink, const std::uint32_t rows[8]) {
  if constexpr (TakesTileRows<Sink>) {
    sink.put_tile_rows(rows);
  } else {
    sink.begin_tile();
    for (int row = 0; row < 8; ++row) {
      sink.put_tile_word(static_cast<std::uint16_t>(rows[row]));
      sink.put_tile_word(static_cast<std::uint16_t>(rows[row] >> 16));
    }
    sink.end_tile();
  }
}

// Tiles band by band from the top of the region, each band left to right.
// The band's geometry is held in locals and each tile's rows are formed
// before any event: a sink that stores bytes could otherwise make the
// compiler read all of it again after every word. Bands of 4-bit indices
// are their tiles' bytes already, and hold no index of 16 or more.
template <typename Sink>
ConversionStats send_tiles(Source& source, Sink& sink) {
  constexpr std::uint64_t kHighBits = 0xF0F0F0F0F0F0F0F0ULL;
  ConversionStats stats;
  PiecePlace place;
  Band band;
  while (next_band(source, band)) {
    const std::uint8_t* const top_left = band.top_left;
    const std::int64_t row_step = band.row_step;
    std::uint32_t rows[8];
    std::uint64_t piece_pixels = 0;  // every pixel of the piece OR-ed together, eight at a time
    if (band.bits == 4) {
      for (std::int64_t tx = 0; tx < band.width; tx += 8) {
        packed_tile_rows(top_left + tx / 2, row_step, rows);
        send_tile(sink, rows);
      }
    } else {
      for (std::int64_t tx = 0; tx < band.width; tx += 8) {
        tile_rows(top_left + tx, row_step, rows, piece_pixels);
        send_tile(sink, rows);
      }
    }
    // A later piece of the same band can still hold an earlier row's pixel.
    const bool may_come_first = !stats.first_high.found || stats.first_high.y >= source.region.y + place.row;
    if ((piece_pixels & kHighBits) != 0 && may_come_first) {
      note_first_high_index(band, source, place, stats.first_high);
    }
    stats.tiles += band.width / 8;
    place.column += band.width;
    if (place.column >= source.region.width) {
      place.column = 0;
      place.row += 8;
    }
  }
  stats.high_indices = stats.first_high.found;
  return stats;
}

// Converts an accepted record: fills the palette, then hands every
// conversion event to `sink`. A picture that is not converted (1 bit per
// pixel) produces no event and leaves the palette alone. A template, so that
// the per-word events inline when the sink's type is known.
template <typename Sink>
ConversionStats convert_source(Source& source, Palette& palette, Sink& sink) {
  if (!source.picture.converts) return {};
  fill_palette(source.picture, palette);
  sink.begin_palette();
  for (int i = 0; i < 16; ++i) sink.put_palette_word(i, palette.words[static_cast<std::size_t>(i)]);
  sink.end_palette();
  sink.begin_tiles();
  return send_tiles(source, sink);
}

inline ConversionStats convert_source(Source& source, Palette& palette, ConversionSink& sink) {
  return convert_source<ConversionSink>(source, palette, sink);
}

}  // namespace tileconv
