#include "bitmap/source_bitmap.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <new>

#include "bitmap/rle8.h"
#include "messages.h"
#include "platform.h"

namespace tileconv {
namespace {

constexpr std::int64_t kFileHeaderSize = 14;
constexpr std::int64_t kCoreHeaderSize = 12;

std::uint32_t read_u16(const std::uint8_t* bytes, std::int64_t offset) {
  return static_cast<std::uint32_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

std::uint32_t read_u32(const std::uint8_t* bytes, std::int64_t offset) {
  return read_u16(bytes, offset) | (read_u16(bytes, offset + 2) << 16);
}

std::int64_t read_i32(const std::uint8_t* bytes, std::int64_t offset) {
  return static_cast<std::int32_t>(read_u32(bytes, offset));
}

bool is_known_header_size(std::uint32_t size) {
  return size == kCoreHeaderSize || (size >= 16 && size <= 64) || size == 108 || size == 124;
}

// Colour table entries: biClrUsed of them, 0 meaning all that the depth can
// index, never more than 256.
std::int64_t colour_count_of(std::uint32_t colours_used, std::uint16_t depth) {
  if (colours_used != 0) return std::min<std::int64_t>(colours_used, 256);
  return depth <= 8 ? std::int64_t{1} << depth : 256;
}

void read_core_header(const std::uint8_t* bytes, BmpHeader& header) {
  header.width = read_u16(bytes, 18);
  header.stored_height = read_u16(bytes, 20);
  header.depth = static_cast<std::uint16_t>(read_u16(bytes, 24));
  header.colour_table_offset = kFileHeaderSize + kCoreHeaderSize;
  header.colour_entry_size = 3;
  header.colour_count = colour_count_of(0, header.depth);
}

// Fields beyond the end of a short header read as 0.
void read_info_header(const std::uint8_t* bytes, BmpHeader& header) {
  const std::int64_t header_end = kFileHeaderSize + header.header_size;
  header.width = read_i32(bytes, 18);
  header.stored_height = read_i32(bytes, 22);
  header.depth = static_cast<std::uint16_t>(read_u16(bytes, 28));
  header.compression = header_end >= 34 ? read_u32(bytes, 30) : 0;
  const std::uint32_t colours_used = header_end >= 50 ? read_u32(bytes, 46) : 0;
  header.colour_table_offset = header_end;
  header.colour_entry_size = 4;
  header.colour_count = colour_count_of(colours_used, header.depth);
}

void reject(const std::string& message) { platform::write_console(message); }

// Geometry from a header already read, so that no caller parses it twice.
std::int64_t stride_of(const BmpHeader& header) {
  const std::int64_t bits = std::int64_t{header.depth} * header.width;
  return ((bits + 31) & ~std::int64_t{31}) / 8;
}

std::int64_t offset_of(const BmpHeader& header, std::int64_t x, std::int64_t y) {
  const std::int64_t stored_row = is_top_down(header) ? y : header.stored_height - y - 1;
  return x + stride_of(header) * stored_row;
}

bool region_inside_picture(const BmpHeader& header, const JobRecord& record) {
  if (record.x < 0 || record.y < 0 || record.width < 0 || record.height < 0) return false;
  return std::int64_t{record.x} + record.width <= header.width &&
         std::int64_t{record.y} + record.height <= picture_height(header);
}

bool colour_table_in_file(const SourceBitmap& bitmap, const BmpHeader& header) {
  const std::int64_t needed = std::min<std::int64_t>(16, header.colour_count);
  return header.colour_table_offset + needed * header.colour_entry_size <= bitmap.length;
}

// Every byte of every stored row that the region touches lies in the file.
bool region_rows_in_file(const SourceBitmap& bitmap, const BmpHeader& header, const JobRecord& record) {
  if (record.width == 0 || record.height == 0) return true;
  const std::int64_t last_picture_row = std::int64_t{record.y} + record.height - 1;
  const std::int64_t farthest_stored_row =
      is_top_down(header) ? last_picture_row : picture_height(header) - 1 - record.y;
  const std::int64_t end =
      std::int64_t{header.pixel_data_offset} + stride_of(header) * farthest_stored_row + record.x + record.width;
  return end <= bitmap.length;
}

// A zeroed block of `count` bytes; null when it cannot be had.
std::uint8_t* allocate_zeroed(std::int64_t count) {
  if (count < 0 || static_cast<std::uint64_t>(count) > std::numeric_limits<std::ptrdiff_t>::max()) return nullptr;
  return new (std::nothrow) std::uint8_t[static_cast<std::size_t>(count)]();
}

// Decodes the region of an RLE8 picture, checking the whole stream.
bool decode_region(SourceBitmap& bitmap, const BmpHeader& header, const JobRecord& record) {
  const std::string& path = record.source_path;
  const std::int64_t start = header.pixel_data_offset;
  if (start > bitmap.length) {
    reject(messages::data_short(path));
    return false;
  }
  bitmap.region_pixels.reset(allocate_zeroed(std::int64_t{record.width} * record.height));
  if (bitmap.region_pixels == nullptr) {
    reject(messages::out_of_memory(path));
    return false;
  }
  const Rle8Picture picture{header.width, picture_height(header)};
  const Rle8Region region{record.x, record.y, record.width, record.height, bitmap.region_pixels.get()};
  if (!decode_rle8(bitmap.bytes.get() + start, bitmap.length - start, picture, region)) {
    reject(messages::compressed_data_damaged(path));
    return false;
  }
  return true;
}

// The checks a damaged or unusual file needs beyond the signature, depth and
// size checks: nothing the conversion reads may lie outside the file.
bool check_contents(SourceBitmap& bitmap, const BmpHeader& header, const JobRecord& record, std::int64_t size) {
  const std::string& path = record.source_path;
  const bool converted = header.depth == 8;
  const bool rle8 = header.compression == kCompressionRle8;
  if (converted && ((header.compression != kCompressionNone && !rle8) || (rle8 && is_top_down(header)))) {
    reject(messages::compression_unsupported(path));
    return false;
  }
  if (!region_inside_picture(header, record)) {
    reject(messages::region_outside(path));
    return false;
  }
  if (size > std::numeric_limits<std::int32_t>::max()) {
    reject(messages::output_too_large(path));
    return false;
  }
  if (!converted) return true;
  if (!colour_table_in_file(bitmap, header) || (!rle8 && !region_rows_in_file(bitmap, header, record))) {
    reject(messages::data_short(path));
    return false;
  }
  return !rle8 || decode_region(bitmap, header, record);
}

}  // namespace

std::int64_t picture_height(const BmpHeader& header) {
  return header.stored_height < 0 ? -header.stored_height : header.stored_height;
}

bool is_top_down(const BmpHeader& header) { return header.stored_height < 0; }

std::optional<BmpHeader> read_bmp_header(const SourceBitmap& bitmap) {
  const std::uint8_t* bytes = bitmap.bytes.get();
  if (bitmap.length < kFileHeaderSize + 4 || read_u16(bytes, 0) != 0x4D42) return std::nullopt;
  BmpHeader header;
  header.header_size = read_u32(bytes, 14);
  if (!is_known_header_size(header.header_size) || bitmap.length < kFileHeaderSize + header.header_size) {
    return std::nullopt;
  }
  header.pixel_data_offset = read_u32(bytes, 10);
  if (header.header_size == kCoreHeaderSize) {
    read_core_header(bytes, header);
  } else {
    read_info_header(bytes, header);
  }
  return header;
}

ColourEntry colour_entry(const SourceBitmap& bitmap, const BmpHeader& header, int index) {
  const std::int64_t offset = header.colour_table_offset + index * header.colour_entry_size;
  if (index < 0 || index >= header.colour_count || offset + header.colour_entry_size > bitmap.length) return {};
  const std::uint8_t* entry = bitmap.bytes.get() + offset;
  return {entry[0], entry[1], entry[2], header.colour_entry_size == 4 ? entry[3] : std::uint8_t{0}};
}

std::int64_t file_length(std::FILE* file) {
  if (std::fseek(file, 0, SEEK_END) != 0) return -1;
  const long length = std::ftell(file);
  if (std::fseek(file, 0, SEEK_SET) != 0) return -1;
  if (length < 0 || length > std::numeric_limits<std::int32_t>::max()) return -1;
  return length;
}

LoadResult load_source(const std::string& source_path, SourceBitmap& bitmap) {
  bitmap = SourceBitmap{};
  std::FILE* file = platform::open_for_reading(source_path);
  if (file == nullptr) return LoadResult::CannotOpen;
  const std::int64_t length = file_length(file);
  LoadResult result = LoadResult::CannotRead;
  if (length >= 0) {
    // One byte more than the file holds, so that an empty file still gets a block.
    bitmap.bytes.reset(platform::allocate_block(static_cast<std::size_t>(length) + 1, false));
    if (bitmap.bytes == nullptr) {
      result = LoadResult::OutOfMemory;
    } else if (std::fread(bitmap.bytes.get(), 1, static_cast<std::size_t>(length), file) ==
               static_cast<std::size_t>(length)) {
      bitmap.length = length;
      result = LoadResult::Loaded;
    }
  }
  std::fclose(file);
  if (result != LoadResult::Loaded) bitmap = SourceBitmap{};
  return result;
}

std::int64_t output_size(const SourceBitmap& bitmap, std::int32_t width, std::int32_t height) {
  const std::optional<BmpHeader> header = read_bmp_header(bitmap);
  const std::uint16_t depth = header ? header->depth : 0;
  if (depth != 1 && depth != 8) return 0;
  if (width % 8 != 0 || height % 8 != 0) return -1;
  const std::int64_t n = (std::int64_t{width} / 8 + 1) * height;
  return depth == 1 ? n + 16 : n * 4 + 48;
}

std::int64_t row_stride(const SourceBitmap& bitmap) {
  const std::optional<BmpHeader> header = read_bmp_header(bitmap);
  return header ? stride_of(*header) : 0;
}

std::int64_t pixel_offset(const SourceBitmap& bitmap, std::int64_t x, std::int64_t y) {
  const std::optional<BmpHeader> header = read_bmp_header(bitmap);
  return header ? offset_of(*header, x, y) : 0;
}

std::int64_t pixel_data(const SourceBitmap& bitmap) {
  const std::optional<BmpHeader> header = read_bmp_header(bitmap);
  return header ? header->pixel_data_offset : 0;
}

SourceCheck check_source(SourceBitmap& bitmap, const JobRecord& record) {
  const std::optional<BmpHeader> header = read_bmp_header(bitmap);
  if (!header) {
    reject(messages::not_a_bmp(record.source_path));
    return {};
  }
  const std::int64_t size = output_size(bitmap, record.width, record.height);
  if (size == 0) {
    reject(messages::not_256_colours());
    return {};
  }
  if (size == -1) {
    reject(messages::not_multiple_of_8());
    return {};
  }
  if (!check_contents(bitmap, *header, record, size)) return {};
  return {true, static_cast<std::int32_t>(size)};
}

RegionPixels region_pixels_of(const SourceBitmap& bitmap, const JobRecord& record) {
  if (bitmap.region_pixels != nullptr) return {bitmap.region_pixels.get(), 0, record.width};
  const std::optional<BmpHeader> header = read_bmp_header(bitmap);
  if (!header) return {};
  const std::int64_t stride = stride_of(*header);
  return {bitmap.bytes.get(), header->pixel_data_offset + offset_of(*header, record.x, record.y),
          is_top_down(*header) ? stride : -stride};
}

}  // namespace tileconv
