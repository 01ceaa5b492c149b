// Whole records through the real per-record sequence: the input is a job
// list and a source file, as
//   2 bytes  the job list's length L, little-endian
//   L bytes  the job list
//   rest     the source, whatever path a record names
// Every record runs through the checks, the conversion and its output (the
// listing or an FR file, both thrown away), so the fuzzer steers the header
// fields, the pixel data and the regions alike.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "driver/process_record.h"
#include "output/output_modes.h"
#include "records/job_list.h"
#include "records/record.h"
#include "source/source_bitmap.h"

namespace {

// Regions beyond this many pixels would only test the fuzzer's memory and time limits.
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 22;
constexpr int kMaxRecords = 16;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The rejection messages would drown the fuzzer's own output.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t list_length = std::min<std::size_t>(data[0] | (data[1] << 8), size - 2);
  const std::uint8_t* source = data + 2 + list_length;
  const std::size_t source_size = size - 2 - list_length;
  std::FILE* list = std::tmpfile();
  if (list == nullptr) return 0;
  std::fwrite(data + 2, 1, list_length, list);
  std::rewind(list);
  tileconv::JobListStream stream;
  stream.file = list;
  // Output goes into the streams' buffers in memory; full buffers go to the null device.
  tileconv::OutStream listing_stream;
  tileconv::OutStream fr_stream;
  tileconv::Palette palette;
  tileconv::JobRecord record;
  if (tileconv::open_out_stream(listing_stream, "/dev/null", 1 << 16) &&
      tileconv::open_out_stream(fr_stream, "/dev/null", 1 << 16)) {
    for (int n = 0; n < kMaxRecords && tileconv::read_job_record(stream, record) == 7; ++n) {
      if (std::int64_t{record.width} * record.height > kMaxPixels) continue;
      tileconv::ListingWriter listing(listing_stream, record.target);
      tileconv::SourceBitmap bitmap = tileconv::bitmap_of_bytes(source, source_size);
      const tileconv::RecordPlan plan = tileconv::plan_record(record);
      tileconv::SourceCheck check = tileconv::check_source(bitmap, plan.region, plan.max_output_size);
      tileconv::process_record(record, plan, check, &listing, &fr_stream, palette);
    }
  }
  std::fclose(list);
  return 0;
}
