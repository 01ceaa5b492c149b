// placeholder: the helper's branch brings the real header
#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>
namespace tileconv {
enum class CompressionKind { None, Lz77, Lz77Vram, Lz11, Rle, Huffman4, Huffman8, Lz4 };
inline constexpr std::string_view kCompressionNames[] = {"none", "lz77", "lz77-vram", "lz11", "rle", "huffman4", "huffman8", "lz4"};
std::vector<unsigned char> compress_bytes(CompressionKind kind, std::span<const unsigned char> data);
bool decompress_bytes(CompressionKind kind, std::span<const unsigned char> stream, std::vector<unsigned char>& out, std::string& error, std::size_t most = 1 << 24);
}
