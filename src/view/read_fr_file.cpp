#include <algorithm>
#include <cstring>
#include <functional>

#include "output/fr_layout.h"
#include "output/output_modes.h"
#include "view/failure_text.h"
#include "view/tile_data.h"

namespace tileconv::view {
namespace {

// Reads `count` bytes at `offset` of the FR file; false when it cannot.
using ReadAt = std::function<bool(std::int64_t offset, std::size_t count, std::uint8_t* out)>;

ReadResult failure(const std::string& error) {
  ReadResult result;
  result.error = error;
  return result;
}

std::uint16_t word_at(const std::uint8_t* bytes) { return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)); }

// The failures that name the tiles of an FR header and the bytes of its
// data block.
FailureDetail tiles_and_block(std::int64_t tiles, std::int64_t block) {
  FailureDetail detail;
  detail.tiles = tiles;
  detail.block_bytes = block;
  return detail;
}

// The tile words of `tiles` tiles from the data block, a block at a time.
bool read_tile_words(const ReadAt& read_at, std::int64_t tiles, std::vector<std::uint16_t>& words) {
  std::vector<std::uint8_t> block(std::size_t{1} << 16);
  const std::int64_t bytes = tiles * kFrTileSize;
  words.reserve(static_cast<std::size_t>(bytes / 2));
  for (std::int64_t done = 0; done < bytes;) {
    const auto now = static_cast<std::size_t>(std::min<std::int64_t>(bytes - done, static_cast<std::int64_t>(block.size())));
    if (!read_at(kFrDataStart + done, now, block.data())) return false;
    for (std::size_t i = 0; i < now; i += 2) words.push_back(word_at(block.data() + i));
    done += static_cast<std::int64_t>(now);
  }
  return true;
}

ReadResult read_fr(std::int64_t length, const ReadAt& read_at) {
  FailureDetail detail;
  detail.file_length = length;
  if (length < kFrDataStart) {
    detail.needed = kFrDataStart;
    return failure(failure_text(Failure::ViewFrFileTooShort, "", detail));
  }
  std::uint8_t start[kFrDataStart];
  if (!read_at(0, sizeof start, start)) return failure(failure_text(Failure::ViewFrFileNotRead));
  const FrHeader header = decode_fr_header(start);
  if (header.magic != FrHeader{}.magic || header.kind != FrHeader{}.kind) {
    return failure(failure_text(Failure::ViewFrFileNoMagic));
  }
  const std::int64_t buffer_size = fr_output_size_of_file(length);
  if (header.size_paragraphs != fr_size_paragraphs(buffer_size)) {
    detail.size_field = header.size_paragraphs;
    return failure(failure_text(Failure::ViewFrFileSizeField, "", detail));
  }
  const std::int64_t tiles = std::int64_t{header.tiles_across} * header.tiles_down;
  const std::int64_t block = fr_data_block_length(buffer_size);
  if (tiles * kFrTileSize > block) {
    return failure(failure_text(Failure::ViewFrFileTilesBeyondData, "", tiles_and_block(tiles, block)));
  }
  ReadResult result;
  const std::int64_t named_size = output_size(true, 8 * header.tiles_across, 8 * header.tiles_down);
  if (block > fr_data_block_length(named_size)) {
    result.data.warning = failure_text(Failure::ViewFrTileCountsWrapped, "", tiles_and_block(tiles, block));
  }
  for (int i = 0; i < 16; ++i) result.data.palette.words[static_cast<std::size_t>(i)] = word_at(start + kFrHeaderSize + 2 * i);
  if (!read_tile_words(read_at, tiles, result.data.tile_words)) return failure(failure_text(Failure::ViewFrFileNotRead));
  result.data.tiles_across = header.tiles_across;
  result.ok = true;
  return result;
}

}  // namespace

ReadResult read_fr_file(const std::vector<std::uint8_t>& bytes) {
  const auto length = static_cast<std::int64_t>(bytes.size());
  return read_fr(length, [&bytes, length](std::int64_t offset, std::size_t count, std::uint8_t* out) {
    if (offset < 0 || offset + static_cast<std::int64_t>(count) > length) return false;
    std::memcpy(out, bytes.data() + offset, count);
    return true;
  });
}

ReadResult read_fr_file(Input& input) {
  std::FILE* file = input.file.get();
  return read_fr(input.length, [file](std::int64_t offset, std::size_t count, std::uint8_t* out) {
    return platform::read_at(file, offset, out, count);
  });
}

bool read_map_file(const std::string& path, const MapEntryLayout& layout, std::vector<std::uint32_t>& entries,
                   std::string& error, Failure missing, Compression compression) {
  std::vector<unsigned char> bytes;
  if (!read_whole_file(path, missing, bytes, error, compression)) return false;
  const auto size = static_cast<std::size_t>(entry_bytes(layout));
  if (bytes.size() % size != 0) {
    FailureDetail detail;
    detail.file_length = static_cast<std::int64_t>(bytes.size());
    detail.entry_bytes = static_cast<std::int64_t>(size);
    error = failure_text(Failure::ViewMapFileLength, path, detail);
    return false;
  }
  for (std::size_t at = 0; at + size <= bytes.size(); at += size) entries.push_back(entry_of_bytes(layout, &bytes[at]));
  return true;
}

bool read_whole_file(const std::string& path, Failure missing, std::vector<unsigned char>& bytes, std::string& error,
                     Compression compression) {
  Input input;
  error = open_input(path, input);
  if (input.file == nullptr) error = failure_text(missing, path);
  if (!error.empty()) return false;
  bytes.resize(static_cast<std::size_t>(input.length));
  if (std::fread(bytes.data(), 1, bytes.size(), input.file.get()) != bytes.size()) {
    error = failure_text(Failure::CannotRead, path);
    return false;
  }
  if (compression == Compression::none) return true;
  const std::vector<unsigned char> stream = std::move(bytes);
  return decompress_data(compression, stream, path, bytes, error);
}

bool read_palettes_file(const std::string& path, TileData& data, std::string& error) {
  std::vector<unsigned char> bytes;
  if (!read_whole_file(path, Failure::ViewNoPalettesFile, bytes, error)) return false;
  if (bytes.empty() || bytes.size() % 32 != 0 || bytes.size() > 32 * 16) {
    FailureDetail detail;
    detail.file_length = static_cast<std::int64_t>(bytes.size());
    error = failure_text(Failure::ViewPalettesFileLength, path, detail);
    return false;
  }
  data.palettes.clear();
  for (std::size_t at = 0; at < bytes.size(); at += 32) {
    Palette& palette = data.palettes.emplace_back();
    for (std::size_t i = 0; i < 16; ++i) {
      palette.words[i] = static_cast<std::uint16_t>(bytes[at + 2 * i] | (bytes[at + 2 * i + 1] << 8));
    }
  }
  data.palette = data.palettes.front();
  return true;
}

bool read_palette_map_file(const std::string& path, TileData& data, std::string& error, Compression compression) {
  std::vector<unsigned char> bytes;
  if (!read_whole_file(path, Failure::ViewNoPaletteMapFile, bytes, error, compression)) return false;
  ListingArray map;
  map.name = path;
  map.entries_array = true;
  map.entries.assign(bytes.begin(), bytes.end());
  return take_palette_map(map, data, error);
}

}  // namespace tileconv::view
