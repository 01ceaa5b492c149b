#include "source/source_file.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tileconv {

std::int64_t file_length(std::FILE* file) {
  const std::int64_t length = platform::file_size(file);
  if (length < 0 || length > std::numeric_limits<std::int32_t>::max()) return -1;
  return length;
}

LoadResult open_source_file(const std::string& source_path, SourceFile& file, platform::FileIdentity* identity) {
  file = SourceFile{};
  platform::File opened(platform::open_for_reading(source_path));
  if (opened == nullptr) return LoadResult::CannotOpen;
  if (identity != nullptr && !platform::identity_of(opened.get(), *identity)) *identity = {~0ULL, ~0ULL};
  const std::int64_t length = file_length(opened.get());
  if (length < 0) return LoadResult::CannotRead;
  const std::int64_t prefix = std::min(length, kSourcePrefix);
  // One byte more than is read, so that an empty file still gets a block.
  file.bytes.reset(platform::allocate_block(static_cast<std::size_t>(prefix) + 1, false));
  if (file.bytes == nullptr) return LoadResult::OutOfMemory;
  if (!platform::read_at(opened.get(), 0, file.bytes.get(), static_cast<std::size_t>(prefix))) {
    file = SourceFile{};
    return LoadResult::CannotRead;
  }
  file.length = prefix;
  file.file_length = length;
  if (prefix < length) file.handle = std::move(opened);
  return LoadResult::Loaded;
}

LoadResult load_whole(SourceFile& file) {
  if (file.handle == nullptr) return LoadResult::Loaded;
  platform::Block whole(platform::allocate_block(static_cast<std::size_t>(file.file_length) + 1, false));
  if (whole == nullptr) return LoadResult::OutOfMemory;
  std::memcpy(whole.get(), file.bytes.get(), static_cast<std::size_t>(file.length));
  if (!platform::read_at(file.handle.get(), file.length, whole.get() + file.length,
                         static_cast<std::size_t>(file.file_length - file.length))) {
    return LoadResult::CannotRead;
  }
  file.bytes = std::move(whole);
  file.length = file.file_length;
  file.handle.reset();
  return LoadResult::Loaded;
}

bool read_source(const SourceFile& file, std::int64_t offset, std::int64_t count, std::uint8_t* out) {
  if (offset < 0 || count < 0 || offset > file.file_length - count) return false;
  if (offset + count <= file.length) {
    std::memcpy(out, file.bytes.get() + offset, static_cast<std::size_t>(count));
    return true;
  }
  return file.handle != nullptr && platform::read_at(file.handle.get(), offset, out, static_cast<std::size_t>(count));
}

SourceFile source_file_of_bytes(const std::uint8_t* data, std::size_t size) {
  SourceFile file;
  file.bytes.reset(platform::allocate_block(size + 1, false));
  if (size != 0) std::memcpy(file.bytes.get(), data, size);
  file.length = static_cast<std::int64_t>(size);
  file.file_length = file.length;
  return file;
}

}  // namespace tileconv
