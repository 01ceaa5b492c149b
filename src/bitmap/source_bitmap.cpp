#include "bitmap/source_bitmap.h"

#include <algorithm>
#include <cstring>
#include <limits>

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

}  // namespace

std::int64_t file_length(std::FILE* file) {
  const std::int64_t length = platform::file_size(file);
  if (length < 0 || length > std::numeric_limits<std::int32_t>::max()) return -1;
  return length;
}

LoadResult load_source(const std::string& source_path, SourceBitmap& bitmap) {
  bitmap = SourceBitmap{};
  std::unique_ptr<std::FILE, CloseFile> file(platform::open_for_reading(source_path));
  if (file == nullptr) return LoadResult::CannotOpen;
  const std::int64_t length = file_length(file.get());
  if (length < 0) return LoadResult::CannotRead;
  const std::int64_t prefix = std::min(length, kSourcePrefix);
  // One byte more than is read, so that an empty file still gets a block.
  bitmap.bytes.reset(platform::allocate_block(static_cast<std::size_t>(prefix) + 1, false));
  if (bitmap.bytes == nullptr) return LoadResult::OutOfMemory;
  if (!platform::read_at(file.get(), 0, bitmap.bytes.get(), static_cast<std::size_t>(prefix))) {
    bitmap = SourceBitmap{};
    return LoadResult::CannotRead;
  }
  bitmap.length = prefix;
  bitmap.file_length = length;
  if (prefix < length) bitmap.file = std::move(file);
  return LoadResult::Loaded;
}

LoadResult load_whole(SourceBitmap& bitmap) {
  if (bitmap.file == nullptr) return LoadResult::Loaded;
  platform::Block whole(platform::allocate_block(static_cast<std::size_t>(bitmap.file_length) + 1, false));
  if (whole == nullptr) return LoadResult::OutOfMemory;
  std::memcpy(whole.get(), bitmap.bytes.get(), static_cast<std::size_t>(bitmap.length));
  if (!platform::read_at(bitmap.file.get(), bitmap.length, whole.get() + bitmap.length,
                         static_cast<std::size_t>(bitmap.file_length - bitmap.length))) {
    return LoadResult::CannotRead;
  }
  bitmap.bytes = std::move(whole);
  bitmap.length = bitmap.file_length;
  bitmap.file.reset();
  return LoadResult::Loaded;
}

bool read_source(const SourceBitmap& bitmap, std::int64_t offset, std::int64_t count, std::uint8_t* out) {
  if (offset < 0 || count < 0 || offset > bitmap.file_length - count) return false;
  if (offset + count <= bitmap.length) {
    std::memcpy(out, bitmap.bytes.get() + offset, static_cast<std::size_t>(count));
    return true;
  }
  return bitmap.file != nullptr && platform::read_at(bitmap.file.get(), offset, out, static_cast<std::size_t>(count));
}

SourceBitmap bitmap_of_bytes(const std::uint8_t* data, std::size_t size) {
  SourceBitmap bitmap;
  bitmap.bytes.reset(platform::allocate_block(size + 1, false));
  if (size != 0) std::memcpy(bitmap.bytes.get(), data, size);
  bitmap.length = static_cast<std::int64_t>(size);
  bitmap.file_length = bitmap.length;
  return bitmap;
}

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

std::int64_t picture_height(const BmpHeader& header) {
  return header.stored_height < 0 ? -header.stored_height : header.stored_height;
}

bool is_top_down(const BmpHeader& header) { return header.stored_height < 0; }

std::int64_t row_stride_of(std::int64_t depth, std::int64_t width) {
  const std::int64_t bits = depth * width;
  return ((bits + 31) & ~std::int64_t{31}) / 8;
}

std::int64_t row_stride(const BmpHeader& header) { return row_stride_of(header.depth, header.width); }

std::int64_t pixel_offset(const BmpHeader& header, std::int64_t x, std::int64_t y) {
  const std::int64_t stored_row = is_top_down(header) ? y : header.stored_height - y - 1;
  return x + row_stride(header) * stored_row;
}

std::int64_t pixel_data(const BmpHeader& header) { return header.pixel_data_offset; }

std::int64_t output_size(std::uint16_t depth, std::int32_t width, std::int32_t height) {
  if (depth != 1 && depth != 4 && depth != 8) return 0;
  if (width % 8 != 0 || height % 8 != 0) return -1;
  const std::int64_t n = (std::int64_t{width} / 8 + 1) * height;
  return depth == 1 ? n + 16 : n * 4 + 48;
}

ColourEntry colour_entry(const SourceBitmap& bitmap, const BmpHeader& header, int index) {
  const std::int64_t offset = header.colour_table_offset + index * header.colour_entry_size;
  if (index < 0 || index >= header.colour_count || offset + header.colour_entry_size > bitmap.length) return {};
  const std::uint8_t* entry = bitmap.bytes.get() + offset;
  return {entry[0], entry[1], entry[2], header.colour_entry_size == 4 ? entry[3] : std::uint8_t{0}};
}

}  // namespace tileconv
