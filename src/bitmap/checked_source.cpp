#include "bitmap/checked_source.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "bitmap/rle.h"

namespace tileconv {
namespace {

bool region_inside_picture(const BmpHeader& header, const Region& region) {
  if (region.x < 0 || region.y < 0 || region.width < 0 || region.height < 0) return false;
  return std::int64_t{region.x} + region.width <= header.width &&
         std::int64_t{region.y} + region.height <= picture_height(header);
}

bool colour_table_in_file(const SourceBitmap& bitmap, const BmpHeader& header) {
  const std::int64_t needed = std::min<std::int64_t>(16, header.colour_count);
  return header.colour_table_offset + needed * header.colour_entry_size <= bitmap.length;
}

bool has_tiles(const Region& region) { return region.width > 0 && region.height > 0; }

// The end of the file header and the info header: pixel data cannot begin
// before it. (They may overlap a colour table written shorter than declared.)
std::int64_t headers_end(const BmpHeader& header) { return 14 + std::int64_t{header.header_size}; }

// File offset of the first byte of picture row y.
std::int64_t row_start(const BmpHeader& header, std::int64_t y) { return pixel_data(header) + pixel_offset(header, 0, y); }

// Every byte of every stored row that the region touches lies in the file.
bool region_rows_in_file(const SourceBitmap& bitmap, const BmpHeader& header, const Region& region) {
  if (!has_tiles(region)) return true;
  const std::int64_t farthest_row = is_top_down(header) ? std::int64_t{region.y} + region.height - 1 : region.y;
  const std::int64_t row_end = (std::int64_t{region.x} + region.width) * header.depth;
  return row_start(header, farthest_row) + (row_end + 7) / 8 <= bitmap.file_length;
}

// Reads what the file holds beyond its first bytes.
std::optional<Failure> load_all(SourceBitmap& bitmap) {
  const LoadResult loaded = load_whole(bitmap);
  if (loaded == LoadResult::OutOfMemory) return Failure::OutOfMemory;
  if (loaded != LoadResult::Loaded) return Failure::CannotRead;
  return std::nullopt;
}

SourceCheck rejected(Failure failure) {
  SourceCheck check;
  check.failure = failure;
  return check;
}

// The colours of the colour table, as far as the file holds them.
void read_colours(const SourceBitmap& bitmap, const BmpHeader& header, CheckedSource& source) {
  const std::int64_t room = std::max<std::int64_t>(0, bitmap.length - header.colour_table_offset);
  source.colour_count = static_cast<int>(std::min(header.colour_count, room / header.colour_entry_size));
  for (int i = 0; i < source.colour_count; ++i) {
    source.colours[static_cast<std::size_t>(i)] = colour_entry(bitmap, header, i);
  }
}

// Uncompressed rows are read where they lie in the file, band by band.
void read_from_file(const SourceBitmap& bitmap, const BmpHeader& header, const Region& region, BandReader& bands) {
  const std::int64_t stride = row_stride(header);
  bands.source = BandSource::FileRows;
  bands.bitmap = &bitmap;
  bands.rows_offset = row_start(header, region.y);
  bands.row_step = is_top_down(header) ? stride : -stride;
  bands.bits = header.depth;
  bands.first_column = region.x;
  bands.first_row = region.y;
}

// RLE8 or RLE4 data: the whole stream is checked and noted now, and the
// bands are decoded as they are asked for.
std::optional<Failure> index_region(SourceBitmap& bitmap, const BmpHeader& header, const Region& region,
                                    BandReader& bands) {
  if (const std::optional<Failure> failure = load_all(bitmap)) return failure;
  const std::int64_t start = pixel_data(header);
  if (start > bitmap.length) return Failure::DataShort;
  bands.rle_picture = {header.width, picture_height(header), header.depth};
  bands.rle_size = bitmap.length - start;
  bands.top_row = bitmap.bytes.get() + start;
  const RleRegion kept{region.x, region.y, region.width, region.height};
  if (!index_rle(bands.top_row, bands.rle_size, bands.rle_picture, kept, bands.rle_index)) {
    return Failure::CompressedDataDamaged;
  }
  bands.source = BandSource::RleData;
  bands.first_column = region.x;
  bands.first_row = region.y;
  return std::nullopt;
}

bool compression_supported(const BmpHeader& header) {
  if (header.compression == kCompressionNone) return true;
  const std::uint32_t rle = header.depth == 8 ? kCompressionRle8 : kCompressionRle4;
  return header.compression == rle && !is_top_down(header);
}

// What a damaged or unusual file needs checked beyond the signature, depth
// and size: nothing the conversion reads may lie outside the file.
std::optional<Failure> check_contents(SourceBitmap& bitmap, const BmpHeader& header, const Region& region,
                                      std::int64_t size, std::int64_t max_output_size, CheckedSource& source) {
  const bool converted = header.depth != 1;
  if (converted && pixel_data(header) < headers_end(header)) return Failure::HeaderDamaged;
  if (converted && !compression_supported(header)) return Failure::CompressionUnsupported;
  if (!region_inside_picture(header, region)) return Failure::RegionOutside;
  if (size > max_output_size) return Failure::OutputTooLarge;
  if (!converted) return std::nullopt;
  const bool compressed = header.compression != kCompressionNone;
  if (!colour_table_in_file(bitmap, header) || (!compressed && !region_rows_in_file(bitmap, header, region))) {
    return Failure::DataShort;
  }
  if (compressed) return index_region(bitmap, header, region, source.bands);
  read_from_file(bitmap, header, region, source.bands);
  return std::nullopt;
}

std::optional<Failure> check_bmp(SourceBitmap& bitmap, const Region& region, std::int64_t max_output_size,
                                 CheckedSource& source) {
  const std::optional<BmpHeader> header = read_bmp_header(bitmap);
  if (!header) return Failure::NotABmp;
  // The depth is tested itself, not through the size's sentinel 0, which a
  // 1-bit region of a negative height can also give.
  if (header->depth != 1 && header->depth != 4 && header->depth != 8) return Failure::Not256Colours;
  const std::int64_t size = output_size(header->depth, region.width, region.height);
  if (size == -1) return Failure::NotMultipleOf8;
  if (const std::optional<Failure> failure = check_contents(bitmap, *header, region, size, max_output_size, source)) {
    return failure;
  }
  source.width = header->width;
  source.height = picture_height(*header);
  source.converts = header->depth != 1;
  source.output_size = size;
  if (source.converts) read_colours(bitmap, *header, source);
  return std::nullopt;
}

// Reads the rows of as many bands from region row `row` on as one read of at
// most kMaxBandRead bytes holds (a small region: all of it at once), or
// false when not even one band's rows lie that close together.
bool read_bands(BandReader& reader, std::int64_t row, std::int64_t byte_first, std::int64_t row_bytes) {
  const std::int64_t stride = reader.row_step < 0 ? -reader.row_step : reader.row_step;
  if (7 * stride + row_bytes > kMaxBandRead) return false;
  const std::int64_t most = stride == 0 ? reader.height : ((kMaxBandRead - row_bytes) / stride + 1) / 8 * 8;
  const std::int64_t rows = std::min(reader.height - row, std::max<std::int64_t>(8, most));
  const std::int64_t first = reader.rows_offset + row * reader.row_step + byte_first;
  const std::int64_t last = first + (rows - 1) * reader.row_step;
  reader.read_lowest = std::min(first, last);
  const std::int64_t span = (rows - 1) * stride + row_bytes;
  reader.read.resize(static_cast<std::size_t>(span));
  if (!read_source(*reader.bitmap, reader.read_lowest, span, reader.read.data())) {
    // The file has shrunk since it was checked: these rows are zero.
    reader.read_failed = true;
    std::fill(reader.read.begin(), reader.read.end(), std::uint8_t{0});
  }
  reader.read_first_row = row;
  reader.read_rows = rows;
  return true;
}

// One band piece of uncompressed rows from the file: from the bands last
// read, or read now, many bands at once where they lie close together, else
// row by row. 8-bit rows are handed over as read, others unpacked.
Band read_band(BandReader& reader, std::int64_t column, std::int64_t width) {
  const std::int64_t first_pixel = reader.first_column + column;
  const std::int64_t byte_first = first_pixel * reader.bits / 8;
  const std::int64_t row_bytes = ((first_pixel + width) * reader.bits + 7) / 8 - byte_first;
  const std::int64_t row = reader.next_row;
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
    reader.read_rows = 0;
    reader.read.resize(static_cast<std::size_t>(8 * row_bytes));
    for (int k = 0; k < 8; ++k) {
      const std::int64_t offset = reader.rows_offset + (row + k) * reader.row_step + byte_first;
      if (!read_source(*reader.bitmap, offset, row_bytes, reader.read.data() + k * row_bytes)) {
        reader.read_failed = true;
        std::fill(reader.read.begin() + k * row_bytes, reader.read.begin() + (k + 1) * row_bytes, std::uint8_t{0});
      }
    }
    rows = reader.read.data();
    step = row_bytes;
  }
  if (reader.bits == 8) return {rows, step, width};
  reader.unpacked.resize(static_cast<std::size_t>(8 * width));
  const std::int64_t first_in_row = first_pixel - byte_first * 8 / reader.bits;
  for (int k = 0; k < 8; ++k) {
    unpack_pixels(rows + k * step, reader.bits, first_in_row, width, reader.unpacked.data() + k * width);
  }
  return {reader.unpacked.data(), width, width};
}

// One band piece, `width` pixels from region column `column`, one byte per
// pixel, from rows in memory, eight rows a PNG stream has just decoded, or
// RLE data.
Band unpack_band(BandReader& reader, std::int64_t column, std::int64_t width) {
  if (reader.source == BandSource::FileRows) return read_band(reader, column, width);
  reader.unpacked.resize(static_cast<std::size_t>(8 * width));
  const Band band{reader.unpacked.data(), width, width};
  if (reader.source == BandSource::RleData) {
    const RleRegion region{reader.first_column, reader.first_row, reader.width, reader.height};
    decode_rle_band(reader.top_row, reader.rle_size, reader.rle_picture, region, reader.rle_index,
                    reader.next_row / 8, column, width, reader.unpacked.data());
    return band;
  }
  if (reader.source == BandSource::PngRows && column == 0) read_png_band(reader.png, reader.first_row + reader.next_row);
  const std::int64_t first_row = reader.source == BandSource::PngRows ? 0 : reader.next_row;
  for (int row = 0; row < 8; ++row) {
    const std::uint8_t* packed = reader.top_row + (first_row + row) * reader.row_step;
    unpack_pixels(packed, reader.bits, reader.first_column + column, width, reader.unpacked.data() + row * width);
  }
  return band;
}

}  // namespace

