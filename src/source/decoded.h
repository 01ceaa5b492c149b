// Pictures decoded whole, as the run's cache keeps them, and the reader that
// hands out their bands from memory. A decoded picture is indexed: its
// indices one byte a pixel, or two 4-bit ones a byte; a true-colour
// picture's indices are those of a table of its own distinct colours (at
// most 256, each with its alpha), together with the palette its colours make
// of their own (or why they make none).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "failure.h"
#include "platform.h"
#include "source/band.h"
#include "source/colours.h"
#include "source/source_bitmap.h"

namespace tileconv {

struct DecodedPicture {
  int bits = 8;  // 8, or 4: two pixels a byte, the left one in the upper half
  std::int64_t row_bytes = 0;
  platform::Block rows;  // top row first
  PictureFacts facts;    // size, and the colour table with each entry's alpha
  // The decoding found damage (or data missing): every record that gets as
  // far as its data is turned away with this.
  std::optional<Failure> failure;
  FailureDetail detail;
  // A true-colour picture: its own palette, or why it has none.
  bool from_true_colour = false;
  std::vector<ColourEntry> own_palette;
  int own_first_entry = 0;
  std::optional<Failure> own_failure;
  FailureDetail own_detail;

  std::int64_t bytes() const { return row_bytes * facts.height; }
};

// The distinct colours of a true-colour picture as a table of at most 256
// entries, each with its alpha, and every colour's first pixel for its own
// palette.
class LocalColours {
 public:
  explicit LocalColours(std::int64_t width) : collector_(width) {}

  // The local index of a pixel (red, green, blue, alpha); false when the
  // picture has more than 256 colours (alpha counted).
  bool index_of(const std::uint8_t* rgba, std::int64_t x, std::int64_t y, std::uint8_t& index);

  // The table into `picture`, and the picture's own palette.
  void finish(DecodedPicture& picture) const;

 private:
  ColourCollector collector_;
  std::unordered_map<std::uint32_t, std::uint8_t> indices_;  // 0xAARRGGBB -> local index
  std::vector<std::uint32_t> table_;
  std::uint32_t last_ = 0;
  std::uint8_t last_index_ = 0;
  bool any_ = false;
};

// Rows of `bits` per pixel, the PNG and BMP way (1, 2 or 4 bits), as one
// byte per pixel.
void widen_row(const std::uint8_t* packed, int bits, std::int64_t width, std::uint8_t* out);

// A picture of `height` rows of `row_bytes` each, zeroed; false when the
// memory cannot be had.
bool allocate_rows(DecodedPicture& picture, std::int64_t row_bytes, std::int64_t height);

// The reader of a decoded picture: bands straight from its rows.
struct DecodedReader {
  std::shared_ptr<const DecodedPicture> picture;
  std::optional<Failure> layout;  // the layout failure of the file it was decoded from
  Region region;
  BandCursor cursor;
  std::vector<std::uint8_t> aligned;  // 4-bit rows from an odd column, realigned
};

inline std::optional<Failure> layout_failure(const DecodedReader& reader) { return reader.layout; }

// The colours of the picture's table; the failure decoding found.
std::optional<Failure> start_bands(DecodedReader& reader, SourceBitmap& bitmap, const Region& region,
                                   PictureFacts& picture, const StartNeeds& needs);

bool next_band(DecodedReader& reader, Band& band);

inline std::optional<Failure> finish_bands(DecodedReader&, FailureDetail&) { return std::nullopt; }

}  // namespace tileconv
