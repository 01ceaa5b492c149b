// FR files: a 16-byte header, the 16 palette words, the FR data block.
#pragma once

#include <cstdint>
#include <memory>

#include "convert/convert.h"
#include "driver/job_list.h"
#include "output/out_stream.h"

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

constexpr std::int32_t kFrHeaderSize = 16;

// One record's FR buffer: the encoded header, then the FR data block.
struct FrBuffer {
  std::unique_ptr<std::uint8_t[], FreeBlock> bytes;
  std::int32_t size = 0;
};

FrHeader fr_header_of(std::int32_t output_size, const JobRecord& record);

// Little-endian, 16 bytes.
void encode_fr_header(const FrHeader& header, std::uint8_t* out);
FrHeader decode_fr_header(const std::uint8_t* in);

// The FR data block length of an 8-bit record `width` x `height` pixels.
std::int64_t fr_data_block_length(std::int64_t width, std::int64_t height);

// Allocates `output_size` zeroed bytes (at least the header) and fills in the
// header; false when the block cannot be allocated.
bool make_fr_buffer(std::int32_t output_size, const JobRecord& record, FrBuffer& buffer);

FrDataBlock fr_data_block(FrBuffer& buffer);

// Header, palette and data block, in three writes.
void write_fr_file(OutStream& stream, const FrBuffer& buffer, const Palette& palette);

}  // namespace tileconv
