#include "records/output_clashes.h"

#include <algorithm>
#include <unordered_map>

#include "output/output_modes.h"
#include "platform.h"
#include "records/outputs.h"

namespace tileconv {
namespace {

// In the order a record writes them; the run's own outputs after.
enum class OutputKind { FrFile, Map, Palettes, Tileset, Listing, Header, Depfile };

const char* kind_noun(OutputKind kind) {
  switch (kind) {
    case OutputKind::FrFile: return "FR file";
    case OutputKind::Map: return "map";
    case OutputKind::Palettes: return "palettes file";
    case OutputKind::Tileset: return "tileset";
    case OutputKind::Listing: return "listing";
    case OutputKind::Header: return "--header file";
    case OutputKind::Depfile: return "--depfile file";
  }
  return "";
}

std::string kind_text(OutputKind kind) { return std::string("the ") + kind_noun(kind); }

bool is_run_output(OutputKind kind) {
  return kind == OutputKind::Listing || kind == OutputKind::Header || kind == OutputKind::Depfile;
}

struct RunOutput {
  OutputKind kind = OutputKind::FrFile;
  std::string shown;   // as the messages name it
  std::string opened;  // as the run opens it
  std::size_t record = 0;  // its record; a tileset's last one
  std::uint64_t time = 0;  // when the run first writes it, in record order
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  std::string fr_key;      // a map's or palettes file's: the file its record's FR target is
  std::string tileset;     // a tileset's name
  std::string key;         // the file it is
};

// The file a path is: its identity where it exists (links followed), else
// its place, where the link it may be leads; none for the null device and
// what is no regular file, which no output takes the place of.
std::string file_key(const std::string& path) {
  const platform::PathInfo info = platform::path_info(path);
  switch (info.kind) {
    case platform::PathKind::Regular:
      return "=" + std::to_string(info.identity.volume) + ":" + std::to_string(info.identity.index);
    case platform::PathKind::Missing:
      return "@" + place_of(platform::resolved_target(path, info));
    default:
      return "";
  }
}

// Where a record's option stands, or else its first field.
void locate(const JobList& list, std::size_t index, RecordOptionKey key, RunOutput& output) {
  const RecordOption* option = list.options.empty() ? nullptr : find_option(list.options.of(index), key);
  output.line = option == nullptr ? list.records[index].line : option->line;
  output.column = option == nullptr ? 1 : option->column;
}

void add_record_outputs(const RecordSettings& run, const JobList& list, const RecordPalettes& palettes,
                        std::size_t index, std::vector<RunOutput>& outputs) {
  const std::string target(list.records.opened_target(index));
  if (!is_fr_target(target)) return;
  const BackgroundSettings background = settings_of_record(run, list, index, palettes).background;
  const JobRecord record = list.records[index];
  RunOutput output;
  output.record = index;
  output.time = 2 * std::uint64_t{index} + 1;
  output.line = record.line;
  output.column = 1;
  if (!shares_tileset(background)) {
    output.kind = OutputKind::FrFile;
    output.shown = record.target;
    output.opened = target;
    outputs.push_back(output);
  }
  if (writes_fr_map_file(background)) {
    output.kind = OutputKind::Map;
    output.shown = fr_map_shown(record.target, background);
    output.opened = fr_map_opened(target, background);
    if (!background.map_name.empty()) locate(list, index, RecordOptionKey::Map, output);
    outputs.push_back(output);
  }
  if (writes_fr_palettes_file(background)) {
    output.kind = OutputKind::Palettes;
    output.shown = fr_palettes_path(record.target);
    output.opened = fr_palettes_path(target);
    output.line = record.line;
    output.column = 1;
    outputs.push_back(output);
  }
}

// The outputs the comparison needs: none where no record writes a map, a
// palettes file or a tileset and the run's own outputs do not count, which
// keeps a list of today's format without options as it always was.
std::vector<RunOutput> outputs_of_run(const RecordSettings& run, const JobList& list, const RecordPalettes& palettes,
                                      const SharedTilesets& tilesets, const RunOutputPaths& run_outputs,
                                      bool with_run_outputs) {
  std::vector<RunOutput> outputs;
  for (std::size_t i = 0; i < list.records.size(); ++i) add_record_outputs(run, list, palettes, i, outputs);
  for (const SharedTileset& tileset : tilesets.sets) {
    if (!tileset.fr) continue;
    RunOutput output;
    output.kind = OutputKind::Tileset;
    output.shown = tileset.name;
    output.opened = tileset.opened;
    output.record = tileset.last_record;
    output.time = 2 * std::uint64_t{tileset.last_record} + 2;
    output.tileset = tileset.name;
    locate(list, tileset.last_record, RecordOptionKey::Tileset, output);
    outputs.push_back(output);
  }
  const bool companions = std::any_of(outputs.begin(), outputs.end(),
                                      [](const RunOutput& output) { return output.kind != OutputKind::FrFile; });
  if (!with_run_outputs && !companions) return {};
  if (with_run_outputs) {
    const auto add = [&](OutputKind kind, const std::string& path, std::uint64_t time) {
      if (path.empty()) return;
      RunOutput output;
      output.kind = kind;
      output.shown = path;
      output.opened = path;
      output.time = time;
      outputs.push_back(output);
    };
    add(OutputKind::Listing, run_outputs.listing, 0);
    add(OutputKind::Header, run_outputs.header, UINT64_MAX);
    add(OutputKind::Depfile, run_outputs.depfile, UINT64_MAX);
  }
  return outputs;
}

// Two outputs that are one file, and may be: the FR targets of two records
// (the last wins), the same companion of two records of one FR target,
// a shared tileset and a record's FR target or map (refused as the
// tilesets are planned), the run's own outputs among themselves (which
// keep their rules).
bool may_share(const RunOutput& a, const RunOutput& b) {
  if (a.kind == OutputKind::FrFile && b.kind == OutputKind::FrFile) return true;
  if (a.kind == b.kind && (a.kind == OutputKind::Map || a.kind == OutputKind::Palettes) && a.record != b.record &&
      !a.fr_key.empty() && a.fr_key == b.fr_key) {
    return true;
  }
  const auto tileset_and = [](const RunOutput& t, const RunOutput& o) {
    return t.kind == OutputKind::Tileset && (o.kind == OutputKind::FrFile || o.kind == OutputKind::Map);
  };
  if (tileset_and(a, b) || tileset_and(b, a)) return true;
  return is_run_output(a.kind) && is_run_output(b.kind);
}

// What the other output of a clash is, for the text.
std::string described(const RunOutput& other, const RunOutput& at) {
  if (is_run_output(other.kind)) return kind_text(other.kind);
  if (other.kind == OutputKind::Tileset) return "the file of the tileset " + other.tileset;
  if (other.record == at.record && at.kind != OutputKind::Tileset) return std::string("its own ") + kind_noun(other.kind);
  return kind_text(other.kind) + " of the record on line " + std::to_string(other.line);
}

// The clash of `later` with an output written before it; the fault stands
// where the list names an output of a record, the later one where both are.
OutputClash clash_of(const RunOutput& earlier, const RunOutput& later) {
  const bool at_later = !is_run_output(later.kind);
  const RunOutput& at = at_later ? later : earlier;
  const RunOutput& other = at_later ? earlier : later;
  OutputClash clash;
  clash.of_tileset = at.kind == OutputKind::Tileset;
  clash.record = at.record;
  clash.later = at.shown;
  clash.line = at.line;
  clash.column = at.column;
  clash.error = kind_text(at.kind) + " " + at.shown + " is also " + described(other, at);
  return clash;
}

// Outputs that any third output clashes with alike: one of them stands
// for all.
bool alike(const RunOutput& a, const RunOutput& b) {
  return a.kind == b.kind && a.fr_key == b.fr_key && a.tileset == b.tileset;
}

bool written_before(const RunOutput& a, const RunOutput& b) {
  if (a.time != b.time) return a.time < b.time;
  return a.kind < b.kind;
}

}  // namespace

std::vector<OutputClash> find_output_clashes(const RecordSettings& run, const JobList& list,
                                             const RecordPalettes& palettes, const SharedTilesets& tilesets,
                                             const RunOutputPaths& run_outputs, bool with_run_outputs) {
  std::vector<RunOutput> outputs = outputs_of_run(run, list, palettes, tilesets, run_outputs, with_run_outputs);
  std::unordered_map<std::string, std::string> keys;  // by the path opened: each looked at once
  const auto key_of = [&keys](const std::string& path) -> const std::string& {
    auto found = keys.find(path);
    if (found == keys.end()) found = keys.emplace(path, file_key(path)).first;
    return found->second;
  };
  for (RunOutput& output : outputs) {
    output.key = key_of(output.opened);
    if (output.kind == OutputKind::Map || output.kind == OutputKind::Palettes) {
      output.fr_key = key_of(std::string(list.records.opened_target(output.record)));
    }
  }
  std::vector<std::size_t> order(outputs.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return written_before(outputs[a], outputs[b]); });
  // Per file, the outputs that it holds so far without a clash: a few at
  // most, since any two of them may share it.
  std::unordered_map<std::string, std::vector<std::size_t>> holders;
  std::vector<OutputClash> clashes;
  for (const std::size_t k : order) {
    const RunOutput& output = outputs[k];
    if (output.key.empty()) continue;
    std::vector<std::size_t>& held = holders[output.key];
    const auto other = std::find_if(held.begin(), held.end(),
                                    [&](std::size_t h) { return !may_share(outputs[h], output); });
    if (other == held.end()) {
      if (std::none_of(held.begin(), held.end(), [&](std::size_t h) { return alike(outputs[h], output); })) {
        held.push_back(k);
      }
    } else {
      clashes.push_back(clash_of(outputs[*other], output));
    }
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
