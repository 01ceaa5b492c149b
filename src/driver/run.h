// One whole run of a job list, as the command line chose it.
#pragma once

#include "driver/options.h"
#include "records/palette_file.h"

namespace tileconv {

constexpr int kStatusNoJobList = 27;
constexpr int kStatusFailed = -1;
constexpr int kStatusStrict = 1;  // --strict: a record was turned away or is suspect
constexpr int kStatusUsage = 2;   // a bad command line

// One whole run in the current directory, its pixels mapped to `palette`
// where there is one; returns the exit status: 0 after a
// complete run, 27 without a job list, -1 when a source is missing, a record
// is cut short or an output file could not be created or written, and with
// --strict 1 when none of these but a record was turned away or suspect.
int run(const Options& options, const PaletteFile* palette = nullptr);

}  // namespace tileconv
