// The run driver: reads the command line, then the job list record by
// record, and handles each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bitmap/source_bitmap.h"
#include "convert/convert.h"
#include "driver/job_list.h"
#include "driver/options.h"
#include "output/listing_writer.h"
#include "output/out_stream.h"

namespace tileconv {

constexpr int kStatusNoJobList = 27;
constexpr int kStatusFailed = -1;
constexpr int kStatusStrict = 1;  // --strict: a record was turned away or is suspect
constexpr int kStatusUsage = 2;   // a bad command line

// The whole program: the arguments after its name; returns the exit status.
int run_command_line(const std::vector<std::string>& arguments);

// One whole run in the current directory; returns the exit status: 0 after a
// complete run, 27 without a job list, -1 when a source is missing, a record
// is cut short or an output file could not be created or written, and with
// --strict 1 when none of these but a record was turned away or suspect.
int run(const Options& options);

// What became of one record.
struct RecordResult {
  bool accepted = false;  // false: turned away, and `failure` says why
  FailureReport failure;
  bool converted = false;  // false for an accepted 1-bit picture
  bool written = true;     // false: a Listing record without a listing
  std::int64_t tiles = 0;
  bool high_indices = false;  // the region holds pixel indices of 16 and more
};

// Checks, converts and writes one record, reporting its own failures in
// `form`, then releases the bitmap. `listing` is null when the listing could
// not be created, `fr_file` null in Listing mode.
RecordResult process_record(const JobRecord& record, OutputMode mode, SourceBitmap& bitmap, ListingWriter* listing,
                            OutStream* fr_file, Palette& palette, MessageForm form = MessageForm::ShiftJis);

// Writes the failure's message line to standard output; returns what the
// console write returns.
long report(const FailureReport& failure, MessageForm form);

}  // namespace tileconv
