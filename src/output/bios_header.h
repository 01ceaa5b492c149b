// The 32-bit header every BIOS compression starts with (GBATEK, "BIOS
// Decompression Functions"): the type in bits 0-7 (the kind in 4-7, for
// Huffman the symbol size in 0-3), the decompressed size in bits 8-31.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace tileconv {

inline constexpr std::size_t kBiosHeaderBytes = 4;

inline void put_bios_header(std::vector<unsigned char>& out, unsigned char type, std::size_t size) {
  out.push_back(type);
  for (int shift = 0; shift < 24; shift += 8) out.push_back(static_cast<unsigned char>(size >> shift));
}

// Zeros up to a multiple of 4 bytes: the BIOS calls read their source in
// words.
inline void pad_to_word(std::vector<unsigned char>& out) {
  while (out.size() % 4 != 0) out.push_back(0);
}

// The size of a header of `type`; false with `error` for a stream shorter
// than a header, another type, or a size beyond `most`.
bool read_bios_header(std::span<const unsigned char> stream, unsigned char type, std::size_t most, std::size_t& size,
                      std::string& error);

// "at byte 12: " — where a damaged stream goes wrong.
std::string at_byte(std::size_t offset);

}  // namespace tileconv
