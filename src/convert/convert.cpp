#include "convert/convert.h"

namespace tileconv {

std::uint16_t palette_word_of(const ColourEntry& entry) {
  return static_cast<std::uint16_t>(((entry.red & 0xF0) << 4) | (entry.green & 0xF0) | (entry.blue >> 4));
}

std::uint16_t tile_word_of(std::uint8_t p0, std::uint8_t p1, std::uint8_t p2, std::uint8_t p3) {
  const std::uint8_t pixels[8] = {p0, p1, p2, p3};
  return static_cast<std::uint16_t>(tile_row_bytes(load_tile_row(pixels)));
}

std::array<std::uint8_t, 4> pixels_of_tile_word(std::uint16_t word) {
  return {static_cast<std::uint8_t>((word >> 4) & 15), static_cast<std::uint8_t>(word & 15),
          static_cast<std::uint8_t>((word >> 12) & 15), static_cast<std::uint8_t>((word >> 8) & 15)};
}

ColourEntry colour_of_palette_word(std::uint16_t word) {
  const auto widen = [](unsigned nibble) { return static_cast<std::uint8_t>(nibble * 17); };
  return {widen(word & 15), widen((word >> 4) & 15), widen((word >> 8) & 15), 0};
}

void fill_palette(const PictureFacts& picture, Palette& palette) {
  for (int i = 0; i < 16; ++i) {
    palette.words[static_cast<std::size_t>(i)] =
        i < picture.colour_count ? palette_word_of(picture.colours[static_cast<std::size_t>(i)]) : 0;
  }
}

void note_first_high_index(const Band& band, const Source& source, const PiecePlace& place, HighIndex& found) {
  // Pieces come left to right: one further right only wins on an earlier row.
  for (std::int64_t r = 0; r < 8; ++r) {
    const std::int64_t y = source.region.y + place.row + r;
    if (found.found && y >= found.y) return;
    const std::uint8_t* row = band.top_left + r * band.row_step;
    for (std::int64_t k = 0; k < band.width; ++k) {
      if (row[k] < 16) continue;
      found = {true, source.region.x + place.column + k, y, row[k], source.picture.alpha[row[k]] == 0};
      return;
    }
  }
}

}  // namespace tileconv
