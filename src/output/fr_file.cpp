#include "output/fr_file.h"

#include "platform.h"

namespace tileconv {
namespace {

void put_u16(std::uint8_t* out, std::uint32_t value) {
  out[0] = static_cast<std::uint8_t>(value);
  out[1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

FrHeader fr_header_of(std::int32_t output_size, const JobRecord& record) {
  FrHeader header;
  // Computed in 64 bits; only the low 16 bits are stored, so large
  // buffers wrap around.
  header.size_paragraphs = static_cast<std::uint16_t>((std::int64_t{output_size} + 15) / 16 + 32);
  header.tiles_across = static_cast<std::uint8_t>(record.width / 8);
  header.tiles_down = static_cast<std::uint8_t>(record.height / 8);
  header.mode_byte = record.mode_letter == 0x42 ? 7 : 5;
  return header;
}

void encode_fr_header(const FrHeader& header, std::uint8_t* out) {
  put_u16(out + 0, header.magic);
  put_u16(out + 2, header.kind);
  put_u16(out + 4, header.size_paragraphs);
  put_u16(out + 6, header.reserved_a);
  out[8] = header.tiles_across;
  out[9] = header.tiles_down;
  out[10] = header.mode_byte;
  out[11] = header.reserved_b;
  put_u16(out + 12, header.reserved_c & 0xFFFF);
  put_u16(out + 14, header.reserved_c >> 16);
}

FrHeader decode_fr_header(const std::uint8_t* in) {
  const auto u16 = [in](int offset) { return static_cast<std::uint16_t>(in[offset] | (in[offset + 1] << 8)); };
  FrHeader header;
  header.magic = u16(0);
  header.kind = u16(2);
  header.size_paragraphs = u16(4);
  header.reserved_a = u16(6);
  header.tiles_across = in[8];
  header.tiles_down = in[9];
  header.mode_byte = in[10];
  header.reserved_b = in[11];
  header.reserved_c = static_cast<std::uint32_t>(u16(12)) | (static_cast<std::uint32_t>(u16(14)) << 16);
  return header;
}

std::int64_t fr_data_block_length(std::int64_t width, std::int64_t height) {
  return 4 * height * (width / 8 + 1) + 32;
}

bool make_fr_buffer(std::int32_t output_size, const JobRecord& record, FrBuffer& buffer) {
  if (output_size < kFrHeaderSize) return false;
  // Zeroed by calloc: a large block comes zeroed from the system without a second pass.
  buffer.bytes.reset(platform::allocate_block(static_cast<std::size_t>(output_size), true));
  if (buffer.bytes == nullptr) return false;
  buffer.size = output_size;
  encode_fr_header(fr_header_of(output_size, record), buffer.bytes.get());
  return true;
}

FrDataBlock fr_data_block(FrBuffer& buffer) {
  return {buffer.bytes.get() + kFrHeaderSize, buffer.size - kFrHeaderSize};
}

void write_fr_file(OutStream& stream, const FrBuffer& buffer, const Palette& palette) {
  std::uint8_t palette_bytes[32];
  for (std::size_t i = 0; i < palette.words.size(); ++i) put_u16(palette_bytes + 2 * i, palette.words[i]);
  put_bytes(stream, buffer.bytes.get(), kFrHeaderSize);
  put_bytes(stream, palette_bytes, sizeof palette_bytes);
  put_bytes(stream, buffer.bytes.get() + kFrHeaderSize, static_cast<std::size_t>(buffer.size - kFrHeaderSize));
}

}  // namespace tileconv
