#include "bmp_builder.h"

#include "platform.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace tileconv::test {

std::vector<Colour> example_colours() {
  return {{0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0xFF, 0x00}, {0x00, 0xFF, 0x00, 0x00}, {0xFF, 0x00, 0x00, 0x00},
          {0x12, 0x34, 0x56, 0x78}, {0xFF, 0xFF, 0xFF, 0xFF}, {0x0F, 0x1F, 0x2F, 0x3F}, {0x80, 0x80, 0x80, 0x00},
          {0xC8, 0x64, 0x32, 0x00}, {0x9A, 0xBC, 0xDE, 0x00}, {0x10, 0x20, 0x30, 0x00}, {0xEF, 0xCD, 0xAB, 0x00},
          {0x7F, 0x7F, 0x7F, 0x00}, {0x01, 0x02, 0x03, 0x04}, {0xF0, 0xE0, 0xD0, 0x00}, {0x11, 0x99, 0xEE, 0x00}};
}

void put_u16(Bytes& bytes, std::size_t offset, std::uint32_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put_u32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
  put_u16(bytes, offset, value & 0xFFFF);
  put_u16(bytes, offset + 2, value >> 16);
}

namespace {

Bytes info_header(const BmpSpec& spec) {
  Bytes header(spec.header_size < 40 ? 40 : spec.header_size, 0);
  if (spec.header_size == 12) {
    put_u32(header, 0, 12);
    put_u16(header, 4, static_cast<std::uint32_t>(spec.width));
    put_u16(header, 6, static_cast<std::uint32_t>(spec.height));
    put_u16(header, 8, 1);
    put_u16(header, 10, spec.depth);
  } else {
    put_u32(header, 0, spec.header_size);
    put_u32(header, 4, static_cast<std::uint32_t>(spec.width));
    put_u32(header, 8, static_cast<std::uint32_t>(spec.height));
    put_u16(header, 12, 1);
    put_u16(header, 14, spec.depth);
    put_u32(header, 16, spec.compression);
    put_u32(header, 32, spec.colours_used);
  }
  header.resize(spec.header_size);
  return header;
}

Bytes colour_table(const BmpSpec& spec) {
  const std::size_t entry_size = spec.header_size == 12 ? 3 : 4;
  Bytes table;
  for (int i = 0; i < spec.table_entries; ++i) {
    Colour colour = static_cast<std::size_t>(i) < spec.colours.size() ? spec.colours[static_cast<std::size_t>(i)]
                                                                        : Colour{};
    table.insert(table.end(), colour.begin(), colour.begin() + static_cast<std::ptrdiff_t>(entry_size));
  }
  return table;
}

Bytes pixel_rows(const BmpSpec& spec) {
  const int height = std::abs(spec.height);
  const std::size_t stride = ((std::size_t{spec.depth} * static_cast<std::size_t>(spec.width) + 31) & ~std::size_t{31}) / 8;
  Bytes rows(stride * static_cast<std::size_t>(height), 0);
  for (int stored = 0; stored < height; ++stored) {
    const int picture_row = spec.height < 0 ? stored : height - 1 - stored;
    for (int k = 0; k < spec.width && spec.depth == 8; ++k) {
      rows[static_cast<std::size_t>(stored) * stride + static_cast<std::size_t>(k)] = spec.pixel(k, picture_row);
    }
  }
  return rows;
}

}  // namespace

Bytes build_bmp(const BmpSpec& spec) {
  const Bytes header = info_header(spec);
  const Bytes table = colour_table(spec);
  const Bytes pixels = spec.compression == 1 ? spec.rle_data : pixel_rows(spec);
  const std::size_t offset = 14 + header.size() + table.size();
  Bytes file(14, 0);
  file[0] = 'B';
  file[1] = 'M';
  put_u32(file, 2, static_cast<std::uint32_t>(offset + pixels.size()));
  put_u32(file, 10, static_cast<std::uint32_t>(offset));
  file.insert(file.end(), header.begin(), header.end());
  file.insert(file.end(), table.begin(), table.end());
  file.insert(file.end(), pixels.begin(), pixels.end());
  return file;
}

Bytes example_bmp(std::int32_t width, std::int32_t height) {
  BmpSpec spec;
  spec.width = width;
  spec.height = height;
  spec.colours = example_colours();
  return build_bmp(spec);
}

SourceBitmap source_bitmap_of(const Bytes& bytes) {
  SourceBitmap bitmap;
  bitmap.bytes.reset(platform::allocate_block(bytes.size() + 1, false));
  if (!bytes.empty()) std::memcpy(bitmap.bytes.get(), bytes.data(), bytes.size());
  bitmap.length = static_cast<std::int64_t>(bytes.size());
  return bitmap;
}

Bytes from_hex(const std::string& hex) {
  Bytes bytes;
  std::string digits;
  for (char c : hex) {
    if (std::isxdigit(static_cast<unsigned char>(c)) == 0) continue;
    digits += c;
    if (digits.size() == 2) {
      bytes.push_back(static_cast<std::uint8_t>(std::stoul(digits, nullptr, 16)));
      digits.clear();
    }
  }
  return bytes;
}

Bytes to_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::string to_string(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace tileconv::test
