#include "bitmap/checked_source.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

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

// File offset of the first byte of picture row y.
std::int64_t row_start(const BmpHeader& header, std::int64_t y) { return pixel_data(header) + pixel_offset(header, 0, y); }

// Every byte of every stored row that the region touches lies in the file.
bool region_rows_in_file(const SourceBitmap& bitmap, const BmpHeader& header, const Region& region) {
  if (!has_tiles(region)) return true;
  const std::int64_t farthest_row = is_top_down(header) ? std::int64_t{region.y} + region.height - 1 : region.y;
  const std::int64_t row_end = (std::int64_t{region.x} + region.width) * header.depth;
  return row_start(header, farthest_row) + (row_end + 7) / 8 <= bitmap.length;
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

// Uncompressed rows are read where they lie in the loaded file: 8-bit rows
// as they are, 4-bit rows unpacked band by band.
void point_into_file(const SourceBitmap& bitmap, const BmpHeader& header, const Region& region,
                     BandReader& bands) {
  if (!has_tiles(region)) return;
  const std::int64_t stride = row_stride(header);
  bands.row_step = is_top_down(header) ? stride : -stride;
  bands.top_row = bitmap.bytes.get() + row_start(header, region.y);
  if (header.depth == 8) {
    bands.top_row += region.x;
  } else {
    bands.source = BandSource::PackedRows;
    bands.bits = header.depth;
    bands.first_column = region.x;
  }
}

// Decodes the region of an RLE8 or RLE4 picture, checking the whole stream.
std::optional<Failure> decode_region(const SourceBitmap& bitmap, const BmpHeader& header, const Region& region,
                                     BandReader& bands) {
  const std::int64_t start = pixel_data(header);
  if (start > bitmap.length) return Failure::DataShort;
  const std::int64_t count = std::int64_t{region.width} * region.height;
  if (static_cast<std::uint64_t>(count) > std::numeric_limits<std::ptrdiff_t>::max()) return Failure::OutOfMemory;
  bands.owned.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(count)]());
  if (bands.owned == nullptr) return Failure::OutOfMemory;
  const RlePicture picture{header.width, picture_height(header), header.depth};
  const RleRegion kept{region.x, region.y, region.width, region.height, bands.owned.get()};
  if (!decode_rle(bitmap.bytes.get() + start, bitmap.length - start, picture, kept)) {
    return Failure::CompressedDataDamaged;
  }
  bands.top_row = bands.owned.get();
  bands.row_step = region.width;
  return std::nullopt;
}

bool compression_supported(const BmpHeader& header) {
  if (header.compression == kCompressionNone) return true;
  const std::uint32_t rle = header.depth == 8 ? kCompressionRle8 : kCompressionRle4;
  return header.compression == rle && !is_top_down(header);
}

// What a damaged or unusual file needs checked beyond the signature, depth
// and size: nothing the conversion reads may lie outside the file.
std::optional<Failure> check_contents(const SourceBitmap& bitmap, const BmpHeader& header, const Region& region,
                                      std::int64_t size, CheckedSource& source) {
  const bool converted = header.depth != 1;
  if (converted && !compression_supported(header)) return Failure::CompressionUnsupported;
  if (!region_inside_picture(header, region)) return Failure::RegionOutside;
  if (size > std::numeric_limits<std::int32_t>::max()) return Failure::OutputTooLarge;
  if (!converted) return std::nullopt;
  const bool compressed = header.compression != kCompressionNone;
  if (!colour_table_in_file(bitmap, header) || (!compressed && !region_rows_in_file(bitmap, header, region))) {
    return Failure::DataShort;
  }
  if (compressed) return decode_region(bitmap, header, region, source.bands);
  point_into_file(bitmap, header, region, source.bands);
  return std::nullopt;
}

std::optional<Failure> check_bmp(const SourceBitmap& bitmap, const Region& region, CheckedSource& source) {
  const std::optional<BmpHeader> header = read_bmp_header(bitmap);
  if (!header) return Failure::NotABmp;
  const std::int64_t size = output_size(header->depth, region.width, region.height);
  if (size == 0) return Failure::Not256Colours;
  if (size == -1) return Failure::NotMultipleOf8;
  if (const std::optional<Failure> failure = check_contents(bitmap, *header, region, size, source)) return failure;
  source.width = header->width;
  source.height = picture_height(*header);
  source.converts = header->depth != 1;
  source.output_size = static_cast<std::int32_t>(size);
  if (source.converts) read_colours(bitmap, *header, source);
  return std::nullopt;
}

// One band piece of unpacked rows, `width` pixels from region column
// `column`: rows in place, or eight rows a PNG stream has just decoded.
Band unpack_band(BandReader& reader, std::int64_t column, std::int64_t width) {
  if (reader.source == BandSource::PngRows && column == 0) read_png_band(reader.png, reader.first_row + reader.next_row);
  const std::int64_t first_row = reader.source == BandSource::PngRows ? 0 : reader.next_row;
  reader.unpacked.resize(static_cast<std::size_t>(8 * width));
  for (int row = 0; row < 8; ++row) {
    const std::uint8_t* packed = reader.top_row + (first_row + row) * reader.row_step;
    unpack_pixels(packed, reader.bits, reader.first_column + column, width, reader.unpacked.data() + row * width);
  }
  return {reader.unpacked.data(), width, width};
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
  if (reader.source == BandSource::Pixels) {
    band = {reader.top_row + reader.next_row * reader.row_step, reader.row_step, reader.width};
    reader.next_row += 8;
    return true;
  }
  const std::int64_t width = std::min(kBandSegmentWidth, reader.width - reader.next_column);
  band = unpack_band(reader, reader.next_column, width);
  reader.next_column += width;
  if (reader.next_column >= reader.width) {
    reader.next_column = 0;
    reader.next_row += 8;
  }
  return true;
}

SourceCheck check_source(const SourceBitmap& bitmap, const Region& region) {
  SourceCheck check;
  const std::optional<Failure> failure =
      is_png(bitmap) ? check_png(bitmap, region, check.source) : check_bmp(bitmap, region, check.source);
  if (failure) return rejected(*failure);
  check.accepted = true;
  check.source.bands.width = region.width;
  check.source.bands.height = region.height;
  return check;
}

}  // namespace tileconv
