#include "driver/run.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "console.h"
#include "driver/depfile.h"
#include "driver/outputs.h"
#include "driver/process_record.h"
#include "driver/run_jobs.h"
#include "encoding.h"
#include "messages.h"
#include "output/c_header.h"
#include "output/c_names.h"
#include "output/fr_layout.h"
#include "platform.h"
#include "records/readings.h"
#include "records/record.h"

#ifndef TILECONV_VERSION
#define TILECONV_VERSION "unknown"
#endif

namespace tileconv {
namespace {

struct RunState {
  RunState(const Options& chosen, const PaletteFile* palette_file) : options(chosen), cache(chosen.cache_bytes) {
    if (palette_file != nullptr) rules.palette = &palette_file->palette;
    rules.table_entries = kPaletteColours;  // all that the palette words take
  }

  const Options& options;
  ColourRules rules;
  JobList job_list;
  std::string job_list_name;  // in the messages: as -f named it, or "tileconv" for a record on the command line
  // The paths the command line gives, in the job list's encoding (on
  // Windows converted from the ANSI code page where the job list is UTF-8).
  std::string listing_path;
  std::string depfile_path;
  std::string job_list_path;
  std::string palette_path;
  std::string header_path;
  ArrayNames array_names;  // --c-style=const, --header: the names the listing has given C, and the header's guard
  std::vector<HeaderRecord> header_records;
  bool listing_wanted = true;  // false: a record on the command line that is not a listing record
  Inputs inputs;
  OutStream listing;
  bool listing_created = false;
  bool listing_failure_reported = false;
  FrOutput fr_file;
  JobRecord record;
  long record_number = 0;
  Palette palette;
  SourceFile bitmap;  // the source of a record the cache does not keep
  SourceUses uses;
  SourceCache cache;  // for the sources that several records name
  int status = 0;
  bool suspect_record = false;  // --strict: some record was turned away or suspect
  bool record_said = false;     // the current record's line is written already
  bool record_failed = false;   // the current record's line must be written: it says why it failed
  bool console_failed = false;  // a message could not be written: the run fails in the end
  // With --depfile or --header: every output written or removed, once each.
  std::vector<std::string> outputs;
  std::unordered_set<std::string> output_set;
};

void add_output(RunState& state, const std::string& path) {
  if (state.options.depfile.empty() && state.options.header.empty()) return;
  if (state.output_set.insert(path).second) state.outputs.push_back(path);
}

// What a message is about.
enum class About { Run, Record, IncompleteRecord };

// The letter as a message quotes it: 'b', or \xNN for a byte that is not
// printable.
std::string quoted_letter(unsigned char letter) {
  if (letter >= 0x20 && letter < 0x7F) return std::string("'") + static_cast<char>(letter) + "'";
  return hex_escape(letter);
}

// A path as the messages show it: as the job list writes it, in the
// encoding of the messages' form.
std::string shown(const RunState& state, const std::string& path) {
  return shown_path(path, state.job_list.text, state.options.form);
}

// "JOBLIST:N: ", and for a record "SOURCE -> TARGET: " after it.
std::string record_prefix(const RunState& state, About about) {
  std::string prefix = state.job_list_name;
  prefix += ':';
  // The line where the record's first field stands, as an editor counts it.
  prefix += std::to_string(about == About::IncompleteRecord ? state.job_list.incomplete_line : state.record.line);
  prefix += ": ";
  if (about == About::Record) {
    prefix += shown(state, written_source(state.record));
    prefix += " -> ";
    prefix += shown(state, written_target(state.record));
    prefix += ": ";
  }
  return prefix;
}

enum class Stream { Output, Error };

// Every line the run writes about its work leaves here, in the form's line
// ends. The paths in it may hold control bytes (a job list's field any but
// whitespace, NUL included; the command line any but NUL), and an ESC
// sequence would recolour or clear the terminal: they are shown as \xNN, in
// every form and wherever in the line a path stands, so a line without them
// is written byte for byte.
void write_line(RunState& state, Stream stream, const std::string& text) {
  const std::string line = escaped_control_bytes(text) + "\n";
  const bool crlf = crlf_lines(state.options.form);
  const long written = stream == Stream::Output ? write_console(line, crlf) : write_error_console(line, crlf);
  if (written < 0) state.console_failed = true;
}

void write_error_line(RunState& state, const std::string& line) { write_line(state, Stream::Error, line); }

// The one way a message leaves the run. In the Shift_JIS form it is the
// original program's line on standard output; in the others a line on
// standard error, "tileconv: text" about the run, "JOBLIST:N: SOURCE ->
// TARGET: text" about a record, which is then its only line.
void say(RunState& state, const FailureReport& about_path, About about) {
  const MessageForm form = state.options.form;
  FailureReport failure = about_path;
  failure.subject = shown(state, about_path.subject);
  const std::string text = message_text(failure, form);
  if (messages_on_standard_output(form)) {
    write_line(state, Stream::Output, text);
    return;
  }
  write_error_line(state, about == About::Run ? "tileconv: " + text : record_prefix(state, about) + text);
  if (about != About::Run) state.record_said = true;
}

// A failure's text for a record's line. Outside the Shift_JIS form the line
// is the record's message, its path shown as the messages show paths; the
// Shift_JIS form's lines of --verbose and --strict keep the path as written.
std::string line_text(const RunState& state, const FailureReport& failure) {
  if (messages_on_standard_output(state.options.form)) return message_text(failure, state.options.form);
  FailureReport shown_failure = failure;
  shown_failure.subject = shown(state, failure.subject);
  return message_text(shown_failure, state.options.form);
}

// A failure of the current record. The Shift_JIS form writes its message
// now; in the others it is the record's line, written when the record is
// done, so that the line can say what became of its target too.
void say_record_failure(RunState& state, const FailureReport& failure) {
  if (messages_on_standard_output(state.options.form)) {
    say(state, failure, About::Record);
  } else {
    state.record_failed = true;
  }
}

// The per-record line: of a record that failed, outside the Shift_JIS form;
// of a record with a warning, there too; of --verbose; and of --strict for a
// record it counts: "JOBLIST:N: SOURCE -> TARGET: what happened", unless the
// record has said so already. A warning leads the line, so that it reads the
// same with or without the options; they add what happened after it.
void log_record(RunState& state, const std::string& what, bool suspect, const std::string& warning = "") {
  state.suspect_record = state.suspect_record || suspect;
  const bool detailed = state.record_failed || state.options.verbose || (state.options.strict && suspect);
  if (state.record_said || (!detailed && warning.empty())) return;
  std::string line = record_prefix(state, About::Record);
  if (!warning.empty()) line += detailed ? warning + "; " : warning;
  if (detailed) line += what;
  write_error_line(state, line);
  state.record_said = true;
}

// What a record came to, for its line, and whether --strict counts it; and
// what its line warns of whatever the options (outside the Shift_JIS form).
struct RecordOutcome {
  std::string what;
  bool suspect = false;
  std::string warning;
};

// The warning of a record that converted an index 4-bit tiles cannot show:
// the first pixel that has it, and where the picture makes that index its
// transparency, the option that puts transparency at index 0.
std::string high_index_warning(const HighIndex& high, MessageForm form) {
  FailureDetail detail;
  detail.x = high.x;
  detail.y = high.y;
  detail.count = high.index;
  const RecordNote note = high.transparent ? RecordNote::TransparentHighIndexWarning : RecordNote::HighIndexWarning;
  return note_text(note, form, "", 0, detail);
}

// "HERO.FR" names an FR file for whoever wrote it, and arrays for the run:
// the test is case-sensitive.
bool has_fr_in_other_case(const std::string& target) {
  for (std::size_t at = 0; at + 3 <= target.size(); ++at) {
    if (target[at] != '.') continue;
    const char f = target[at + 1];
    const char r = target[at + 2];
    if ((f == 'f' || f == 'F') && (r == 'r' || r == 'R') && !(f == 'f' && r == 'r')) return true;
  }
  return false;
}

// With --strict in the short style without a header, which writes any
// name: what the line of a listing record adds where the const style would
// refuse its names, for any of its reasons ("; the array name HERO.FR is not
// a C identifier"), taken before the record takes its own names; empty
// where it would take them.
std::string name_flag(const RunState& state, const RecordPlan& plan) {
  const Options& options = state.options;
  if (!options.strict || plan.mode != OutputMode::Listing || options.listing_style != ListingStyle::Short ||
      !options.header.empty()) {
    return "";
  }
  FailureDetail detail;
  const std::optional<NameProblem> problem = state.array_names.check(state.record.target, detail.text);
  if (!problem) return "";
  detail.name_problem = *problem;
  FailureReport failure{Failure::ArrayNameUnusable, state.record.target, 0, detail};
  if (!messages_on_standard_output(options.form)) failure.subject = shown(state, state.record.target);
  std::string flag = "; " + name_note_text(failure, options.form);
  if (has_fr_in_other_case(state.record.target)) flag += "; " + note_text(RecordNote::FrNeedsLowerCase, options.form);
  return flag;
}

// What --strict flags of a record its checks let through: a mode letter of
// an FR record other than A and B, an FR region whose tile counts wrap in
// the header's byte, a region of no tiles, arrays that would not compile.
void add_strict_flags(const RunState& state, const RecordPlan& plan, const RecordResult& result,
                      const std::string& names, RecordOutcome& outcome) {
  const MessageForm form = state.options.form;
  const JobRecord& record = state.record;
  const auto flag = [&](const std::string& note) {
    outcome.what += "; " + note;
    outcome.suspect = true;
  };
  if (plan.mode == OutputMode::FrFile && record.mode_letter != 'A' && record.mode_letter != 'B') {
    flag(note_text(RecordNote::ModeLetter, form, quoted_letter(record.mode_letter), mode_byte_of(record.mode_letter)));
  }
  if (plan.mode == OutputMode::FrFile && (plan.region.width >= kFrWrappingSide || plan.region.height >= kFrWrappingSide)) {
    flag(note_text(RecordNote::WideRegion, form));
  }
  if (!has_tiles(plan.region)) flag(note_text(RecordNote::NoTiles, form));
  if (result.written && !names.empty()) {
    outcome.what += names;
    outcome.suspect = true;
  }
}

RecordOutcome outcome_of(const RunState& state, const RecordPlan& plan, const RecordResult& result,
                         const std::optional<FailureReport>& write_failure, const std::string& names) {
  const MessageForm form = state.options.form;
  if (!result.accepted) return {line_text(state, result.failure), true, ""};
  if (write_failure) return {line_text(state, *write_failure), true, ""};
  RecordOutcome outcome;
  if (!result.converted) {
    outcome = {note_text(RecordNote::OneBitPicture, form), true, ""};
  } else if (!result.written) {
    outcome = {note_text(RecordNote::NoListing, form, shown(state, state.listing_path)), false, ""};
  } else {
    outcome = {note_text(RecordNote::TilesWritten, form, "", static_cast<long>(result.tiles)), result.high_indices, ""};
    // The Shift_JIS form stays as quiet as the original program: a note of
    // --verbose and --strict alone.
    if (result.high_indices && messages_on_standard_output(form)) {
      outcome.what += "; " + note_text(RecordNote::HighIndices, form);
    } else if (result.high_indices) {
      outcome.warning = high_index_warning(result.first_high, form);
    }
  }
  if (state.options.strict) add_strict_flags(state, plan, result, names, outcome);
  const std::string found = reading_note(state.record, state.job_list.text, form);
  if (!found.empty()) outcome.what += "; " + found;
  return outcome;
}

// With --strict, an FR record turned away or flagged leaves no target: the
// name goes (a symbolic link itself), so that make builds it again.
void remove_flagged_target(RunState& state, const RecordPlan& plan, RecordOutcome& outcome) {
  if (!state.options.strict || !outcome.suspect || plan.mode != OutputMode::FrFile || state.fr_file.in_place) return;
  if (platform::remove_file(state.record.target)) {
    outcome.what += "; " + note_text(RecordNote::Removed, state.options.form, shown(state, written_target(state.record)));
  }
}

// A failed listing write is reported once, the first time it is seen.
void check_listing(RunState& state) {
  if (state.listing.failed && !state.listing_failure_reported) {
    say(state, {Failure::CannotWrite, state.listing_path}, About::Run);
    state.listing_failure_reported = true;
    state.status = kStatusFailed;
  }
}

// Puts the record's FR file in place, or, for a Listing record, its text into
// the file, whatever ends the run later; the failure to, if there was one.
std::optional<FailureReport> finish_outputs(RunState& state, OutputMode mode) {
  std::optional<FailureReport> failure;
  if (!finish_fr_output(state.fr_file)) {
    failure = FailureReport{Failure::CannotWrite, written_target(state.record)};
    say_record_failure(state, *failure);
    state.status = kStatusFailed;
  }
  flush_out_stream(state.listing);
  check_listing(state);
  if (mode == OutputMode::Listing && state.listing_created && state.listing.failed) {
    failure = FailureReport{Failure::CannotWrite, state.listing_path};
  }
  return failure;
}

// Takes back all that a record turned away wrote: its part of the listing,
// its FR file's data (the target stays empty), and the palette as it was.
void roll_back(RunState& state, std::int64_t listing_mark, const Palette& palette) {
  if (state.listing_created && !cut_back(state.listing, listing_mark)) check_listing(state);
  abandon_fr_output(state.fr_file);
  state.palette = palette;
}

int end_run(RunState& state);

// A file written when the run ends never replaces another output of the
// run: the listing, an FR target, the header; nor takes the name of any FR
// target of the job list, whatever became of its record (--strict may have
// removed it, and make would take the file for built).
bool replaces_an_output(const RunState& state, const std::string& path) {
  const platform::PathInfo info = platform::path_info(path);
  const RecordStore& records = state.job_list.records;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::string_view target = records.target(i);
    if (output_mode_of(target) == OutputMode::FrFile && same_place(path, std::string(target))) return true;
  }
  if (info.kind != platform::PathKind::Regular) return false;
  return std::any_of(state.outputs.begin(), state.outputs.end(), [&](const std::string& output) {
    const platform::PathInfo other = platform::path_info(output);
    return other.kind == platform::PathKind::Regular && other.identity == info.identity;
  });
}

// --header: the C header of the listing's arrays, written when the run ends.
void write_header(RunState& state) {
  if (state.options.header.empty()) return;
  const std::string text = c_header(state.header_path, state.options.listing_style, state.header_records);
  if (!replaces_an_output(state, state.header_path) && write_whole_file(state.header_path, text, state.inputs)) {
    add_output(state, state.header_path);
  } else {
    say(state, {Failure::CannotCreate, state.header_path}, About::Run);
    state.status = kStatusFailed;
  }
}

// The first path of the depfile that make or Ninja would not read back as
// written, and why; nullopt where there is none.
std::optional<FailureReport> path_not_for_depfile(const RunState& state, const std::vector<std::string>& inputs) {
  for (const std::vector<std::string>* paths : {&state.outputs, &inputs}) {
    for (const std::string& path : *paths) {
      const PathProblem problem = depfile_problem(path);
      if (problem.problem == DepfileProblem::None) continue;
      FailureReport report{Failure::PathNotForDepfile, path};
      report.detail.depfile_problem = problem.problem;
      report.detail.text = quoted_letter(static_cast<unsigned char>(problem.character));
      report.detail.file = shown(state, state.depfile_path);
      return report;
    }
  }
  return std::nullopt;
}

// A depfile of an earlier run goes, so that the build does not trust the
// sources it named and runs the step again; only a regular file or a link
// (the link itself), and never an input or another output of the run.
void remove_earlier_depfile(const RunState& state) {
  const platform::PathInfo info = platform::path_info(state.depfile_path);
  if (info.kind != platform::PathKind::Regular && !info.link) return;
  if (info.kind == platform::PathKind::Regular &&
      (is_an_input(state.depfile_path, info, state.inputs) || replaces_an_output(state, state.depfile_path))) {
    return;
  }
  platform::remove_file(state.depfile_path);
}

// --depfile: every output the run wrote or removed depending on every
// input, written when the run ends; none at all where a path would be read
// otherwise, so that the depfile never names what the run did not mean.
void write_depfile(RunState& state) {
  const Options& options = state.options;
  if (options.depfile.empty()) return;
  std::vector<std::string> inputs;
  if (options.record.empty() && options.job_list != "-") inputs.push_back(state.job_list_path);
  const RecordStore& records = state.job_list.records;
  std::unordered_set<std::string_view> named;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (named.insert(records.source_path(i)).second) inputs.emplace_back(records.source_path(i));
  }
  if (!options.palette.empty()) inputs.push_back(state.palette_path);
  if (const std::optional<FailureReport> unreadable = path_not_for_depfile(state, inputs)) {
    remove_earlier_depfile(state);
    say(state, *unreadable, About::Run);
    state.status = kStatusFailed;
    return;
  }
  if (replaces_an_output(state, state.depfile_path) ||
      !write_whole_file(state.depfile_path, dependency_rules(state.outputs, inputs), state.inputs)) {
    say(state, {Failure::CannotCreate, state.depfile_path}, About::Run);
    state.status = kStatusFailed;
  }
}

