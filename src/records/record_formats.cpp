#include "records/record_formats.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "messages.h"
#include "records/record_options.h"

namespace tileconv {
namespace {

using Key = RecordOptionKey;

// 8-bit tiles take one palette, of 256 entries.
bool palettes_beyond_tiles(const BackgroundSettings& background) {
  return background.format.tiles.bpp == 8 && background.palettes > 1;
}

// A tiles= that finds a flip which neither of the machine's entries holds.
// A map entry of map-entry= alone, with no attribute entry, keeps its rule
// of before machines: the flip it has no bit for is not written.
bool flips_without_field(const BackgroundSettings& background) {
  const std::optional<MapEntryLayout>& attr = background.format.attr_entry;
  if (!background.entry_of_machine && !attr) return false;
  const bool hflip = background.entry.hflip.present() || (attr && attr->hflip.present());
  const bool vflip = background.entry.vflip.present() || (attr && attr->vflip.present());
  switch (background.tiles) {
    case TileChoice::Every:
    case TileChoice::Unique: return false;
    case TileChoice::UniqueH: return !hflip;
    case TileChoice::UniqueV: return !vflip;
    case TileChoice::UniqueHV: return !hflip || !vflip;
  }
  return false;
}

std::string palettes_word(const BackgroundSettings& background) {
  return "palettes=" + std::to_string(background.palettes);
}

std::string tiles_word(const BackgroundSettings& background) {
  return "tiles=" + std::string(tile_choice_name(background.tiles));
}

// The option that gave the record a fact of its machine format: its
// level's key of that fact, or else that level's machine, the record's own
// level before the set lines'; null where the command line gave it (or,
// with `own_only`, where the record's own keys did not).
const RecordOption* source_of(const RecordOptions& options, Key key, bool own_only = false) {
  const RecordOption* given = find_option(options, key);
  const RecordOption* machine = find_option(options, Key::Machine);
  for (const bool from_set : {false, true}) {
    if (from_set && own_only) break;
    if (given != nullptr && given->from_set == from_set) return given;
    if (machine != nullptr && machine->from_set == from_set) return machine;
  }
  return nullptr;
}

bool stands_before(const RecordOption& a, const RecordOption& b) {
  return a.line != b.line ? a.line < b.line : a.column < b.column;
}

// Where a fault stands: at the last in the list of the options that make
// it (the record's own, where it has one of them); null where the command
// line's keys alone make it.
const RecordOption* last_of(std::initializer_list<const RecordOption*> options) {
  const RecordOption* last = nullptr;
  for (const RecordOption* option : options) {
    if (option != nullptr && (last == nullptr || stands_before(*last, *option))) last = option;
  }
  return last;
}

// The first of an FR record's own keys that ask for other tiles, colour
// words or an attribute map than the FR file holds (which are all the
// record's format takes of its keys: record_options.h); null for none.
const RecordOption* fr_format_asked(const RecordOptions& options, const MachineFormat& format) {
  const RecordOption* first = nullptr;
  const auto asked = [&](bool differs, Key key) {
    const RecordOption* option = differs ? source_of(options, key, true) : nullptr;
    if (option != nullptr && (first == nullptr || stands_before(*option, *first))) first = option;
  };
  asked(format.tiles != TileFormat{}, Key::TileFormat);
  asked(format.colours != ColourFormat{} || !format.writes_colours, Key::ColourFormat);
  asked(format.attr_entry.has_value(), Key::AttrEntry);
  return first;
}

std::string size_word(std::string_view key, std::int64_t across, std::int64_t down) {
  return std::string(key) + "=" + std::to_string(across) + "x" + std::to_string(down);
}

// Two keys of a sheet or a screen that do not go together: the first
// pair found, as the fault names them (each after `prefix`: -- on the
// command line), and the keys that make it; none where all go together.
struct KeysApart {
  std::string word;
  std::vector<Key> keys;
};

std::optional<KeysApart> keys_apart(const BackgroundSettings& background, std::string_view prefix) {
  const FrameSize& frame = background.frame;
  const std::string p(prefix);
  // The words of a fault: keys as the list or the command line writes them,
  // a phrase as it is.
  const auto pair = [&](const std::string& a, const std::string& b, std::vector<Key> keys, bool b_is_key = true) {
    return KeysApart{p + a + " and " + (b_is_key ? p : std::string()) + b, std::move(keys)};
  };
  const std::string frame_size = size_word("frame-size", frame.across * 8, frame.down * 8);
  const std::string metatiles = size_word("metatiles", background.metatiles.across, background.metatiles.down);
  const std::string map_size = size_word("map-size", background.map_size.across, background.map_size.down);
  const std::string layout = "frame-layout=2d:" + std::to_string(background.frame_layout.grid_across);
  const bool frames = frame.across > 0;
  const bool two_d = frames && background.frame_layout.grid_across > 0;
  if (frames && background.metatiles.across > 0) return pair(frame_size, metatiles, {Key::FrameSize, Key::Metatiles});
  if (frames && background.map_size.across > 0) return pair(frame_size, map_size, {Key::FrameSize, Key::MapSize});
  if (two_d && !frame_fits_grid(frame, background.frame_layout)) {
    return pair(frame_size, layout, {Key::FrameSize, Key::FrameLayout});
  }
  if (two_d && background.tiles != TileChoice::Every) return pair(layout, tiles_word(background), {Key::FrameLayout, Key::Tiles});
  // A metatile table holds map entries; a machine that keeps each cell's
  // attributes in a second map has no table for them.
  if (background.metatiles.across > 0 && background.format.attr_entry) {
    return pair(metatiles, "an attribute map (attr-entry=)", {Key::Metatiles, Key::AttrEntry, Key::Machine},
                false);
  }
  if (background.tiles == TileChoice::Every) {
    if (background.metatiles.across > 0) return pair(metatiles, "tiles=every", {Key::Metatiles, Key::Tiles});
    if (background.map_size.across > 0) return pair(map_size, "tiles=every", {Key::MapSize, Key::Tiles});
  }
  if (background.palette_banks) {
    if (background.palettes > 1) return pair("palette-banks=yes", palettes_word(background), {Key::PaletteBanks, Key::Palettes});
    if (background.share_tiles) return pair("palette-banks=yes", "share-tiles=yes", {Key::PaletteBanks, Key::ShareTiles});
  }
  const MapEntryLayout& filled = background.metatiles.across > 0 ? background.metatile_entry : background.entry;
  if (background.map_size.across > 0 && background.map_fill_given && filled.bits < 32 &&
      (background.map_fill >> filled.bits) != 0) {
    const Key entry = background.metatiles.across > 0 ? Key::MetatileEntry : Key::MapEntry;
    return pair("map-fill=" + std::to_string(background.map_fill),
                "a map entry of " + std::to_string(filled.bits) + " bits", {Key::MapFill, entry},
                false);
  }
  const MapEntryLayout& meta = background.metatile_entry;
  if (background.metatiles.across > 0 && background.metatiles_flip && !meta.hflip.present() && !meta.vflip.present()) {
    return pair("metatiles-flip=yes", "a metatile entry without flips", {Key::MetatilesFlip, Key::MetatileEntry}, false);
  }
  return std::nullopt;
}

// A fault of the list, once where several records share the option it
// stands at.
void add_fault(JobList& list, Failure failure, const RecordOption* at, const std::string& word) {
  if (at == nullptr) return;
  for (const JobListFault& fault : list.faults) {
    if (fault.failure == failure && fault.line == at->line && fault.column == at->column) return;
  }
  if (list.faults.size() >= kMaxJobListFaults) {
    list.more_faults = true;
    return;
  }
  list.faults.push_back({failure, at->line, at->column, 0, word});
}

// The first of an FR record's own keys that ask for compressed data, which
// an FR file never holds (the defaults' compress= leaves it alone); null
// for none.
const RecordOption* fr_compression_asked(const RecordOptions& options) {
  for (const Key key : {Key::Compress, Key::CompressTiles, Key::CompressMap, Key::CompressPalettes}) {
    const RecordOption* option = find_option(options, key);
    if (option != nullptr && !option->from_set && std::get<Compression>(option->value) != Compression::none) {
      return option;
    }
  }
  return nullptr;
}

void add_faults_of_record(const BackgroundSettings& background, const RecordOptions& options, bool fr,
                          JobList& list) {
  if (const RecordOption* asked = fr ? fr_compression_asked(options) : nullptr) {
    std::string word = option_key(asked->key).name;
    word += "=";
    word += compression_name(std::get<Compression>(asked->value));
    word += " and an FR file, which holds its data raw (kind=binary writes compressed files),";
    add_fault(list, Failure::JobListKeysApart, asked, word);
  }
  if (fr) {
    if (const RecordOption* asked = fr_format_asked(options, background.format)) {
      add_fault(list, Failure::JobListFormatOfFrFile, asked, option_key(asked->key).name);
    }
  }
  if (palettes_beyond_tiles(background)) {
    const RecordOption* at = last_of({find_option(options, Key::Palettes), source_of(options, Key::TileFormat)});
    add_fault(list, Failure::JobListPalettesOf8BitTiles, at, palettes_word(background));
  }
  if (flips_without_field(background)) {
    const RecordOption* at = last_of({find_option(options, Key::Tiles), source_of(options, Key::MapEntry),
                                      source_of(options, Key::AttrEntry)});
    add_fault(list, Failure::JobListFlipWithoutField, at, tiles_word(background));
  }
  if (const std::optional<KeysApart> apart = keys_apart(background, "")) {
    const RecordOption* at = nullptr;
    for (const Key key : apart->keys) at = last_of({at, find_option(options, key)});
    add_fault(list, Failure::JobListKeysApart, at, apart->word);
  }
}

std::string english_text(Failure failure, const std::string& word) {
  FailureReport report{failure, "", 0, {}};
  report.detail.word = word;
  return message_text(report, MessageForm::English);
}

}  // namespace

void add_record_format_faults(const BackgroundSettings& run, JobList& list) {
  if (list.version != 2 || !list.faults.empty() || list.options.empty()) return;
  RecordSettings defaults;
  defaults.background = run;
  const RecordPalettes no_palettes;
  for (std::size_t i = 0; i < list.records.size() && !list.more_faults; ++i) {
    const RecordOptions& options = list.options.of(i);
    // A record of no keys of its own has the command line's settings,
    // which command_line_format_error judges.
    if (options.empty()) continue;
    const BackgroundSettings background = settings_of_record(defaults, list, i, no_palettes).background;
    add_faults_of_record(background, options, writes_into_fr_file(background, list.records.opened_target(i)), list);
  }
}

std::string command_line_format_error(const BackgroundSettings& background) {
  if (palettes_beyond_tiles(background)) {
    return english_text(Failure::JobListPalettesOf8BitTiles, "--" + palettes_word(background));
  }
  if (flips_without_field(background)) {
    return english_text(Failure::JobListFlipWithoutField, "--" + tiles_word(background));
  }
  if (const std::optional<KeysApart> apart = keys_apart(background, "--")) {
    return english_text(Failure::JobListKeysApart, apart->word);
  }
  return "";
}

}  // namespace tileconv
