// The layout of an FR file, in one place for the writer, tileview and the
// tests: a 16-byte header, the 16 palette words, then the FR data block.
// The FR buffer of `output_size` bytes holds the header and the data block;
// the file is the header, the palette and the data block, 32 bytes more.
// Every value is little-endian.
#pragma once

#include <cstdint>

namespace tileconv {

struct FrHeader {
  std::uint16_t magic = 0x5246;  // "FR"
  std::uint16_t kind = 0x4D42;   // "BM"
  std::uint16_t size_paragraphs = 0;
  std::uint16_t reserved_a = 0;
  std::uint8_t tiles_across = 0;
  std::uint8_t tiles_down = 0;
  std::uint8_t mode_byte = 0;
  std::uint8_t reserved_b = 0;
  std::uint32_t reserved_c = 0;
};

constexpr std::int64_t kFrHeaderSize = 16;

constexpr std::int64_t kFrPaletteSize = 32;                        // 16 words
constexpr std::int64_t kFrDataStart = kFrHeaderSize + kFrPaletteSize;  // file offset of the data block
constexpr std::int64_t kFrTileSize = 32;                           // 16 tile words

// (output_size + 15) / 16 + 32, of which the header keeps the low 16 bits.
std::uint16_t fr_size_paragraphs(std::int64_t output_size);

// The data block is the FR buffer after its header.
constexpr std::int64_t fr_data_block_length(std::int64_t output_size) { return output_size - kFrHeaderSize; }

constexpr std::int64_t fr_file_length(std::int64_t output_size) { return output_size + kFrPaletteSize; }
constexpr std::int64_t fr_output_size_of_file(std::int64_t file_length) { return file_length - kFrPaletteSize; }

// Every field from the record: tile counts are width / 8 and height / 8 (low
// 8 bits), the mode byte from the mode letter.
FrHeader fr_header_of(std::int32_t output_size, std::int32_t width, std::int32_t height,
                      unsigned char mode_letter);

// 16 bytes.
void encode_fr_header(const FrHeader& header, std::uint8_t* out);
FrHeader decode_fr_header(const std::uint8_t* in);

}  // namespace tileconv
