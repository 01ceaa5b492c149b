#include "records/output_clashes.h"

#include <algorithm>
#include <unordered_map>

#include "output/output_modes.h"
#include "platform.h"
#include "records/output_plan.h"
#include "records/outputs.h"

namespace tileconv {
namespace {

// In the order a record writes them; the run's own outputs after.
enum class ClashKind { FrFile, TilesFile, Metatiles, Map, AttrMap, Palettes, Tileset, Listing, Header, Depfile };

const char* kind_noun(ClashKind kind) {
  switch (kind) {
    case ClashKind::FrFile: return "FR file";
    case ClashKind::TilesFile: return "tiles file";
    case ClashKind::Metatiles: return "metatile table";
    case ClashKind::Map: return "map";
    case ClashKind::AttrMap: return "attribute map";
    case ClashKind::Palettes: return "palettes file";
    case ClashKind::Tileset: return "tileset";
    case ClashKind::Listing: return "listing";
    case ClashKind::Header: return "--header file";
    case ClashKind::Depfile: return "--depfile file";
  }
  return "";
}

// A record's own file as the clashes see it: its map file and its
// palette map file, which takes the map's place, are alike.
ClashKind clash_kind_of(OutputKind kind) {
  switch (kind) {
    case OutputKind::FrFile: return ClashKind::FrFile;
    case OutputKind::TilesFile: return ClashKind::TilesFile;
    case OutputKind::AttrMapFile: return ClashKind::AttrMap;
    case OutputKind::MetatilesFile: return ClashKind::Metatiles;
    case OutputKind::MapFile:
    case OutputKind::PaletteMapFile: return ClashKind::Map;
    case OutputKind::PalettesFile: return ClashKind::Palettes;
    default: return ClashKind::Listing;
  }
}

std::string kind_text(ClashKind kind) { return std::string("the ") + kind_noun(kind); }

bool is_run_output(ClashKind kind) {
  return kind == ClashKind::Listing || kind == ClashKind::Header || kind == ClashKind::Depfile;
}

// An output of the run, small, for lists of many records: its strings are
// made again where they are needed.
struct Output {
  std::uint64_t hash = 0;   // of the file it is
  std::uint64_t time = 0;   // when the run first writes it, in record order
  std::uint32_t index = 0;  // its record; a tileset's index among the tilesets
  ClashKind kind = ClashKind::FrFile;
};

// The file a path is: its identity where it exists (links followed), else
// its place, where the link it may be leads; none for the null device and
// what is no regular file, which no output takes the place of.
std::string file_key(const std::string& path) {
  // Put together piece by piece, which GCC's release build does not take
  // for an overlapping copy.
  const platform::PathInfo info = platform::path_info(path);
  std::string key;
  if (info.kind == platform::PathKind::Regular) {
    key.push_back('=');
    key += std::to_string(info.identity.volume);
    key += ':';
    key += std::to_string(info.identity.index);
  } else if (info.kind == platform::PathKind::Missing) {
    key.push_back('@');
    key += place_of(platform::resolved_target(path, info));
  }
  return key;
}

std::uint64_t hash_of(const std::string& key) { return std::hash<std::string>{}(key); }

// What the outputs are made again from.
struct RunOfOutputs {
  const RecordSettings& run;
  const JobList& list;
  const RecordPalettes& palettes;
  const SharedTilesets& tilesets;
  const RunOutputPaths& paths;

  BackgroundSettings background(std::uint32_t record) const {
    return settings_of_record(run, list, record, palettes).background;
  }
  OutputPlan plan(std::uint32_t record) const { return plan_outputs(list.records[record], background(record)); }
  // The record's planned output that a clash's output of a record is.
  PlannedOutput planned(const Output& output) const {
    for (PlannedOutput& planned : plan(output.index).outputs) {
      if (clash_kind_of(planned.kind) == output.kind) return planned;
    }
    return {};
  }
  std::string target(std::uint32_t record) const { return std::string(list.records.opened_target(record)); }
  const SharedTileset& tileset(const Output& output) const { return tilesets.sets[output.index]; }

  std::string opened(const Output& output) const {
    switch (output.kind) {
      case ClashKind::FrFile:
      case ClashKind::TilesFile:
      case ClashKind::Metatiles:
      case ClashKind::Map:
      case ClashKind::AttrMap:
      case ClashKind::Palettes: return planned(output).opened;
      case ClashKind::Tileset: return tileset(output).opened;
      case ClashKind::Listing: return paths.listing;
      case ClashKind::Header: return paths.header;
      case ClashKind::Depfile: return paths.depfile;
    }
    return "";
  }

  std::string shown(const Output& output) const {
    switch (output.kind) {
      case ClashKind::FrFile:
      case ClashKind::TilesFile:
      case ClashKind::Metatiles:
      case ClashKind::Map:
      case ClashKind::AttrMap:
      case ClashKind::Palettes: return planned(output).shown;
      case ClashKind::Tileset: return tileset(output).name;
      default: return opened(output);
    }
  }

