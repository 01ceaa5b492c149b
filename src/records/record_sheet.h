// A record laid out as a sheet or a screen (lays_out_sheet): frames,
// metatiles, a map padded to the screen, palette banks, tiles shared by
// their palettes; its cells held whole from its source to its sinks.
#pragma once

#include <optional>

#include "failure.h"
#include "records/record_files.h"
#include "records/record_verdict.h"

namespace tileconv {

// The record's tiles, palettes, metatiles and maps from its checked
// source into the sinks of its plan; the failure that turns it away.
std::optional<FailureReport> write_sheet_record(const JobRecord& record, CheckedSource& view,
                                                const RecordContext& context, const RecordSinks& sinks,
                                                RecordVerdict& verdict);

}  // namespace tileconv
