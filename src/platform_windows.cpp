// The platform layer on Windows. Paths are bytes of the ANSI code page, or
// UTF-8 once a UTF-8 job list has asked for it; every file operation takes
// them through the wide-character API.
#define _CRT_RAND_S  // rand_s, the system's random numbers, from stdlib.h
#include <stdlib.h>
#include <windows.h>
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstring>

#include "platform.h"

namespace tileconv::platform {
namespace {

// A zero byte would end the name early and open another file.
bool is_file_name(const std::string& path) { return path.find('\0') == std::string::npos; }

// The code page of the paths: the ANSI one, or UTF-8.
unsigned path_code_page = CP_ACP;

// Text of a code page as UTF-16; empty for an empty text, or one that does
// not convert.
std::wstring wide_of(const std::string& text, unsigned code_page, DWORD flags = 0) {
  if (text.empty() || text.size() > (1u << 30)) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(code_page, flags, text.data(), size, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(code_page, flags, text.data(), size, wide.data(), length);
  return wide;
}

// UTF-16 as a code page; false where a character is not in it.
bool narrow_of(const std::wstring& wide, unsigned code_page, std::string& out) {
  if (wide.empty()) {
    out.clear();
    return true;
  }
  BOOL lacking = FALSE;
  const bool utf8 = code_page == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const int size = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(code_page, flags, wide.data(), size, nullptr, 0, nullptr, utf8 ? nullptr : &lacking);
  if (length <= 0 || lacking) return false;
  out.assign(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(code_page, flags, wide.data(), size, out.data(), length, nullptr, nullptr);
  return true;
}

// A path as the wide-character API takes it.
std::wstring wide(const std::string& path) { return wide_of(path, path_code_page); }

// The temporary files to remove on SIGINT or SIGTERM, as wide strings that
// the signal handler can use as they are: at most four at a time (an FR
// file's data, a background's map, the palettes of several, and the empty
// file that replaces a target). Windows runs its console handler on a thread of its own; there
// is no signal mask to hold while they change.
wchar_t pending_temporaries[4][4096];

extern "C" void remove_pending_and_stop(int signal_number) {
  for (const wchar_t* pending : pending_temporaries) {
    if (pending[0] != L'\0') DeleteFileW(pending);
  }
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

// Ten letters and digits from the system's random numbers (the file is
// created exclusively whatever its name).
std::string random_letters() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static unsigned count = 0;
  std::string letters;
  for (int i = 0; i < 10; ++i) {
    unsigned value = 0;
    if (rand_s(&value) != 0) value = static_cast<unsigned>(GetTickCount() * 2654435761u + ++count * 40503u + i);
    letters += kLetters[value % (sizeof kLetters - 1)];
  }
  return letters;
}

HANDLE handle_of(std::FILE* file) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))); }

bool identity_of_handle(HANDLE handle, FileIdentity& identity, PathInfo* path = nullptr) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info)) return false;
  identity.volume = info.dwVolumeSerialNumber;
  identity.index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  if (path != nullptr) {
    path->size = static_cast<std::int64_t>((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
    path->modified = static_cast<std::int64_t>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                               info.ftLastWriteTime.dwLowDateTime);
  }
  return true;
}

// "NUL", in any case, with any extension, in any directory.
bool names_null_device(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  name = name.substr(0, name.find('.'));
  return name.size() == 3 && (name[0] | 0x20) == 'n' && (name[1] | 0x20) == 'u' && (name[2] | 0x20) == 'l';
}

std::FILE* stream_of(int descriptor, const char* mode) {
  if (descriptor < 0) return nullptr;
  std::FILE* file = _fdopen(descriptor, mode);
  if (file == nullptr) _close(descriptor);
  return file;
}

}  // namespace

std::string text_as_utf8(const std::string& text) {
  std::string out;
  return narrow_of(wide_of(text, CP_ACP), CP_UTF8, out) && !out.empty() ? out : text;
}

SystemLanguage system_language() {
  SystemLanguage language;
  language.code_page = GetACP();
  return language;
}

void init_console() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  std::signal(SIGINT, remove_pending_and_stop);
  std::signal(SIGTERM, remove_pending_and_stop);
}

std::FILE* open_for_reading(const std::string& path) {
  if (!is_file_name(path)) return nullptr;
  // Shared for deleting as well: a source the run keeps open from one record
  // to the next can still be replaced or removed meanwhile, as on POSIX.
  const HANDLE handle = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return nullptr;
  }
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (descriptor < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  return stream_of(descriptor, "rb");
}

std::FILE* standard_input() {
  _setmode(_fileno(stdin), _O_BINARY);
  return stdin;
}

std::FILE* open_any_for_reading(const std::string& path) {
  return is_file_name(path) ? _wfopen(wide(path).c_str(), L"rb") : nullptr;
}

std::int64_t file_size(std::FILE* file) {
  struct _stati64 status {};
  if (_fstati64(_fileno(file), &status) != 0) return -1;
  return static_cast<std::int64_t>(status.st_size);
}

bool read_at(std::FILE* file, std::int64_t offset, void* bytes, std::size_t count) {
  auto* out = static_cast<char*>(bytes);
  const int descriptor = _fileno(file);
  if (_lseeki64(descriptor, offset, SEEK_SET) != offset) return false;
  while (count > 0) {
    const int chunk = count > (1u << 30) ? (1 << 30) : static_cast<int>(count);
    const int got = _read(descriptor, out, static_cast<unsigned>(chunk));
    if (got <= 0) return false;
    out += got;
    count -= static_cast<std::size_t>(got);
  }
  return true;
}

std::FILE* open_for_writing(const std::string& path) {
  return is_file_name(path) ? _wfopen(wide(path).c_str(), L"wb") : nullptr;
}

