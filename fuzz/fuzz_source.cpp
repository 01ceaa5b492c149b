// Arbitrary bytes as a source BMP, with a few regions, through the real
// per-record sequence: the checks, the conversion and both outputs.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "driver/run.h"
#include "platform.h"

namespace {

struct Region {
  std::int32_t x, y, width, height;
};

const Region kRegions[] = {{0, 0, 8, 8}, {0, 0, 16, 16}, {4, 3, 8, 8}, {0, 0, 0, 0}, {8, 8, 64, 32}};

tileconv::SourceBitmap bitmap_of(const std::uint8_t* data, std::size_t size) {
  tileconv::SourceBitmap bitmap;
  bitmap.bytes.reset(tileconv::platform::allocate_block(size + 1, false));
  if (size != 0) std::memcpy(bitmap.bytes.get(), data, size);
  bitmap.length = static_cast<std::int64_t>(size);
  return bitmap;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The rejection messages would drown the fuzzer's own output.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Output goes into the streams' buffers in memory; full buffers are dropped.
  tileconv::OutStream listing_stream;
  tileconv::OutStream fr_stream;
  if (!tileconv::open_out_stream(listing_stream, "/dev/null", 1 << 16)) return 0;
  if (!tileconv::open_out_stream(fr_stream, "/dev/null", 1 << 16)) return 0;
  tileconv::Palette palette;
  tileconv::JobRecord record;
  record.source_path = "fuzz.bmp";
  record.target = "t";
  tileconv::ListingWriter listing(listing_stream, record.target);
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
    for (const tileconv::OutputMode mode : {tileconv::OutputMode::Listing, tileconv::OutputMode::FrFile}) {
      tileconv::SourceBitmap bitmap = bitmap_of(data, size);
      tileconv::process_record(record, mode, bitmap, &listing, &fr_stream, palette);
    }
  }
  return 0;
}
