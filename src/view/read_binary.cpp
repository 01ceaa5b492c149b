// A binary record's files (kind=binary): its tiles, palettes and attribute
// map as the machine reads them, no header, their layouts given by the
// same keys as the record's or by --machine=, each file the stream of its
// data where the record compresses them.
#include "view/failure_text.h"
#include "view/tile_data.h"

namespace tileconv::view {

// A picture tileview draws has at most 256 colours, as an indexed PNG and
// an 8-bit BMP hold: every palette of a binary record together.
constexpr std::size_t kMostColours = 256;

ReadResult read_tiles_file(const std::string& path, const TileFormat& format, Compression compression) {
  ReadResult result;
  std::vector<unsigned char> bytes;
  if (!read_whole_file(path, Failure::ViewNoTilesFile, bytes, result.error, compression)) return result;
  const auto size = static_cast<std::size_t>(tile_bytes(format));
  if (bytes.size() % size != 0) {
    FailureDetail detail;
    detail.file_length = static_cast<std::int64_t>(bytes.size());
    detail.needed = static_cast<std::int64_t>(size);
    result.error = failure_text(Failure::ViewTilesFileLength, path, detail);
    return result;
  }
  result.data.machine_form = true;
  result.data.format = format;
  result.data.machine_tiles = std::move(bytes);
  result.data.machine_colours = machine_shades(format);
  result.ok = true;
  return result;
}

bool read_colour_words_file(const std::string& path, const MachineFormat& format, TileData& data, std::string& error) {
  std::vector<unsigned char> bytes;
  if (!read_whole_file(path, Failure::ViewNoPalettesFile, bytes, error, format.compress_palettes)) return false;
  const auto colours = static_cast<std::size_t>(tile_colours(format.tiles));
  const auto word = static_cast<std::size_t>(colour_word_bytes(format.colours));
  const std::size_t palette = colours * word;
  if (bytes.empty() || bytes.size() % palette != 0 || bytes.size() / word > kMostColours) {
    FailureDetail detail;
    detail.file_length = static_cast<std::int64_t>(bytes.size());
    detail.needed = static_cast<std::int64_t>(palette);
    detail.palettes = static_cast<std::int64_t>(kMostColours / colours);
    error = failure_text(Failure::ViewColourWordsFileLength, path, detail);
    return false;
  }
  data.machine_colours.clear();
  for (std::size_t at = 0; at < bytes.size(); at += word) {
    data.machine_colours.push_back(colour_of_word(format.colours, colour_word_of_bytes(format.colours, &bytes[at])));
  }
  return true;
}

}  // namespace tileconv::view
