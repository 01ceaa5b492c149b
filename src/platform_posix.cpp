// The platform layer on POSIX systems.
#include <fcntl.h>
#include <iconv.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/mman.h>
#include <sys/random.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include "encoding.h"
#include "platform.h"

namespace tileconv::platform {
namespace {

// A zero byte would end the name early and open another file.
bool is_file_name(const std::string& path) { return path.find('\0') == std::string::npos; }

// The temporary files to remove on SIGINT, SIGTERM or SIGHUP, as C strings
// that the signal handler can use as they are: at most four at a time (an FR
// file's data, a background's map, the palettes of several, and the empty
// file that takes a thrown-away target's place).
char pending_temporaries[4][4096];

extern "C" void remove_pending_and_stop(int signal_number) {
  for (const char* pending : pending_temporaries) {
    if (pending[0] != '\0') unlink(pending);
  }
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

// SIGINT, SIGTERM and SIGHUP held back for the life of the object, so that
// the handler never sees the pending name half changed, nor a temporary file
// created but not yet named.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    sigprocmask(SIG_BLOCK, &signals, &before_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_{};
};

// Ten letters and digits no other process can guess: from the system's
// random source, or, should it fail, from the clock, the process and a
// count (the file is created exclusively whatever its name).
std::string random_letters() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[10] = {};
#ifdef __linux__
  const bool random = getrandom(bytes, sizeof bytes, 0) == static_cast<ssize_t>(sizeof bytes);
#else
  bool random = false;
  if (const int source = open("/dev/urandom", O_RDONLY | O_CLOEXEC); source >= 0) {
    random = read(source, bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes);
    close(source);
  }
#endif
  if (!random) {
    static unsigned long count = 0;
    unsigned long long mix = static_cast<unsigned long long>(time(nullptr)) * 6364136223846793005ULL ^
                             static_cast<unsigned long long>(getpid()) << 20 ^ ++count * 1442695040888963407ULL;
    for (unsigned char& byte : bytes) {
      mix = mix * 6364136223846793005ULL + 1442695040888963407ULL;
      byte = static_cast<unsigned char>(mix >> 56);
    }
  }
  std::string letters;
  for (const unsigned char byte : bytes) letters += kLetters[byte % (sizeof kLetters - 1)];
  return letters;
}

// A slot for one more pending temporary file; signals must be held.
char* free_slot() {
  for (char* pending : pending_temporaries) {
    if (pending[0] == '\0') return pending;
  }
  return nullptr;
}

bool is_null_device(const struct stat& status) {
  struct stat null_status {};
  return S_ISCHR(status.st_mode) && stat("/dev/null", &null_status) == 0 && status.st_rdev == null_status.st_rdev;
}

FileIdentity identity_of_status(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

std::FILE* stream_of(int descriptor, const char* mode) {
  if (descriptor < 0) return nullptr;
  std::FILE* file = fdopen(descriptor, mode);
  if (file == nullptr) close(descriptor);
  return file;
}

}  // namespace

namespace {

// `text` from one encoding into another through iconv; false where the
// system cannot convert it whole.
bool converted(const char* from, const char* to, const std::string& text, std::string& out) {
  const iconv_t converter = iconv_open(to, from);
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  std::string input = text;
  out.assign(text.size() * 3 + 4, '\0');
  char* in = input.data();
  std::size_t in_left = input.size();
  char* written = out.data();
  std::size_t out_left = out.size();
  const bool whole =
      iconv(converter, &in, &in_left, &written, &out_left) != static_cast<std::size_t>(-1) && in_left == 0;
  iconv_close(converter);
  out.resize(out.size() - out_left);
  return whole;
}

}  // namespace

bool shift_jis_to_utf8(const std::string& text, std::string& out) { return converted("CP932", "UTF-8", text, out); }

bool utf8_to_shift_jis(const std::string& text, std::string& out) { return converted("UTF-8", "CP932", text, out); }

bool utf8_to_system(const std::string& text, std::string& out) {
  out = text;
  return true;
}

void use_utf8_paths() {}

std::string text_as_utf8(const std::string& text) {
  if (is_utf8(text)) return text;
  std::string utf8;
  if (shift_jis_to_utf8(text, utf8)) return utf8;
  return repaired_utf8(text);
}

SystemLanguage system_language() {
  SystemLanguage language;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') {
      language.locale = value;
      break;
    }
  }
  return language;
}

void init_console() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) == -1 && errno == EBADF && open("/dev/null", O_RDWR) != descriptor) break;
  }
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal_number, remove_pending_and_stop);
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

std::FILE* open_for_reading(const std::string& path) {
  if (!is_file_name(path)) return nullptr;
  // Without blocking, so that a FIFO is never waited for before it is seen.
  const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  // O_NONBLOCK has no effect on the reads of a regular file; it stays.
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(descriptor);
    return nullptr;
  }
  return stream_of(descriptor, "rb");
}

std::FILE* standard_input() { return stdin; }

