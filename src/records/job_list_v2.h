// The job list of format 2, which declares itself by its first line
// `#tileconv format=2`: quoted fields, comments, continued lines, and
// options after a record's seven fields or on `set` lines. Its faults are
// collected, never printed: a list that has any is refused whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "failure.h"

namespace tileconv {

struct JobList;

// The first line that declares the format, without its line end.
constexpr std::string_view kFormat2Mark = "#tileconv format=2";

// The keys a record may be given, each a line of the table in
// job_list_v2.cpp.
enum class RecordOptionKey : unsigned char {
  CStyle, Palette, Strict, Tiles, Blank, MapEntry, TileBase, PaletteBase, MapOrder, Map, Tileset, Palettes, Colour0
};

// One option of a record as its list gives it: a `set` line's or its own.
struct RecordOption {
  RecordOptionKey key = RecordOptionKey::CStyle;
  // As written, quotes and escapes read: "short" or "const" for c-style, a
  // path (empty for none) for palette, "yes" or "no" for strict (a bare
  // `strict` gives "yes"); a choice of tiles= and blank= (bare `blank` gives
  // "first"), a layout that parse_map_entry reads, a number for the bases.
  std::string value;
  // Where the value stands (the key, for a bare `strict`), for the
  // messages: a line of the list and its column in characters.
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  bool operator==(const RecordOption&) const = default;
};

// A record's options, whole: the `set` defaults before it folded in, its
// own over them; at most one a key, in the order of the keys.
using RecordOptions = std::vector<RecordOption>;

// The option of `key` among `options`, or null.
const RecordOption* find_option(const RecordOptions& options, RecordOptionKey key);

// The options of every record, kept for the few that have any: records in a
// row with the same options (those after one `set` line that add none of
// their own) share one entry, so that a long list costs little more than
// its distinct options.
class RecordOptionTable {
 public:
  // Records are added in order, each once; those before the first added
  // have none.
  void add(std::size_t record, const RecordOptions& options);
  // The options of record `record`: empty for most.
  const RecordOptions& of(std::size_t record) const;
  bool empty() const { return runs_.empty(); }

 private:
  struct Run {
    std::size_t first = 0;  // the first record of the run; it lasts up to the next run's
    std::size_t set = 0;    // in sets_
  };
  std::vector<RecordOptions> sets_ = {RecordOptions{}};
  std::vector<Run> runs_;
};

// A fault of a job list of format 2: the failure its message is, where it
// stands (a line of the list, and a column counted in characters of the
// list's encoding: UTF-8 characters, or Shift_JIS characters of one or two
// bytes), the field it is about (1 to 7, beyond for options; 0 for none),
// and what it found there (a word, a key, a format's number), shortened.
struct JobListFault {
  Failure failure = Failure::JobListTooFewFields;
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  int field = 0;
  std::string detail;
  // A key given twice: where its line gave it first.
  std::uint32_t first_line = 0;
  std::uint32_t first_column = 0;
};

// A list cannot make more faults than this: the rest are not collected.
constexpr std::size_t kMaxJobListFaults = 100;

// The report of the fault's message, for the list named `list_name`; the
// prefix "LIST:LINE:COLUMN: " is the caller's.
FailureReport report_of(const JobListFault& fault, const std::string& list_name);

// Whether `line` (the first line of a list, without its line end) is a
// format mark, and which: 2, a later format (its digits in `digits`), or 0
// for none, read as a list of today's format is.
int format_of_mark(std::string_view line, std::string* digits = nullptr);

// Reads `text`, the list after its first line (line 2 on, line ends LF,
// CR LF or CR; judged Shift_JIS where `shift_jis`, else read as UTF-8),
// into the records, options and faults of `list`.
void read_format2_records(const std::string& text, bool shift_jis, JobList& list);

}  // namespace tileconv
