// The C header of --header: an include guard from the header's file name,
// extern "C" for C++, and for each listing record written its lengths,
// NAME_TILES and NAME_WORDS, and the extern declarations of its arrays in
// the listing's style (none for a record of no tiles). Lines end in CR LF,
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
};

std::string c_header(const std::string& header_path, ListingStyle style, const std::vector<HeaderRecord>& records);

}  // namespace tileconv
