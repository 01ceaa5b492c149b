// The per-record sequence: the checks, the conversion, the output.
#pragma once

#include <cstdint>

#include "convert/convert.h"
#include "failure.h"
#include "messages.h"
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
  bool printed_failed = false;  // the message of a record turned away could not be written
};

// Converts and writes one record whose source has been checked, reporting
// the failure of one that was turned away in `form`. `listing` is null when
// the listing could not be created, `fr_file` null in Listing mode.
RecordResult process_record(const JobRecord& record, const RecordPlan& plan, SourceCheck& check,
                            ListingWriter* listing, OutStream* fr_file, Palette& palette,
                            MessageForm form = MessageForm::ShiftJis);

// Writes the failure's message line to standard output; returns what the
// console write returns.
long report(const FailureReport& failure, MessageForm form);

}  // namespace tileconv