std::FILE* open_for_writing_unemptied(const std::string& path) {
  if (!is_file_name(path)) return nullptr;
  return stream_of(_wopen(wide(path).c_str(), _O_WRONLY | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE), "wb");
}

PathInfo path_info(const std::string& path) {
  PathInfo info;
  if (!is_file_name(path)) return info;
  if (names_null_device(path)) {
    info.kind = PathKind::NullDevice;
    return info;
  }
  const std::wstring name = wide(path);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return info;
  info.kind = PathKind::Other;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return info;
  const HANDLE handle = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return info;
  if (GetFileType(handle) == FILE_TYPE_DISK && identity_of_handle(handle, info.identity, &info)) {
    info.kind = PathKind::Regular;
  }
  CloseHandle(handle);
  return info;
}

bool identity_of(std::FILE* file, FileIdentity& identity) { return identity_of_handle(handle_of(file), identity); }

bool identity_of_directory(const std::string& path, FileIdentity& identity) {
  if (!is_file_name(path)) return false;
  const std::wstring name = wide(path);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
  // A directory opens only with backup semantics.
  const HANDLE handle = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool known = identity_of_handle(handle, identity);
  CloseHandle(handle);
  return known;
}

bool lock_file(std::FILE* file) {
  OVERLAPPED whole{};
  return LockFileEx(handle_of(file), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) != 0;
}

bool truncate_file(std::FILE* file, std::int64_t length) {
  LARGE_INTEGER at{};
  at.QuadPart = length;
  const HANDLE handle = handle_of(file);
  return SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) != 0 && SetEndOfFile(handle) != 0 &&
         _lseeki64(_fileno(file), 0, SEEK_END) == length && std::fseek(file, 0, SEEK_END) == 0;
}

bool is_writable(const std::string& path) {
  if (!is_file_name(path)) return false;
  const DWORD attributes = GetFileAttributesW(wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

// A symbolic link target is replaced as a link: it is not resolved here.
std::string resolved_target(const std::string& target, const PathInfo&) { return target; }

std::string directory_part(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::FILE* create_temporary(const std::string& directory, std::string& path) {
  if (!is_file_name(directory)) return nullptr;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = directory + kTemporaryPrefix + random_letters();
    const std::wstring wide_name = wide(name);
    wchar_t* slot = nullptr;
    for (wchar_t* pending : pending_temporaries) {
      if (slot == nullptr && pending[0] == L'\0') slot = pending;
    }
    if (wide_name.empty() || wide_name.size() >= std::size(pending_temporaries[0]) || slot == nullptr) return nullptr;
    // CREATE_NEW: never a file or link that is already there.
    const HANDLE handle = CreateFileW(wide_name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;  // planted, or taken by chance: another name
      return nullptr;
    }
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (descriptor < 0) {
      CloseHandle(handle);
      DeleteFileW(wide_name.c_str());
      return nullptr;
    }
    std::memcpy(slot, wide_name.c_str(), (wide_name.size() + 1) * sizeof(wchar_t));
    path = name;
    return stream_of(descriptor, "wb");
  }
  return nullptr;
}

void forget_temporary(const std::string& path) {
  const std::wstring name = wide(path);
  for (wchar_t* pending : pending_temporaries) {
    if (name == pending) pending[0] = L'\0';
  }
}

void remove_temporaries() {
  for (wchar_t* pending : pending_temporaries) {
    if (pending[0] != L'\0') DeleteFileW(pending);
    pending[0] = L'\0';
  }
}

bool replace_file(const std::string& from, const std::string& to, const PathInfo&) {
  if (!is_file_name(from) || !is_file_name(to)) return false;
  return MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

// A file that another program holds open is found only by trying; a
// read-only one is refused before this is asked.
bool may_replace(const std::string& to, const PathInfo&) { return is_file_name(to); }

bool remove_file(const std::string& path) { return is_file_name(path) && DeleteFileW(wide(path).c_str()) != 0; }

std::uint8_t* allocate_block(std::size_t size, bool zeroed) {
  const std::size_t bytes = size == 0 ? 1 : size;
  return static_cast<std::uint8_t*>(zeroed ? std::calloc(bytes, 1) : std::malloc(bytes));
}

bool change_directory(const std::string& path) { return is_file_name(path) && _wchdir(wide(path).c_str()) == 0; }

std::string current_directory() {
  const DWORD length = GetCurrentDirectoryW(0, nullptr);
  if (length == 0) return "";
  std::wstring path(length, L'\0');
  const DWORD written = GetCurrentDirectoryW(length, path.data());
  if (written == 0 || written >= length) return "";
  path.resize(written);
  std::string out;
  return narrow_of(path, path_code_page, out) ? out : "";
}

bool shift_jis_to_utf8(const std::string& text, std::string& out) {
  const std::wstring converted = wide_of(text, 932, MB_ERR_INVALID_CHARS);
  return (!converted.empty() || text.empty()) && narrow_of(converted, CP_UTF8, out);
}

bool utf8_to_shift_jis(const std::string& text, std::string& out) {
  const std::wstring converted = wide_of(text, CP_UTF8, MB_ERR_INVALID_CHARS);
  return (!converted.empty() || text.empty()) && narrow_of(converted, 932, out);
}

bool utf8_to_system(const std::string& text, std::string& out) {
  const std::wstring converted = wide_of(text, CP_UTF8, MB_ERR_INVALID_CHARS);
  return (!converted.empty() || text.empty()) && narrow_of(converted, CP_ACP, out);
}

void use_utf8_paths() { path_code_page = CP_UTF8; }

}  // namespace tileconv::platform
