// Pixels by their colour: true-colour pictures, and indexed ones under
// --palette, have their pixels mapped to the indices of a palette, either
// the one a palette file gives or one made of the picture's own colours.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "failure.h"
#include "source/band.h"

namespace tileconv {

// 0xRRGGBB.
constexpr std::uint32_t rgb_of(const ColourEntry& colour) {
  return (std::uint32_t{colour.red} << 16) | (std::uint32_t{colour.green} << 8) | colour.blue;
}

constexpr ColourEntry entry_of_rgb(std::uint32_t rgb) {
  return {static_cast<std::uint8_t>(rgb), static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb >> 16),
          0};
}

// The upper 4 bits of red, green and blue: what a palette word keeps.
constexpr std::uint32_t twelve_bits_of(std::uint32_t rgb) { return rgb & 0xF0F0F0; }

// The 12-bit palette word of 0xRRGGBB as a number from 0 to 4095.
std::uint32_t palette_word_key(std::uint32_t rgb);

// The palette a --palette file gives, and its name for the messages.
struct TargetPalette {
  std::vector<ColourEntry> entries;  // at most 256; the first 16 give the palette words
  std::string file;
};

// What the mapping rules need to know of a record's source.
struct ColourRules {
  const TargetPalette* palette = nullptr;  // null: indexed pictures as they are, true colour by their own colours
  // The colour table entries read of an indexed picture without a palette:
  // every one for drawing, 16 for converting.
  int table_entries = 256;
};

// Where `rgb` goes in `entries` from entry `first` on: the entry of that
// colour (the lowest where it repeats), else the one entry of the same
// 12-bit word; nothing for none, or for two entries of that word.
std::optional<int> entry_for(const std::vector<ColourEntry>& entries, std::uint32_t rgb, int first = 0);

// The colours of a whole picture, pixel by pixel in any order: each colour's
// first pixel in reading order (rows from the top, left to right), whether
// any pixel is transparent, the first one that is partly transparent, and
// how many 12-bit palette words its colours give in all. The hardware shows
// a word as one colour, so the colours of one word are one entry.
class ColourCollector {
 public:
  explicit ColourCollector(std::int64_t width) : width_(width) {}

  // One pixel: red, green, blue and alpha.
  void add(const std::uint8_t* rgba, std::int64_t x, std::int64_t y);

  // The picture's own palette: index 0 for transparency when a pixel is
  // transparent (never shared with an opaque colour of word 0), then one
  // entry per palette word in reading order, the word's first colour to
  // appear; or why there is none (a partly transparent pixel, more than 16
  // entries, counted by word), with its detail.
  std::optional<Failure> palette(std::vector<ColourEntry>& entries, FailureDetail& detail) const;

  bool has_transparency() const { return transparent_; }

 private:
  std::int64_t key_of(std::int64_t x, std::int64_t y) const { return y * width_ + x; }

  // Each word's first pixel and the colour there, in reading order.
  std::vector<std::pair<std::int64_t, std::uint32_t>> first_colour_of_each_word() const;

  std::int64_t width_;
  bool transparent_ = false;
  std::int64_t partly_key_ = -1;  // the first partly transparent pixel
  // Each colour's first pixel; up to a limit, beyond which colours are only
  // counted.
  std::unordered_map<std::uint32_t, std::int64_t> first_pixels_;
  std::vector<std::uint64_t> seen_;  // one bit per 24-bit colour, once there are more than 16
  std::array<std::uint64_t, 64> words_{};  // one bit per 12-bit palette word met
  // The first colour of each word that first_pixels_ had no room for, with
  // the pixel it was met at.
  std::unordered_map<std::uint32_t, std::pair<std::int64_t, std::uint32_t>> untracked_words_;
  std::int64_t distinct_ = 0;
  std::uint32_t last_ = 0xFFFFFFFF;  // the last colour added, which pictures repeat
  std::int64_t* last_first_ = nullptr;
};

// What start_bands asks of a reader besides the bands: the pixels of a
// true-colour picture for its own palette, how many entries of an indexed
// picture's colour table it reads (tileconv converts 16 of them), and
// where a failure says what it found.
struct StartNeeds {
  ColourCollector* collector = nullptr;
  int table_entries = 256;
  FailureDetail* detail = nullptr;
};

// The mapping of one record's pixels to the indices of its palette, and the
// first pixel that could not be mapped.
struct ColourMapping {
  bool active = false;
  bool true_colour = false;
  std::vector<ColourEntry> entries;  // the palette mapped to
  int first_entry = 0;  // 1 where entry 0 is the picture's own transparency, which no colour takes
  std::string file;     // the --palette file, for the messages; empty for the picture's own
  // Indexed sources: each index's colour and alpha, as the source gives them.
  std::array<ColourEntry, 256> source_colours{};
  std::array<std::uint8_t, 256> source_alpha{};
  int table_colours = 256;  // the entries its colour table holds: a larger index has no colour
  std::unordered_map<std::uint32_t, std::int16_t> cache;  // 0xAARRGGBB -> index, or a failure below 0
  std::uint32_t last_argb = 0x00FFFFFF;  // transparent: index 0
  std::int16_t last_result = 0;
  bool failed = false;
  Failure failure = Failure::ColourNotInPalette;
  FailureDetail detail;
};

// Notes, once, an indexed pixel whose index the source's colour table does
// not hold.
void note_index_beyond_table(ColourMapping& mapping, int index, std::int64_t x, std::int64_t y);

// Maps one pixel, 0xAARRGGBB; a failure, with the pixel where it is, is
// noted once and gives index 0.
std::uint8_t map_pixel(ColourMapping& mapping, std::uint32_t argb, std::int64_t x, std::int64_t y);

}  // namespace tileconv