void unpack_pixels(const std::uint8_t* row, int bits, std::int64_t first, std::int64_t count, std::uint8_t* out) {
  if (bits == 8) {
    std::memcpy(out, row + first, static_cast<std::size_t>(count));
    return;
  }
  const unsigned mask = (1u << bits) - 1;
  for (std::int64_t i = 0; i < count; ++i) {
    const std::int64_t bit = (first + i) * bits;
    out[i] = static_cast<std::uint8_t>((row[bit / 8] >> (8 - bits - bit % 8)) & mask);
  }
}

bool next_band(BandReader& reader, Band& band) {
  if (reader.width <= 0 || reader.next_row >= reader.height) return false;
  const std::int64_t width = std::min(kBandSegmentWidth, reader.width - reader.next_column);
  band = unpack_band(reader, reader.next_column, width);
  reader.next_column += width;
  if (reader.next_column >= reader.width) {
    reader.next_column = 0;
    reader.next_row += 8;
  }
  return true;
}

SourceCheck check_source(SourceBitmap& bitmap, const Region& region, std::int64_t max_output_size) {
  SourceCheck check;
  std::optional<Failure> failure;
  if (!is_png(bitmap)) {
    failure = check_bmp(bitmap, region, max_output_size, check.source);
  } else if (!(failure = load_all(bitmap))) {
    failure = check_png(bitmap, region, max_output_size, check.source);
  }
  if (failure) return rejected(*failure);
  check.accepted = true;
  check.source.bands.width = region.width;
  check.source.bands.height = region.height;
  return check;
}

}  // namespace tileconv
