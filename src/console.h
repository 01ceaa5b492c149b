// Standard output and error as the program writes them: text whose "\n"
// are written as CR LF or as they are, flushed at once.
#pragma once

#include <string>

namespace tileconv {

// Writes `text` to standard output. Returns the number of bytes of `text`
// written, the line ends counted as one byte each, or -1 when the write
// failed.
long write_console(const std::string& text, bool crlf = true);

// The same for standard error.
long write_error_console(const std::string& text, bool crlf = true);

}  // namespace tileconv
