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

LoadResult open_source_file(const std::string& source_path, SourceFile& bitmap, platform::FileIdentity* identity) {
  bitmap = SourceFile{};
  platform::File file(platform::open_for_reading(source_path));
  if (file == nullptr) return LoadResult::CannotOpen;
  if (identity != nullptr && !platform::identity_of(file.get(), *identity)) *identity = {~0ULL, ~0ULL};
  const std::int64_t length = file_length(file.get());
  if (length < 0) return LoadResult::CannotRead;
  const std::int64_t prefix = std::min(length, kSourcePrefix);
  // One byte more than is read, so that an empty file still gets a block.
  bitmap.bytes.reset(platform::allocate_block(static_cast<std::size_t>(prefix) + 1, false));
  if (bitmap.bytes == nullptr) return LoadResult::OutOfMemory;
  if (!platform::read_at(file.get(), 0, bitmap.bytes.get(), static_cast<std::size_t>(prefix))) {
    bitmap = SourceFile{};
    return LoadResult::CannotRead;
  }
  bitmap.length = prefix;
  bitmap.file_length = length;
  if (prefix < length) bitmap.file = std::move(file);
  return LoadResult::Loaded;
}

LoadResult load_whole(SourceFile& bitmap) {
  if (bitmap.file == nullptr) return LoadResult::Loaded;
  platform::Block whole(platform::allocate_block(static_cast<std::size_t>(bitmap.file_length) + 1, false));
  if (whole == nullptr) return LoadResult::OutOfMemory;
  std::memcpy(whole.get(), bitmap.bytes.get(), static_cast<std::size_t>(bitmap.length));
  if (!platform::read_at(bitmap.file.get(), bitmap.length, whole.get() + bitmap.length,
                         static_cast<std::size_t>(bitmap.file_length - bitmap.length))) {
    return LoadResult::CannotRead;
  }
  bitmap.bytes = std::move(whole);
  bitmap.length = bitmap.file_length;
  bitmap.file.reset();
  return LoadResult::Loaded;
}

bool read_source(const SourceFile& bitmap, std::int64_t offset, std::int64_t count, std::uint8_t* out) {
  if (offset < 0 || count < 0 || offset > bitmap.file_length - count) return false;
  if (offset + count <= bitmap.length) {
    std::memcpy(out, bitmap.bytes.get() + offset, static_cast<std::size_t>(count));
    return true;
  }
  return bitmap.file != nullptr && platform::read_at(bitmap.file.get(), offset, out, static_cast<std::size_t>(count));
}

SourceFile source_file_of_bytes(const std::uint8_t* data, std::size_t size) {
  SourceFile bitmap;
  bitmap.bytes.reset(platform::allocate_block(size + 1, false));
  if (size != 0) std::memcpy(bitmap.bytes.get(), data, size);
  bitmap.length = static_cast<std::int64_t>(size);
  bitmap.file_length = bitmap.length;
  return bitmap;
}

}  // namespace tileconv