// The FR file of a record that ends the run stays empty, or with --strict
// goes; what its line adds about it ("; TARGET removed"), if anything.
std::string abandon_target(RunState& state) {
  const bool open = is_open(state.fr_file);
  abandon_fr_output(state.fr_file);
  if (!open || !state.options.strict || state.fr_file.in_place || !platform::remove_file(state.fr_file.target)) {
    return "";
  }
  return "; " + note_text(RecordNote::Removed, state.options.form, shown(state, written_target(state.record)));
}

// Writes out everything that is still buffered before the run ends early.
int end_early(RunState& state) {
  abandon_target(state);
  end_run(state);
  return kStatusFailed;
}

// A failure of the record that is not one of the checks': reported, logged,
// and it makes the run's status -1; `more` says what became of its target.
void fail_record(RunState& state, const FailureReport& failure, const std::string& more = "") {
  say_record_failure(state, failure);
  log_record(state, line_text(state, failure) + more, false);
  state.status = kStatusFailed;
}

// The names a listing record gives C, where the const style or a header asks
// for names C takes: a record whose target cannot give them is turned away.
bool names_are_usable(RunState& state, const RecordPlan& plan) {
  const Options& options = state.options;
  if (plan.mode != OutputMode::Listing || (options.listing_style != ListingStyle::Const && options.header.empty())) {
    return true;
  }
  FailureDetail detail;
  const std::optional<NameProblem> problem = state.array_names.check(state.record.target, detail.text);
  if (!problem) return true;
  detail.name_problem = *problem;
  const FailureReport failure{Failure::ArrayNameUnusable, state.record.target, 0, detail};
  say_record_failure(state, failure);
  log_record(state, line_text(state, failure), true);
  return false;
}

