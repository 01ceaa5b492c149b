// tileview --jobs: every record of a job list drawn from what the run wrote,
// beside its source cut to the region, on one HTML page.
#pragma once

#include <string>

#include "output/output_modes.h"
#include "records/background_settings.h"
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
// What tileview --jobs is asked to draw, and tileconv's options of the run
// it draws that change what becomes of a record.
struct JobsSettings {
  std::string job_list = "format.txt";  // relative to the current directory
  std::string listing = "output.txt";
  std::string out_dir;
  int scale = 1;
  const PaletteFile* palette = nullptr;  // --palette: null for none
  bool strict = false;                    // --strict
  ListingStyle listing_style = ListingStyle::Short;  // --c-style
  std::string header;                     // --header: empty for none
  std::string sources_from;               // --sources-from: empty for none
  BackgroundSettings background;          // --tiles, --blank, --map-entry, ...
};

bool draw_jobs(const JobsSettings& settings, std::string& error);

}  // namespace tileconv::view
