// Reading converted data back: the arrays of a listing, or an FR file, as a
// palette and a sequence of tiles, and drawing them into a picture. Inputs
// are read from their files as they are parsed, so that no input is held
// twice, as its bytes and as its words.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "failure.h"
#include "output/machine_format.h"
#include "output/map_entry.h"
#include "platform.h"
#include "view/picture.h"

namespace tileconv::view {

// No input larger than this is read: it is refused before it is.
constexpr std::int64_t kMaxInputSize = std::int64_t{1} << 30;

// An input file: a regular file of at most kMaxInputSize bytes.
struct Input {
  platform::File file;
  std::int64_t length = 0;
};

// Opens `path` for reading; the reason it cannot be read, or "".
std::string open_input(const std::string& path, Input& input);

struct TileData {
  Palette palette;
  // Tiles of several palettes: all of them (`palette` the first), and each
  // tile's palette number; both empty for tiles of one palette.
  std::vector<Palette> palettes;
  std::vector<std::uint8_t> palette_of_tile;
  std::vector<std::uint16_t> tile_words;  // 16 per tile, in tile order
  int tiles_across = 0;                   // from an FR header; 0 when unknown
  std::string warning;                    // something the user should know, or empty
  // Tiles in a machine's format (a binary record's, or a listing's of a
  // format other than the design's) in place of tile_words and the
  // palettes' words: tile_bytes(format) bytes a tile as the machine reads
  // them, and every palette's colours as the machine shows them,
  // tile_colours(format) a palette, the palettes one after another.
  bool machine_form = false;
  TileFormat format;
  std::vector<unsigned char> machine_tiles;
  std::vector<ColourEntry> machine_colours;
};

// The tiles held, in either form.
std::size_t tile_count(const TileData& data);

// The palettes the tiles take where they take several; 0 where they take
// one, whose colours are every tile's.
std::size_t several_palettes(const TileData& data);

// The colours of a palette: 16 for the design's tiles, 2^BPP for a machine's.
int palette_size(const TileData& data);

// Each palette's colours, as a drawing shows them.
std::vector<std::vector<ColourEntry>> palette_colours(const TileData& data);

// The shades of tiles whose machine writes no colours (gb), and of a
// machine's tiles drawn without their palettes: 2^BPP greys from white at
// index 0 to black, evenly apart (at 2 bits 0xFF, 0xAA, 0x55, 0x00, each
// shade's 2 bits widened as a colour word's channel is).
std::vector<ColourEntry> machine_shades(const TileFormat& format);

struct ReadResult {
  bool ok = false;
  std::string error;
  TileData data;
};

// The palette and the tiles that the header of an FR file names.
ReadResult read_fr_file(const std::vector<std::uint8_t>& bytes);
ReadResult read_fr_file(Input& input);

// The whole of the file at `path` into `bytes`; false, with the reason
// (`missing` where there is no file there), where it cannot be read.
// A file that holds a compressed stream (kind=binary with compress=) gives
// the bytes it decompresses to, or false where its stream is damaged.
bool read_whole_file(const std::string& path, Failure missing, std::vector<unsigned char>& bytes,
                     std::string& error, Compression compression = Compression::none);

// A binary record's tiles file (kind=binary's TARGET): tile_bytes(format)
// bytes a tile, no header, or their stream in `compression`. Its palette
// is the format's shades until its palettes are read.
ReadResult read_tiles_file(const std::string& path, const TileFormat& format,
                           Compression compression = Compression::none);

// A binary record's palettes file (TARGET.pal, or palettes-out=) into
// `data`: colour words in `format`'s size and byte order, tile_colours() a
// palette, as many palettes as the file holds up to 256 colours in all,
// or their stream in the format's compress-palettes=.
// False, with the reason, where it cannot be read or holds no whole
// palettes.
bool read_colour_words_file(const std::string& path, const MachineFormat& format, TileData& data, std::string& error);

// A map's cells as the machine reads them: each its tile number, flips and
// palette number, from its map entry and, where the machine keeps some of
// them in a second map (attr-entry=), from its attribute entry, which gives
// the fields it has: the palette, the flips, and the tile number's bits
// above the map entry's tile field (gbc's VRAM bank).
struct AttributeMap {
  const MapEntryLayout* layout = nullptr;  // null: no attribute map
  const std::vector<std::uint32_t>* entries = nullptr;
};
std::vector<UnpackedEntry> map_cells(const std::vector<std::uint32_t>& entries, const MapEntryLayout& layout,
                                     const AttributeMap& attributes = {});

// One array of a listing: "short NAME[]={", its words, "};".
struct ListingArray {
  std::string name;
  std::vector<std::uint16_t> words;
  // A map array of "unsigned char", "unsigned short" or "unsigned long"
  // (in the short style; the const style's 16-bit map reads as `words`):
  // its entries, of up to 8 hex digits.
  bool entries_array = false;
  std::vector<std::uint32_t> entries;
};

// A binary map's entries, `layout`'s bytes each (or their stream in
// `compression`); false, with the reason, where it cannot be read or its
// length is no whole number of entries. `missing`: the failure where there
// is no file at `path`.
bool read_map_file(const std::string& path, const MapEntryLayout& layout, std::vector<std::uint32_t>& entries,
                   std::string& error, Failure missing = Failure::ViewNoMapFile,
                   Compression compression = Compression::none);

// The palettes file beside an FR file whose tiles take several palettes
// (TARGET.pal: 16 little-endian words a palette, up to 16 of them) into
// `data`, palette 0 its palette; and a palette map file (a byte a tile,
// its palette's number, or a binary record's stream of them in
// `compression`) into its tiles' palettes. False, with the reason, where
// they cannot be read or do not fit the tiles.
bool read_palettes_file(const std::string& path, TileData& data, std::string& error);
bool read_palette_map_file(const std::string& path, TileData& data, std::string& error,
                           Compression compression = Compression::none);

// `stream` decompressed as `compression` into `bytes`; false, with the
// decoder's reason and the byte of the stream where it goes wrong, the
// message naming `subject` (the array or file). A damaged stream is never
// read past its end.
bool decompress_data(Compression compression, std::span<const unsigned char> stream, const std::string& subject,
                     std::vector<unsigned char>& bytes, std::string& error);

// A map's entries from its array, whichever way it was read.
std::vector<std::uint32_t> entries_of(const ListingArray& array);

// A compressed array of the listing (a stream in `compression`, held as
// bytes or, where c-unit= is given, as its elements in c-order) replaced
// by the array it was written from: its data's entries of `entry_bits`
// bits each, in the byte order `little_endian` gives, as the uncompressed
// array would hold them. Nothing changes for Compression::none. False,
// with the reason, for an element beyond its unit, a damaged stream, or
// data of no whole number of entries.
bool decompress_array(ListingArray& array, Compression compression, const MachineFormat& format, int entry_bits,
                      bool little_endian, std::string& error);

// The picture a background's map draws: each cell's tile of `tileset`
// (its number less `tile_base`) flipped as its entry says, as tiles in the
// map's rows, which `width` cells across the region has. `entries` are in
// `order`. Where the tileset has several palettes, each cell takes the one
// its entry names (its number less `palette_base`). False, with the reason,
// for an entry naming no tile of the set, or no palette of it.
bool draw_map(const TileData& tileset, const std::vector<std::uint32_t>& entries, std::int64_t width,
              const MapEntryLayout& layout, const MapOrder& order, std::uint32_t tile_base, TileData& drawn,
              std::string& error, std::uint32_t palette_base = 0);

// A map's cells, `width` a row, taken from their `order` back into rows.
std::vector<UnpackedEntry> cells_in_rows(const std::vector<UnpackedEntry>& cells, std::int64_t width,
                                         const MapOrder& order);

// The same from the map's cells (map_cells), where an attribute map gives
// some of their fields.
bool draw_map_cells(const TileData& tileset, const std::vector<UnpackedEntry>& cells, std::int64_t width,
                    const MapOrder& order, std::uint32_t tile_base, TileData& drawn, std::string& error,
                    std::uint32_t palette_base = 0);

// Each tile's palette from a palette map (pal_map_NAME, a byte a tile);
// false, with the reason, for a map of another length or a number beyond
// the palettes.
bool take_palette_map(const ListingArray& map, TileData& data, std::string& error);

// A listing read line by line: the array being read, and where.
struct ListingParser {
  ListingArray array;
  std::int64_t declared = -1;  // the words the array declares, in the const style
  int entry_bits = 32;         // a map array's: the bits of its C type
  bool inside = false;
  long line_number = 0;
  std::string error;  // why the listing is not one, once it is known
};

// Takes one line (its line end removed or not); an array it completes goes
// to `done`. False, with parser.error, for a listing that is not one.
bool parse_listing_line(ListingParser& parser, const std::string& line, std::vector<ListingArray>& done);

// At the end of the listing: false, with parser.error, inside an array.
bool finish_listing(ListingParser& parser);

// Every array of a listing's text, in order; false, with the reason, for a
// listing that is not one.
bool read_listing_arrays(const std::string& text, std::vector<ListingArray>& arrays, std::string& error);

// The palette and tiles of the arrays `pal_NAME` and `NAME`: a palette
// array of 16 words, or of 16 for each of several palettes.
ReadResult tile_data_of(const ListingArray& palette, const ListingArray& tiles);

// The listing's arrays are in the design's format: its tiles, its colour
// words and tile words of 16 bits composed low byte first.
bool listing_in_design_format(const MachineFormat& format);

// The same in a machine's format: the palette array's colour words, 2^BPP a
// palette, up to 256 colours in all (none where the machine writes no
// colours: `palette` is not read), and the tile array's elements of
// c-unit bits, each its bytes in c-order, together the tiles' bytes.
ReadResult machine_tile_data_of(const ListingArray& palette, const ListingArray& tiles, const MachineFormat& format);

// The one or the other, as `format` is, the arrays it compresses
// decompressed first.
ReadResult tile_data_in(const ListingArray& palette, const ListingArray& tiles, const MachineFormat& format);

// The last arrays `pal_NAME` and `NAME` of a listing, and where it has one,
// the palette map `pal_map_NAME` that gives each tile its palette.
ReadResult read_listing(const std::string& text, const std::string& name, const MachineFormat& format = {});
ReadResult read_listing(Input& input, const std::string& name, const MachineFormat& format = {});

// The lines of an input file, read a block at a time.
struct LineReader {
  std::FILE* file = nullptr;
  std::vector<char> block;
  std::size_t start = 0;
  std::size_t end = 0;
  bool ended = false;
};

// The next line, without its LF; false at the end of the file.
bool next_line(LineReader& reader, std::string& line);

// A listing's arrays one after another, read from its file as they are
// asked for.
struct ListingStream {
  Input input;
  LineReader lines;
  ListingParser parser;
  std::vector<ListingArray> ready;  // read, not yet taken
  std::size_t next_ready = 0;
  bool ended = false;
};

// Opens the listing at `path`; the reason it cannot be read, or "".
std::string open_listing_stream(const std::string& path, ListingStream& stream);

// The next array; false at the end of the listing or, with `error`, where
// it is not a listing.
bool next_listing_array(ListingStream& stream, ListingArray& array, std::string& error);

struct DrawResult {
  bool ok = false;
  std::string error;
  PictureRows picture;  // draws from the tile data, which must outlive it
};

// `across` tiles per row, each pixel `scale` x `scale`; the colours are the
// palette's, each 4-bit channel v widened to v x 17. Tiles of several
// palettes are drawn in a picture of all their colours, 16 a palette, each
// tile's pixels in its own.
DrawResult draw_tiles(const TileData& data, int across, int scale);

}  // namespace tileconv::view
