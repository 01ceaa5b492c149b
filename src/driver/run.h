// The run driver: reads the job list record by record and handles each.
#pragma once

#include "bitmap/source_bitmap.h"
#include "convert/convert.h"
#include "driver/job_list.h"
#include "output/listing_writer.h"
#include "output/out_stream.h"

namespace tileconv {

constexpr int kStatusFailed = -1;

// One whole run in the current directory; returns the exit status: 0 after a
// complete run, 27 without a job list, -1 when a source is missing, a record
// is cut short or an output file could not be created or written.
int run();

// Checks, converts and writes one record, reporting its own failures, then
// releases the bitmap. `listing` is null when the listing could not be
// created, `fr_file` null in Listing mode or when the FR file was not created.
void process_record(const JobRecord& record, OutputMode mode, SourceBitmap& bitmap, ListingWriter* listing,
                    OutStream* fr_file, Palette& palette);

// Writes the failure's message line to standard output; returns what the
// console write returns.
long report(const FailureReport& failure);

}  // namespace tileconv
