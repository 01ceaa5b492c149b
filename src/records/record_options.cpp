#include "records/record_options.h"

#include <algorithm>

#include "job_options.h"
#include "output/output_modes.h"
#include "records/outputs.h"
#include "records/readings.h"
#include "text.h"

namespace tileconv {

std::vector<PaletteFault> read_record_palettes(const JobList& list, RecordPalettes& palettes,
                                               const std::string& sources_from) {
  std::vector<PaletteFault> faults;
  if (list.options.empty()) return faults;
  // Records in a row share their options: each set is looked at once.
  const RecordOptions* last = nullptr;
  for (std::size_t i = 0; i < list.records.size(); ++i) {
    const RecordOptions& options = list.options.of(i);
    if (&options == last) continue;
    last = &options;
    const RecordOption* option = find_option(options, RecordOptionKey::Palette);
    const std::string* path = option == nullptr ? nullptr : &std::get<std::string>(option->value);
    if (path == nullptr || path->empty() || palettes.by_path.count(*path) != 0) continue;
    const std::string found = found_path(*path, list.text, sources_from);
    PaletteFile file;
    std::string error;
    if (!read_palette_file(found, file, error)) {
      palettes.by_path.emplace(*path, nullptr);
      faults.push_back({option->line, option->column, error});
      continue;
    }
    palettes.files.push_back(std::move(file));
    palettes.found_paths.push_back(found);
    palettes.by_path.emplace(*path, &palettes.files.back());
  }
  return faults;
}

namespace {

using Key = RecordOptionKey;

// A key of the record's machine format into `format`, a path as its name
// and as the file the run opens.
void put_format_value(RecordOptionKey key, const OptionValue& value, MachineFormat& format) {
  switch (key) {
    case Key::TileFormat: format.tiles = std::get<TileFormat>(value); return;
    case Key::ColourFormat:
      format.colours = std::get<ColourFormat>(value);
      format.writes_colours = true;
      return;
    case Key::AttrEntry: format.attr_entry = std::get<MapEntryLayout>(value); return;
    case Key::Kind: format.kind = std::get<OutputChoice>(value); return;
    case Key::PalettesOut: format.palettes_out = format.palettes_out_opened = std::get<std::string>(value); return;
    case Key::AttrMap: format.attr_map = format.attr_map_opened = std::get<std::string>(value); return;
    case Key::CUnit:
      format.c_unit = std::get<int>(value);
      format.c_unit_given = true;
      return;
    case Key::Compress:
      format.compress_tiles = format.compress_map = format.compress_palettes = std::get<Compression>(value);
      return;
    case Key::CompressTiles: format.compress_tiles = std::get<Compression>(value); return;
    case Key::CompressMap: format.compress_map = std::get<Compression>(value); return;
    case Key::CompressPalettes: format.compress_palettes = std::get<Compression>(value); return;
    case Key::COrder: format.c_big_endian = std::get<bool>(value); return;
    case Key::CAlign: format.c_align = std::get<int>(value); return;
    default: return;  // not a key of the machine format
  }
}

// A background key's value into `background`, a path as its name and as
// the file the run opens.
void put_background_value(RecordOptionKey key, const OptionValue& value, BackgroundSettings& background) {
  switch (key) {
    case Key::Tiles: background.tiles = std::get<TileChoice>(value); return;
    case Key::Blank: background.blank_first = std::get<bool>(value); return;
    case Key::MapEntry:
      background.entry = std::get<MapEntryLayout>(value);
      background.entry_of_machine = false;
      return;
    case Key::TileBase: background.tile_base = std::get<std::uint32_t>(value); return;
    case Key::PaletteBase: background.palette_base = std::get<std::uint32_t>(value); return;
    case Key::MapOrder: background.order = std::get<MapOrder>(value); return;
    case Key::Map: background.map_name = background.map_opened = std::get<std::string>(value); return;
    case Key::Tileset:
      background.tileset_name = background.tileset_opened = std::get<std::string>(value);
      return;
    case Key::Palettes: background.palettes = std::get<int>(value); return;
    case Key::Colour0:
      background.colour0_given = true;
      background.colour0 = std::get<std::uint32_t>(value);
      return;
    case Key::TileFormat:
    case Key::ColourFormat:
    case Key::AttrEntry:
    case Key::Kind:
    case Key::PalettesOut:
    case Key::AttrMap:
    case Key::CUnit:
    case Key::COrder:
    case Key::CAlign:
    case Key::Compress:
    case Key::CompressTiles:
    case Key::CompressMap:
    case Key::CompressPalettes: put_format_value(key, value, background.format); return;
    case Key::FrameSize: background.frame = std::get<FrameSize>(value); return;
    case Key::FrameLayout: background.frame_layout = std::get<FrameLayout>(value); return;
    case Key::Metatiles: background.metatiles = std::get<MetatileSize>(value); return;
    case Key::MetatileEntry: background.metatile_entry = std::get<MapEntryLayout>(value); return;
    case Key::MetatilesFlip: background.metatiles_flip = std::get<bool>(value); return;
    case Key::Meta: background.meta_name = background.meta_opened = std::get<std::string>(value); return;
    case Key::MapSize: background.map_size = std::get<MapSize>(value); return;
    case Key::MapFill:
      background.map_fill_given = true;
      background.map_fill = std::get<std::uint32_t>(value);
      return;
    case Key::PaletteBanks: background.palette_banks = std::get<bool>(value); return;
    case Key::ShareTiles: background.share_tiles = std::get<bool>(value); return;
    case Key::Machine: return;  // its facts are its level's (take_level)
    case Key::CStyle:
    case Key::Palette:
    case Key::Strict:
      return;  // the record's own settings, not its background's
  }
}

// One level of a record's keys among its options: a set line's defaults,
// or its own. Each key stands once among them, at one level.
bool level_gives(const RecordOptions& options, bool from_set, RecordOptionKey key) {
  const RecordOption* option = find_option(options, key);
  return option != nullptr && option->from_set == from_set;
}

// A machine's facts at its level, but those the level's own keys give:
// they win, whatever their order on the line.
void put_machine(const Machine& machine, const RecordOptions& options, bool from_set, BackgroundSettings& background) {
  const auto free = [&](RecordOptionKey key) { return !level_gives(options, from_set, key); };
  MachineFormat& format = background.format;
  if (free(Key::TileFormat)) format.tiles = machine.tiles;
  if (free(Key::ColourFormat)) {
    format.colours = machine.colours;
    format.writes_colours = machine.writes_colours;
  }
  if (free(Key::AttrEntry)) format.attr_entry = machine.attr_entry;
  if (free(Key::MapEntry)) {
    background.entry = machine.entry;
    background.entry_of_machine = true;
  }
  if (free(Key::COrder)) format.c_big_endian = machine.c_big_endian;
  if (free(Key::CAlign)) format.c_align = machine.c_align;
}

// The keys of one level over `background`: its machine's facts first,
// then every key of its own.
void take_level(const RecordOptions& options, bool from_set, BackgroundSettings& background) {
  const RecordOption* machine = find_option(options, Key::Machine);
  if (machine != nullptr && machine->from_set == from_set) {
    put_machine(*std::get<const Machine*>(machine->value), options, from_set, background);
  }
  for (const RecordOption& option : options) {
    if (option.from_set == from_set) put_background_value(option.key, option.value, background);
  }
}

// A path of the list as the run opens it: found as the list's sources are.
std::string opened_list_path(const std::string& path, const JobListText& text) {
  return path.empty() ? std::string() : found_path(path, text);
}

void take_background_options(const RecordOptions& options, const JobListText& text,
                             BackgroundSettings& background) {
  take_level(options, true, background);
  take_level(options, false, background);
  if (find_option(options, Key::Map)) background.map_opened = opened_list_path(background.map_name, text);
  if (find_option(options, Key::Meta)) background.meta_opened = opened_list_path(background.meta_name, text);
  if (find_option(options, Key::Tileset)) {
    background.tileset_opened = opened_list_path(background.tileset_name, text);
  }
  MachineFormat& format = background.format;
  if (find_option(options, Key::PalettesOut)) format.palettes_out_opened = opened_list_path(format.palettes_out, text);
  if (find_option(options, Key::AttrMap)) format.attr_map_opened = opened_list_path(format.attr_map, text);
}

// The parts of a machine format that an FR file cannot hold otherwise.
bool same_fr_parts(const MachineFormat& a, const MachineFormat& b) {
  return a.tiles == b.tiles && a.colours == b.colours && a.writes_colours == b.writes_colours &&
         a.attr_entry == b.attr_entry && !compresses(a);
}

// The tiles, colour words and attribute entry of a record that writes
// into an FR file: the FR file's own, or what its own keys give (which its
// list refuses it: record_formats.h), never the defaults'.
void keep_fr_format(const RecordOptions& options, BackgroundSettings& background) {
  const auto own_format_key = [](const RecordOption& option) {
    return !option.from_set && (option.key == Key::TileFormat || option.key == Key::ColourFormat ||
                                option.key == Key::AttrEntry || option.key == Key::Machine);
  };
  BackgroundSettings own;
  if (std::any_of(options.begin(), options.end(), own_format_key)) take_level(options, false, own);
  MachineFormat& format = background.format;
  if (same_fr_parts(format, own.format)) return;
  format.tiles = own.format.tiles;
  format.colours = own.format.colours;
  format.writes_colours = own.format.writes_colours;
  format.attr_entry = own.format.attr_entry;
  // An FR file holds its data raw: a record's own compress= is a fault of
  // its list, the defaults' leave it alone.
  format.compress_tiles = format.compress_map = format.compress_palettes = Compression::none;
  background.fr_kept_its_format = true;
}

}  // namespace

RecordSettings settings_of_record(const RecordSettings& run, const JobList& list, std::size_t index,
                                  const RecordPalettes& palettes) {
  RecordSettings settings = run;
  const std::string_view target = list.records.opened_target(index);
  if (list.options.empty()) {
    if (writes_into_fr_file(settings.background, target)) keep_fr_format({}, settings.background);
    return settings;
  }
  const RecordOptions& options = list.options.of(index);
  if (const RecordOption* style = find_option(options, RecordOptionKey::CStyle)) {
    settings.listing_style = std::get<ListingStyle>(style->value);
  }
  if (const RecordOption* strict = find_option(options, RecordOptionKey::Strict)) {
    settings.strict = run.strict || std::get<bool>(strict->value);
  }
  if (const RecordOption* palette = find_option(options, RecordOptionKey::Palette)) {
    const auto file = palettes.by_path.find(std::get<std::string>(palette->value));
    settings.palette = file == palettes.by_path.end() || file->second == nullptr ? nullptr : &file->second->palette;
  }
  take_background_options(options, list.text, settings.background);
  if (writes_into_fr_file(settings.background, target)) keep_fr_format(options, settings.background);
  return settings;
}

namespace {

static_assert(kRecordOptionKeyCount <= kMostKeyOptions, "an id for every key the command line gives");

int command_line_id(const OptionKey& key) { return kFirstKeyOption + static_cast<int>(key.key); }

}  // namespace

std::vector<KnownOption> shared_command_options() {
  std::vector<KnownOption> known = kJobOptions;
  for (const OptionKey& key : option_keys()) {
    if (key.command_line == OnCommandLine::AsKey) known.push_back({command_line_id(key), 0, key.name, true});
  }
  return known;
}

bool take_background_option(RecordOptions& given, const ParsedOption& option, std::string& error) {
  for (const OptionKey& key : option_keys()) {
    if (key.command_line != OnCommandLine::AsKey || command_line_id(key) != option.id) continue;
    RecordOption read{key.key, {}, 0, 0, false};
    std::string why;
    if (!key.read(option.value, read.value, why)) {
      error = command_line_refusal(key, why);
      return false;
    }
    put_option(given, read);  // the last of a key wins, as the command line's options do
    return true;
  }
  return true;  // no key's: nothing of the background
}

BackgroundSettings command_line_background(const RecordOptions& given) {
  BackgroundSettings background;
  take_level(given, false, background);
  return background;
}

}  // namespace tileconv

