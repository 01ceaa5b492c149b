// Paths of a job list written on another system: where a source names no
// file as written, it is read otherwise, and its record's FR target takes
// the same reading. On POSIX a `\` that is a character of its own is read
// as `/`, and the paths of a Shift_JIS job list as their UTF-8 form (both at
// once where both apply). On Windows the paths of a UTF-8 job list without
// a byte-order mark are read in the ANSI code page too, since Shift_JIS
// half-width katakana can form valid UTF-8. A path that names a file as
// written always means that file.
#pragma once

#include <string>

#include "messages.h"
#include "records/job_list.h"

namespace tileconv {

// A path of the job list's sources in the directory `sources_from`
// (--sources-from): "DIR/path", a path that is absolute staying as it is,
// and every path as it is where `sources_from` is empty.
std::string path_under(const std::string& sources_from, const std::string& path);

// The record's source found by the first reading that names a file (as
// written where none does), each reading in the directory `sources_from`,
// and its FR target read the same way (never in that directory); the paths
// as written kept for the messages. `source_named` tells whether the source
// as written names a file (its one look at it, taken by the caller).
void find_record_files(JobRecord& record, const JobListText& text, bool source_named,
                       const std::string& sources_from = {});

// Another file the job list names (a record's palette): the first reading
// that names a file, as written where none does; in the directory
// `sources_from` where it is not empty.
std::string found_path(const std::string& path, const JobListText& text, const std::string& sources_from = {});

// What a reading did, for --verbose: "" for none.
std::string reading_note(const JobRecord& record, const JobListText& text, MessageForm form);

// A path of the job list as a message shows it in `form`: in that form's
// encoding where it converts (Shift_JIS, UTF-8, or the system's for
// English), as written where it does not.
std::string shown_path(const std::string& path, const JobListText& text, MessageForm form);

}  // namespace tileconv