// A listing record whose arrays are whole in the listing: its names taken
// (for --strict in the short style too, where a name given twice does not
// compile), and its lengths for the header.
void note_listing_record(RunState& state, const RecordPlan& plan, const RecordResult& result) {
  if (plan.mode != OutputMode::Listing || !result.accepted || !result.written || !state.listing_created) return;
  const Options& options = state.options;
  const bool names_count = options.listing_style == ListingStyle::Const || !options.header.empty() || options.strict;
  if (state.listing.failed || !names_count) return;
  state.array_names.take(state.record.target);
  if (options.header.empty()) return;
  const bool tiles = result.converted && has_tiles(plan.region);
  state.header_records.push_back({state.record.target, tiles ? result.tiles : 0});
}

// Handles the current record; false when the run must end at once.
bool handle_record(RunState& state) {
  const JobRecord& record = state.record;
  state.record_said = false;
  state.record_failed = false;
  const RecordPlan plan = plan_record(record);
  if (!names_are_usable(state, plan)) return true;
  // The one look at the source's file this record takes, where its source
  // is in the cache already.
  const platform::PathInfo source_info = platform::path_info(record.source_path);
  if (plan.mode == OutputMode::FrFile) {
    look_at_fr_target(record.target, state.fr_file);
    // A kept source that the target replaces is let go first: on Windows
    // a file held open may not be replaced.
    if (state.fr_file.target_info.kind == platform::PathKind::Regular) {
      state.cache.forget(state.fr_file.target_info.identity);
    }
    if (!open_fr_output(source_info, state.inputs, state.fr_file)) {
      fail_record(state, {Failure::CannotCreate, written_target(record)});
      return true;
    }
    add_output(state, record.target);
  }
  SourceCache* cache = state.uses.named_again[static_cast<std::size_t>(state.record_number - 1)] ? &state.cache : nullptr;
  RecordSource source = check_record_source(record, plan, state.bitmap, state.rules, cache, &source_info);
  if (source.missing) {
    fail_record(state, {Failure::SourceMissing, written_source(record)}, abandon_target(state));
    return false;
  }
  const std::int64_t listing_mark = stream_position(state.listing);
  const Palette palette_before = state.palette;
  const std::int64_t tile_words = std::int64_t{plan.region.width / 8} * (plan.region.height / 8) * 16;
  ListingWriter writer(state.listing, record.target, state.options.listing_style, tile_words);
  const RecordResult result =
      process_record(record, plan, source.check, state.listing_created ? &writer : nullptr,
                     plan.mode == OutputMode::FrFile ? &state.fr_file.stream : nullptr, state.palette);
  if (!result.accepted) say_record_failure(state, result.failure);
  source = RecordSource{};  // the view reads from the bitmap
  state.bitmap = SourceFile{};
  if (!result.accepted) roll_back(state, listing_mark, palette_before);
  const std::optional<FailureReport> write_failure = finish_outputs(state, plan.mode);
  const std::string names = name_flag(state, plan);
  note_listing_record(state, plan, result);
  RecordOutcome outcome = outcome_of(state, plan, result, write_failure, names);
  remove_flagged_target(state, plan, outcome);
  log_record(state, outcome.what, outcome.suspect, outcome.warning);
  return true;
}

