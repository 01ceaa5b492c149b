#include "bitmap/checked_source.h"

#include <algorithm>
#include <limits>
#include <new>

#include "bitmap/rle8.h"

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

// Every byte of every stored row that the region touches lies in the file.
bool region_rows_in_file(const SourceBitmap& bitmap, const BmpHeader& header, const Region& region) {
  if (!has_tiles(region)) return true;
  const std::int64_t last_picture_row = std::int64_t{region.y} + region.height - 1;
  const std::int64_t farthest_stored_row =
      is_top_down(header) ? last_picture_row : picture_height(header) - 1 - region.y;
  const std::int64_t end =
      pixel_data(header) + row_stride(header) * farthest_stored_row + region.x + region.width;
  return end <= bitmap.length;
}

// A zeroed block of `count` bytes; null when it cannot be had.
std::uint8_t* allocate_zeroed(std::int64_t count) {
  if (count < 0 || static_cast<std::uint64_t>(count) > std::numeric_limits<std::ptrdiff_t>::max()) return nullptr;
  return new (std::nothrow) std::uint8_t[static_cast<std::size_t>(count)]();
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

// Uncompressed rows are read where they lie in the loaded file.
void point_into_file(const SourceBitmap& bitmap, const BmpHeader& header, const Region& region,
                     BandReader& bands) {
  if (!has_tiles(region)) return;
  const std::int64_t stride = row_stride(header);
  bands.top_left = bitmap.bytes.get() + pixel_data(header) + pixel_offset(header, region.x, region.y);
  bands.row_step = is_top_down(header) ? stride : -stride;
}

// Decodes the region of an RLE8 picture, checking the whole stream.
std::optional<Failure> decode_region(const SourceBitmap& bitmap, const BmpHeader& header, const Region& region,
                                     BandReader& bands) {
  const std::int64_t start = pixel_data(header);
  if (start > bitmap.length) return Failure::DataShort;
  bands.decoded.reset(allocate_zeroed(std::int64_t{region.width} * region.height));
  if (bands.decoded == nullptr) return Failure::OutOfMemory;
  const Rle8Picture picture{header.width, picture_height(header)};
  const Rle8Region kept{region.x, region.y, region.width, region.height, bands.decoded.get()};
  if (!decode_rle8(bitmap.bytes.get() + start, bitmap.length - start, picture, kept)) {
    return Failure::CompressedDataDamaged;
  }
  bands.top_left = bands.decoded.get();
  bands.row_step = region.width;
  return std::nullopt;
}

// What a damaged or unusual file needs checked beyond the signature, depth
// and size: nothing the conversion reads may lie outside the file.
std::optional<Failure> check_contents(const SourceBitmap& bitmap, const BmpHeader& header, const Region& region,
                                      std::int64_t size, CheckedSource& source) {
  const bool converted = header.depth == 8;
  const bool rle8 = header.compression == kCompressionRle8;
  if (converted && ((header.compression != kCompressionNone && !rle8) || (rle8 && is_top_down(header)))) {
    return Failure::CompressionUnsupported;
  }
  if (!region_inside_picture(header, region)) return Failure::RegionOutside;
  if (size > std::numeric_limits<std::int32_t>::max()) return Failure::OutputTooLarge;
  if (!converted) return std::nullopt;
  if (!colour_table_in_file(bitmap, header) || (!rle8 && !region_rows_in_file(bitmap, header, region))) {
    return Failure::DataShort;
  }
  if (rle8) return decode_region(bitmap, header, region, source.bands);
  point_into_file(bitmap, header, region, source.bands);
  return std::nullopt;
}

}  // namespace

bool next_band(BandReader& reader, Band& band) {
  if (reader.width <= 0 || reader.next_row >= reader.height) return false;
  band = {reader.top_left + reader.next_row * reader.row_step, reader.row_step};
  reader.next_row += 8;
  return true;
}

SourceCheck check_source(const SourceBitmap& bitmap, const Region& region) {
  const std::optional<BmpHeader> header = read_bmp_header(bitmap);
  if (!header) return rejected(Failure::NotABmp);
  const std::int64_t size = output_size(header->depth, region.width, region.height);
  if (size == 0) return rejected(Failure::Not256Colours);
  if (size == -1) return rejected(Failure::NotMultipleOf8);
  SourceCheck check;
  CheckedSource& source = check.source;
  if (const std::optional<Failure> failure = check_contents(bitmap, *header, region, size, source)) {
    return rejected(*failure);
  }
  check.accepted = true;
  source.width = header->width;
  source.height = picture_height(*header);
  source.converts = header->depth == 8;
  source.output_size = static_cast<std::int32_t>(size);
  if (source.converts) read_colours(bitmap, *header, source);
  source.bands.width = region.width;
  source.bands.height = region.height;
  return check;
}

}  // namespace tileconv
