// A record's own files, as its plan lists them, checked, replaced and
// taken back together: every one looked at before any is touched, every
// one whole before the first is renamed into place.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "failure.h"
#include "output/file_sink.h"
#include "records/output_plan.h"
#include "records/outputs.h"
#include "records/source_cache.h"

namespace tileconv {

// A file of the record, its sink, and its name as the messages give it.
struct RecordFile {
  FileSink* sink = nullptr;
  OutputKind kind = OutputKind::FrFile;
  std::string shown;
  std::string opened;
};

// The plan's files, each given its sink of `outputs`, in the plan's order.
std::vector<RecordFile> files_of(const OutputPlan& plan, RecordOutputs& outputs);

// The sink the record's way writes `output` through: a file of `files`,
// the listing, or nothing in tileview's look.
Sink sink_of(const PlannedOutput& output, const std::vector<RecordFile>& files, const RecordOutputs& outputs,
             ListingStyle style);

// Looks at every file, then makes each one's temporary file only when all
// may be made: a file that cannot be created leaves every target as it
// was, absent where it was absent. A kept source that a file replaces is
// let go of first (on Windows a file held open may not be replaced).
// tileview's look only finds out whether tileconv could.
std::optional<FailureReport> make_record_files(const std::vector<RecordFile>& files,
                                               const platform::PathInfo& source_info, SourceCache& cache,
                                               RecordOutputs& outputs);

// What becomes of a record's files once its verdict is known: where
// --strict takes them away (`strict_removes`), gone untouched, and
// `removed` whether the first went; where the record was not accepted
// (turned away, or it ends the run), new empty files; else each replaces
// its target. The failure where putting them in place failed.
std::optional<FailureReport> finish_record_files(RecordOutputs& outputs, const std::vector<RecordFile>& files,
                                                 bool strict_removes, bool accepted, bool& removed);

// Every file of the record still open, emptied: for a run that ends while
// a record holds them.
void abandon_record_files(RecordOutputs& outputs);

}  // namespace tileconv

namespace tileconv {

// The sinks of a record's planned outputs, by what each takes; a role the
// plan has no output for writes nothing.
struct RecordSinks {
  Sink tiles;        // its palette and tiles: an FR file, a tiles file, or the listing's pair of arrays
  Sink map;          // a map file, or the listing's map array
  Sink metatiles;    // a metatile table file, or the listing's metatile array
  Sink attr_map;     // an attribute map file, or the listing's attribute map array
  Sink palette_map;  // a palette map file, or the listing's palette map
  Sink palettes;     // a palettes file
  std::int64_t most_tiles = INT64_MAX;  // the tiles its tile output holds
};

// In the listing each sink aligns its array as the plan's c-align= asks,
// the record's first array defining the macro that does it.
RecordSinks sinks_of(const OutputPlan& plan, const std::vector<RecordFile>& files, const RecordOutputs& outputs,
                     ListingStyle style, const MachineFormat& format = {});

}  // namespace tileconv
