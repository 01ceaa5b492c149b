#include "output/sinks.h"

#include <algorithm>
#include <new>

#include "output/compression.h"
#include "output/lz4_block.h"
#include "output/machine_arrays.h"

namespace tileconv {

void put_tileset(const Sink& sink, const std::vector<TileRows>& tiles, const std::vector<Palette>& palettes,
                 unsigned char mode_letter) {
  if (sink.kind == SinkKind::FrFile) return put_fr_tileset(*sink.stream, tiles, mode_letter, palettes.front());
  if (sink.kind != SinkKind::ListingArrays) return;
  ListingWriter writer(*sink.stream, sink.name, sink.style, static_cast<std::int64_t>(tiles.size()) * 16);
  writer.put_palettes(palettes);
  writer.begin_tiles();
  for (const TileRows& tile : tiles) send_tile(writer, tile.data());
  writer.close_tile_array();
}

namespace {

// The stream of `bytes` in `kind`. The BIOS kinds' 24-bit size holds at
// most 16 MiB, which no machine's memory comes near; beyond it the record
// is turned away as for memory it cannot have.
std::vector<unsigned char> stream_of(Compression kind, const std::vector<unsigned char>& bytes) {
  if (kind == Compression::lz4) return lz4_compress(bytes);
  std::vector<unsigned char> stream;
  std::string error;
  if (!bios_compress(kind, bytes, stream, error)) throw std::bad_alloc();
  return stream;
}

// The bytes a line of a compressed array holds: 16, as a line of the
// design's tile words does.
constexpr std::int64_t kCompressedBytesPerLine = 16;

}  // namespace

std::int64_t put_data(const Sink& sink, SinkKind file_kind, const std::string& name,
                      const std::vector<unsigned char>& bytes) {
  const bool compressed = sink.compression != Compression::none;
  if (sink.kind != SinkKind::ListingArrays) {
    if (sink.kind != file_kind) return 0;
    if (!compressed) {
      put_bytes(*sink.stream, bytes.data(), bytes.size());
      return 0;
    }
    const std::vector<unsigned char> stream = stream_of(sink.compression, bytes);
    put_bytes(*sink.stream, stream.data(), stream.size());
    return static_cast<std::int64_t>(stream.size());
  }
  const std::vector<unsigned char> stream = compressed ? stream_of(sink.compression, bytes) : bytes;
  MachineFormat units;
  units.c_unit = sink.compressed_unit;
  units.c_big_endian = sink.compressed_big_endian;
  const std::vector<std::uint32_t> elements = tile_elements_of(units, stream.data(), stream.size());
  const auto count = static_cast<std::int64_t>(elements.size());
  // The BIOS's calls read their streams from a word boundary.
  const ArrayDeclaration array{name, c_type_of_unit(units.c_unit), count, sink.style, std::max(sink.align, 4),
                               sink.defines_align};
  const std::int64_t per_line = kCompressedBytesPerLine / (units.c_unit / 8);
  put_array(*sink.stream, array, elements, units.c_unit / 4, lines_of_groups(1, count, per_line));
  return compressed ? static_cast<std::int64_t>(stream.size()) : 0;
}

namespace {

// A map's entries, or its attribute map's: a file of `file_kind`, the
// entries in the layout's byte order, or the listing's array.
std::int64_t put_entries(const Sink& sink, SinkKind file_kind, const MapEntryLayout& entry, const OrderedMap& map) {
  if (sink.compression != Compression::none) {
    const auto size = static_cast<std::size_t>(entry_bytes(entry));
    std::vector<unsigned char> bytes(map.entries.size() * size);
    for (std::size_t i = 0; i < map.entries.size(); ++i) put_entry_bytes(entry, map.entries[i], &bytes[i * size]);
    return put_data(sink, file_kind, sink.name, bytes);
  }
  if (sink.kind == SinkKind::ListingArrays) {
    const ArrayDeclaration array{sink.name, c_type_of_entry(entry), static_cast<std::int64_t>(map.entries.size()),
                                 sink.style, sink.align, sink.defines_align};
    put_array(*sink.stream, array, map.entries, entry_digits(entry), map.lines);
    return 0;
  }
  if (sink.kind != file_kind) return 0;
  const auto size = static_cast<std::size_t>(entry_bytes(entry));
  std::vector<unsigned char> bytes(map.entries.size() * size);
  for (std::size_t i = 0; i < map.entries.size(); ++i) put_entry_bytes(entry, map.entries[i], &bytes[i * size]);
  put_bytes(*sink.stream, bytes.data(), bytes.size());
  return 0;
}

}  // namespace

std::int64_t put_map(const Sink& sink, const MapEntryLayout& entry, const OrderedMap& map) {
  return put_entries(sink, SinkKind::MapFile, entry, map);
}

std::int64_t put_attribute_map(const Sink& sink, const MapEntryLayout& entry, const OrderedMap& map) {
  return put_entries(sink, SinkKind::AttrMapFile, entry, map);
}

std::int64_t put_palette_map(const Sink& sink, const std::vector<int>& palette_of_cell, std::int64_t across) {
  if (sink.compression != Compression::none) {
    const std::vector<unsigned char> bytes(palette_of_cell.begin(), palette_of_cell.end());
    return put_data(sink, SinkKind::PaletteMapFile, sink.name, bytes);
  }
  if (sink.kind == SinkKind::ListingArrays) {
    const std::vector<std::uint32_t> numbers(palette_of_cell.begin(), palette_of_cell.end());
    const std::vector<std::int64_t> lines(numbers.size() / static_cast<std::size_t>(across), across);
    const ArrayDeclaration array{sink.name, "unsigned char", static_cast<std::int64_t>(numbers.size()), sink.style,
                                 sink.align, sink.defines_align};
    put_array(*sink.stream, array, numbers, 2, lines);
    return 0;
  }
  if (sink.kind != SinkKind::PaletteMapFile) return 0;
  for (const int palette : palette_of_cell) {
    const auto byte = static_cast<unsigned char>(palette);
    put_bytes(*sink.stream, &byte, 1);
  }
  return 0;
}

void put_frame_counts(const Sink& sink, std::int64_t frames, std::int64_t frame_tiles) {
  if (sink.kind != SinkKind::ListingArrays) return;
  std::string text = "#define ";
  text += sink.name;
  text += "_FRAMES ";
  text += std::to_string(frames);
  text += "\r\n#define ";
  text += sink.name;
  text += "_FRAME_TILES ";
  text += std::to_string(frame_tiles);
  text += "\r\n";
  put_bytes(*sink.stream, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

void put_palettes(const Sink& sink, const std::vector<Palette>& palettes) {
  if (sink.kind != SinkKind::PalettesFile) return;
  for (const Palette& palette : palettes) {
    for (const std::uint16_t word : palette.words) {
      const unsigned char bytes[2] = {static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 8)};
      put_bytes(*sink.stream, bytes, 2);
    }
  }
}

}  // namespace tileconv
