// tileview --jobs: every record of a job list drawn from what the run wrote,
// beside its source cut to the region, on one HTML page.
#pragma once

#include <string>

#include "records/palette_file.h"

namespace tileconv::view {

// Reads the job list `job_list` (relative to the current directory) as
// tileconv reads it, and the listing the run wrote at `listing`, and writes
// into `out_dir` one PNG per record whose
// output exists, NNNN-TARGET.png, its source's region as
// NNNN-TARGET-source.png, and index.html. False, with the reason, when the
// job list cannot be read or a file cannot be written. Every pixel of the
// pictures is drawn `scale` x `scale`.
// With a palette file, sources are mapped to it as tileconv --palette maps
// them.
bool draw_jobs(const std::string& job_list, const std::string& listing, const std::string& out_dir, int scale,
               const PaletteFile* palette, std::string& error);

}  // namespace tileconv::view