// Writes `text` to standard output for --help and --version.
int print(const std::string& text, MessageForm form) {
  return write_console(text, crlf_lines(form)) < 0 ? kStatusFailed : 0;
}

// A line about the command line on standard error, its control bytes shown
// as a message about the run shows them, then `after`; and its status.
int command_line_error(const std::string& line, MessageForm form, const std::string& after = "") {
  write_error_console("tileconv: " + escaped_control_bytes(line) + "\n" + after, crlf_lines(form));
  return kStatusUsage;
}

int usage_error(const std::string& error, MessageForm form) {
  return command_line_error(error, form, "Try 'tileconv --help' for more information.\n");
}

// The ending of a run, whichever way it ends: what is buffered is written
// out, and a run that could not tell the user something fails.
int end_run(RunState& state) {
  state.cache.clear();
  if (!close_out_stream(state.listing)) check_listing(state);
  write_header(state);
  write_depfile(state);
  if (state.console_failed) state.status = kStatusFailed;
  return state.status;
}

// The job list of a record on the command line: its seven fields, or its
// source and target, the whole picture with mode letter A (a picture that
// cannot be read gets a region of no pixels, and its record the message).
void command_line_job_list(const std::vector<std::string>& arguments, JobList& list) {
  std::vector<std::string> fields = arguments;
  if (fields.size() == 2) {
    std::int64_t width = 0, height = 0;
    picture_size_of(arguments[0], width, height);
    fields = {arguments[0], "A", "0", "0", std::to_string(width), std::to_string(height), arguments[1]};
  }
  JobRecord record;
  if (record_of_fields(fields, record, &list.incomplete_detail) == 7) {
    list.records.add(record);
  } else {
    list.incomplete = true;
    list.incomplete_line = 1;
  }
}

