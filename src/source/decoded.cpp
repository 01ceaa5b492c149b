#include "source/decoded.h"

#include <algorithm>
#include <cstring>

namespace tileconv {

bool LocalColours::index_of(const std::uint8_t* rgba, std::int64_t x, std::int64_t y, std::uint8_t& index) {
  collector_.add(rgba, x, y);
  std::uint32_t argb = (std::uint32_t{rgba[3]} << 24) | (std::uint32_t{rgba[0]} << 16) |
                       (std::uint32_t{rgba[1]} << 8) | rgba[2];
  if (rgba[3] == 0) argb = 0;  // every transparent pixel alike
  if (any_ && argb == last_) {
    index = last_index_;
    return true;
  }
  const auto found = indices_.find(argb);
  if (found != indices_.end()) {
    index = found->second;
  } else {
    if (table_.size() == 256) return false;
    index = static_cast<std::uint8_t>(table_.size());
    indices_.emplace(argb, index);
    table_.push_back(argb);
  }
  any_ = true;
  last_ = argb;
  last_index_ = index;
  return true;
}

void LocalColours::finish(DecodedPicture& picture) const {
  PictureFacts& facts = picture.facts;
  facts.true_colour = false;
  facts.colour_count = static_cast<int>(table_.size());
  for (std::size_t i = 0; i < table_.size(); ++i) {
    facts.colours[i] = entry_of_rgb(table_[i] & 0xFFFFFF);
    facts.alpha[i] = static_cast<std::uint8_t>(table_[i] >> 24);
  }
  picture.from_true_colour = true;
  picture.own_failure = collector_.palette(picture.own_palette, picture.own_detail);
  picture.own_first_entry = collector_.has_transparency() ? 1 : 0;
}

void widen_row(const std::uint8_t* packed, int bits, std::int64_t width, std::uint8_t* out) {
  unpack_pixels(packed, bits, 0, width, out);
}

bool allocate_rows(DecodedPicture& picture, std::int64_t row_bytes, std::int64_t height) {
  picture.row_bytes = row_bytes;
  const std::int64_t bytes = row_bytes * height;
  picture.rows.reset(platform::allocate_block(static_cast<std::size_t>(std::max<std::int64_t>(bytes, 1)), true));
  return picture.rows != nullptr;
}

std::optional<Failure> start_bands(DecodedReader& reader, SourceBitmap&, const Region& region, PictureFacts& picture,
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
