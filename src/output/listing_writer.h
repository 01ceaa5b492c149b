// The C listing: per record a palette array and a tile array of "short".
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "listing_style.h"
#include "output/out_stream.h"
#include "output/output_modes.h"
#include "simd.h"
#include "text.h"

namespace tileconv {

// Turns conversion events into listing text the moment they happen. Every
// word is written "0x%04X, " with upper-case digits; lines end in CR LF.
// The two hex digits of every byte value, as they stand in memory.
struct HexPairs {
  std::array<std::uint16_t, 256> pairs{};
  constexpr HexPairs() {
    for (int i = 0; i < 256; ++i) {
      pairs[static_cast<std::size_t>(i)] =
          static_cast<std::uint16_t>(static_cast<unsigned char>(kHexDigits[i >> 4]) |
                                     (static_cast<unsigned char>(kHexDigits[i & 15]) << 8));
    }
  }
};

inline constexpr HexPairs kHexPairs;

// Turns conversion events into listing text the moment they happen. Every
// word is written "0x%04X, " with upper-case digits; lines end in CR LF. The
// per-word operations are defined here so that the converter can inline them.
class ListingWriter final : public ConversionSink {
 public:
  // `target` names the arrays; both must outlive the writer's use. The const
  // style declares the tile array's `tile_words`.
  ListingWriter(OutStream& stream, const std::string& target, ListingStyle style = ListingStyle::Short,
                std::int64_t tile_words = 0)
      : stream_(stream), target_(target), style_(style), tile_words_(tile_words) {}

  void begin_palette() override;
  void put_palette_word(int index, std::uint16_t word) override;
  void end_palette() override;
  void begin_tiles() override;
  void begin_tile() override { put_text("\t", 1); }
  void put_tile_word(std::uint16_t word) override { put_word(word); }
  void end_tile() override { put_text(kLineEnd, 2); }

  // A whole tile line at once, from its eight rows' stored bytes (the
  // converter's fast path for this sink): the tab, the 16 words, the line
  // end, formatted straight into the stream's buffer.
  void put_tile_rows(const std::uint32_t* rows) {
    char* out = reserve_bytes(stream_, kTileLineLength);
    out[0] = '\t';
#if defined(TILECONV_SSE2)
    format_words(rows, out + 1);
    format_words(rows + 4, out + 1 + 8 * kWordLength);
#else
    for (int row = 0; row < 8; ++row) {
      format_word(static_cast<std::uint16_t>(rows[row]), out + 1 + 16 * row);
      format_word(static_cast<std::uint16_t>(rows[row] >> 16), out + 9 + 16 * row);
    }
#endif
    out[kTileLineLength - 2] = '\r';
    out[kTileLineLength - 1] = '\n';
  }

  // Several palettes' words as the palette array pal_TARGET, 16 words each,
  // two lines a palette; the const style declares its length.
  void put_palettes(const std::vector<Palette>& palettes);

  // The closing line of the tile array, once the converter has returned (in
  // the const style, only of one that was begun).
  void close_tile_array();

  // A background's map after its tile array: the array `name` of C's type
  // `c_type`, each entry "0x" and `digits` hex digits, a line for each of
  // `lines` (a map row, or a block's row) of that many entries.
  void put_map_array(const std::string& name, const char* c_type, int digits,
                     const std::vector<std::uint32_t>& entries, const std::vector<std::int64_t>& lines);

 private:
  static constexpr std::size_t kWordLength = 8;                          // "0x%04X, "
  static constexpr std::size_t kTileLineLength = 1 + 16 * kWordLength + 2;  // 131
  static constexpr char kLineEnd[] = "\r\n";
  static constexpr char kArrayEnd[] = "};\r\n";

  void put_text(const char* text, std::size_t length) { put_bytes(stream_, text, length); }

  void put_word(std::uint16_t word) { format_word(word, reserve_bytes(stream_, kWordLength)); }

#if defined(TILECONV_SSE2)
  // Eight words (the 16 bytes at `words`, each word low byte first) as
  // "0x%04X, " eight times into `out`, in SSE2 registers: the nibbles of each
  // word in reading order, turned into digits, then set between "0x" and
  // ", ".
  static void format_words(const std::uint32_t* words, char* out) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words));
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i high = _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble);
    const __m128i low = _mm_and_si128(bytes, nibble);
    const __m128i decoration = _mm_set1_epi64x(0x202C000000007830LL);  // "0x", two digits' room, ", "
    for (int half = 0; half < 2; ++half) {
      // Four words' nibbles, each word's bytes in memory order, then turned
      // around so that the high byte's digits come first.
      __m128i digits = half == 0 ? _mm_unpacklo_epi8(high, low) : _mm_unpackhi_epi8(high, low);
      digits = _mm_shufflehi_epi16(_mm_shufflelo_epi16(digits, 0xB1), 0xB1);
      const __m128i letters = _mm_and_si128(_mm_cmpgt_epi8(digits, _mm_set1_epi8(9)), _mm_set1_epi8('A' - '0' - 10));
      digits = _mm_add_epi8(digits, _mm_add_epi8(letters, _mm_set1_epi8('0')));
      const __m128i first = _mm_or_si128(_mm_slli_epi64(_mm_unpacklo_epi32(digits, _mm_setzero_si128()), 16), decoration);
      const __m128i second = _mm_or_si128(_mm_slli_epi64(_mm_unpackhi_epi32(digits, _mm_setzero_si128()), 16), decoration);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32 * half), first);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32 * half + 16), second);
    }
  }
#endif

  // "0x%04X, " into `out`. On little-endian machines the 8 bytes are built in
  // one register and stored at once, which keeps the listing about as fast
  // as its writes.
  static void format_word(std::uint16_t word, char* out) {
    const std::uint16_t high = kHexPairs.pairs[word >> 8];
    const std::uint16_t low = kHexPairs.pairs[word & 0xFF];
    if constexpr (std::endian::native == std::endian::little) {
      const std::uint64_t text = 0x202C000000007830ULL | (std::uint64_t{high} << 16) | (std::uint64_t{low} << 32);
      std::memcpy(out, &text, sizeof text);
    } else {
      const char text[8] = {'0', 'x', static_cast<char>(high & 0xFF), static_cast<char>(high >> 8),
                            static_cast<char>(low & 0xFF), static_cast<char>(low >> 8), ',', ' '};
      std::memcpy(out, text, sizeof text);
    }
  }

  void put_declaration(const char* prefix, const char* size);

  OutStream& stream_;
  const std::string& target_;
  ListingStyle style_;
  std::int64_t tile_words_;
  bool tiles_begun_ = false;
};

}  // namespace tileconv
