// The few things that differ between Windows and POSIX systems. Everything
// else in the program opens its files in binary mode and does the text-mode
// work (CR LF line ends, Ctrl-Z as end of input) itself, so that it behaves
// the same everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace tileconv::platform {

// Puts standard output and standard error into binary mode, so that the
// CR LF the program writes is not turned into CR CR LF by the C runtime.
void init_console();

// Opens an existing file for reading in binary mode. A path that names a
// directory counts as a file that cannot be opened, as it does on Windows.
// The path bytes go to the C runtime unchanged (on Windows: the ANSI code
// page, so Shift_JIS paths work on a Japanese system).
std::FILE* open_for_reading(const std::string& path);

// Creates or empties a file for writing in binary mode.
std::FILE* open_for_writing(const std::string& path);

// A block of `size` bytes (at least one), zeroed if asked, from std::malloc
// or std::calloc, so std::free gives it back; null when it cannot be had.
// Large blocks are backed by huge pages where the system offers them on
// request, which makes touching fresh memory several times cheaper.
std::uint8_t* allocate_block(std::size_t size, bool zeroed);

// Gives back a block from allocate_block.
struct FreeBlock {
  void operator()(std::uint8_t* block) const { std::free(block); }
};

using Block = std::unique_ptr<std::uint8_t[], FreeBlock>;

// Writes text to standard output with every "\n" as CR LF and flushes it.
// Returns the number of bytes of `text` written, the line ends counted as
// one byte each, or -1 when the write failed.
long write_console(const std::string& text);

// The same for standard error.
long write_error_console(const std::string& text);

// Makes `path` the current directory; false when it cannot.
bool change_directory(const std::string& path);

}  // namespace tileconv::platform
