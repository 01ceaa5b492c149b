#include "output/fr_layout.h"
#include "output/output_modes.h"
#include "view/tile_data.h"

namespace tileconv::view {
namespace {

std::uint16_t word_at(const std::vector<std::uint8_t>& bytes, std::int64_t offset) {
  const auto at = static_cast<std::size_t>(offset);
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

ReadResult failure(const std::string& error) {
  ReadResult result;
  result.error = error;
  return result;
}

}  // namespace

ReadResult read_fr_file(const std::vector<std::uint8_t>& bytes) {
  const auto length = static_cast<std::int64_t>(bytes.size());
  if (length < kFrDataStart) {
    return failure("not an FR file: " + std::to_string(length) + " bytes, less than " + std::to_string(kFrDataStart));
  }
  const FrHeader header = decode_fr_header(bytes.data());
  if (header.magic != FrHeader{}.magic || header.kind != FrHeader{}.kind) {
    return failure("not an FR file: it does not begin with \"FRBM\"");
  }
  const std::int64_t buffer_size = fr_output_size_of_file(length);
  if (header.size_paragraphs != fr_size_paragraphs(buffer_size)) {
    return failure("not an FR file: its size field (" + std::to_string(header.size_paragraphs) +
                   ") does not match its length of " + std::to_string(length) + " bytes");
  }
  const std::int64_t tiles = std::int64_t{header.tiles_across} * header.tiles_down;
  const std::int64_t block = fr_data_block_length(buffer_size);
  if (tiles * kFrTileSize > block) {
    return failure("the header names " + std::to_string(tiles) + " tiles, but the data block holds only " +
                   std::to_string(block) + " bytes (an FR file of a 1-bit picture holds no tiles)");
  }
  ReadResult result;
  const std::int64_t named_size = output_size(8, 8 * header.tiles_across, 8 * header.tiles_down);
  if (block > fr_data_block_length(named_size)) {
    result.data.warning = "the data block (" + std::to_string(block) + " bytes) is longer than " +
                          std::to_string(tiles) +
                          " tiles need: the header keeps only the low 8 bits of the tile counts, so a region "
                          "2048 pixels wide or high names fewer tiles than it has; drawing the " +
                          std::to_string(tiles) + " tiles it names";
  }
  for (int i = 0; i < 16; ++i) result.data.palette.words[static_cast<std::size_t>(i)] = word_at(bytes, kFrHeaderSize + 2 * i);
  result.data.tile_words.reserve(static_cast<std::size_t>(tiles * 16));
  for (std::int64_t i = 0; i < tiles * 16; ++i) result.data.tile_words.push_back(word_at(bytes, kFrDataStart + 2 * i));
  result.data.tiles_across = header.tiles_across;
  result.ok = true;
  return result;
}

}  // namespace tileconv::view
