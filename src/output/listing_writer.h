// The C listing: per record a palette array and a tile array of "short".
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <string>

#include "convert/convert.h"
#include "output/out_stream.h"

namespace tileconv {

// Turns conversion events into listing text the moment they happen. Every
// word is written "0x%04X, " with upper-case digits; lines end in CR LF.
// The two hex digits of every byte value, as they stand in memory.
struct HexPairs {
  std::array<std::uint16_t, 256> pairs{};
  constexpr HexPairs() {
    constexpr char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < 256; ++i) {
      pairs[static_cast<std::size_t>(i)] =
          static_cast<std::uint16_t>(static_cast<unsigned char>(digits[i >> 4]) |
                                     (static_cast<unsigned char>(digits[i & 15]) << 8));
    }
  }
};

inline constexpr HexPairs kHexPairs;

// Turns conversion events into listing text the moment they happen. Every
// word is written "0x%04X, " with upper-case digits; lines end in CR LF. The
// per-word operations are defined here so that the converter can inline them.
class ListingWriter final : public ConversionSink {
 public:
  // `target` names the arrays; both must outlive the writer's use.
  ListingWriter(OutStream& stream, const std::string& target) : stream_(stream), target_(target) {}

  void begin_palette() override;
  void put_palette_word(int index, std::uint16_t word) override;
  void end_palette() override;
  void begin_tiles() override;
  void begin_tile() override { put_text("\t", 1); }
  void put_tile_word(std::uint16_t word) override { put_word(word); }
  void end_tile() override { put_text(kLineEnd, 2); }

  // The closing line of the tile array, once the converter has returned.
  void close_tile_array();

 private:
  static constexpr char kLineEnd[] = "\r\n";
  static constexpr char kArrayEnd[] = "};\r\n";

  void put_text(const char* text, std::size_t length) { put_bytes(stream_, text, length); }

  // On little-endian machines the 8 bytes are built in one register and
  // stored at once, which keeps the listing about as fast as its writes.
  void put_word(std::uint16_t word) {
    const std::uint16_t high = kHexPairs.pairs[word >> 8];
    const std::uint16_t low = kHexPairs.pairs[word & 0xFF];
    if constexpr (std::endian::native == std::endian::little) {
      const std::uint64_t text = 0x202C000000007830ULL | (std::uint64_t{high} << 16) | (std::uint64_t{low} << 32);
      put_bytes(stream_, &text, sizeof text);
    } else {
      const char text[8] = {'0', 'x', static_cast<char>(high & 0xFF), static_cast<char>(high >> 8),
                            static_cast<char>(low & 0xFF), static_cast<char>(low >> 8), ',', ' '};
      put_bytes(stream_, text, sizeof text);
    }
  }

  OutStream& stream_;
  const std::string& target_;
};

}  // namespace tileconv
