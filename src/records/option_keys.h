// The options a record may be given, one table of them: each key once,
// with its name in a job list of format 2 and on the command line, what its
// value reads as, the texts that say what a value may be, and whether a
// `set` line may give it. The job list, the command line of both programs
// and a record's settings all read a key through its line here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "convert/sheets.h"
#include "convert/tile_set.h"
#include "listing_style.h"
#include "output/machine_format.h"
#include "output/machines.h"
#include "output/map_entry.h"

namespace tileconv {

// The keys, each a line of kOptionKeys (option_keys.cpp) in this order.
enum class RecordOptionKey : unsigned char {
  CStyle, Palette, Strict, Tiles, Blank, MapEntry, TileBase, PaletteBase, MapOrder, Map, Tileset, Palettes, Colour0,
  TileFormat, ColourFormat, AttrEntry, Machine, Kind, PalettesOut, AttrMap, CUnit, COrder, CAlign,
  FrameSize, FrameLayout, Metatiles, MetatileEntry, MetatilesFlip, Meta, MapSize, MapFill, PaletteBanks, ShareTiles,
  // compress= before the keys of each kind of data, so that at one level
  // theirs win whatever the order on the line.
  Compress, CompressTiles, CompressMap, CompressPalettes
};
inline constexpr std::size_t kRecordOptionKeyCount = static_cast<std::size_t>(RecordOptionKey::CompressPalettes) + 1;

// A key's value as read, of the one type its key reads as: a path for
// palette=, map=, tileset=, palettes-out= and attr-map= (empty for none),
// yes for strict=, first for blank= and big for c-order= (true), a style,
// a choice of tiles, a layout of a map or attribute entry, a base or a
// colour (0xRRGGBB), an order, a count of palettes, the bits of c-unit= or
// the bytes of c-align=, a tile format, a colour format, a machine, a kind
// of output, the size of a frame, a metatile or a map, a frame layout, a
// kind of compression.
using OptionValue = std::variant<std::string, bool, ListingStyle, TileChoice, MapEntryLayout, std::uint32_t, MapOrder,
                                 int, TileFormat, ColourFormat, const Machine*, OutputChoice, FrameSize, FrameLayout,
                                 MetatileSize, MapSize, Compression>;

// One option of a record as its list gives it: a `set` line's or its own.
struct RecordOption {
  RecordOptionKey key = RecordOptionKey::CStyle;
  OptionValue value;
  // Where the value stands (the key, for a bare `strict`), for the
  // messages: a line of the list and its column in characters.
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  // A set line's default rather than the record's own: machine= gives its
  // formats at the level it stands at, below the record's own keys.
  bool from_set = false;
  bool operator==(const RecordOption&) const = default;
};

// A record's options, whole: the `set` defaults before it folded in, its
// own over them; at most one a key, in the order of the keys.
using RecordOptions = std::vector<RecordOption>;

// The option of `key` among `options`, or null.
const RecordOption* find_option(const RecordOptions& options, RecordOptionKey key);

// The option in its place among `options`, over one of the same key.
void put_option(RecordOptions& options, const RecordOption& option);

// How the command line gives a key: as --KEY=VALUE, read and refused as the
// list's is; as the run's own option of that name (job_options.h: a
// --palette file is read once for the run, --strict takes no value); or
// not at all.
enum class OnCommandLine { AsKey, RunOption, No };

// Reads a value of its key into `value`; false for a value it does not
// take, with the reason in `why` where it gives one.
using OptionReader = bool (*)(std::string_view text, OptionValue& value, std::string& why);

struct OptionKey {
  RecordOptionKey key;
  const char* name;  // KEY= in the list, --KEY= on the command line
  OptionReader read;
  // What a value may be, for the messages: the choices (in the order of
  // what they read as), or for a value of another kind a text of it.
  std::span<const std::string_view> choices;
  std::string_view takes;
  // What the command line's refusal says after "option '--KEY' ", where
  // neither the choices nor the reader's reason say it.
  std::string_view needs;
  OnCommandLine command_line;
  bool on_set_lines;  // a set line may give it, as the records' default
  const char* bare;   // the value of the key written alone, or null where it needs one
};

// The line of `key`, and of the key named `name` (null for none).
const OptionKey& option_key(RecordOptionKey key);
const OptionKey* option_key_named(std::string_view name);

// Every line, in the order of the keys.
std::span<const OptionKey> option_keys();

// What a bad value's fault in the list shows the key takes: "short|const".
std::string values_taken(const OptionKey& key);

// The command line's refusal of a value of `key`, with the reader's
// reason `why` (or none): "option '--tiles' needs every, unique, ...".
std::string command_line_refusal(const OptionKey& key, const std::string& why);

// blank=: the choices, first (true) and none.
inline constexpr std::string_view kBlankChoices[] = {"first", "none"};

// kind=: the choices, in the order of OutputChoice after ByName.
inline constexpr std::string_view kKindChoices[] = {"listing", "fr", "binary"};

}  // namespace tileconv
