// A binary output file with one large buffer of its own. Writes go into the
// buffer and reach the file in big blocks; a failed write or close is
// remembered so that the run can report it, and once a write has failed
// nothing more reaches the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace tileconv {

struct OutStream {
  std::FILE* file = nullptr;
  std::unique_ptr<char[]> buffer;
  std::size_t capacity = 0;
  std::size_t used = 0;
  std::int64_t written = 0;  // bytes that have reached the file
  bool failed = false;
  // The file is the null device: what reaches it is gone already, so there
  // is nothing to cut back, and a device cannot be truncated anyway.
  bool discards = false;
  // Where set, called once when a write first fails, before that write is
  // tried again: an output that will replace an old file gives back the old
  // file's room then, as a full disk may need.
  std::function<void()> make_room;

  OutStream() = default;
  OutStream(const OutStream&) = delete;
  OutStream& operator=(const OutStream&) = delete;
  // Output still buffered when a stream goes away is written out.
  ~OutStream();
};

constexpr std::size_t kListingBufferSize = std::size_t{1} << 18;
constexpr std::size_t kFrBufferSize = std::size_t{1} << 18;

// Creates or empties `path` for writing; false when it cannot be created.
bool open_out_stream(OutStream& stream, const std::string& path, std::size_t buffer_size);

// Takes over a file already open for writing.
void attach_out_stream(OutStream& stream, std::FILE* file, std::size_t buffer_size);

bool is_open(const OutStream& stream);

// Writes the buffer to the file.
void flush_out_stream(OutStream& stream);

// Flushes and closes; false when any write or the close failed. A stream
// that was never opened closes without failure.
bool close_out_stream(OutStream& stream);

void put_large(OutStream& stream, const void* bytes, std::size_t count);

// How many bytes have been put into the stream since it was opened.
std::int64_t stream_position(const OutStream& stream);

// Takes back everything put into the stream after `position`, from the
// buffer or, where it has reached the file already, from the file (on the
// null device from the count alone); false when the file cannot be cut
// back.
bool cut_back(OutStream& stream, std::int64_t position);

// Room for `count` bytes (at most the buffer's capacity) at the end of the
// buffer, for the caller to fill at once.
inline char* reserve_bytes(OutStream& stream, std::size_t count) {
  if (count > stream.capacity - stream.used) flush_out_stream(stream);
  char* room = stream.buffer.get() + stream.used;
  stream.used += count;
  return room;
}

inline void put_bytes(OutStream& stream, const void* bytes, std::size_t count) {
  if (count <= stream.capacity - stream.used) {
    std::memcpy(stream.buffer.get() + stream.used, bytes, count);
    stream.used += count;
  } else {
    put_large(stream, bytes, count);
  }
}

}  // namespace tileconv