  // Its record, or a tileset's last.
  std::uint32_t record_of(const Output& output) const {
    if (output.kind == ClashKind::Tileset) return static_cast<std::uint32_t>(tileset(output).last_record);
    return output.index;
  }

  // Where the list names it: its map= or tileset= option, else its
  // record's first field.
  void locate(const Output& output, std::uint32_t& line, std::uint32_t& column) const {
    const std::uint32_t record = record_of(output);
    line = list.records[record].line;
    column = 1;
    RecordOptionKey key = RecordOptionKey::Map;
    if (output.kind == ClashKind::Tileset) {
      key = RecordOptionKey::Tileset;
    } else if (output.kind == ClashKind::Metatiles && !background(record).meta_name.empty()) {
      key = RecordOptionKey::Meta;
    } else if (output.kind != ClashKind::Map || background(record).map_name.empty()) {
      return;
    }
    const RecordOption* option = list.options.empty() ? nullptr : find_option(list.options.of(record), key);
    if (option == nullptr) return;
    line = option->line;
    column = option->column;
  }
};

bool is_companion(ClashKind kind) {
  return kind == ClashKind::Map || kind == ClashKind::Metatiles || kind == ClashKind::AttrMap ||
         kind == ClashKind::Palettes;
}

bool is_record_target(ClashKind kind) { return kind == ClashKind::FrFile || kind == ClashKind::TilesFile; }

// The outputs that may clash with another: maps, attribute maps, palettes
// files, binary targets (known only from their plans), tilesets of files,
// and where they count the run's own.
std::vector<Output> companions_of(const RunOfOutputs& of, bool with_run_outputs) {
  std::vector<Output> outputs;
  const JobList& list = of.list;
  const bool by_key = kinds_by_key_possible(of.run.background, list);
  for (std::uint32_t i = 0; i < list.records.size(); ++i) {
    if (!may_write_files(list.records.opened_target(i), by_key)) continue;
    const std::uint64_t time = 2 * std::uint64_t{i} + 1;
    for (const PlannedOutput& planned : of.plan(i).outputs) {
      const ClashKind kind = clash_kind_of(planned.kind);
      if (is_companion(kind) || kind == ClashKind::TilesFile) outputs.push_back({0, time, i, kind});
    }
  }
  for (std::uint32_t t = 0; t < of.tilesets.sets.size(); ++t) {
    const SharedTileset& tileset = of.tilesets.sets[t];
    if (has_own_file(tileset)) outputs.push_back({0, 2 * std::uint64_t{tileset.last_record} + 2, t, ClashKind::Tileset});
  }
  if (with_run_outputs) {
    if (!of.paths.header.empty()) outputs.push_back({0, UINT64_MAX, 0, ClashKind::Header});
    if (!of.paths.depfile.empty()) outputs.push_back({0, UINT64_MAX, 0, ClashKind::Depfile});
    // The listing clashes with none of the FR targets (the run refuses
    // those as it always has): it counts only beside another.
    if (!outputs.empty() && !of.paths.listing.empty()) outputs.push_back({0, 0, 0, ClashKind::Listing});
  }
  return outputs;
}

// Two outputs that are one file, and may be: the FR or binary targets of
// two records (the last wins), the same companion of two records of one
// target, an
// FR target and the listing (refused as ever when the record runs), a
// shared tileset and a record's FR target or map (refused as the tilesets
// are planned), the run's own outputs among themselves (which keep their
// rules).
bool may_share(const RunOfOutputs& of, const Output& a, const Output& b) {
  const auto either = [&](ClashKind x, ClashKind y) {
    return (a.kind == x && b.kind == y) || (a.kind == y && b.kind == x);
  };
  if (is_record_target(a.kind) && is_record_target(b.kind)) return true;
  if (either(ClashKind::FrFile, ClashKind::Listing)) return true;
  if (either(ClashKind::Tileset, ClashKind::FrFile) || either(ClashKind::Tileset, ClashKind::Map)) return true;
  if (is_run_output(a.kind) && is_run_output(b.kind)) return true;
  if (a.kind == b.kind && is_companion(a.kind) && a.index != b.index) {
    return file_key(of.target(a.index)) == file_key(of.target(b.index));
  }
  return false;
}

// Outputs that any third output clashes with alike: one of them stands
// for all the others.
bool alike(const RunOfOutputs& of, const Output& a, const Output& b) {
  if (a.kind != b.kind) return false;
  if (is_companion(a.kind)) return may_share(of, a, b);
  return a.kind != ClashKind::Tileset || a.index == b.index;
}

// What the other output of a clash is, for the text.
std::string described(const RunOfOutputs& of, const Output& other, const Output& at) {
  if (is_run_output(other.kind)) return kind_text(other.kind);
  if (other.kind == ClashKind::Tileset) {
    std::string text = "the file of the tileset ";
    text += of.tileset(other).name;
    return text;
  }
  if (at.kind != ClashKind::Tileset && other.index == at.index) return std::string("its own ") + kind_noun(other.kind);
  return kind_text(other.kind) + " of the record on line " + std::to_string(of.list.records[other.index].line);
}

// The clash of `later` with an output written before it; the fault stands
// where the list names an output of a record, the later one where both are.
OutputClash clash_of(const RunOfOutputs& of, const Output& earlier, const Output& later) {
  const bool at_later = !is_run_output(later.kind);
  const Output& at = at_later ? later : earlier;
  const Output& other = at_later ? earlier : later;
  OutputClash clash;
  clash.of_tileset = at.kind == ClashKind::Tileset;
  clash.record = of.record_of(at);
  clash.later = of.shown(at);
  of.locate(at, clash.line, clash.column);
  clash.error = kind_text(at.kind) + " " + clash.later + " is also " + described(of, other, at);
  return clash;
}

bool written_before(const Output& a, const Output& b) {
  if (a.hash != b.hash) return a.hash < b.hash;
  if (a.time != b.time) return a.time < b.time;
  return a.kind < b.kind;
}

// The FR targets that may be one of `outputs`' files, by their hashes: a
// list of many FR records keeps only those.
void add_fr_targets(const RunOfOutputs& of, std::vector<Output>& outputs) {
  std::vector<std::uint64_t> hashes;
  hashes.reserve(outputs.size());
  for (const Output& output : outputs) hashes.push_back(output.hash);
  std::sort(hashes.begin(), hashes.end());
  const JobList& list = of.list;
  const bool by_key = kinds_by_key_possible(of.run.background, list);
  for (std::uint32_t i = 0; i < list.records.size(); ++i) {
    if (!may_write_files(list.records.opened_target(i), by_key)) continue;
    if (find_output(of.plan(i), OutputKind::FrFile) == nullptr) continue;
    const std::string key = file_key(of.target(i));
    if (key.empty()) continue;
    const std::uint64_t hash = hash_of(key);
    if (std::binary_search(hashes.begin(), hashes.end(), hash)) {
      outputs.push_back({hash, 2 * std::uint64_t{i} + 1, i, ClashKind::FrFile});
    }
  }
}

// The clashes among the outputs of one hash, in the order they are
// written: each output against those that hold the file so far, a few at
// most, since any two of them may share it.
void clashes_of_group(const RunOfOutputs& of, const Output* first, const Output* last,
                      std::vector<OutputClash>& clashes) {
  std::vector<std::pair<std::string, std::vector<const Output*>>> holders;  // by the file's key
  for (const Output* at = first; at != last; ++at) {
    const Output& output = *at;
    const std::string key = file_key(of.opened(output));
    if (key.empty()) continue;
    auto file = std::find_if(holders.begin(), holders.end(), [&](const auto& held) { return held.first == key; });
    if (file == holders.end()) file = holders.insert(holders.end(), {key, {}});
    std::vector<const Output*>& held = file->second;
    const auto other =
        std::find_if(held.begin(), held.end(), [&](const Output* h) { return !may_share(of, *h, output); });
    if (other != held.end()) {
      clashes.push_back(clash_of(of, **other, output));
    } else if (std::none_of(held.begin(), held.end(), [&](const Output* h) { return alike(of, *h, output); })) {
      held.push_back(&output);
    }
  }
}

}  // namespace

std::vector<OutputClash> find_output_clashes(const RecordSettings& run, const JobList& list,
                                             const RecordPalettes& palettes, const SharedTilesets& tilesets,
                                             const RunOutputPaths& run_outputs, bool with_run_outputs) {
  const RunOfOutputs of{run, list, palettes, tilesets, run_outputs};
  std::vector<Output> outputs = companions_of(of, with_run_outputs);
  if (outputs.empty()) return {};
  for (Output& output : outputs) output.hash = hash_of(file_key(of.opened(output)));
  add_fr_targets(of, outputs);
  std::sort(outputs.begin(), outputs.end(), written_before);
  std::vector<OutputClash> clashes;
  for (std::size_t first = 0; first < outputs.size();) {
    std::size_t end = first + 1;
    while (end < outputs.size() && outputs[end].hash == outputs[first].hash) ++end;
    if (end - first > 1) clashes_of_group(of, outputs.data() + first, outputs.data() + end, clashes);
    first = end;
  }
  std::stable_sort(clashes.begin(), clashes.end(), [](const OutputClash& a, const OutputClash& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  });
  return clashes;
}


void refuse_later_outputs(const std::vector<OutputClash>& clashes, SharedTilesets& tilesets,
                          std::unordered_map<std::size_t, std::string>& refused) {
  for (const OutputClash& clash : clashes) {
    if (!clash.of_tileset) {
      refused.emplace(clash.record, clash.later);
    } else if (SharedTileset* tileset = tilesets.find(clash.later)) {
      tileset->refused = true;
    }
  }
}

}  // namespace tileconv
