// The C header of --header: an include guard from the header's file name,
// extern "C" for C++, and for each listing record written its lengths,
// NAME_TILES and NAME_WORDS, and the extern declarations of its arrays in
// the style its record was written in (none for a record of no tiles). Lines end in CR LF,
// like the listing's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output/output_modes.h"

namespace tileconv {

struct HeaderRecord {
  std::string name;
  std::int64_t tiles = 0;
  ListingStyle style = ListingStyle::Short;  // the run's, or the record's own in a job list of format 2
};

std::string c_header(const std::string& header_path, const std::vector<HeaderRecord>& records);

}  // namespace tileconv
