// What the bytes of a text are, and the conversions that need no system:
// UTF-8 checked and repaired, UTF-16 to UTF-8, Shift_JIS (code page 932)
// checked, and a path's backslashes read as slashes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tileconv {

// The length of the UTF-8 sequence at `at`, or 0 where none begins (an
// overlong form, a surrogate, beyond U+10FFFF, cut short).
std::size_t utf8_sequence(const std::string& text, std::size_t at);

bool is_utf8(const std::string& text);

// `text` with U+FFFD for every byte that begins no UTF-8 sequence.
std::string repaired_utf8(const std::string& text);

bool has_bytes_above_ascii(std::string_view text);

// Shift_JIS as code page 932 has it: ASCII, half-width katakana (A1 to DF),
// and double-byte characters of a lead byte (81 to 9F, E0 to FC) and a trail
// byte (40 to 7E, 80 to FC).
bool is_shift_jis(const std::string& text);

// UTF-16 (little-endian or big-endian, without its byte-order mark) as
// UTF-8; an unpaired surrogate, or a last odd byte, becomes U+FFFD.
std::string utf8_of_utf16(const std::string& bytes, bool big_endian);

// Every `\` of `path` that is a character of its own read as `/`; in a
// Shift_JIS path a `\` that is the trail byte of a double-byte character
// (表, ソ) stays. False when there is none to read so.
bool with_slashes(const std::string& path, bool shift_jis, std::string& out);

// `text` with every control byte (00 to 1F, and 7F) written as \xNN, so
// that a message shows what a path holds instead of handing its escape
// sequences to the terminal. Every other byte stays: those above ASCII are
// the Shift_JIS or UTF-8 characters of Japanese names. A text without
// control bytes is returned as it is.
std::string escaped_control_bytes(const std::string& text);

// A byte as a message shows it where it is not printable: "\xNN".
std::string hex_escape(unsigned char byte);

}  // namespace tileconv