// The paths of the command line, in the encoding the job list's paths are
// opened in.
void take_command_line_paths(RunState& state) {
  const Options& options = state.options;
  const bool convert = platform::kCodePagePaths && paths_are_utf8(state.job_list.text);
  const auto taken = [&](const std::string& path) { return convert ? platform::text_as_utf8(path) : path; };
  state.listing_path = taken(options.listing);
  state.depfile_path = taken(options.depfile);
  state.job_list_path = taken(options.job_list);
  state.palette_path = taken(options.palette);
  state.header_path = taken(options.header);
  if (options.record.empty()) state.job_list_name = state.job_list_path;
}

// The job list of the run: false, with nothing touched, when there is none.
bool load_job_list(RunState& state) {
  const Options& options = state.options;
  if (options.record.empty()) {
    state.job_list_name = options.job_list;
    return read_job_list(options.job_list, state.job_list);
  }
  state.job_list_name = "tileconv";
  command_line_job_list(options.record, state.job_list);
  // One FR record never empties a listing it does not write to.
  state.listing_wanted = options.listing_chosen || state.job_list.records.empty() ||
                         output_mode_of(state.job_list.records.target(0)) == OutputMode::Listing;
  return true;
}

// --list-outputs: what the run would write, in the order it would first
// write each, once each, and nothing written. Every record the job list
// holds counts, also one after a source that is missing now, since a build
// may make that source first; the records after an incomplete one are read
// by no run, and a run writes the outputs of those before it.
int list_outputs(RunState& state) {
  std::vector<std::string> outputs;
  std::unordered_set<std::string> listed;
  const auto add = [&](const std::string& path) {
    if (!path.empty() && listed.insert(path).second) outputs.push_back(path);
  };
  if (state.listing_wanted) add(state.listing_path);
  const RecordStore& records = state.job_list.records;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::string_view target = records.target(i);
    if (output_mode_of(target) == OutputMode::FrFile) add(std::string(target));
  }
  add(state.header_path);
  add(state.depfile_path);
  std::string text;
  for (const std::string& output : outputs) text += output + "\n";
  // LF whatever the form of the messages: the lines are for a program.
  return write_console(text, false) < 0 ? kStatusFailed : 0;
}

}  // namespace

