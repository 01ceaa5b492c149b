#include "source/rle.h"

#include <algorithm>
#include <cstring>

namespace tileconv {
namespace {

// The pixels a walk keeps: picture rows first_row to first_row + rows - 1
// and columns first_column to first_column + width - 1, top row first,
// `width` bytes a row.
struct Window {
  std::int64_t first_row = 0;
  std::int64_t first_column = 0;
  std::int64_t width = 0;
  std::uint8_t* pixels = nullptr;  // null: keep nothing
  std::int64_t rows = 8;
};

struct Walk {
  const RleData& rle;
  RleState state;
  // How far a command may reach along a row: the stored row's width.
  std::int64_t row_width = row_stride_of(rle.bits, rle.width) * 8 / rle.bits;
};

bool take(Walk& walk, std::int64_t count, const std::uint8_t*& bytes) {
  if (walk.rle.size - walk.state.next < count) return false;
  bytes = walk.rle.bytes + walk.state.next;
  walk.state.next += count;
  return true;
}

// Pixel i of a run whose byte is `value`.
std::uint8_t run_pixel(int bits, std::uint8_t value, std::int64_t i) {
  if (bits == 8) return value;
  return (i & 1) == 0 ? static_cast<std::uint8_t>(value >> 4) : static_cast<std::uint8_t>(value & 15);
}

// Pixel i of an absolute block.
std::uint8_t block_pixel(int bits, const std::uint8_t* block, std::int64_t i) {
  if (bits == 8) return block[i];
  return run_pixel(4, block[i / 2], i);
}

// Stores the part of `count` pixels at the walk's position that falls inside
// the window; `block` is null for a run of `value`.
void keep_pixels(const Walk& walk, const Window& window, std::int64_t count, const std::uint8_t* block,
                 std::uint8_t value) {
  if (window.pixels == nullptr) return;
  const std::int64_t picture_row = walk.rle.height - 1 - walk.state.stored_row;
  if (picture_row < window.first_row || picture_row >= window.first_row + window.rows) return;
  const std::int64_t column = walk.state.column;
  const std::int64_t first = std::max(column, window.first_column);
  const std::int64_t end = std::min(column + count, window.first_column + window.width);
  std::uint8_t* out = window.pixels + (picture_row - window.first_row) * window.width;
  for (std::int64_t at = first; at < end; ++at) {
    const std::int64_t i = at - column;
    out[at - window.first_column] =
        block == nullptr ? run_pixel(walk.rle.bits, value, i) : block_pixel(walk.rle.bits, block, i);
  }
}

bool fits_in_row(const Walk& walk, std::int64_t count) {
  return walk.state.stored_row < walk.rle.height && walk.state.column + count <= walk.row_width;
}

// An absolute block of `count` pixels, padded to an even number of bytes.
bool absolute_block(Walk& walk, const Window& window, std::int64_t count) {
  const std::int64_t bytes = walk.rle.bits == 8 ? count : (count + 1) / 2;
  const std::uint8_t* block = nullptr;
  if (!fits_in_row(walk, count)) return false;
  const std::int64_t column = walk.state.column;
  if (!take(walk, bytes + (bytes & 1), block)) return false;
  keep_pixels(walk, window, count, block, 0);
  walk.state.column = column + count;
  return true;
}

bool delta(Walk& walk) {
  const std::uint8_t* step = nullptr;
  if (!take(walk, 2, step)) return false;
  walk.state.column += step[0];
  walk.state.stored_row += step[1];
  return walk.state.column <= walk.row_width && walk.state.stored_row <= walk.rle.height;
}

// One command; false for damage. Sets `ended` at the end of the bitmap or
// when the data end between commands.
bool step(Walk& walk, const Window& window) {
  if (walk.state.next == walk.rle.size) {
    walk.state.ended = true;
    return true;
  }
  const std::uint8_t* command = nullptr;
  if (!take(walk, 2, command)) return false;
  const std::int64_t count = command[0];
  const std::uint8_t value = command[1];
  if (count > 0) {
    if (!fits_in_row(walk, count)) return false;
    keep_pixels(walk, window, count, nullptr, value);
    walk.state.column += count;
    return true;
  }
  if (value == 0) {  // end of line
    walk.state.column = 0;
    return ++walk.state.stored_row <= walk.rle.height;
  }
  if (value == 1) {  // end of bitmap
    walk.state.ended = true;
    return true;
  }
  if (value == 2) return delta(walk);
  return absolute_block(walk, window, value);
}

// The bottom stored row of band `band` (0 the top band) of the region.
std::int64_t band_bottom_row(const RleData& rle, const Region& region, std::int64_t band) {
  return rle.height - 1 - (std::int64_t{region.y} + 8 * band + 7);
}

}  // namespace

bool index_rle(const RleData& rle, const Region& region, RleIndex& index, std::int64_t* bad_command) {
  const std::int64_t bands = std::int64_t{region.height} / 8;
  index.stride = std::max<std::int64_t>(1, (bands + kMaxRleNotes - 1) / kMaxRleNotes);
  const std::int64_t notes = (bands + index.stride - 1) / index.stride;
  index.states.clear();
  index.states.reserve(static_cast<std::size_t>(notes));
  Walk walk{rle, {}};
  const Window none;
  while (true) {
    // Counted from the bottom band, which the walk meets first.
    while (static_cast<std::int64_t>(index.states.size()) < notes &&
           (walk.state.ended ||
            walk.state.stored_row >=
                band_bottom_row(rle, region, bands - 1 - static_cast<std::int64_t>(index.states.size()) *
                                                                 index.stride))) {
      index.states.push_back(walk.state);
    }
    if (walk.state.ended) return true;
    const std::int64_t at = walk.state.next;
    if (!step(walk, none)) {
      if (bad_command != nullptr) *bad_command = at;
      return false;
    }
  }
}

void decode_rle_band(const RleData& rle, const Region& region, const RleIndex& index, std::int64_t band,
                     std::int64_t first, std::int64_t width, std::uint8_t* pixels) {
  if (width <= 0) return;
  std::memset(pixels, 0, static_cast<std::size_t>(8 * width));
  const std::int64_t from_bottom = std::int64_t{region.height} / 8 - 1 - band;
  const auto note = static_cast<std::size_t>(from_bottom / index.stride);
  if (note >= index.states.size()) return;
  Walk walk{rle, index.states[note]};
  const Window window{region.y + 8 * band, region.x + first, width, pixels};
  const std::int64_t top_row = rle.height - 1 - (std::int64_t{region.y} + 8 * band);
  while (!walk.state.ended && walk.state.stored_row <= top_row) {
    if (!step(walk, window)) return;  // cannot happen: the first pass found no damage
  }
}

RleReader rle_reader(const BmpHeader& header) {
  RleReader reader;
  reader.header = header;
  return reader;
}

std::optional<Failure> layout_failure(const RleReader& reader) { return layout_failure(reader.header); }

namespace {

// The RLE data of the whole file, read for them: the colour table and the
// start of the data must lie in it.
std::optional<Failure> read_rle_data(SourceFile& file, const BmpHeader& header, RleData& rle,
                                     FailureDetail* detail) {
  if (!colour_table_in_file(file, header)) return data_short(detail, colour_table_end(header), file.file_length);
  const LoadResult loaded = load_whole(file);
  if (loaded == LoadResult::OutOfMemory) return Failure::OutOfMemory;
  if (loaded != LoadResult::Loaded) return Failure::CannotRead;
  const std::int64_t start = pixel_data(header);
  if (start > file.length) return data_short(detail, start, file.length);
  rle = {file.bytes.get() + start, file.length - start, header.width, picture_height(header), header.depth};
  return std::nullopt;
}

}  // namespace

std::optional<Failure> start_bands(RleReader& reader, SourceFile& file, const Region& region,
                                   PictureFacts& picture, const StartNeeds& needs) {
  const BmpHeader& header = reader.header;
  if (header.depth == 1) return std::nullopt;  // never converted
  if (const std::optional<Failure> failure = read_rle_data(file, header, reader.rle, needs.detail)) return failure;
  reader.region = region;
  std::int64_t bad_command = 0;
  if (!index_rle(reader.rle, region, reader.index, &bad_command)) {
    return damaged(needs.detail, DamagedData::Rle, pixel_data(header) + bad_command);
  }
  reader.cursor = cursor_of(region);
  read_colours(file, header, picture, needs.table_entries);
  return std::nullopt;
}

bool next_band(RleReader& reader, Band& band) {
  std::int64_t column = 0, width = 0;
  if (!next_piece(reader.cursor, column, width)) return false;
  reader.pixels.resize(static_cast<std::size_t>(8 * width));
  decode_rle_band(reader.rle, reader.region, reader.index, reader.cursor.next_row / 8, column, width,
                  reader.pixels.data());
  band = {reader.pixels.data(), width, width};
  advance(reader.cursor, width);
  return true;
}

bool decode_rle_whole(const RleData& rle, std::uint8_t* pixels, std::int64_t* bad_command) {
  std::memset(pixels, 0, static_cast<std::size_t>(rle.width * rle.height));
  Walk walk{rle, {}};
  const Window window{0, 0, rle.width, pixels, rle.height};
  while (!walk.state.ended) {
    const std::int64_t at = walk.state.next;
    if (!step(walk, window)) {
      if (bad_command != nullptr) *bad_command = at;
      return false;
    }
  }
  return true;
}

bool decode_picture(RleReader& reader, SourceFile& file, std::int64_t budget, DecodedPicture& decoded) {
  const BmpHeader& header = reader.header;
  const std::int64_t height = picture_height(header);
  if (header.depth == 1 || header.width <= 0 || height <= 0 || header.width > budget / height) return false;
  decoded.facts = facts_of(header);
  RleData rle;
  if (const std::optional<Failure> failure = read_rle_data(file, header, rle, &decoded.detail)) {
    // A file that could not be read whole is read by each record alone.
    if (failure == Failure::OutOfMemory || failure == Failure::CannotRead) return false;
    decoded.failure = failure;
    return true;
  }
  if (!allocate_rows(decoded, header.width, height)) return false;
  std::int64_t bad_command = 0;
  if (!decode_rle_whole(rle, decoded.rows.get(), &bad_command)) {
    decoded.failure = damaged(&decoded.detail, DamagedData::Rle, pixel_data(header) + bad_command);
  }
  read_colours(file, header, decoded.facts);
  return true;
}

}  // namespace tileconv
