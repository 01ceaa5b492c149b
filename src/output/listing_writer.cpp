#include "output/listing_writer.h"

#include <array>

namespace tileconv {
namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr char kArrayEnd[] = "};\r\n";

// "0x%04X, " of every byte value's two hex digits, built once.
struct HexDigits {
  std::array<std::array<char, 2>, 256> pairs{};
  constexpr HexDigits() {
    constexpr char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < 256; ++i) pairs[static_cast<std::size_t>(i)] = {digits[i >> 4], digits[i & 15]};
  }
};

constexpr HexDigits kHex;

}  // namespace

void ListingWriter::put_text(const char* text, std::size_t length) { put_bytes(stream_, text, length); }

void ListingWriter::put_word(std::uint16_t word) {
  const auto& high = kHex.pairs[word >> 8];
  const auto& low = kHex.pairs[word & 0xFF];
  const char text[8] = {'0', 'x', high[0], high[1], low[0], low[1], ',', ' '};
  put_bytes(stream_, text, sizeof text);
}

void ListingWriter::begin_palette() {
  put_text("short pal_", 10);
  put_text(target_.data(), target_.size());
  put_text("[]={\r\n", 6);
}

void ListingWriter::put_palette_word(int index, std::uint16_t word) {
  if (index == 0 || index == 8) put_text("\t", 1);
  put_word(word);
  if (index == 7 || index == 15) put_text(kLineEnd, 2);
}

void ListingWriter::end_palette() { put_text(kArrayEnd, 4); }

void ListingWriter::begin_tiles() {
  put_text("short ", 6);
  put_text(target_.data(), target_.size());
  put_text("[]={\r\n", 6);
}

void ListingWriter::begin_tile() { put_text("\t", 1); }

void ListingWriter::put_tile_word(std::uint16_t word) { put_word(word); }

void ListingWriter::end_tile() { put_text(kLineEnd, 2); }

void ListingWriter::close_tile_array() { put_text(kArrayEnd, 4); }

}  // namespace tileconv
