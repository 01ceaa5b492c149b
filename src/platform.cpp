#include "platform.h"

#ifdef _WIN32
#include <windows.h>
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <sys/mman.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstring>

namespace tileconv::platform {
namespace {

// A zero byte would end the name early and open another file.
bool is_file_name(const std::string& path) { return path.find('\0') == std::string::npos; }

// The temporary file to remove on SIGINT or SIGTERM, as a C string that the
// signal handler can use as it is.
char pending_temporary[4096];

extern "C" void remove_pending_and_stop(int signal_number) {
  if (pending_temporary[0] != '\0') std::remove(pending_temporary);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

// SIGINT, SIGTERM and SIGHUP held back for the life of the object, so that
// the handler never sees the pending name half changed, nor a temporary file
// created but not yet named. (Windows runs its console handler on a thread of
// its own; there is no mask to hold.)
struct SignalsHeld {
#ifdef _WIN32
  SignalsHeld() = default;
#else
  SignalsHeld() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    sigprocmask(SIG_BLOCK, &signals, &before);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before, nullptr); }
  sigset_t before{};
#endif
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
};

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string name_of(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

#ifdef _WIN32

HANDLE handle_of(std::FILE* file) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))); }

bool identity_of_handle(HANDLE handle, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info)) return false;
  identity.volume = info.dwVolumeSerialNumber;
  identity.index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  return true;
}

// "NUL", in any case, with any extension, in any directory.
bool names_null_device(const std::string& path) {
  std::string name = name_of(path);
  name = name.substr(0, name.find('.'));
  return name.size() == 3 && (name[0] | 0x20) == 'n' && (name[1] | 0x20) == 'u' && (name[2] | 0x20) == 'l';
}

bool is_disk_file(std::FILE* file) { return GetFileType(handle_of(file)) == FILE_TYPE_DISK; }

#else

bool is_null_device(const struct stat& status) {
  struct stat null_status {};
  return S_ISCHR(status.st_mode) && stat("/dev/null", &null_status) == 0 && status.st_rdev == null_status.st_rdev;
}

#endif

long write_lines(std::FILE* stream, const std::string& text) {
  std::string bytes;
  bytes.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), stream);
  if (std::fflush(stream) != 0 || written != bytes.size()) return -1;
  return static_cast<long>(text.size());
}

}  // namespace

void init_console() {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#else
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) == -1 && errno == EBADF && open("/dev/null", O_RDWR) != descriptor) break;
  }
#endif
  std::signal(SIGINT, remove_pending_and_stop);
  std::signal(SIGTERM, remove_pending_and_stop);
}

std::FILE* open_for_reading(const std::string& path) {
  if (!is_file_name(path)) return nullptr;
#ifdef _WIN32
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file != nullptr && !is_disk_file(file)) {
    std::fclose(file);
    return nullptr;
  }
  return file;
#else
  // Without blocking, so that a FIFO is never waited for before it is seen.
  const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  // O_NONBLOCK has no effect on the reads of a regular file; it stays.
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(descriptor);
    return nullptr;
  }
  std::FILE* file = fdopen(descriptor, "rb");
  if (file == nullptr) close(descriptor);
  return file;
#endif
}

std::int64_t file_size(std::FILE* file) {
#ifdef _WIN32
  struct _stati64 status {};
  if (_fstati64(_fileno(file), &status) != 0) return -1;
#else
  struct stat status {};
  if (fstat(fileno(file), &status) != 0) return -1;
#endif
  return static_cast<std::int64_t>(status.st_size);
}

