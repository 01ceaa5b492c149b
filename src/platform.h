// The few things that differ between Windows and POSIX systems, one file for
// each (platform_posix.cpp, platform_windows.cpp), chosen by the build.
// Everything else in the program opens its files in binary mode and does
// the text-mode work (CR LF line ends, Ctrl-Z as end of input) itself, so
// that it behaves the same everywhere. Paths go to the system as bytes (on
// Windows: the ANSI code page, so Shift_JIS paths work on a Japanese
// system); a path holding a zero byte names no file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace tileconv::platform {

struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

using File = std::unique_ptr<std::FILE, CloseFile>;

// Run once at the start: opens standard input, output and error on the null
// device where they are closed (so that no output file gets their numbers),
// and puts standard output and error into binary mode, so that the CR LF the
// program writes is not turned into CR CR LF by the C runtime. SIGINT,
// SIGTERM and SIGHUP remove the temporary files before the program ends;
// SIGPIPE and SIGXFSZ are ignored, so that a closed pipe or a file-size
// limit make a write fail instead of ending the program unseen.
void init_console();

// Paths on this system are text of a code page, which the program converts
// for the system (Windows), or bytes, passed on as they are (POSIX).
#if defined(_WIN32)
inline constexpr bool kCodePagePaths = true;
#else
inline constexpr bool kCodePagePaths = false;
#endif

// File names that differ only in the case of ASCII letters name one file
// (Windows), or two (POSIX).
#if defined(_WIN32)
inline constexpr bool kNamesIgnoreCase = true;
#else
inline constexpr bool kNamesIgnoreCase = false;
#endif

// Whether a path may begin with a drive letter and a colon (Windows).
#if defined(_WIN32)
inline constexpr bool kDriveLetters = true;
#else
inline constexpr bool kDriveLetters = false;
#endif

// The line end of this system's text: LF on POSIX, CR LF on Windows.
#if defined(_WIN32)
inline constexpr char kSystemLineEnd[] = "\r\n";
#else
inline constexpr char kSystemLineEnd[] = "\n";
#endif

// What the system says of the user's language. On POSIX the locale of the
// messages: the value of the first of LC_ALL, LC_MESSAGES and LANG that is
// set and not empty (whether or not that locale is installed), or empty; on
// Windows the ANSI code page (0 on POSIX).
struct SystemLanguage {
  std::string locale;
  unsigned code_page = 0;
};

SystemLanguage system_language();

// Shift_JIS (code page 932) and UTF-8 into each other; false where the text
// is not valid in the one, or holds a character the other lacks.
bool shift_jis_to_utf8(const std::string& text, std::string& out);
bool utf8_to_shift_jis(const std::string& text, std::string& out);

// UTF-8 into the ANSI code page on Windows (false for a character it lacks);
// on POSIX, where text stays UTF-8, the text itself.
bool utf8_to_system(const std::string& text, std::string& out);

// From now on the paths the program opens are UTF-8, as a UTF-8 or UTF-16 job
// list gives them: on Windows every file operation goes through the
// wide-character API from UTF-8 instead of from the ANSI code page. Nothing
// changes on POSIX, where paths are bytes.
void use_utf8_paths();

// A text whose bytes are those of a path (or hold one) as UTF-8, for a page:
// on Windows from the ANSI code page; on POSIX valid UTF-8 as it is, else
// Shift_JIS (code page 932), else with U+FFFD for every byte that is
// neither.
std::string text_as_utf8(const std::string& text);

// Opens an existing regular file for reading in binary mode. Anything else
// (a directory, a FIFO, a device) counts as a file that cannot be opened;
// a FIFO is never waited for.
std::FILE* open_for_reading(const std::string& path);

// Opens a file for reading that need not be regular (a job list may come
// from a pipe or a device); only a directory is refused.
std::FILE* open_any_for_reading(const std::string& path);

// Standard input, in binary mode.
std::FILE* standard_input();

// The size of an open file as the file system gives it; -1 when unknown.
std::int64_t file_size(std::FILE* file);

// Reads `count` bytes at `offset` of a file opened by open_for_reading, which
// is never read through the C runtime's own functions; false when fewer
// bytes could be read.
bool read_at(std::FILE* file, std::int64_t offset, void* bytes, std::size_t count);

