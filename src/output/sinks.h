// Where a record's outputs are written, by the kind of file that holds
// them: the listing's C arrays, an FR file, a map file, a palette map file
// or a palettes file. The record's way hands each planned output its data
// (tiles held or streamed, a map, a palette map, palettes); the sink knows
// how its kind of file holds them. Adding an output kind is a kind here and
// the functions that write it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "convert/tile_set.h"
#include "listing_style.h"
#include "output/fr_file.h"
#include "output/fr_layout.h"
#include "output/listing_writer.h"
#include "output/machine_format.h"
#include "output/map_entry.h"
#include "output/out_stream.h"

namespace tileconv {

enum class SinkKind {
  None,            // tileview's look: nothing is written
  ListingArrays,   // C arrays appended to the listing
  FrFile,          // an FR file: a record's tiles, or a tileset's grid
  MapFile,         // map entries, entry_bytes each, little-endian
  PaletteMapFile,  // a palette number a cell, a byte each
  PalettesFile,    // 16 little-endian words a palette; a machine's colour words in their order
  TilesFile,       // a binary record's tiles, the bytes as the machine reads them
  AttrMapFile,     // a binary record's attribute map, entries as a map file's
};

struct Sink {
  SinkKind kind = SinkKind::None;
  OutStream* stream = nullptr;  // the listing, or the file's temporary file
  // In the listing: the array's name; for tiles the name of their pair of
  // arrays, pal_NAME and NAME.
  std::string name;
  ListingStyle style = ListingStyle::Short;
  // In the listing, c-align=: every array aligned to `align` bytes (0:
  // none asked), the record's first array defining the macro that does it.
  int align = 0;
  bool defines_align = false;
  // The stream its data are written in (compress-map= for the maps,
  // compress-palettes= for a palettes file), and in the listing the
  // elements of a compressed array: bytes, or c-unit='s in c-order.
  Compression compression = Compression::none;
  int compressed_unit = 8;
  bool compressed_big_endian = false;
};

// Bytes written as `sink` asks: raw, or compressed (with the stream's
// header, padded to 4 bytes); into its file (where it is of `file_kind`),
// or in the listing as the array `name`, aligned to 4 where compressed
// ("unsigned char NAME[]={", or of c-unit elements). The compressed
// length, 0 where they went raw or nowhere.
std::int64_t put_data(const Sink& sink, SinkKind file_kind, const std::string& name,
                      const std::vector<unsigned char>& bytes);

// What a record wrote compressed: each array's or file's bytes (0 for
// raw), for the header's ARRAY_BYTES.
struct CompressedSizes {
  std::int64_t tiles = 0;
  std::int64_t palettes = 0;
  std::int64_t map = 0;
  std::int64_t attr_map = 0;
  std::int64_t palette_map = 0;
  std::int64_t metatiles = 0;
};

// A conversion that goes nowhere: it still tells what the record met, and
// fills the palette.
struct NoSink final : ConversionSink {
  void begin_palette() override {}
  void put_palette_word(int, std::uint16_t) override {}
  void end_palette() override {}
  void begin_tiles() override {}
  void begin_tile() override {}
  void put_tile_word(std::uint16_t) override {}
  void end_tile() override {}
};

// A tileset held whole: an FR file's grid under the first palette and the
// mode letter; in the listing, the palette array of all the palettes and
// the tile array.
void put_tileset(const Sink& sink, const std::vector<TileRows>& tiles, const std::vector<Palette>& palettes,
                 unsigned char mode_letter);

// A background's map: a file of entries, or the listing's array of C's
// type for the entry, a line for each of the map's lines.
std::int64_t put_map(const Sink& sink, const MapEntryLayout& entry, const OrderedMap& map);

// Each cell's palette number: a byte each in a file, or the listing's
// array of unsigned char, a line a row of `across` cells.
std::int64_t put_palette_map(const Sink& sink, const std::vector<int>& palette_of_cell, std::int64_t across);

// A sheet's frames: in the listing, NAME_FRAMES and NAME_FRAME_TILES
// defined before its arrays.
void put_frame_counts(const Sink& sink, std::int64_t frames, std::int64_t frame_tiles);

// All the palettes, 16 little-endian words each.
void put_palettes(const Sink& sink, const std::vector<Palette>& palettes);

// A record's data in its machine's format (a record of any format but the
// design's own, or of kind=binary):
//
// Its tiles, each as pixel indices below 2^BPP, laid out by the format's
// tile layout: a binary file of the bytes as the machine reads them; in
// the listing the tile array NAME of c-unit elements composed in c-order
// (c-align where asked), and before it the palette array pal_NAME of the
// colour words as numbers, 2^BPP a palette (none where the format writes
// no colours). Each tile begins a line of the tile array, a line holds at
// most 32 bytes of tile in at most 16 elements; the palette array has a
// line a palette, of at most 8 words.
//
// Compressed (compress-tiles=, compress-palettes=), each array or file
// holds the stream of those bytes instead (put_data). The sizes of the
// streams go to `sizes` where given.
void put_machine_tileset(const Sink& sink, const MachineFormat& format, const std::vector<IndexTile>& tiles,
                         const std::vector<std::vector<ColourEntry>>& palettes, CompressedSizes* sizes = nullptr);

// Its palettes, each of 2^BPP colour words (an 8-bit tile's one of 256),
// the entries a palette lacks word 0: a binary file of the words in their
// byte order. Nothing where the format writes no colours.
std::int64_t put_machine_palettes(const Sink& sink, const MachineFormat& format,
                                  const std::vector<std::vector<ColourEntry>>& palettes);

// Its attribute map, entry for entry beside its map, in the attribute
// entry's layout: a file of entries, or the listing's array.
std::int64_t put_attribute_map(const Sink& sink, const MapEntryLayout& entry, const OrderedMap& map);

// Tiles written as the conversion hands them out, none held.
struct StreamedTiles {
  std::int64_t output_size = 0;  // an FR file's
  std::int32_t width = 0;        // the record's region, for an FR header
  std::int32_t height = 0;
  unsigned char mode_letter = 'A';
  std::int64_t tile_words = 0;  // the listing's tile array, which the const style declares
  // One palette: the one the conversion fills. Several: all of them, each
  // tile already in its own (the FR file takes the first, the listing's
  // palette array all); null for one.
  const Palette* palette = nullptr;
  const std::vector<Palette>* palettes = nullptr;
};

// Runs `convert(writer)` with the writer of the sink's kind; `convert`
// returns false where the tiles stopped short, and the file is then left
// unfinished, for the caller to throw away. tileview's look converts one
// palette's tiles into nothing, and does not go over several palettes'
// tiles again.
template <class Convert>
void stream_tiles(const Sink& sink, const StreamedTiles& shape, Convert&& convert) {
  const bool several = shape.palettes != nullptr;
  switch (sink.kind) {
    case SinkKind::FrFile: {
      const auto size = static_cast<std::int32_t>(shape.output_size);
      const Palette& palette = several ? shape.palettes->front() : *shape.palette;
      FrFileWriter writer(*sink.stream, fr_header_of(size, shape.width, shape.height, shape.mode_letter),
                          fr_data_block_length(size), palette);
      if (several) writer.begin_tiles();
      if (convert(writer)) writer.finish();
      return;
    }
    case SinkKind::ListingArrays: {
      ListingWriter writer(*sink.stream, sink.name, sink.style, shape.tile_words);
      if (several) {
        writer.put_palettes(*shape.palettes);
        writer.begin_tiles();
      }
      if (convert(writer)) writer.close_tile_array();
      return;
    }
    default: {
      if (several) return;
      NoSink none;
      convert(none);
      return;
    }
  }
}

}  // namespace tileconv
