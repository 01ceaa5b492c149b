#include "records/shared_tileset.h"

#include <algorithm>
#include <array>

#include "output/fr_file.h"
#include "output/fr_layout.h"
#include "output/listing_writer.h"
#include "output/machine_arrays.h"
#include "output/output_modes.h"
#include "records/outputs.h"

namespace tileconv {

SharedTileset* SharedTilesets::find(const std::string& name) {
  const auto found = by_name.find(name);
  return found == by_name.end() ? nullptr : &sets[found->second];
}

const SharedTileset* SharedTilesets::find(const std::string& name) const {
  const auto found = by_name.find(name);
  return found == by_name.end() ? nullptr : &sets[found->second];
}

SharedTileset& SharedTilesets::add(const std::string& name, const std::string& opened, const MachineFormat& format) {
  by_name.emplace(name, sets.size());
  SharedTileset& tileset = sets.emplace_back();
  tileset.name = name;
  tileset.opened = opened;
  tileset.format = format;
  tileset.binary = format.kind == OutputChoice::Binary;
  tileset.fr = !tileset.binary && is_fr_target(name);
  return tileset;
}

bool keeps_machine_tiles(const SharedTileset& tileset) {
  return tileset.binary || (!tileset.fr && writes_machine_arrays(tileset.format));
}

std::size_t tileset_tile_count(const SharedTileset& tileset) {
  return keeps_machine_tiles(tileset) ? tileset.machine_tiles.size() : tileset.set.tiles.size();
}

std::string tileset_palettes_shown(const SharedTileset& tileset) { return fr_palettes_path(tileset.name); }
std::string tileset_palettes_opened(const SharedTileset& tileset) { return fr_palettes_path(tileset.opened); }

std::vector<std::string> tileset_file_paths(const SharedTileset& tileset) {
  if (tileset.fr) return {tileset.opened};
  if (!tileset.binary) return {};
  if (!tileset.format.writes_colours) return {tileset.opened};
  return {tileset.opened, tileset_palettes_opened(tileset)};
}

namespace {

std::optional<FailureReport> write_listing_tileset(const SharedTileset& tileset, ListingStyle style, bool header,
                                                   RecordOutputs& outputs, std::vector<HeaderRecord>& header_records) {
  if (tileset.maps == 0 || !outputs.has_listing) return std::nullopt;
  const bool machine = keeps_machine_tiles(tileset);
  const auto tiles = static_cast<std::int64_t>(tileset_tile_count(tileset));
  const MachineFormat& format = tileset.format;
  CompressedSizes sizes;
  if (outputs.creates) {
    Sink sink{SinkKind::ListingArrays, outputs.listing, tileset.name, style};
    if (machine) {
      sink.align = compresses(format) ? std::max(format.c_align, 4) : format.c_align;
      sink.defines_align = sink.align > 0;
      sink.compressed_unit = format.c_unit_given ? format.c_unit : 8;
      sink.compressed_big_endian = format.c_big_endian;
      put_machine_tileset(sink, format, tileset.machine_tiles, tileset.machine_palettes, &sizes);
    } else {
      put_tileset(sink, tileset.set.tiles, tileset.palettes, tileset.mode_letter);
    }
    flush_out_stream(*outputs.listing);
    if (outputs.listing->failed) return std::nullopt;  // the run says so of the listing
  }
  if (!header) return std::nullopt;
  HeaderRecord declared;
  declared.name = tileset.name;
  declared.tiles = tiles;
  declared.style = style;
  declared.palettes = tileset.several_palettes ? static_cast<int>(tileset.palettes.size()) : 0;
  if (machine) {
    const auto palettes = static_cast<std::int64_t>(tileset.machine_palettes.size());
    declared.palettes = palettes > 1 ? static_cast<int>(palettes) : 0;
    describe_machine_arrays(declared, tileset.format, palettes);
    declared.compressed_tiles = sizes.tiles;
    declared.compressed_palettes = sizes.palettes;
  }
  header_records.push_back(declared);
  return std::nullopt;
}

// An FR tileset is written as a record's FR file is: replaced by an empty
// file, its data through a temporary file; it stays empty where no record
// of it was accepted.
std::optional<FailureReport> write_fr_tileset(const SharedTileset& tileset, RecordOutputs& outputs) {
  if (tileset.refused) return FailureReport{Failure::CannotCreate, tileset.name};
  FileSink output;
  look_at_target(tileset.opened, output);
  const platform::PathInfo no_source;
  if (!outputs.creates) {
    if (target_refused(output, no_source, *outputs.inputs)) return FailureReport{Failure::CannotCreate, tileset.name};
    return std::nullopt;
  }
  if (!open_record_file(no_source, *outputs.inputs, output)) return FailureReport{Failure::CannotCreate, tileset.name};
  // --strict takes the tileset away untouched: a link goes, not its file.
  if (tileset.strict_removes && !output.in_place) {
    abandon_file_sink(output);
    platform::remove_file(output.target);
    return std::nullopt;
  }
  if (tileset.maps != 0) {
    put_tileset({SinkKind::FrFile, &output.stream, tileset.name}, tileset.set.tiles, tileset.palettes,
                tileset.mode_letter);
  }
  if (!write_file_sink(output)) return FailureReport{Failure::CannotWrite, tileset.name};
  return std::nullopt;
}

// A binary tileset's files, its tiles and beside them its palettes, are
// replaced together as a record's are: each whole before either is put
// in place; where no record of it was accepted, both empty.
std::optional<FailureReport> write_binary_tileset(const SharedTileset& tileset, RecordOutputs& outputs) {
  if (tileset.refused) return FailureReport{Failure::CannotCreate, tileset.name};
  const std::vector<std::string> paths = tileset_file_paths(tileset);
  const std::string shown[2] = {tileset.name, tileset_palettes_shown(tileset)};
  std::array<FileSink, 2> files;
  const platform::PathInfo no_source;
  for (std::size_t k = 0; k < paths.size(); ++k) {
    look_at_target(paths[k], files[k]);
    if (target_refused(files[k], no_source, *outputs.inputs)) return FailureReport{Failure::CannotCreate, shown[k]};
  }
  if (!outputs.creates) return std::nullopt;
  for (std::size_t k = 0; k < paths.size(); ++k) {
    if (open_record_file(no_source, *outputs.inputs, files[k])) continue;
    for (std::size_t made = 0; made < k; ++made) abandon_file_sink(files[made]);
    return FailureReport{Failure::CannotCreate, shown[k]};
  }
  if (tileset.strict_removes) {
    for (std::size_t k = 0; k < paths.size(); ++k) {
      abandon_file_sink(files[k]);
      if (!files[k].in_place) platform::remove_file(files[k].target);
    }
    return std::nullopt;
  }
  if (tileset.maps != 0) {
    put_machine_tileset({SinkKind::TilesFile, &files[0].stream, tileset.name}, tileset.format, tileset.machine_tiles,
                        tileset.machine_palettes);
    if (paths.size() > 1) {
      put_machine_palettes({SinkKind::PalettesFile, &files[1].stream, shown[1]}, tileset.format,
                           tileset.machine_palettes);
    }
  }
  for (std::size_t k = 0; k < paths.size(); ++k) {
    if (finish_file_sink(files[k])) continue;
    for (FileSink& file : files) abandon_file_sink(file);
    return FailureReport{Failure::CannotWrite, shown[k]};
  }
  for (std::size_t k = 0; k < paths.size(); ++k) {
    if (commit_file_sink(files[k])) continue;
    for (std::size_t rest = k + 1; rest < paths.size(); ++rest) abandon_file_sink(files[rest]);
    return FailureReport{Failure::CannotWrite, shown[k]};
  }
  return std::nullopt;
}

}  // namespace

std::optional<FailureReport> write_shared_tileset(SharedTileset& tileset, ListingStyle style, bool header,
                                                  RecordOutputs& outputs, std::vector<HeaderRecord>& header_records) {
  if (tileset.written) return std::nullopt;
  tileset.written = true;
  if (tileset.fr) return write_fr_tileset(tileset, outputs);
  if (tileset.binary) return write_binary_tileset(tileset, outputs);
  return write_listing_tileset(tileset, style, header, outputs, header_records);
}

}  // namespace tileconv
