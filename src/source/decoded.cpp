#include "source/decoded.h"

#include <algorithm>
#include <cstring>

namespace tileconv {

bool allocate_rows(DecodedPicture& picture, std::int64_t row_bytes, std::int64_t height) {
  picture.row_bytes = row_bytes;
  const std::int64_t bytes = row_bytes * height;
  picture.rows.reset(platform::allocate_block(static_cast<std::size_t>(std::max<std::int64_t>(bytes, 1)), true));
  return picture.rows != nullptr;
}

std::optional<Failure> start_bands(DecodedReader& reader, SourceFile&, const Region& region, PictureFacts& picture,
                                   const StartNeeds& needs) {
  const DecodedPicture& decoded = *reader.picture;
  if (decoded.failure) {
    if (needs.detail != nullptr) *needs.detail = decoded.detail;
    return decoded.failure;
  }
  picture.colours = decoded.facts.colours;
  picture.colour_count = decoded.facts.colour_count;
  picture.alpha = decoded.facts.alpha;
  reader.region = region;
  reader.cursor = cursor_of(region);
  return std::nullopt;
}

bool next_band(DecodedReader& reader, Band& band) {
  std::int64_t column = 0, width = 0;
  if (!next_piece(reader.cursor, column, width)) return false;
  const DecodedPicture& decoded = *reader.picture;
  const std::int64_t x = std::int64_t{reader.region.x} + column;
  const std::int64_t y = std::int64_t{reader.region.y} + reader.cursor.next_row;
  const std::uint8_t* top = decoded.rows.get() + y * decoded.row_bytes;
  if (decoded.bits == 8) {
    band = {top + x, decoded.row_bytes, width, 8};
  } else {
    band = nibble_band(top, decoded.row_bytes, 4, x, width, reader.aligned);
  }
  advance(reader.cursor, width);
  return true;
}

}  // namespace tileconv
