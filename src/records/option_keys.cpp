#include "records/option_keys.h"

#include <algorithm>
#include <iterator>

#include "records/background_settings.h"
#include "text.h"

namespace tileconv {
namespace {

constexpr std::string_view kYesNo[] = {"yes", "no"};

bool read_path(std::string_view text, OptionValue& value, std::string&) {
  value = std::string(text);
  return true;
}

bool yes_of(std::string_view text, bool& yes) {
  const int at = index_among(kYesNo, text);
  yes = at == 0;
  return at >= 0;
}

bool blank_first_of(std::string_view text, bool& first) {
  const int at = index_among(kBlankChoices, text);
  first = at == 0;
  return at >= 0;
}

// A value that `parse` reads as a T, and gives no reason against.
template <typename T, bool (*parse)(std::string_view, T&)>
bool read_as(std::string_view text, OptionValue& value, std::string&) {
  T read{};
  if (!parse(text, read)) return false;
  value = std::move(read);
  return true;
}

// A value that `parse` reads as a T, or refuses with its reason.
template <typename T, bool (*parse)(std::string_view, T&, std::string&)>
bool read_with_reason(std::string_view text, OptionValue& value, std::string& why) {
  T read{};
  if (!parse(text, read, why)) return false;
  value = std::move(read);
  return true;
}

bool machine_of(std::string_view text, const Machine*& machine) {
  machine = machine_named(text);
  return machine != nullptr;
}

bool kind_of(std::string_view text, OutputChoice& kind) {
  const int at = index_among(kKindChoices, text);
  if (at < 0) return false;
  kind = static_cast<OutputChoice>(at + 1);
  return true;
}

constexpr std::string_view kCUnits[] = {"8", "16", "32"};
constexpr std::string_view kCOrders[] = {"little", "big"};

bool c_unit_of(std::string_view text, int& bits) {
  const int at = index_among(kCUnits, text);
  if (at < 0) return false;
  bits = 8 << at;
  return true;
}

bool big_endian_of(std::string_view text, bool& big) {
  const int at = index_among(kCOrders, text);
  big = at == 1;
  return at >= 0;
}

// c-align=: a power of two of bytes, 1 to 4096 (a page), as written: no
// zero leads it. Beyond a page no machine's copies ask for more, and every
// compiler the listing is for takes it.
bool c_align_of(std::string_view text, int& bytes) {
  std::int64_t value = 0;
  if (read_number(text, {false, 4, 1, 4096}, value) != NumberRead::Stored || text[0] == '0') return false;
  if ((value & (value - 1)) != 0) return false;
  bytes = static_cast<int>(value);
  return true;
}

// WxH: two numbers from `least` to `most`, each a multiple of `step`,
// written without a zero before them.
bool size_of(std::string_view text, std::int64_t least, std::int64_t most, std::int64_t step, std::int64_t& across,
             std::int64_t& down) {
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return false;
  const NumberForm form{false, 5, least, most};
  const std::string_view a = text.substr(0, x);
  const std::string_view b = text.substr(x + 1);
  if (a.empty() || b.empty() || a[0] == '0' || b[0] == '0') return false;
  if (read_number(a, form, across) != NumberRead::Stored || read_number(b, form, down) != NumberRead::Stored) {
    return false;
  }
  return across % step == 0 && down % step == 0;
}

// frame-size=: pixels, multiples of 8 up to 4096, kept as cells.
bool frame_size_of(std::string_view text, FrameSize& size) {
  if (!size_of(text, 8, 4096, 8, size.across, size.down)) return false;
  size.across /= 8;
  size.down /= 8;
  return true;
}

// frame-layout=: 1d, or 2d:N of a grid 1 to 1024 tiles wide.
bool frame_layout_of(std::string_view text, FrameLayout& layout) {
  if (text == "1d") {
    layout = {};
    return true;
  }
  constexpr std::string_view kGrid = "2d:";
  if (text.substr(0, kGrid.size()) != kGrid) return false;
  const std::string_view width = text.substr(kGrid.size());
  if (width.empty() || width[0] == '0') return false;
  return read_number(width, {false, 4, 1, 1024}, layout.grid_across) == NumberRead::Stored;
}

// metatiles=: cells, 1 to 64 each way.
bool metatile_size_of(std::string_view text, MetatileSize& size) {
  return size_of(text, 1, 64, 1, size.across, size.down);
}

// map-size=: entries, 1 to 4096 each way.
bool map_size_of(std::string_view text, MapSize& size) { return size_of(text, 1, 4096, 1, size.across, size.down); }

// compress= and the rest: the kinds in the order of Compression.
constexpr std::string_view kCompressionNames[] = {"none",  "lz77",     "lz77-vram", "lz11",
                                                  "rle",   "huffman4", "huffman8",  "lz4"};

bool compression_of(std::string_view text, Compression& kind) { return compression_named(text, kind); }

constexpr std::string_view kBaseNeeds = "needs a number from 0 to 4294967295";
constexpr std::string_view kPathTakes = "NAME|FILE";
constexpr std::string_view kEntryTakes = "SIZE,tile:LOW-HIGH,hflip:BIT,vflip:BIT,palette:LOW-HIGH,bits:LOW-HIGH=VALUE";
using Key = RecordOptionKey;
using Given = OnCommandLine;

// Every key a record may be given: a later one is a line here and a value
// of RecordOptionKey.
constexpr OptionKey kOptionKeys[] = {
    {Key::CStyle, "c-style", read_as<ListingStyle, listing_style_of>, kListingStyleNames, {}, {}, Given::RunOption,
     true, nullptr},
    {Key::Palette, "palette", read_path, {}, "FILE", {}, Given::RunOption, true, nullptr},
    {Key::Strict, "strict", read_as<bool, yes_of>, kYesNo, {}, {}, Given::RunOption, true, "yes"},
    {Key::Tiles, "tiles", read_as<TileChoice, tile_choice_of>, kTileChoiceNames, {}, {}, Given::AsKey, true, nullptr},
    {Key::Blank, "blank", read_as<bool, blank_first_of>, kBlankChoices, {}, {}, Given::AsKey, true, "first"},
    {Key::MapEntry, "map-entry", read_with_reason<MapEntryLayout, parse_map_entry>, {}, kEntryTakes, {}, Given::AsKey,
     true, nullptr},
    {Key::TileBase, "tile-base", read_as<std::uint32_t, parse_entry_base>, {}, "N", kBaseNeeds, Given::AsKey, true,
     nullptr},
    {Key::PaletteBase, "palette-base", read_as<std::uint32_t, parse_entry_base>, {}, "N", kBaseNeeds, Given::AsKey,
     true, nullptr},
    {Key::MapOrder, "map-order", read_as<MapOrder, parse_map_order>, {}, "rows|blocks:WxH",
     "needs rows or blocks:WxH (1 to 1024 cells each way)", Given::AsKey, true, nullptr},
    {Key::Map, "map", read_path, {}, kPathTakes, {}, Given::No, true, nullptr},
    {Key::Tileset, "tileset", read_path, {}, kPathTakes, {}, Given::AsKey, true, nullptr},
    {Key::Palettes, "palettes", read_as<int, parse_palette_count>, {}, "1-16", "needs a number from 1 to 16",
     Given::AsKey, true, nullptr},
    {Key::Colour0, "colour0", read_as<std::uint32_t, parse_colour0>, {}, "#RRGGBB", "needs a colour #RRGGBB",
     Given::AsKey, true, nullptr},
    {Key::TileFormat, "tile-format", read_with_reason<TileFormat, parse_tile_format>, {}, "BPP:LAYOUT", {},
     Given::AsKey, true, nullptr},
    {Key::ColourFormat, "colour-format", read_with_reason<ColourFormat, parse_colour_format>, {},
     "SIZE,r:LOW-HIGH,g:LOW-HIGH,b:LOW-HIGH,bits:LOW-HIGH=VALUE", {}, Given::AsKey, true, nullptr},
    {Key::AttrEntry, "attr-entry", read_with_reason<MapEntryLayout, parse_attr_entry>, {}, kEntryTakes, {},
     Given::AsKey, true, nullptr},
    {Key::Machine, "machine", read_as<const Machine*, machine_of>, kMachineNames, {}, {}, Given::AsKey, true, nullptr},
    {Key::Kind, "kind", read_as<OutputChoice, kind_of>, kKindChoices, {}, {}, Given::AsKey, true, nullptr},
    // Like map=, a file of one record's: as every record's default on the
    // command line, the second record would write the first one's file.
    {Key::PalettesOut, "palettes-out", read_path, {}, "FILE", {}, Given::No, true, nullptr},
    {Key::AttrMap, "attr-map", read_path, {}, "FILE", {}, Given::No, true, nullptr},
    {Key::CUnit, "c-unit", read_as<int, c_unit_of>, kCUnits, {}, {}, Given::AsKey, true, nullptr},
    {Key::COrder, "c-order", read_as<bool, big_endian_of>, kCOrders, {}, {}, Given::AsKey, true, nullptr},
    {Key::CAlign, "c-align", read_as<int, c_align_of>, {}, "1|2|4|...|4096",
     "needs a power of two from 1 to 4096", Given::AsKey, true, nullptr},
    {Key::FrameSize, "frame-size", read_as<FrameSize, frame_size_of>, {}, "WxH",
     "needs WxH in pixels, multiples of 8 from 8 to 4096", Given::AsKey, true, nullptr},
    {Key::FrameLayout, "frame-layout", read_as<FrameLayout, frame_layout_of>, {}, "1d|2d:N",
     "needs 1d or 2d:N (a grid 1 to 1024 tiles wide)", Given::AsKey, true, nullptr},
    {Key::Metatiles, "metatiles", read_as<MetatileSize, metatile_size_of>, {}, "WxH",
     "needs WxH in cells, 1 to 64 each way", Given::AsKey, true, nullptr},
    {Key::MetatileEntry, "metatile-entry", read_with_reason<MapEntryLayout, parse_map_entry>, {}, kEntryTakes, {},
     Given::AsKey, true, nullptr},
    {Key::MetatilesFlip, "metatiles-flip", read_as<bool, yes_of>, kYesNo, {}, {}, Given::AsKey, true, "yes"},
    // A file of one record's, as map= is.
    {Key::Meta, "meta", read_path, {}, kPathTakes, {}, Given::No, true, nullptr},
    {Key::MapSize, "map-size", read_as<MapSize, map_size_of>, {}, "WxH",
     "needs WxH in entries, 1 to 4096 each way", Given::AsKey, true, nullptr},
    {Key::MapFill, "map-fill", read_as<std::uint32_t, parse_entry_base>, {}, "N", kBaseNeeds, Given::AsKey, true,
     nullptr},
    {Key::PaletteBanks, "palette-banks", read_as<bool, yes_of>, kYesNo, {}, {}, Given::AsKey, true, "yes"},
    {Key::ShareTiles, "share-tiles", read_as<bool, yes_of>, kYesNo, {}, {}, Given::AsKey, true, "yes"},
    {Key::Compress, "compress", read_as<Compression, compression_of>, kCompressionNames, {}, {}, Given::AsKey,
     true, nullptr},
    {Key::CompressTiles, "compress-tiles", read_as<Compression, compression_of>, kCompressionNames, {}, {},
     Given::AsKey, true, nullptr},
    {Key::CompressMap, "compress-map", read_as<Compression, compression_of>, kCompressionNames, {}, {},
     Given::AsKey, true, nullptr},
    {Key::CompressPalettes, "compress-palettes", read_as<Compression, compression_of>, kCompressionNames, {},
     {}, Given::AsKey, true, nullptr},
};

constexpr bool keys_in_order() {
  for (std::size_t i = 0; i < std::size(kOptionKeys); ++i) {
    if (static_cast<std::size_t>(kOptionKeys[i].key) != i) return false;
  }
  return std::size(kOptionKeys) == kRecordOptionKeyCount;
}
static_assert(keys_in_order(), "a line of kOptionKeys for every key, in the order of RecordOptionKey");

}  // namespace

const RecordOption* find_option(const RecordOptions& options, RecordOptionKey key) {
  for (const RecordOption& option : options) {
    if (option.key == key) return &option;
  }
  return nullptr;
}

void put_option(RecordOptions& options, const RecordOption& option) {
  auto at = std::find_if(options.begin(), options.end(), [&](const RecordOption& o) { return o.key >= option.key; });
  if (at != options.end() && at->key == option.key) {
    *at = option;
  } else {
    options.insert(at, option);
  }
}

const OptionKey& option_key(RecordOptionKey key) { return kOptionKeys[static_cast<std::size_t>(key)]; }

const OptionKey* option_key_named(std::string_view name) {
  for (const OptionKey& key : kOptionKeys) {
    if (key.name == name) return &key;
  }
  return nullptr;
}

std::span<const OptionKey> option_keys() { return kOptionKeys; }

std::string values_taken(const OptionKey& key) {
  return key.choices.empty() ? std::string(key.takes) : listed(key.choices, "|", "|");
}

std::string command_line_refusal(const OptionKey& key, const std::string& why) {
  const std::string option = "option '--" + std::string(key.name) + "'";
  if (!why.empty()) return option + ": " + why;
  if (!key.needs.empty()) return option + " " + std::string(key.needs);
  return option + " needs " + listed(key.choices, ", ", " or ");
}

}  // namespace tileconv