// Creates or empties a file for writing in binary mode.
std::FILE* open_for_writing(const std::string& path);

// Opens or creates a file for writing without emptying it.
std::FILE* open_for_writing_unemptied(const std::string& path);

// The identity of a file: the device and inode on POSIX, the volume serial
// number and file index on Windows.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};

enum class PathKind { Missing, Regular, NullDevice, Other };

// What a path names, following symbolic links.
struct PathInfo {
  PathKind kind = PathKind::Missing;
  FileIdentity identity;   // for Regular
  bool link = false;       // the path itself is a symbolic link
  std::uint32_t mode = 0;  // for Regular on POSIX: the permission bits
  std::uint32_t owner = 0;  // for Regular on POSIX: the owning user
  std::int64_t size = 0;   // for Regular
  std::int64_t modified = 0;  // for Regular: the last change, to the file system's precision
};

PathInfo path_info(const std::string& path);

// The identity of an open file; false when the system cannot tell it.
bool identity_of(std::FILE* file, FileIdentity& identity);

// The identity of an existing directory; false where `path` names none.
bool identity_of_directory(const std::string& path, FileIdentity& identity);

// Blocks until this process holds an exclusive lock on the open file, which
// it keeps until the file is closed; false when the file cannot be locked.
bool lock_file(std::FILE* file);

// Empties an open file, or cuts it back to its first `length` bytes, and
// moves to its end.
bool truncate_file(std::FILE* file, std::int64_t length);

// An existing file that the runner may write: not read-only.
bool is_writable(const std::string& path);

// The file that an output named `target` replaces: the one the target names
// once symbolic links are followed, so that a link stays a link. `info` is
// path_info(target).
std::string resolved_target(const std::string& target, const PathInfo& info);

// The directory part of a path, with its last separator ("" for none).
std::string directory_part(const std::string& path);

// Creates a new, empty file for writing in `directory` (a directory part as
// directory_part gives it), under an unpredictable name that begins
// ".tileconv-", exclusively and without following a link planted under that
// name; and makes it a file that SIGINT, SIGTERM or SIGHUP removes before the
// program ends, as one step for the signal handler, so that no signal can
// leave it behind. `path` receives its name. Null when none can be created.
std::FILE* create_temporary(const std::string& directory, std::string& path);

// `path`, from create_temporary, is no longer removed by a signal.
void forget_temporary(const std::string& path);

// Removes every temporary file that a signal would remove now, and forgets
// it: for a program that ends where it cannot finish its outputs (memory
// that cannot be had), so that it leaves none behind.
void remove_temporaries();

// The name's beginning of every temporary file.
constexpr const char* kTemporaryPrefix = ".tileconv-";

// Moves `from` over `to`, replacing it, with the permissions `to` had
// (`to_info` as path_info described it); false when it cannot (a file in a
// sticky directory that belongs to another user; on Windows also a read-only
// file, or one that another program holds open).
bool replace_file(const std::string& from, const std::string& to, const PathInfo& to_info);

// Whether replace_file may put a file of this process in place of `to`
// (`to_info` as path_info described it), as far as can be told without
// trying: false for a name that the system cannot take (a zero byte in
// it), or another user's file in a sticky directory that is not
// this user's either. The directory is taken to be one the process can
// create files in.
bool may_replace(const std::string& to, const PathInfo& to_info);

bool remove_file(const std::string& path);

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

// Makes `path` the current directory; false when it cannot.
bool change_directory(const std::string& path);

// The current directory, absolute, in the encoding paths are opened in;
// empty when the system cannot tell it.
std::string current_directory();

// A path that does not start from the current directory: one that begins
// with '/', and on Windows also one that begins with '\\' or a drive letter
// and a colon.
inline bool is_absolute_path(const std::string& path) {
  if (!path.empty() && path[0] == '/') return true;
  if (!kDriveLetters || path.empty()) return false;
  const char first = path[0];
  const bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
  return first == '\\' || (letter && path.size() >= 2 && path[1] == ':');
}

}  // namespace tileconv::platform