namespace tileconv {
namespace {

std::string tiles_asked(const BackgroundSettings& background) {
  return "tiles=" + std::string(tile_choice_name(background.tiles)) + " blank=" +
         std::string(kBlankChoices[background.blank_first ? 0 : 1]);
}

// The choices of tiles= that make a tileset: all but every, the first.
std::string choices_of_a_tileset() {
  return listed(std::span(kTileChoiceNames).subspan(1), ", ", " or ");
}

// What two records of one tileset ask differently of its format, which one
// tiles file or pair of arrays cannot hold both of; empty for nothing.
std::string format_difference(const MachineFormat& a, const MachineFormat& b) {
  const auto kind = [](const MachineFormat& format) {
    return std::string(format.kind == OutputChoice::Binary ? "kind=binary" : "the kind its name gives");
  };
  std::string first;
  std::string second;
  if (!(a.tiles == b.tiles)) {
    first = "tile-format=";
    first += tile_format_text(a.tiles);
    second = "tile-format=";
    second += tile_format_text(b.tiles);
  } else if ((a.kind == OutputChoice::Binary) != (b.kind == OutputChoice::Binary)) {
    first = kind(a);
    second = kind(b);
  } else if (!(a.colours == b.colours) || a.writes_colours != b.writes_colours) {
    first = "one colour word";
    second = "another";
  } else if (a.compress_tiles != b.compress_tiles || a.compress_palettes != b.compress_palettes) {
    first = "one compression of its tiles and palettes";
    second = "another";
  } else if (a.c_unit != b.c_unit || a.c_big_endian != b.c_big_endian) {
    first = "one C element";
    second = "another";
  } else {
    return "";
  }
  return first + ", this one for " + second;
}

// Where a fault of the record's tileset stands: its tileset= option, or
// the record's first field where the command line names the tileset.
PaletteFault tileset_fault(const JobList& list, std::size_t index, std::string error) {
  const RecordOption* option =
      list.options.empty() ? nullptr : find_option(list.options.of(index), RecordOptionKey::Tileset);
  if (option == nullptr) return {list.records[index].line, 1, std::move(error)};
  return {option->line, option->column, std::move(error)};
}

// What the first record of each tileset asked, beside the run's tilesets.
struct FirstAsked {
  std::uint32_t line = 0;
  BackgroundSettings background;
};

// The record's FR target or map the tileset's file would be.
bool is_a_record_output(const SharedTileset& tileset, const JobList& list, std::size_t index,
                        const BackgroundSettings& background) {
  if (!may_write_files(list.records.opened_target(index))) return false;
  for (const PlannedOutput& output : plan_outputs(list.records[index], background).outputs) {
    const bool checked = output.kind == OutputKind::FrFile || output.kind == OutputKind::MapFile;
    if (checked && same_place(tileset.opened, output.opened)) return true;
  }
  return false;
}

}  // namespace

std::vector<PaletteFault> plan_shared_tilesets(const RecordSettings& run, const JobList& list,
                                               const RecordPalettes& palettes, SharedTilesets& tilesets) {
  std::vector<PaletteFault> faults;
  if (run.background.tileset_name.empty() && list.options.empty()) return faults;
  std::vector<FirstAsked> first;
  for (std::size_t i = 0; i < list.records.size(); ++i) {
    const BackgroundSettings background = settings_of_record(run, list, i, palettes).background;
    if (background.tileset_name.empty()) continue;
    const bool own_option =
        !list.options.empty() && find_option(list.options.of(i), RecordOptionKey::Tileset) != nullptr;
    if (background.tiles == TileChoice::Every) {
      // The command line's --tileset is every record's default: one that
      // writes every cell's tile converts as ever.
      if (own_option) {
        faults.push_back(tileset_fault(list, i, "tileset=" + background.tileset_name + " needs tiles=" +
                                                    choices_of_a_tileset()));
      }
      continue;
    }
    SharedTileset* tileset = tilesets.find(background.tileset_name);
    if (tileset == nullptr) {
      tileset = &tilesets.add(background.tileset_name, background.tileset_opened, background.format);
      first.push_back({list.records[i].line, background});
    }
    tileset->last_record = i;
    const FirstAsked& asked = first[static_cast<std::size_t>(tileset - tilesets.sets.data())];
    if (asked.background.tiles != background.tiles || asked.background.blank_first != background.blank_first) {
      faults.push_back(tileset_fault(list, i, "the records of the tileset " + tileset->name +
                                                  " ask for different tiles: line " + std::to_string(asked.line) +
                                                  " for " + tiles_asked(asked.background) + ", this one for " +
                                                  tiles_asked(background)));
    } else if (const std::string differ = format_difference(asked.background.format, background.format);
               !differ.empty()) {
      faults.push_back(tileset_fault(list, i, "the records of the tileset " + tileset->name +
                                                  " ask for different formats: line " + std::to_string(asked.line) +
                                                  " for " + differ));
    }
  }
  for (SharedTileset& tileset : tilesets.sets) {
    if (!tileset.fr) continue;
    for (std::size_t i = 0; i < list.records.size(); ++i) {
      if (!is_a_record_output(tileset, list, i, settings_of_record(run, list, i, palettes).background)) continue;
      faults.push_back(tileset_fault(list, i, "the tileset " + tileset.name + " is an output of the record on line " +
                                                  std::to_string(list.records[i].line)));
      break;
    }
  }
  return faults;
}

}  // namespace tileconv
