#include "output/out_stream.h"

#include <algorithm>

#include "platform.h"

namespace tileconv {
namespace {

bool write_all(OutStream& stream, const void* bytes, std::size_t count) {
  if (std::fwrite(bytes, 1, count, stream.file) != count) return false;
  stream.written += static_cast<std::int64_t>(count);
  return true;
}

void write_through(OutStream& stream, const void* bytes, std::size_t count) {
  if (count == 0 || stream.file == nullptr || stream.failed) return;
  if (write_all(stream, bytes, count)) return;
  if (stream.make_room) {
    const std::function<void()> make_room = std::move(stream.make_room);
    stream.make_room = nullptr;
    make_room();
    std::clearerr(stream.file);
    // What part of the block reached the file is not known: it goes again
    // whole.
    if (platform::truncate_file(stream.file, stream.written) && write_all(stream, bytes, count)) return;
  }
  stream.failed = true;
}

}  // namespace

OutStream::~OutStream() { close_out_stream(*this); }

bool open_out_stream(OutStream& stream, const std::string& path, std::size_t buffer_size) {
  std::FILE* file = platform::open_for_writing(path);
  if (file == nullptr) {
    close_out_stream(stream);
    stream.failed = false;
    return false;
  }
  attach_out_stream(stream, file, buffer_size);
  return true;
}

void attach_out_stream(OutStream& stream, std::FILE* file, std::size_t buffer_size) {
  close_out_stream(stream);
  stream.failed = false;
  stream.discards = false;
  stream.make_room = nullptr;
  stream.file = file;
  // The stream's own buffer is the only one: the C runtime's is switched off.
  std::setvbuf(stream.file, nullptr, _IONBF, 0);
  if (stream.capacity != buffer_size) {
    stream.buffer.reset(new char[buffer_size]);
    stream.capacity = buffer_size;
  }
  stream.used = 0;
  stream.written = 0;
}

bool is_open(const OutStream& stream) { return stream.file != nullptr; }

void flush_out_stream(OutStream& stream) {
  write_through(stream, stream.buffer.get(), stream.used);
  stream.used = 0;
}

bool close_out_stream(OutStream& stream) {
  if (stream.file == nullptr) return true;
  flush_out_stream(stream);
  if (std::fclose(stream.file) != 0) stream.failed = true;
  stream.file = nullptr;
  return !stream.failed;
}

void put_large(OutStream& stream, const void* bytes, std::size_t count) {
  flush_out_stream(stream);
  if (count < stream.capacity) {
    std::memcpy(stream.buffer.get(), bytes, count);
    stream.used = count;
  } else {
    write_through(stream, bytes, count);
  }
}

std::int64_t stream_position(const OutStream& stream) {
  return stream.written + static_cast<std::int64_t>(stream.used);
}

bool cut_back(OutStream& stream, std::int64_t position) {
  if (position >= stream.written) {
    stream.used = static_cast<std::size_t>(std::min(position - stream.written, static_cast<std::int64_t>(stream.used)));
    return true;
  }
  stream.used = 0;
  if (stream.file == nullptr || (!stream.discards && !platform::truncate_file(stream.file, position))) {
    stream.failed = true;
    return false;
  }
  stream.written = position;
  return true;
}

}  // namespace tileconv
