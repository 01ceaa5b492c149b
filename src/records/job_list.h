// The job list `format.txt`: whitespace-separated fields, seven per record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "failure.h"
#include "platform.h"

namespace tileconv {

// How a path of the job list was found: as written, or read otherwise
// because it named no file as written (see records/readings.h).
enum class Reading { AsWritten, Slashes, Utf8, Utf8Slashes, CodePage };

struct JobRecord {
  std::string source_path;  // the file to open: as written, or as found
  unsigned char mode_letter = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::string target;  // an FR file read as its source was, or the listing's array name
  // As the job list writes them, for the messages, where a reading found
  // the source; empty while it was found as written.
  Reading reading = Reading::AsWritten;
  std::string written_source;
  std::string written_target;
};

// The source and target as the job list writes them.
inline const std::string& written_source(const JobRecord& record) {
  return record.reading == Reading::AsWritten ? record.source_path : record.written_source;
}
inline const std::string& written_target(const JobRecord& record) {
  return record.reading == Reading::AsWritten ? record.target : record.written_target;
}

// The job list as Windows text mode reads it: CR LF comes out as LF, and a
// byte 0x1A ends the input for good. The file itself is opened in binary mode.
struct JobListStream {
  std::FILE* file = nullptr;
  const std::string* text = nullptr;  // instead of a file: a job list converted in memory
  std::size_t text_at = 0;
  std::string* read = nullptr;  // where given: every byte read from the file, for its encoding
  bool ended = false;
  // Bytes given back, last one first: the byte after a lone CR, read ahead
  // while looking for CR LF, and the byte that ended a field; at the start,
  // up to three bytes that looked like a byte-order mark.
  int pushed_back[3] = {};
  int pushed_back_count = 0;
};

// Skips a UTF-8 byte-order mark (EF BB BF) at the very start of the job
// list, as Notepad writes one; any other bytes are read as they are.
void skip_byte_order_mark(JobListStream& stream);

// Next byte of the job list, or EOF at its end.
int next_job_byte(JobListStream& stream);
// Gives back the byte just taken, so that the next read begins with it.
void unread_job_byte(JobListStream& stream, int byte);

// No path or array name of any system is longer: a field beyond this many
// bytes (a number beyond this many digits) makes its record incomplete, so
// that a job list without whitespace cannot take all memory.
constexpr std::size_t kMaxFieldLength = 32 * 1024;

// Returns 7 for a complete record, 0 to 6 when the record is cut short (the
// number of fields stored: the list ends inside it, a number has no digits
// or lies outside the signed 32-bit range, a field is longer than
// kMaxFieldLength), and -1 when the job list holds no further field. What
// cut it short goes to `why` where it is not null.
int read_job_record(JobListStream& stream, JobRecord& record, FailureDetail* why = nullptr);

// A record given as its seven fields, as on the command line (each field
// whole, so that a path may hold spaces): returns 7, or the fields stored
// before a number that is not one, with why in `why`.
int record_of_fields(const std::vector<std::string>& fields, JobRecord& record, FailureDetail* why = nullptr);

// What the job list's text is, decided once before its first record runs:
// UTF-16 (by its byte-order mark, converted to UTF-8 before its fields are
// read), UTF-8 with a byte-order mark, valid UTF-8 that holds bytes above
// ASCII, or else bytes, which may be valid Shift_JIS.
struct JobListText {
  bool utf16 = false;
  bool utf8_mark = false;
  bool utf8 = false;
  bool shift_jis = false;  // not valid UTF-8, but valid Shift_JIS
};

// The job list's paths are UTF-8 (and on Windows opened as UTF-8).
inline bool paths_are_utf8(const JobListText& text) { return text.utf16 || text.utf8_mark || text.utf8; }

// A whole job list, read before its first record runs, so that the run
// knows every source before it empties the listing. Its memory is the size
// of its text: a job list from a pipe is held the same way.
struct JobList {
  JobListText text;
  std::vector<JobRecord> records;
  bool incomplete = false;  // the records are followed by one that is cut short
  FailureDetail incomplete_detail;  // what cut it short
  bool identity_known = false;
  platform::FileIdentity identity;
  bool closed = true;  // false when closing the file failed
};

// Opens the job list (a file that need not be regular: a pipe, a device;
// "-" for standard input, a file of that name being "./-"), skips a
// byte-order mark, reads every record up to the end or the first
// incomplete one, and closes it; false when it cannot be opened.
bool read_job_list(const std::string& path, JobList& list);

}  // namespace tileconv
