#include "output/fr_layout.h"

#include "output/output_modes.h"

namespace tileconv {
namespace {

void put_u16(std::uint8_t* out, std::uint32_t value) {
  out[0] = static_cast<std::uint8_t>(value);
  out[1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

std::uint16_t fr_size_paragraphs(std::int64_t output_size) {
  // Computed in 64 bits; only the low 16 bits are stored, so large buffers
  // wrap around.
  return static_cast<std::uint16_t>((output_size + 15) / 16 + 32);
}

FrHeader fr_header_of(std::int32_t output_size, std::int32_t width, std::int32_t height,
                      unsigned char mode_letter) {
  FrHeader header;
  header.size_paragraphs = fr_size_paragraphs(output_size);
  header.tiles_across = static_cast<std::uint8_t>(width / 8);
  header.tiles_down = static_cast<std::uint8_t>(height / 8);
  header.mode_byte = mode_byte_of(mode_letter);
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

}  // namespace tileconv