std::FILE* open_any_for_reading(const std::string& path) {
  if (!is_file_name(path)) return nullptr;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  struct stat status {};
  if (file != nullptr && (fstat(fileno(file), &status) != 0 || S_ISDIR(status.st_mode))) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

std::int64_t file_size(std::FILE* file) {
  struct stat status {};
  if (fstat(fileno(file), &status) != 0) return -1;
  return static_cast<std::int64_t>(status.st_size);
}

bool read_at(std::FILE* file, std::int64_t offset, void* bytes, std::size_t count) {
  auto* out = static_cast<char*>(bytes);
  const int descriptor = fileno(file);
  while (count > 0) {
    const ssize_t got = pread(descriptor, out, count, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    out += got;
    offset += got;
    count -= static_cast<std::size_t>(got);
  }
  return true;
}

std::FILE* open_for_writing(const std::string& path) {
  return is_file_name(path) ? std::fopen(path.c_str(), "wb") : nullptr;
}

std::FILE* open_for_writing_unemptied(const std::string& path) {
  if (!is_file_name(path)) return nullptr;
  return stream_of(open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666), "wb");
}

PathInfo path_info(const std::string& path) {
  PathInfo info;
  if (!is_file_name(path)) return info;
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return info;
  info.link = S_ISLNK(status.st_mode);
  if (info.link && stat(path.c_str(), &status) != 0) return info;
  if (S_ISREG(status.st_mode)) {
    info.kind = PathKind::Regular;
    info.identity = identity_of_status(status);
    info.mode = static_cast<std::uint32_t>(status.st_mode & 07777);
    info.owner = static_cast<std::uint32_t>(status.st_uid);
    info.size = static_cast<std::int64_t>(status.st_size);
    info.modified = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
  } else {
    info.kind = is_null_device(status) ? PathKind::NullDevice : PathKind::Other;
  }
  return info;
}

bool identity_of(std::FILE* file, FileIdentity& identity) {
  struct stat status {};
  if (fstat(fileno(file), &status) != 0) return false;
  identity = identity_of_status(status);
  return true;
}

bool identity_of_directory(const std::string& path, FileIdentity& identity) {
  struct stat status {};
  if (!is_file_name(path) || stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
  identity = identity_of_status(status);
  return true;
}

bool lock_file(std::FILE* file) {
  int result = 0;
  do {
    result = flock(fileno(file), LOCK_EX);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

bool truncate_file(std::FILE* file, std::int64_t length) {
  return ftruncate(fileno(file), static_cast<off_t>(length)) == 0 && std::fseek(file, 0, SEEK_END) == 0;
}

bool is_writable(const std::string& path) { return is_file_name(path) && access(path.c_str(), W_OK) == 0; }

std::string resolved_target(const std::string& target, const PathInfo& info) {
  char* resolved = info.link ? realpath(target.c_str(), nullptr) : nullptr;
  if (resolved == nullptr) return target;
  std::string path = resolved;
  std::free(resolved);
  return path;
}

std::string directory_part(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::FILE* create_temporary(const std::string& directory, std::string& path) {
  if (!is_file_name(directory)) return nullptr;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = directory + kTemporaryPrefix + random_letters();
    if (name.size() >= sizeof pending_temporaries[0]) return nullptr;  // too long to keep for the handler
    const SignalsHeld held;
    char* slot = free_slot();
    if (slot == nullptr) return nullptr;
    const int descriptor = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0) {
      if (errno == EEXIST) continue;  // planted, or taken by chance: another name
      return nullptr;
    }
    std::memcpy(slot, name.c_str(), name.size() + 1);
    path = name;
    return stream_of(descriptor, "wb");
  }
  return nullptr;
}

void forget_temporary(const std::string& path) {
  const SignalsHeld held;
  for (char* pending : pending_temporaries) {
    if (path == pending) pending[0] = '\0';
  }
}

void remove_temporaries() {
  const SignalsHeld held;
  for (char* pending : pending_temporaries) {
    if (pending[0] != '\0') unlink(pending);
    pending[0] = '\0';
  }
}

bool replace_file(const std::string& from, const std::string& to, const PathInfo& to_info) {
  if (!is_file_name(from) || !is_file_name(to)) return false;
  // The replacement keeps the permissions of the file it replaces, where
  // they are not those a new file gets anyway.
  static const mode_t new_file_mode = [] {
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  if (to_info.kind == PathKind::Regular && to_info.mode != new_file_mode) chmod(from.c_str(), to_info.mode);
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool may_replace(const std::string& to, const PathInfo& to_info) {
  if (!is_file_name(to)) return false;
  if (to_info.kind != PathKind::Regular) return true;
  static const uid_t user = geteuid();
  if (user == 0 || to_info.owner == user) return true;
  // Only a sticky directory asks whose file is replaced; its own owner may
  // still replace anyone's.
  const std::string directory = directory_part(to);
  struct stat status {};
  if (stat(directory.empty() ? "." : directory.c_str(), &status) != 0) return false;
  return (status.st_mode & S_ISVTX) == 0 || status.st_uid == user;
}

bool remove_file(const std::string& path) { return is_file_name(path) && std::remove(path.c_str()) == 0; }

std::uint8_t* allocate_block(std::size_t size, bool zeroed) {
  const std::size_t bytes = size == 0 ? 1 : size;
  void* block = zeroed ? std::calloc(bytes, 1) : std::malloc(bytes);
#ifdef __linux__
  // Large blocks are backed by huge pages, which makes touching fresh memory
  // several times cheaper.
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

bool change_directory(const std::string& path) { return is_file_name(path) && chdir(path.c_str()) == 0; }

std::string current_directory() {
  std::string path(4096, '\0');
  while (getcwd(path.data(), path.size()) == nullptr) {
    if (errno != ERANGE || path.size() >= (std::size_t{1} << 20)) return "";
    path.resize(path.size() * 2);
  }
  path.resize(std::strlen(path.c_str()));
  return path;
}

}  // namespace tileconv::platform
