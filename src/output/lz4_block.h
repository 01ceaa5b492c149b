// LZ4 blocks, for records that ask for `compress=lz4`: liblz4 writes and
// reads them. Each stream is a 4-byte little-endian header holding the
// decompressed size, then one LZ4 block (liblz4's block format, without its
// frame: a loader knows the block's end from the stream's length and the
// output's size from the header), then zeros up to a multiple of 4 bytes so
// that the stream stays word-aligned after it, like the BIOS kinds.
//
// liblz4 promises no stable bytes across its versions: the same data may
// compress to other bytes with another liblz4, and every one of them
// decompresses back the same.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace tileconv {

// The 4-byte header of the decompressed size before the block.
inline constexpr std::size_t kLz4HeaderBytes = 4;

// The stream of `data`: the header, the block from liblz4's high-compression
// mode at its top level (LZ4HC_CLEVEL_MAX), and the padding. Throws
// std::length_error for data beyond what one LZ4 block holds
// (LZ4_MAX_INPUT_SIZE, about 2 GB).
std::vector<unsigned char> lz4_compress(std::span<const unsigned char> data);

// Decompresses a stream lz4_compress wrote into `out`. False, with `error`
// naming what is wrong, for a stream shorter than its header, a header whose
// size is beyond `most`, or a damaged block (liblz4 refuses it, or it gives
// other than the header's size); the offset in the stream where liblz4
// stopped is named where liblz4 gives one. Never reads past the stream or
// writes past the header's size. Up to three zero bytes at the stream's end
// are taken for padding.
bool lz4_decompress(std::span<const unsigned char> stream, std::vector<unsigned char>& out, std::string& error,
                    std::size_t most = 1 << 24);

}  // namespace tileconv
