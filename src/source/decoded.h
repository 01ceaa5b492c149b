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
#include <vector>

#include "failure.h"
#include "platform.h"
#include "source/band.h"
#include "source/colours.h"
#include "source/source_file.h"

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
  // A picture decoded from true colour: its own palette, or why it has none.
  std::optional<OwnPalette> own;

  std::int64_t bytes() const { return row_bytes * facts.height; }
};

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
std::optional<Failure> start_bands(DecodedReader& reader, SourceFile& file, const Region& region,
                                   PictureFacts& picture, const StartNeeds& needs);

bool next_band(DecodedReader& reader, Band& band);

inline std::optional<Failure> finish_bands(DecodedReader&, FailureDetail&) { return std::nullopt; }

// A decoded picture is the cache's already, and has no file to take a
// colour table from.
inline bool reads_rows_in_place(const DecodedReader&) { return false; }
inline bool decode_picture(DecodedReader&, SourceFile&, std::int64_t, DecodedPicture&) { return false; }
inline bool colour_table(const DecodedReader&, SourceFile&, std::vector<ColourEntry>&) { return false; }

}  // namespace tileconv
