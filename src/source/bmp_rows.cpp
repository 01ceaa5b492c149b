#include "source/bmp_rows.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace tileconv {
namespace {

// File offset of the first byte of picture row y.
std::int64_t row_start(const BmpHeader& header, std::int64_t y) { return pixel_data(header) + pixel_offset(header, 0, y); }

// Where the first `bytes` bytes of the stored row `row` (0 the first in
// the file) end: what the file must hold for them. Where a header's sizes
// put that beyond what 64 bits hold, the most they hold, which no file
// reaches.
std::int64_t stored_bytes_end(const BmpHeader& header, std::int64_t row, std::int64_t bytes) {
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
  const std::int64_t stride = row_stride(header);
  const std::int64_t before = pixel_data(header) + bytes;
  if (row > 0 && stride > (kMost - before) / row) return kMost;
  return before + stride * row;
}

// Where the region's last pixel in the stored rows ends: what the file must
// hold for the region. The padding after it holds no pixel.
std::int64_t region_rows_end(const BmpHeader& header, const Region& region) {
  if (!has_tiles(region)) return 0;
  const std::int64_t farthest_row = is_top_down(header) ? std::int64_t{region.y} + region.height - 1 : region.y;
  const std::int64_t row_end = (std::int64_t{region.x} + region.width) * header.depth;
  return stored_bytes_end(header, stored_row(header, farthest_row), (row_end + 7) / 8);
}

// The bytes of a stored row that hold its pixels, without the padding that
// rounds the row up to 4 bytes.
std::int64_t row_pixel_bytes(const BmpHeader& header) { return (header.width * header.depth + 7) / 8; }

// Where the whole picture's pixels end: the last stored row's last pixel,
// so that a file cut inside that row's padding holds them all.
std::int64_t all_rows_end(const BmpHeader& header) {
  return stored_bytes_end(header, picture_height(header) - 1, row_pixel_bytes(header));
}

// Reads the rows of as many bands from region row `row` on as one read of at
// most kMaxBandRead bytes holds (a small region: all of it at once), or
// false when not even one band's rows lie that close together.
bool read_bands(BmpRowsReader& reader, std::int64_t row, std::int64_t byte_first, std::int64_t row_bytes) {
  const std::int64_t stride = reader.row_step < 0 ? -reader.row_step : reader.row_step;
  if (7 * stride + row_bytes > kMaxBandRead) return false;
  const std::int64_t height = reader.cursor.height;
  const std::int64_t most = stride == 0 ? height : ((kMaxBandRead - row_bytes) / stride + 1) / 8 * 8;
  const std::int64_t rows = std::min(height - row, std::max<std::int64_t>(8, most));
  const std::int64_t first = reader.rows_offset + row * reader.row_step + byte_first;
  const std::int64_t last = first + (rows - 1) * reader.row_step;
  reader.read_lowest = std::min(first, last);
  const std::int64_t span = (rows - 1) * stride + row_bytes;
  reader.read.resize(static_cast<std::size_t>(span));
  if (!read_source(*reader.file, reader.read_lowest, span, reader.read.data())) {
    // The file has shrunk since it was checked: these rows are zero.
    reader.read_failed = true;
    std::fill(reader.read.begin(), reader.read.end(), std::uint8_t{0});
  }
  reader.read_first_row = row;
  reader.read_rows = rows;
  return true;
}

// The eight rows of band row `row`, one positioned read each, for rows that
// lie too far apart to read many at once.
void read_rows_one_by_one(BmpRowsReader& reader, std::int64_t row, std::int64_t byte_first, std::int64_t row_bytes) {
  reader.read_rows = 0;
  reader.read.resize(static_cast<std::size_t>(8 * row_bytes));
  for (int k = 0; k < 8; ++k) {
    const std::int64_t offset = reader.rows_offset + (row + k) * reader.row_step + byte_first;
    std::uint8_t* out = reader.read.data() + k * row_bytes;
    if (!read_source(*reader.file, offset, row_bytes, out)) {
      reader.read_failed = true;
      std::fill(out, out + row_bytes, std::uint8_t{0});
    }
  }
}

// One band piece: from the bands last read, or read now, many bands at once
// where they lie close together, else row by row. 8- and 4-bit rows are
// handed over as read (4-bit ones from an odd column shifted by half a
// byte), true-colour ones unpacked.
Band read_band(BmpRowsReader& reader, std::int64_t column, std::int64_t width) {
  const int bits = reader.header.depth;
  const std::int64_t first_pixel = reader.first_column + column;
  const std::int64_t byte_first = first_pixel * bits / 8;
  const std::int64_t row_bytes = ((first_pixel + width) * bits + 7) / 8 - byte_first;
  const std::int64_t row = reader.cursor.next_row;
  const bool held = reader.read_rows > 0 && reader.read_column == column && reader.read_width == width &&
                    row >= reader.read_first_row && row + 8 <= reader.read_first_row + reader.read_rows;
  const std::uint8_t* rows = nullptr;
  std::int64_t step = reader.row_step;
  if (held || read_bands(reader, row, byte_first, row_bytes)) {
    reader.read_column = column;
    reader.read_width = width;
    const std::int64_t top = reader.rows_offset + row * reader.row_step + byte_first;
    rows = reader.read.data() + (top - reader.read_lowest);
  } else {
    read_rows_one_by_one(reader, row, byte_first, row_bytes);
    rows = reader.read.data();
    step = row_bytes;
  }
  if (bits == 8) return {rows, step, width};
  if (bits >= 24) {
    reader.unpacked.resize(static_cast<std::size_t>(32 * width));
    for (int k = 0; k < 8; ++k) {
      true_colour_pixels(reader.header, rows + k * step, 0, width, reader.unpacked.data() + 4 * k * width);
    }
    return {reader.unpacked.data(), 4 * width, width, 32};
  }
  // 4 bits: tile rows as they lie from an even column.
  return nibble_band(rows, step, bits, first_pixel - byte_first * 8 / bits, width, reader.unpacked);
}

// Every row of a true-colour picture, top row first, as red, green, blue and
// alpha, to `take` (its row and the row's pixels): as many stored rows at
// once as fit in one read. DataShort where the file does not hold them all;
// `take` stops the walk by returning false.
std::optional<Failure> each_true_colour_row(const SourceFile& file, const BmpHeader& header,
                                            const std::function<bool(std::int64_t, const std::uint8_t*)>& take) {
  const std::int64_t height = picture_height(header);
  const std::int64_t stride = row_stride(header);
  const std::int64_t pixel_bytes = row_pixel_bytes(header);
  if (header.width <= 0 || height <= 0) return std::nullopt;
  if (all_rows_end(header) > file.file_length) return Failure::DataShort;
  const std::int64_t rows_at_once = std::max<std::int64_t>(1, kMaxBandRead / std::max<std::int64_t>(stride, 1));
  std::vector<std::uint8_t> rows;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(4 * header.width));
  for (std::int64_t y = 0; y < height; y += rows_at_once) {
    const std::int64_t count = std::min(rows_at_once, height - y);
    const std::int64_t top = row_start(header, y);
    const std::int64_t bottom = row_start(header, y + count - 1);
    const std::int64_t lowest = std::min(top, bottom);
    rows.resize(static_cast<std::size_t>((count - 1) * stride + pixel_bytes));
    if (!read_source(file, lowest, static_cast<std::int64_t>(rows.size()), rows.data())) return Failure::DataShort;
    for (std::int64_t k = 0; k < count; ++k) {
      true_colour_pixels(header, rows.data() + (row_start(header, y + k) - lowest), 0, header.width, rgba.data());
      if (!take(y + k, rgba.data())) return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<Failure> collect_colours(const SourceFile& file, const BmpHeader& header,
                                       ColourCollector& collector) {
  return each_true_colour_row(file, header, [&](std::int64_t y, const std::uint8_t* rgba) {
    for (std::int64_t x = 0; x < header.width; ++x) collector.add(rgba + 4 * x, x, y);
    return true;
  });
}

}  // namespace

BmpRowsReader bmp_rows_reader(const BmpHeader& header) {
  BmpRowsReader reader;
  reader.header = header;
  return reader;
}

std::optional<Failure> layout_failure(const BmpRowsReader& reader) { return layout_failure(reader.header); }

std::optional<Failure> start_bands(BmpRowsReader& reader, SourceFile& file, const Region& region,
                                   PictureFacts& picture, const StartNeeds& needs) {
  const BmpHeader& header = reader.header;
  if (header.depth == 1) return std::nullopt;  // never converted
  const bool true_colour = header.depth >= 24;
  if (!true_colour && !colour_table_in_file(file, header)) {
    return data_short(needs.detail, colour_table_end(header), file.file_length);
  }
  if (region_rows_end(header, region) > file.file_length) {
    return data_short(needs.detail, region_rows_end(header, region), file.file_length);
  }
  if (true_colour && needs.collector != nullptr && collect_colours(file, header, *needs.collector)) {
    return data_short(needs.detail, all_rows_end(header), file.file_length);
  }
  if (!true_colour) read_colours(file, header, picture, needs.table_entries);
  const std::int64_t stride = row_stride(header);
  reader.file = &file;
  reader.cursor = cursor_of(region);
  reader.first_column = region.x;
  reader.rows_offset = row_start(header, region.y);
  reader.row_step = is_top_down(header) ? stride : -stride;
  return std::nullopt;
}

bool next_band(BmpRowsReader& reader, Band& band) {
  std::int64_t column = 0, width = 0;
  if (!next_piece(reader.cursor, column, width)) return false;
  band = read_band(reader, column, width);
  advance(reader.cursor, width);
  return true;
}

std::optional<Failure> finish_bands(BmpRowsReader& reader, FailureDetail&) {
  return reader.read_failed ? std::optional<Failure>(Failure::CannotRead) : std::nullopt;
}

bool decode_picture(BmpRowsReader& reader, SourceFile& file, std::int64_t budget, DecodedPicture& decoded) {
  const BmpHeader& header = reader.header;
  const std::int64_t height = picture_height(header);
  if (header.depth < 24 || header.width <= 0 || height <= 0 || header.width > budget / height) return false;
  if (!allocate_rows(decoded, header.width, height)) return false;
  decoded.facts = facts_of(header);
  LocalColours local(header.width);
  bool fits = true;
  const std::optional<Failure> failure =
      each_true_colour_row(file, header, [&](std::int64_t y, const std::uint8_t* rgba) {
        std::uint8_t* out = decoded.rows.get() + y * header.width;
        for (std::int64_t x = 0; x < header.width && fits; ++x) fits = local.index_of(rgba + 4 * x, x, y, out[x]);
        return fits;
      });
  if (failure || !fits) return false;
  local.finish(decoded.facts, decoded.own);
  return true;
}

}  // namespace tileconv
