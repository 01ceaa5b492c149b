// A source file as the readers read it: its first bytes, which hold every
// header and colour table, or the whole file where its data must be walked
// (RLE, PNG, GIF). The file stays open while not all of it is held, so that
// the rows a record needs can be read where they lie. Opening one is not yet
// a record's loading of its source, which may take it from the run's cache
// instead.
#pragma once

#include <cstdint>
#include <string>

#include "platform.h"

namespace tileconv {

struct SourceFile {
  platform::Block bytes;         // the file's first bytes, exactly as read
  std::int64_t length = 0;       // how many `bytes` holds
  std::int64_t file_length = 0;  // the whole file's length
  platform::File handle;         // open while `bytes` does not hold the whole file
};

// The first bytes read of every source: more than the largest BMP header
// and its colour table.
constexpr std::int64_t kSourcePrefix = 4096;

enum class LoadResult { Loaded, CannotOpen, CannotRead, OutOfMemory };

// Opens the file named by `source_path`, measures it and reads its first
// kSourcePrefix bytes (all of a smaller file, which is then closed); the
// open file's identity into `identity` where one is asked for (a file whose
// identity cannot be had gets none that matches a path's).
LoadResult open_source_file(const std::string& source_path, SourceFile& file,
                       platform::FileIdentity* identity = nullptr);

// Reads the rest of the file too, so that `bytes` holds all of it.
LoadResult load_whole(SourceFile& file);

// Copies `count` bytes from file offset `offset`, from `bytes` or the file;
// false when the file does not hold them.
bool read_source(const SourceFile& file, std::int64_t offset, std::int64_t count, std::uint8_t* out);

// A source held whole in memory: these bytes.
SourceFile source_file_of_bytes(const std::uint8_t* data, std::size_t size);

// Length of an open file; -1 when it cannot be measured or exceeds the
// signed 32-bit range.
std::int64_t file_length(std::FILE* file);

}  // namespace tileconv
