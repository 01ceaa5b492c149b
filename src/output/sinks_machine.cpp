#include "output/machine_arrays.h"
#include "output/sinks.h"

namespace tileconv {
namespace {

std::vector<unsigned char> tile_bytes_of(const TileFormat& format, const std::vector<IndexTile>& tiles) {
  const auto size = static_cast<std::size_t>(tile_bytes(format));
  std::vector<unsigned char> bytes(tiles.size() * size);
  for (std::size_t t = 0; t < tiles.size(); ++t) encode_tile(format, tiles[t].data(), &bytes[t * size]);
  return bytes;
}

// Each palette's 2^BPP colour words, the entries it lacks word 0, and
// any beyond 2^BPP left out.
std::vector<std::uint32_t> colour_words_of(const MachineFormat& format,
                                           const std::vector<std::vector<ColourEntry>>& palettes) {
  const auto size = static_cast<std::size_t>(tile_colours(format.tiles));
  std::vector<std::uint32_t> words(palettes.size() * size, 0);
  for (std::size_t p = 0; p < palettes.size(); ++p) {
    const std::size_t given = std::min(size, palettes[p].size());
    for (std::size_t i = 0; i < given; ++i) words[p * size + i] = colour_word(format.colours, palettes[p][i]);
  }
  return words;
}

ArrayDeclaration declaration_of(const Sink& sink, std::string name, const char* c_type, std::size_t elements) {
  return {std::move(name), c_type, static_cast<std::int64_t>(elements), sink.style, sink.align, false};
}

std::vector<unsigned char> colour_bytes_of(const MachineFormat& format,
                                           const std::vector<std::vector<ColourEntry>>& palettes) {
  const std::vector<std::uint32_t> words = colour_words_of(format, palettes);
  const auto size = static_cast<std::size_t>(colour_word_bytes(format.colours));
  std::vector<unsigned char> bytes(words.size() * size);
  for (std::size_t i = 0; i < words.size(); ++i) put_colour_word_bytes(format.colours, words[i], &bytes[i * size]);
  return bytes;
}

// The sink of one of the record's arrays compressed as `kind`, the first
// of them defining the alignment macro where it is asked.
Sink compressed_sink(const Sink& sink, Compression kind, bool defines_align) {
  Sink compressed = sink;
  compressed.compression = kind;
  compressed.defines_align = defines_align;
  return compressed;
}

void put_palette_array(const Sink& sink, const MachineFormat& format,
                       const std::vector<std::vector<ColourEntry>>& palettes, bool defines_align,
                       CompressedSizes* sizes) {
  if (format.compress_palettes != Compression::none) {
    const std::int64_t bytes = put_data(compressed_sink(sink, format.compress_palettes, defines_align), sink.kind,
                                        "pal_" + sink.name, colour_bytes_of(format, palettes));
    if (sizes != nullptr) sizes->palettes = bytes;
    return;
  }
  const std::vector<std::uint32_t> words = colour_words_of(format, palettes);
  ArrayDeclaration array = declaration_of(sink, "pal_" + sink.name, c_type_of_colour_word(format.colours), words.size());
  array.defines_align = defines_align;
  const std::int64_t size = tile_colours(format.tiles);
  const auto count = static_cast<std::int64_t>(palettes.size());
  put_array(*sink.stream, array, words, colour_word_digits(format.colours), lines_of_groups(count, size, 8));
}

void put_tile_array(const Sink& sink, const MachineFormat& format, const std::vector<IndexTile>& tiles,
                    bool defines_align, CompressedSizes* sizes) {
  const std::vector<unsigned char> bytes = tile_bytes_of(format.tiles, tiles);
  if (format.compress_tiles != Compression::none) {
    const std::int64_t written =
        put_data(compressed_sink(sink, format.compress_tiles, defines_align), sink.kind, sink.name, bytes);
    if (sizes != nullptr) sizes->tiles = written;
    return;
  }
  const std::vector<std::uint32_t> elements = tile_elements_of(format, bytes.data(), bytes.size());
  ArrayDeclaration array = declaration_of(sink, sink.name, c_type_of_unit(format.c_unit), elements.size());
  array.defines_align = defines_align;
  const std::int64_t per_tile = tile_array_elements(format, 1);
  const auto count = static_cast<std::int64_t>(tiles.size());
  put_array(*sink.stream, array, elements, format.c_unit / 4,
            lines_of_groups(count, per_tile, tile_elements_per_line(format)));
}

}  // namespace

void put_machine_tileset(const Sink& sink, const MachineFormat& format, const std::vector<IndexTile>& tiles,
                         const std::vector<std::vector<ColourEntry>>& palettes, CompressedSizes* sizes) {
  if (sink.kind == SinkKind::TilesFile) {
    const std::int64_t written = put_data(compressed_sink(sink, format.compress_tiles, false), SinkKind::TilesFile,
                                          sink.name, tile_bytes_of(format.tiles, tiles));
    if (sizes != nullptr) sizes->tiles = written;
    return;
  }
  if (sink.kind != SinkKind::ListingArrays) return;
  bool defines_align = sink.defines_align;
  if (format.writes_colours) {
    put_palette_array(sink, format, palettes, defines_align, sizes);
    defines_align = false;
  }
  put_tile_array(sink, format, tiles, defines_align, sizes);
}

std::int64_t put_machine_palettes(const Sink& sink, const MachineFormat& format,
                                  const std::vector<std::vector<ColourEntry>>& palettes) {
  if (sink.kind != SinkKind::PalettesFile || !format.writes_colours) return 0;
  return put_data(compressed_sink(sink, format.compress_palettes, false), SinkKind::PalettesFile, sink.name,
                  colour_bytes_of(format, palettes));
}

}  // namespace tileconv
