#include "source/bmp_header.h"

#include <algorithm>

namespace tileconv {
namespace {

constexpr std::uint32_t kSignature = 0x4D42;  // "BM"
constexpr std::int64_t kFileHeaderSize = 14;
// Info header sizes: OS/2 1.x, the smallest and largest OS/2 2.x,
// BITMAPV4HEADER and BITMAPV5HEADER; 40, 52 and 56 lie between.
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kOs2SmallestHeaderSize = 16;
constexpr std::uint32_t kOs2LargestHeaderSize = 64;
constexpr std::uint32_t kV4HeaderSize = 108;
constexpr std::uint32_t kV5HeaderSize = 124;

// Little-endian fields of bytes [0, end), read in file order. A field that
// does not lie wholly before `end` reads as 0: the fields a short header
// leaves out.
struct FieldReader {
  const std::uint8_t* bytes;
  std::int64_t end;
  std::int64_t at = 0;

  std::uint32_t take(int size) {
    std::uint32_t value = 0;
    if (at + size <= end) {
      for (int i = 0; i < size; ++i) value |= std::uint32_t{bytes[at + i]} << (8 * i);
    }
    at += size;
    return value;
  }
  std::uint32_t u16() { return take(2); }
  std::uint32_t u32() { return take(4); }
  std::int64_t i32() { return static_cast<std::int32_t>(take(4)); }
  void skip(std::int64_t size) { at += size; }
};

// Colour table entries: biClrUsed of them, 0 meaning all that the depth can
// index, never more than 256.
std::int64_t colour_count_of(std::uint32_t colours_used, std::uint16_t depth) {
  if (colours_used != 0) return std::min<std::int64_t>(colours_used, 256);
  return depth <= 8 ? std::int64_t{1} << depth : 256;
}

// BITMAPCOREHEADER after its size: 16-bit width and height, planes, depth.
void read_core_header(FieldReader& info, BmpHeader& header) {
  header.width = info.u16();
  header.stored_height = info.u16();
  info.skip(2);  // planes
  header.depth = static_cast<std::uint16_t>(info.u16());
  header.colour_entry_size = 3;
  header.colour_count = colour_count_of(0, header.depth);
}

// The headers whose compression 3 is BI_BITFIELDS: the OS/2 2.x ones that
// are not also Windows sizes read it as Huffman coding.
bool has_bit_fields(const BmpHeader& header) {
  const std::uint32_t size = header.header_size;
  return header.compression == kCompressionBitFields &&
         (size == 40 || size == 52 || size == 56 || size == kV4HeaderSize || size == kV5HeaderSize);
}

// BITMAPINFOHEADER and its larger and OS/2 forms after their size; the
// bit-field masks, inside the larger headers or right after a 40-byte one.
void read_info_header(FieldReader& info, FieldReader file_rest, BmpHeader& header) {
  header.width = info.i32();
  header.stored_height = info.i32();
  info.skip(2);  // planes
  header.depth = static_cast<std::uint16_t>(info.u16());
  header.compression = info.u32();
  info.skip(4 + 4 + 4);  // image size, horizontal and vertical resolution
  const std::uint32_t colours_used = info.u32();
  info.skip(4);  // important colours
  header.colour_entry_size = 4;
  header.colour_count = colour_count_of(colours_used, header.depth);
  if (!has_bit_fields(header)) return;
  FieldReader& masks = header.header_size == 40 ? file_rest : info;
  for (int i = 0; i < 3; ++i) header.masks[i] = masks.u32();
  if (header.header_size >= 56) header.masks[3] = masks.u32();
  if (header.header_size == 40) header.colour_table_offset = file_rest.at;
}

// A mask of eight bits in a row; where they begin, in `shift`.
bool is_byte_mask(std::uint32_t mask, int& shift) {
  for (shift = 0; shift <= 24; ++shift) {
    if (mask == std::uint32_t{0xFF} << shift) return true;
  }
  return false;
}

bool masks_supported(const BmpHeader& header) {
  int shift = 0;
  for (int i = 0; i < 3; ++i) {
    if (!is_byte_mask(header.masks[i], shift)) return false;
  }
  return header.masks[3] == 0 || is_byte_mask(header.masks[3], shift);
}

// The end of the file header and the info header: pixel data cannot begin
// before it. (They may overlap a colour table written shorter than declared.)
std::int64_t headers_end(const BmpHeader& header) { return kFileHeaderSize + std::int64_t{header.header_size}; }

bool compression_supported(const BmpHeader& header) {
  if (header.compression == kCompressionNone) return true;
  if (header.depth >= 24) return header.depth == 32 && has_bit_fields(header) && masks_supported(header);
  const std::uint32_t rle = header.depth == 8 ? kCompressionRle8 : kCompressionRle4;
  return header.compression == rle && !is_top_down(header);
}

// The channel under `mask` of a 32-bit pixel.
std::uint8_t channel(std::uint32_t pixel, std::uint32_t mask) {
  int shift = 0;
  return is_byte_mask(mask, shift) ? static_cast<std::uint8_t>(pixel >> shift) : 0;
}

}  // namespace

bool is_known_header_size(std::uint32_t size) {
  return size == kCoreHeaderSize || (size >= kOs2SmallestHeaderSize && size <= kOs2LargestHeaderSize) ||
         size == kV4HeaderSize || size == kV5HeaderSize;
}

bool has_bmp_signature(const SourceFile& file) {
  return file.length >= 2 && FieldReader{file.bytes.get(), file.length}.u16() == kSignature;
}

std::optional<std::uint32_t> bmp_header_size(const SourceFile& file) {
  if (file.length < kFileHeaderSize + 4 || !has_bmp_signature(file)) return std::nullopt;
  FieldReader fields{file.bytes.get(), file.length, kFileHeaderSize};
  return fields.u32();
}

std::optional<BmpHeader> read_bmp_header(const SourceFile& file) {
  const std::optional<std::uint32_t> header_size = bmp_header_size(file);
  if (!header_size) return std::nullopt;
  FieldReader fields{file.bytes.get(), file.length};
  BmpHeader header;
  fields.skip(2 + 4 + 2 + 2);  // signature, file size, two reserved fields
  header.pixel_data_offset = fields.u32();
  header.header_size = *header_size;
  fields.skip(4);  // the header size
  if (!is_known_header_size(header.header_size) || file.length < headers_end(header)) return std::nullopt;
  FieldReader info{file.bytes.get(), headers_end(header), fields.at};
  header.colour_table_offset = headers_end(header);
  if (header.header_size == kCoreHeaderSize) {
    read_core_header(info, header);
  } else {
    read_info_header(info, FieldReader{file.bytes.get(), file.length, headers_end(header)}, header);
  }
  return header;
}

std::int64_t picture_height(const BmpHeader& header) {
  return header.stored_height < 0 ? -header.stored_height : header.stored_height;
}

bool is_top_down(const BmpHeader& header) { return header.stored_height < 0; }

bool is_rle(const BmpHeader& header) {
  return header.compression == kCompressionRle8 || header.compression == kCompressionRle4;
}

std::int64_t row_stride_of(std::int64_t depth, std::int64_t width) {
  const std::int64_t bits = depth * width;
  return ((bits + 31) & ~std::int64_t{31}) / 8;
}

std::int64_t row_stride(const BmpHeader& header) { return row_stride_of(header.depth, header.width); }

std::int64_t stored_row(const BmpHeader& header, std::int64_t y) {
  return is_top_down(header) ? y : header.stored_height - y - 1;
}

std::int64_t pixel_offset(const BmpHeader& header, std::int64_t x, std::int64_t y) {
  return x + row_stride(header) * stored_row(header, y);
}

std::int64_t pixel_data(const BmpHeader& header) { return header.pixel_data_offset; }

PictureFacts facts_of(const BmpHeader& header) {
  PictureFacts picture;
  picture.width = header.width;
  picture.height = picture_height(header);
  picture.converts = header.depth != 1;
  picture.true_colour = header.depth >= 24;
  picture.drawn_in_colours = picture.true_colour;
  return picture;
}

std::optional<Failure> depth_failure(const BmpHeader& header) {
  const std::uint16_t depth = header.depth;
  if (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32) return Failure::DepthNotRead;
  return std::nullopt;
}

void true_colour_pixels(const BmpHeader& header, const std::uint8_t* row, std::int64_t first, std::int64_t count,
                        std::uint8_t* rgba) {
  const bool fields = header.compression == kCompressionBitFields;
  const std::int64_t size = header.depth / 8;
  for (std::int64_t i = 0; i < count; ++i, rgba += 4) {
    const std::uint8_t* pixel = row + (first + i) * size;
    if (!fields) {
      rgba[0] = pixel[2];
      rgba[1] = pixel[1];
      rgba[2] = pixel[0];
      rgba[3] = 255;  // the fourth byte of a 32-bit BI_RGB pixel is not alpha
      continue;
    }
    const std::uint32_t value = std::uint32_t{pixel[0]} | (std::uint32_t{pixel[1]} << 8) |
                                (std::uint32_t{pixel[2]} << 16) | (std::uint32_t{pixel[3]} << 24);
    rgba[0] = channel(value, header.masks[0]);
    rgba[1] = channel(value, header.masks[1]);
    rgba[2] = channel(value, header.masks[2]);
    rgba[3] = header.masks[3] == 0 ? 255 : channel(value, header.masks[3]);
  }
}

std::optional<Failure> layout_failure(const BmpHeader& header) {
  if (header.depth == 1) return std::nullopt;
  if (pixel_data(header) < headers_end(header)) return Failure::HeaderDamaged;
  if (!compression_supported(header)) return Failure::CompressionUnsupported;
  return std::nullopt;
}

ColourEntry colour_entry(const SourceFile& file, const BmpHeader& header, int index) {
  const std::int64_t offset = header.colour_table_offset + index * header.colour_entry_size;
  if (index < 0 || index >= header.colour_count || offset + header.colour_entry_size > file.length) return {};
  const std::uint8_t* entry = file.bytes.get() + offset;
  return {entry[0], entry[1], entry[2], header.colour_entry_size == 4 ? entry[3] : std::uint8_t{0}};
}

std::int64_t colour_table_end(const BmpHeader& header) {
  const std::int64_t needed = std::min<std::int64_t>(kPaletteColours, header.colour_count);
  return header.colour_table_offset + needed * header.colour_entry_size;
}

bool colour_table_in_file(const SourceFile& file, const BmpHeader& header) {
  return colour_table_end(header) <= file.length;
}

void read_colours(const SourceFile& file, const BmpHeader& header, PictureFacts& picture, int most) {
  const std::int64_t room = std::max<std::int64_t>(0, file.length - header.colour_table_offset);
  const std::int64_t held = std::min(header.colour_count, room / header.colour_entry_size);
  picture.colour_count = static_cast<int>(std::min<std::int64_t>(held, most));
  for (int i = 0; i < picture.colour_count; ++i) {
    picture.colours[static_cast<std::size_t>(i)] = colour_entry(file, header, i);
  }
}

std::vector<ColourEntry> colour_table_of(const SourceFile& file, const BmpHeader& header) {
  PictureFacts picture;
  read_colours(file, header, picture);
  return {picture.colours.begin(), picture.colours.begin() + picture.colour_count};
}

}  // namespace tileconv
