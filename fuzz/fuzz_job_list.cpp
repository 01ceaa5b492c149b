// Arbitrary bytes as a job list: the reader must end on every input and
// never read or write outside its buffers.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "driver/job_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::rewind(file);
  tileconv::JobListStream stream;
  stream.file = file;
  tileconv::JobRecord record;
  // Every read that does not return -1 consumes at least one byte.
  for (std::size_t reads = 0; reads <= size + 1; ++reads) {
    const int fields = tileconv::read_job_record(stream, record);
    if (fields == -1) break;
    if (fields == 0 || fields > 7) __builtin_trap();
    (void)tileconv::output_mode_of(record.target);
  }
  std::fclose(file);
  return 0;
}
