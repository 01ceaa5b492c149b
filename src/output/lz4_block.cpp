#include "output/lz4_block.h"

#include <lz4.h>
#include <lz4hc.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace tileconv {
namespace {

void put_size(std::span<unsigned char, kLz4HeaderBytes> header, std::uint32_t size) {
  for (std::size_t i = 0; i < kLz4HeaderBytes; ++i) header[i] = static_cast<unsigned char>(size >> (8 * i));
}

std::uint32_t header_size(std::span<const unsigned char> stream) {
  std::uint32_t size = 0;
  for (std::size_t i = kLz4HeaderBytes; i-- > 0;) size = (size << 8) | stream[i];
  return size;
}

// The block with up to three zero bytes of padding on it: how many of them
// to try dropping, each try one more.
std::size_t padding_candidates(std::span<const unsigned char> block) {
  std::size_t zeros = 0;
  while (zeros < 3 && zeros < block.size() && block[block.size() - 1 - zeros] == 0) ++zeros;
  return zeros;
}

// What liblz4 says of a block it refuses. Its header promises only a
// negative result; the library itself (1.9.x) returns -1 minus the offset in
// the block where it stopped, which is named where it lies in the block.
std::string refusal(int result, std::size_t block_size) {
  const long long stopped = -static_cast<long long>(result) - 1;
  if (stopped < 0 || static_cast<unsigned long long>(stopped) > block_size) return "liblz4 finds the block damaged";
  return "liblz4 finds the block damaged at byte " +
         std::to_string(kLz4HeaderBytes + static_cast<std::size_t>(stopped)) + " of the stream";
}

}  // namespace

std::vector<unsigned char> lz4_compress(std::span<const unsigned char> data) {
  if (data.size() > LZ4_MAX_INPUT_SIZE) throw std::length_error("data beyond one LZ4 block");
  const int size = static_cast<int>(data.size());
  const int bound = LZ4_compressBound(size);
  // Room for the header, the block and the padding, made once.
  std::vector<unsigned char> stream(kLz4HeaderBytes + static_cast<std::size_t>(bound) + 3, 0);
  put_size(std::span(stream).first<kLz4HeaderBytes>(), static_cast<std::uint32_t>(size));
  // liblz4 1.9.4's high-compression mode crashes on a null source even for
  // no bytes, which is what an empty vector's data() may be.
  const unsigned char nothing = 0;
  const unsigned char* source = data.empty() ? &nothing : data.data();
  // LZ4_compressBound's room is enough: liblz4 fails only where it is not.
  const int written = LZ4_compress_HC(reinterpret_cast<const char*>(source),
                                      reinterpret_cast<char*>(stream.data() + kLz4HeaderBytes), size, bound,
                                      LZ4HC_CLEVEL_MAX);
  if (written <= 0) throw std::length_error("liblz4 could not compress the data");
  const std::size_t end = kLz4HeaderBytes + static_cast<std::size_t>(written);
  const std::size_t padded = (end + 3) / 4 * 4;
  std::fill(stream.begin() + static_cast<std::ptrdiff_t>(end), stream.begin() + static_cast<std::ptrdiff_t>(padded), 0);
  stream.resize(padded);
  return stream;
}

bool lz4_decompress(std::span<const unsigned char> stream, std::vector<unsigned char>& out, std::string& error,
                    std::size_t most) {
  out.clear();
  if (stream.size() < kLz4HeaderBytes) {
    error = "the stream ends inside its 4-byte header";
    return false;
  }
  const std::uint32_t size = header_size(stream);
  if (size > most || size > INT_MAX) {
    error = "the header's size, " + std::to_string(size) + " bytes, is beyond the most allowed, " +
            std::to_string(most < INT_MAX ? most : std::size_t{INT_MAX});
    return false;
  }
  const std::span<const unsigned char> block = stream.subspan(kLz4HeaderBytes);
  if (block.size() > INT_MAX) {
    error = "the block is longer than liblz4 reads";
    return false;
  }
  // One byte more than the output, so that even an empty one has an address.
  std::vector<unsigned char> bytes(std::size_t{size} + 1);
  const std::size_t padding = padding_candidates(block);
  int result = -1;
  std::size_t tried = block.size();
  // The whole block first: liblz4 refuses a block with bytes after its end,
  // so only the true end gives the header's size.
  for (std::size_t dropped = 0; dropped <= padding; ++dropped) {
    tried = block.size() - dropped;
    result = LZ4_decompress_safe(reinterpret_cast<const char*>(block.data()), reinterpret_cast<char*>(bytes.data()),
                                 static_cast<int>(tried), static_cast<int>(size));
    if (result == static_cast<int>(size)) {
      bytes.resize(size);
      out = std::move(bytes);
      return true;
    }
  }
  if (result >= 0) {
    error = "the block gives " + std::to_string(result) + " bytes, the header says " + std::to_string(size);
  } else {
    error = refusal(result, tried);
  }
  return false;
}

}  // namespace tileconv
