#include "records/record_files.h"

namespace tileconv {
namespace {

// A file of the record that another of its files is, or one that the run
// may not replace: looked at on the disk alone, so that tileview finds
// what tileconv found.
bool file_refused(const std::vector<RecordFile>& files, std::size_t k, const platform::PathInfo& source_info,
                  const RecordOutputs& outputs) {
  if (target_refused(*files[k].sink, source_info, *outputs.inputs)) return true;
  for (std::size_t before = 0; before < k; ++before) {
    if (same_place(files[k].opened, files[before].opened)) return true;
  }
  return false;
}

bool make_file(const platform::PathInfo& source_info, SourceCache& cache, RecordOutputs& outputs, FileSink& sink) {
  if (sink.target_info.kind == platform::PathKind::Regular) cache.forget(sink.target_info.identity);
  if (outputs.creates) return open_record_file(source_info, *outputs.inputs, sink);
  sink.in_place = sink.target_info.kind == platform::PathKind::NullDevice;
  return !target_refused(sink, source_info, *outputs.inputs);
}

// The file that --strict takes away: gone (a symbolic link itself, never
// the file it names), so that make builds it again; tileview's look finds
// it gone.
bool remove_target(const RecordOutputs& outputs, const FileSink& sink) {
  if (outputs.creates && platform::remove_file(sink.target)) return true;
  return platform::path_info(sink.target).kind == platform::PathKind::Missing;
}

// --strict takes a record's files away with the record, untouched: their
// temporary files go, and then the names, so that a link's file keeps its
// data. Whether the first of them, the record's target, went.
bool remove_files(const RecordOutputs& outputs, const std::vector<RecordFile>& files) {
  bool removed = false;
  for (std::size_t k = 0; k < files.size(); ++k) {
    FileSink& sink = *files[k].sink;
    if (outputs.creates) abandon_file_sink(sink);
    if (sink.in_place) continue;
    const bool gone = remove_target(outputs, sink);
    if (k == 0) removed = gone;
  }
  return removed;
}

// The text of a rename that failed after others: the files written anew.
std::string files_renamed_text(const std::vector<RecordFile>& files, std::size_t renamed) {
  std::string text;
  for (std::size_t k = 0; k < renamed; ++k) text += (k == 0 ? "" : k + 1 == renamed ? " and " : ", ") + files[k].shown;
  return text;
}

// Puts the record's files in place. One file alone is written as an FR
// file always was: a failure leaves its target empty (a full disk gives
// up the old file first). Several are finished first, every one, and a
// failure then leaves every old file as it was; only then is each
// committed, and a rename that fails leaves those before it new and the
// rest old.
std::optional<FailureReport> put_in_place(RecordOutputs& outputs, const std::vector<RecordFile>& files) {
  if (!outputs.creates || files.empty()) return std::nullopt;
  if (files.size() == 1) {
    if (write_file_sink(*files[0].sink)) return std::nullopt;
    return FailureReport{Failure::CannotWrite, files[0].shown};
  }
  std::optional<std::size_t> failed;
  for (std::size_t k = 0; k < files.size(); ++k) {
    if (!finish_file_sink(*files[k].sink) && !failed) failed = k;
  }
  if (failed) {
    for (const RecordFile& file : files) abandon_file_sink(*file.sink);
    return FailureReport{Failure::CannotWrite, files[*failed].shown};
  }
  for (std::size_t k = 0; k < files.size(); ++k) {
    if (commit_file_sink(*files[k].sink)) continue;
    for (std::size_t rest = k + 1; rest < files.size(); ++rest) abandon_file_sink(*files[rest].sink);
    if (k == 0) return FailureReport{Failure::CannotWrite, files[0].shown};
    FailureDetail detail;
    detail.replaced = files_renamed_text(files, k);
    return FailureReport{Failure::CannotPutInPlace, files[k].shown, 0, detail};
  }
  return std::nullopt;
}

}  // namespace

std::vector<RecordFile> files_of(const OutputPlan& plan, RecordOutputs& outputs) {
  std::vector<RecordFile> files;
  for (const PlannedOutput& output : plan.outputs) {
    if (!is_record_file(output.kind)) continue;
    files.push_back({&outputs.files[files.size()], output.kind, output.shown, output.opened});
  }
  return files;
}

Sink sink_of(const PlannedOutput& output, const std::vector<RecordFile>& files, const RecordOutputs& outputs,
             ListingStyle style) {
  Sink sink;
  if (!outputs.creates) return sink;
  sink.kind = sink_kind_of(output.kind);
  sink.name = output.shown;
  sink.style = style;
  if (sink.kind == SinkKind::ListingArrays) {
    sink.stream = outputs.listing;
    return sink;
  }
  for (const RecordFile& file : files) {
    if (file.kind == output.kind) sink.stream = &file.sink->stream;
  }
  if (sink.stream == nullptr) sink.kind = SinkKind::None;
  return sink;
}

std::optional<FailureReport> make_record_files(const std::vector<RecordFile>& files,
                                               const platform::PathInfo& source_info, SourceCache& cache,
                                               RecordOutputs& outputs) {
  for (std::size_t k = 0; k < files.size(); ++k) {
    look_at_target(files[k].opened, *files[k].sink);
    if (file_refused(files, k, source_info, outputs)) return FailureReport{Failure::CannotCreate, files[k].shown};
  }
  for (std::size_t k = 0; k < files.size(); ++k) {
    if (make_file(source_info, cache, outputs, *files[k].sink)) continue;
    if (outputs.creates) {
      for (std::size_t made = 0; made < k; ++made) abandon_file_sink(*files[made].sink);
    }
    return FailureReport{Failure::CannotCreate, files[k].shown};
  }
  if (outputs.creates && files.size() > 1) {
    for (const RecordFile& file : files) keep_old_file(*file.sink);
  }
  return std::nullopt;
}

std::optional<FailureReport> finish_record_files(RecordOutputs& outputs, const std::vector<RecordFile>& files,
                                                 bool strict_removes, bool accepted, bool& removed) {
  removed = false;
  if (strict_removes && !files.empty() && !files[0].sink->in_place) {
    removed = remove_files(outputs, files);
    return std::nullopt;
  }
  if (!accepted) {
    if (outputs.creates) {
      for (const RecordFile& file : files) empty_file_sink(*file.sink);
    }
    return std::nullopt;
  }
  return put_in_place(outputs, files);
}

void abandon_record_files(RecordOutputs& outputs) {
  for (FileSink& sink : outputs.files) empty_file_sink(sink);
}

RecordSinks sinks_of(const OutputPlan& plan, const std::vector<RecordFile>& files, const RecordOutputs& outputs,
                     ListingStyle style, const MachineFormat& format) {
  RecordSinks sinks;
  bool align_defined = false;
  for (const PlannedOutput& output : plan.outputs) {
    Sink sink = sink_of(output, files, outputs, style);
    sink.compressed_unit = format.c_unit_given ? format.c_unit : 8;
    sink.compressed_big_endian = format.c_big_endian;
    if (sink.kind == SinkKind::ListingArrays && plan.c_align > 0) {
      sink.align = plan.c_align;
      sink.defines_align = !align_defined;
      align_defined = true;
    }
    switch (output.kind) {
      case OutputKind::TileArrays:
      case OutputKind::FrFile:
      case OutputKind::TilesFile:
        sinks.tiles = sink;
        sinks.most_tiles = most_tiles_of(output.kind);
        break;
      case OutputKind::MapArray:
      case OutputKind::MapFile:
        sink.compression = format.compress_map;
        sinks.map = sink;
        break;
      case OutputKind::MetatilesArray:
      case OutputKind::MetatilesFile:
        sink.compression = format.compress_map;
        sinks.metatiles = sink;
        break;
      case OutputKind::AttrMapArray:
      case OutputKind::AttrMapFile:
        sink.compression = format.compress_map;
        sinks.attr_map = sink;
        break;
      case OutputKind::PaletteMapArray:
      case OutputKind::PaletteMapFile:
        sink.compression = format.compress_map;
        sinks.palette_map = sink;
        break;
      case OutputKind::PalettesFile: sinks.palettes = sink; break;
      case OutputKind::SharedTiles: break;
    }
  }
  return sinks;
}

}  // namespace tileconv