bool read_at(std::FILE* file, std::int64_t offset, void* bytes, std::size_t count) {
  auto* out = static_cast<char*>(bytes);
#ifdef _WIN32
  const int descriptor = _fileno(file);
  if (_lseeki64(descriptor, offset, SEEK_SET) != offset) return false;
  while (count > 0) {
    const int chunk = count > (1u << 30) ? (1 << 30) : static_cast<int>(count);
    const int got = _read(descriptor, out, static_cast<unsigned>(chunk));
    if (got <= 0) return false;
    out += got;
    count -= static_cast<std::size_t>(got);
  }
#else
  const int descriptor = fileno(file);
  while (count > 0) {
    const ssize_t got = pread(descriptor, out, count, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    out += got;
    offset += got;
    count -= static_cast<std::size_t>(got);
  }
#endif
  return true;
}

std::FILE* open_any_for_reading(const std::string& path) {
  if (!is_file_name(path)) return nullptr;
  std::FILE* file = std::fopen(path.c_str(), "rb");
#ifndef _WIN32
  struct stat status {};
  if (file != nullptr && (fstat(fileno(file), &status) != 0 || S_ISDIR(status.st_mode))) {
    std::fclose(file);
    return nullptr;
  }
#endif
  return file;
}

std::FILE* open_for_writing(const std::string& path) {
  return is_file_name(path) ? std::fopen(path.c_str(), "wb") : nullptr;
}

std::FILE* open_for_writing_unemptied(const std::string& path) {
  if (!is_file_name(path)) return nullptr;
#ifdef _WIN32
  const int descriptor = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (descriptor < 0) return nullptr;
  std::FILE* file = _fdopen(descriptor, "wb");
  if (file == nullptr) _close(descriptor);
#else
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (descriptor < 0) return nullptr;
  std::FILE* file = fdopen(descriptor, "wb");
  if (file == nullptr) close(descriptor);
#endif
  return file;
}

PathInfo path_info(const std::string& path) {
  PathInfo info;
  if (!is_file_name(path)) return info;
#ifdef _WIN32
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (names_null_device(path)) {
    info.kind = PathKind::NullDevice;
    return info;
  }
  if (attributes == INVALID_FILE_ATTRIBUTES) return info;
  info.kind = PathKind::Other;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return info;
  const HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return info;
  if (GetFileType(handle) == FILE_TYPE_DISK && identity_of_handle(handle, info.identity)) info.kind = PathKind::Regular;
  CloseHandle(handle);
#else
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return info;
  info.link = S_ISLNK(status.st_mode);
  if (info.link && stat(path.c_str(), &status) != 0) return info;
  if (S_ISREG(status.st_mode)) {
    info.kind = PathKind::Regular;
    info.identity = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
    info.mode = static_cast<std::uint32_t>(status.st_mode & 07777);
  } else {
    info.kind = is_null_device(status) ? PathKind::NullDevice : PathKind::Other;
  }
#endif
  return info;
}

bool identity_of(std::FILE* file, FileIdentity& identity) {
#ifdef _WIN32
  return identity_of_handle(handle_of(file), identity);
#else
  struct stat status {};
  if (fstat(fileno(file), &status) != 0) return false;
  identity = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
  return true;
#endif
}

bool lock_file(std::FILE* file) {
#ifdef _WIN32
  OVERLAPPED whole{};
  return LockFileEx(handle_of(file), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) != 0;
#else
  int result = 0;
  do {
    result = flock(fileno(file), LOCK_EX);
  } while (result != 0 && errno == EINTR);
  return result == 0;
#endif
}

bool empty_file(std::FILE* file) {
#ifdef _WIN32
  const bool emptied = _chsize(_fileno(file), 0) == 0;
#else
  const bool emptied = ftruncate(fileno(file), 0) == 0;
#endif
  return emptied && std::fseek(file, 0, SEEK_SET) == 0;
}

Replacement replacement_for(const std::string& target, [[maybe_unused]] const PathInfo& target_info) {
  Replacement replacement{target, {}};
#ifdef _WIN32
  const unsigned long id = static_cast<unsigned long>(_getpid());
#else
  const unsigned long id = static_cast<unsigned long>(getpid());
  char* resolved = target_info.link ? realpath(target.c_str(), nullptr) : nullptr;
  if (resolved != nullptr) {
    replacement.final_path = resolved;
    std::free(resolved);
  }
#endif
  const std::string& path = replacement.final_path;
  replacement.temporary_path = directory_of(path) + "." + name_of(path) + "." + std::to_string(id) + ".tileconv-tmp";
  return replacement;
}

bool replace_file(const std::string& from, const std::string& to, [[maybe_unused]] const PathInfo& to_info) {
  if (!is_file_name(from) || !is_file_name(to)) return false;
#ifdef _WIN32
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
  // The replacement keeps the permissions of the file it replaces, where
  // they are not those a new file gets anyway.
  static const mode_t new_file_mode = [] {
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  if (to_info.kind == PathKind::Regular && to_info.mode != new_file_mode) chmod(from.c_str(), to_info.mode);
  return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

bool remove_file(const std::string& path) { return is_file_name(path) && std::remove(path.c_str()) == 0; }

std::FILE* create_pending_temporary(const std::string& path) {
  if (path.size() >= sizeof pending_temporary) return nullptr;  // too long to keep for the handler
  [[maybe_unused]] const SignalsHeld held;
  std::FILE* file = open_for_writing(path);
  if (file != nullptr) std::memcpy(pending_temporary, path.c_str(), path.size() + 1);
  return file;
}

void forget_pending_temporary() {
  [[maybe_unused]] const SignalsHeld held;
  pending_temporary[0] = '\0';
}

std::uint8_t* allocate_block(std::size_t size, bool zeroed) {
  const std::size_t bytes = size == 0 ? 1 : size;
  void* block = zeroed ? std::calloc(bytes, 1) : std::malloc(bytes);
#ifdef __linux__
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  if (block != nullptr && bytes >= 2 * kHugePage) {
    const auto first = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t start = (first + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (first + bytes) & ~(kHugePage - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  }
#endif
  return static_cast<std::uint8_t*>(block);
}

long write_console(const std::string& text) { return write_lines(stdout, text); }

long write_error_console(const std::string& text) { return write_lines(stderr, text); }

bool change_directory(const std::string& path) {
  if (!is_file_name(path)) return false;
#ifdef _WIN32
  return _chdir(path.c_str()) == 0;
#else
  return chdir(path.c_str()) == 0;
#endif
}

}  // namespace tileconv::platform
