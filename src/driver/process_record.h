// The per-record sequence: the checks, the conversion, the output.
#pragma once

#include <cstdint>

#include "convert/convert.h"
#include "failure.h"
#include "output/listing_writer.h"
#include "output/out_stream.h"
#include "records/job_list.h"
#include "records/record.h"

namespace tileconv {

// What became of one record.
struct RecordResult {
  bool accepted = false;  // false: turned away, and `failure` says why
  FailureReport failure;
  bool converted = false;  // false for an accepted 1-bit picture
  bool written = true;     // false: a Listing record without a listing
  std::int64_t tiles = 0;
  bool high_indices = false;  // the region holds pixel indices of 16 and more
  HighIndex first_high;       // the first pixel that has one
};

// Converts and writes one record whose source has been checked; one that is
// turned away, by the checks or by what its bands showed, says why in its
// result. `listing` is null when the listing could not be created,
// `fr_file` null in Listing mode.
RecordResult process_record(const JobRecord& record, const RecordPlan& plan, SourceCheck& check,
                            ListingWriter* listing, OutStream* fr_file, Palette& palette);

}  // namespace tileconv
