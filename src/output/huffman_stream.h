// The BIOS's Huffman format (GBATEK, "BIOS Decompression Functions",
// HuffUnComp, SWI 13h): header 20h plus the symbol size (4 or 8 bits), a
// tree of 8-bit nodes laid out so that each node's 6-bit offset reaches
// its children, then the codes in 32-bit words, bit 31 first.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace tileconv {

// Appends the header, the tree and the codes of `data` (at most a header's
// 24-bit size) to `out`, unpadded past the last word of codes.
void huffman_compress(unsigned symbol_bits, std::span<const unsigned char> data, std::vector<unsigned char>& out);

// As bios_decompress (output/compression.h) for the Huffman kinds.
bool huffman_decompress(unsigned symbol_bits, std::span<const unsigned char> stream, std::vector<unsigned char>& out,
                        std::string& error, std::size_t most);

}  // namespace tileconv