int run(const Options& options, const PaletteFile* palette) {
  RunState state(options, palette);
  if (!load_job_list(state)) {
    say(state, {Failure::JobListMissing, options.job_list}, About::Run);
    return state.console_failed ? kStatusFailed : kStatusNoJobList;
  }
  // A job list that cannot be held whole runs no record and writes nothing.
  if (state.job_list.too_large || state.job_list.out_of_memory) {
    const Failure failure = state.job_list.too_large ? Failure::JobListTooLarge : Failure::OutOfMemory;
    say(state, {failure, options.job_list}, About::Run);
    return kStatusFailed;
  }
  state.inputs.job_list_known = state.job_list.identity_known;
  state.inputs.job_list = state.job_list.identity;
  const RecordStore& records = state.job_list.records;
  state.uses = find_sources(state.job_list.records, state.job_list.text);
  take_command_line_paths(state);
  if (options.list_outputs) return list_outputs(state);
  if (!options.header.empty()) state.array_names = ArrayNames(include_guard_of(state.header_path));
  state.inputs.sources = &state.uses;
  if (state.uses.first_missing < records.size()) {
    state.inputs.missing_source = place_of(std::string(records.source_path(state.uses.first_missing)));
  }
  if (palette != nullptr) {
    state.inputs.palette_known = palette->identity_known;
    state.inputs.palette = palette->identity;
  }
  if (state.listing_wanted) {
    state.listing_created = open_listing(state.listing_path, state.inputs, state.listing);
    if (state.listing_created) {
      add_output(state, state.listing_path);
    } else {
      say(state, {Failure::CannotCreate, state.listing_path}, About::Run);
      state.status = kStatusFailed;
    }
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    state.record = records[i];
    ++state.record_number;
    if (!handle_record(state)) return end_early(state);
  }
  if (state.job_list.incomplete) {
    ++state.record_number;
    state.record_said = false;
    const FailureReport failure{Failure::RecordIncomplete, state.job_list_name, state.record_number,
                                state.job_list.incomplete_detail};
    say(state, failure, About::IncompleteRecord);
    if (options.verbose && !state.record_said) {
      write_error_line(state, record_prefix(state, About::IncompleteRecord) + message_text(failure, options.form));
    }
    return end_early(state);
  }
  if (!state.job_list.closed) state.status = kStatusFailed;
  end_run(state);
  if (state.status == 0 && options.strict && state.suspect_record) return kStatusStrict;
  return state.status;
}

int run_command_line(const std::vector<std::string>& arguments) {
  platform::init_console();
  ParsedOptions parsed = parse_options(arguments);
  // Without --messages, the form the system asks for.
  if (!parsed.options.form_chosen) parsed.options.form = form_of(platform::system_language());
  const Options& options = parsed.options;
  if (!parsed.ok) return usage_error(parsed.error, options.form);
  if (options.help) return print(usage_text(), options.form);
  if (options.version) return print("tileconv " TILECONV_VERSION "\n", options.form);
  for (const std::string& directory : options.directories) {
    if (!platform::change_directory(directory)) {
      return command_line_error("cannot change to the directory '" + directory + "'", options.form);
    }
  }
  PaletteFile palette;
  if (!options.palette.empty()) {
    std::string error;
    if (!read_palette_file(options.palette, palette, error)) return command_line_error(error, options.form);
  }
  return run(options, options.palette.empty() ? nullptr : &palette);
}

}  // namespace tileconv
