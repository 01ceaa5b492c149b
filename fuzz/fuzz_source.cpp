// Arbitrary bytes as a source BMP, with a few regions, through the checks,
// the conversion and both outputs.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <iterator>

#include "bitmap/source_bitmap.h"
#include "convert/convert.h"
#include "output/fr_file.h"
#include "output/listing_writer.h"
#include "platform.h"

namespace {

struct Region {
  std::int32_t x, y, width, height;
};

const Region kRegions[] = {{0, 0, 8, 8}, {0, 0, 16, 16}, {4, 3, 8, 8}, {0, 0, 0, 0}, {8, 8, 64, 32}};

void run_record(const std::uint8_t* data, std::size_t size, const tileconv::JobRecord& record, bool fr_file,
                tileconv::Palette& palette, tileconv::OutStream& sink_stream) {
  tileconv::SourceBitmap bitmap;
  bitmap.bytes.reset(tileconv::platform::allocate_block(size + 1, false));
  if (size != 0) std::memcpy(bitmap.bytes.get(), data, size);
  bitmap.length = static_cast<std::int64_t>(size);
  const tileconv::SourceCheck check = tileconv::check_source(bitmap, record);
  if (!check.accepted) return;
  if (fr_file) {
    tileconv::FrBuffer buffer;
    if (!tileconv::make_fr_buffer(check.output_size, record, buffer)) return;
    tileconv::convert_source(bitmap, record, tileconv::OutputMode::FrFile, palette, tileconv::fr_data_block(buffer),
                             nullptr);
    tileconv::write_fr_file(sink_stream, buffer, palette);
  } else {
    tileconv::ListingWriter writer(sink_stream, record.target);
    tileconv::convert_source(bitmap, record, tileconv::OutputMode::Listing, palette, {}, &writer);
    writer.close_tile_array();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The rejection messages would drown the fuzzer's own output.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Output goes into the stream's buffer in memory; full buffers are dropped.
  tileconv::OutStream stream;
  if (!tileconv::open_out_stream(stream, "/dev/null", 1 << 16)) return 0;
  tileconv::Palette palette;
  tileconv::JobRecord record;
  record.source_path = "fuzz.bmp";
  record.target = "t";
  Region regions[std::size(kRegions) + 1];
  std::copy(std::begin(kRegions), std::end(kRegions), regions);
  // One more region from the input's last 16 bytes, so the fuzzer can steer it too.
  if (size >= 16) std::memcpy(&regions[std::size(kRegions)], data + size - 16, 16);
  for (const Region& region : regions) {
    // Regions of more than 64 MiB would only test the fuzzer's memory limit.
    if (std::int64_t{region.width} * region.height > (std::int64_t{1} << 26)) continue;
    record.x = region.x;
    record.y = region.y;
    record.width = region.width;
    record.height = region.height;
    run_record(data, size, record, false, palette, stream);
    run_record(data, size, record, true, palette, stream);
  }
  return 0;
}
