// The compressions a record's data may be written in: the formats the GBA
// and NDS BIOS decompress themselves (GBATEK, "BIOS Decompression
// Functions": SWI 11h-15h), the extended LZ that NDS software decodes with
// its own routine (GBATEK, "LZ Decompression Functions"), and LZ4 (written
// elsewhere, through liblz4). Every BIOS stream starts with a 32-bit header,
// the type in its low byte and the decompressed size in the upper 24 bits,
// and ends padded with zeros to a multiple of 4 bytes, as the BIOS calls
// ask of their source.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tileconv {

enum class Compression {
  none,
  lz77,       // header 10h; safe for the BIOS's 8-bit "Wram" call (SWI 11h)
  lz77_vram,  // the same, never at a distance of 1: safe for the 16-bit "Vram" call (SWI 12h)
  lz11,       // header 11h; no BIOS reads it (GBATEK: not compatible with GBA, NDS or DSi SWIs)
  rle,        // header 30h (SWI 14h, 15h)
  huffman4,   // header 24h (SWI 13h), 4-bit symbols
  huffman8,   // header 28h (SWI 13h), 8-bit symbols
  lz4,        // an LZ4 block after a 4-byte size: not a BIOS kind
};

// The kind a key's value names ("none", "lz77", "lz77-vram", "lz11", "rle",
// "huffman4", "huffman8", "lz4"); false for any other word.
bool compression_named(std::string_view name, Compression& kind);
std::string_view compression_name(Compression kind);

// The kinds this file compresses and decompresses: lz77 to huffman8.
bool is_bios_compression(Compression kind);

// The largest data a header's 24-bit size holds.
inline constexpr std::size_t kBiosMostBytes = 0xFFFFFF;

// `data` as `kind` (a BIOS kind), header first, padded with zeros to a
// multiple of 4. lz77, lz77-vram and lz11 take the parse of fewest bytes
// (an optimal parse, not a greedy one); rle the fewest runs and literal
// blocks. False, with the reason in `error`, for data beyond kBiosMostBytes
// or a kind that is not a BIOS kind.
bool bios_compress(Compression kind, std::span<const unsigned char> data, std::vector<unsigned char>& out,
                   std::string& error);

// Back: the header's size in bytes of `stream` decompressed as `kind`.
// False, with `error` naming the byte of the stream where it goes wrong,
// for a header of another kind, a size beyond `most`, a reference before
// the start (or, for lz77-vram, at a distance of 1), a Huffman node that
// points outside its tree, a stream that ends before its size is reached.
// It never reads past the stream; bytes after the data (the padding) are
// not looked at.
bool bios_decompress(Compression kind, std::span<const unsigned char> stream, std::vector<unsigned char>& out,
                     std::string& error, std::size_t most = std::size_t{1} << 24);

}  // namespace tileconv
