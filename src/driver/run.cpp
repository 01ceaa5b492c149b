#include "driver/run.h"

#include <memory>

#include "console.h"
#include "driver/outputs.h"
#include "driver/process_record.h"
#include "driver/run_jobs.h"
#include "messages.h"
#include "platform.h"
#include "records/record.h"

#ifndef TILECONV_VERSION
#define TILECONV_VERSION "unknown"
#endif

namespace tileconv {
namespace {

struct RunState {
  explicit RunState(const Options& chosen) : options(chosen) {}

  const Options& options;
  platform::File job_list_file;  // closed however the run ends
  JobListStream job_list;
  Inputs inputs;
  OutStream listing;
  bool listing_created = false;
  bool listing_failure_reported = false;
  FrOutput fr_file;
  JobRecord record;
  long record_number = 0;
  Palette palette;
  SourceBitmap bitmap;
  int status = 0;
  bool suspect_record = false;  // --strict: some record was turned away or suspect
};

void report_failure(RunState& state, const FailureReport& failure) { report(failure, state.options.form); }

// A line about the current record on standard error: "JOBLIST:N: text".
void write_record_line(const RunState& state, const std::string& text) {
  write_error_console(state.options.job_list + ":" + std::to_string(state.record_number) + ": " + text +
                                "\n");
}

// The per-record line of --verbose, and of --strict for a record it counts:
// "JOBLIST:N: SOURCE -> TARGET: what happened".
void log_record(RunState& state, const std::string& what, bool suspect) {
  state.suspect_record = state.suspect_record || suspect;
  if (!state.options.verbose && !(state.options.strict && suspect)) return;
  write_record_line(state, state.record.source_path + " -> " + state.record.target + ": " + what);
}

void log_result(RunState& state, const RecordResult& result) {
  const MessageForm form = state.options.form;
  if (!result.accepted) return log_record(state, message_text(result.failure, form), true);
  if (!result.converted) return log_record(state, note_text(RecordNote::OneBitPicture, form), true);
  if (!result.written) return log_record(state, note_text(RecordNote::NoListing, form, kListingName), false);
  std::string what = note_text(RecordNote::TilesWritten, form, "", static_cast<long>(result.tiles));
  if (result.high_indices) what += "; " + note_text(RecordNote::HighIndices, form);
  log_record(state, what, result.high_indices);
}

// A failed listing write is reported once, the first time it is seen.
void check_listing(RunState& state) {
  if (state.listing.failed && !state.listing_failure_reported) {
    report_failure(state, {Failure::CannotWrite, kListingName});
    state.listing_failure_reported = true;
    state.status = kStatusFailed;
  }
}

void close_fr_file(RunState& state) {
  if (!finish_fr_output(state.fr_file)) {
    report_failure(state, {Failure::CannotWrite, state.record.target});
    state.status = kStatusFailed;
  }
}

// Writes out everything that is still buffered before the run ends early;
// the FR file of the record that ends it stays empty.
int end_early(RunState& state) {
  abandon_fr_output(state.fr_file);
  close_out_stream(state.listing);
  check_listing(state);
  return kStatusFailed;
}

// A failure of the record that is not one of the checks': reported, logged,
// and it makes the run's status -1.
void fail_record(RunState& state, const FailureReport& failure) {
  report_failure(state, failure);
  log_record(state, message_text(failure, state.options.form), false);
  state.status = kStatusFailed;
}

// Handles the record just read; false when the run must end at once.
bool handle_record(RunState& state) {
  const JobRecord& record = state.record;
  const RecordPlan plan = plan_record(record);
  if (plan.mode == OutputMode::FrFile &&
      !open_fr_output(record.target, record.source_path, state.inputs, state.fr_file)) {
    fail_record(state, {Failure::CannotCreate, record.target});
    return true;
  }
  RecordSource source = check_record_source(record, plan, state.bitmap);
  if (source.missing) {
    fail_record(state, {Failure::SourceMissing, record.source_path});
    return false;
  }
  ListingWriter writer(state.listing, record.target);
  const RecordResult result =
      process_record(record, plan, source.check, state.listing_created ? &writer : nullptr,
                     plan.mode == OutputMode::FrFile ? &state.fr_file.stream : nullptr, state.palette,
                     state.options.form);
  source = RecordSource{};  // the view reads from the bitmap
  state.bitmap = SourceBitmap{};
  log_result(state, result);
  // A record turned away leaves its FR file empty, as it was made.
  if (!result.accepted) abandon_fr_output(state.fr_file);
  close_fr_file(state);
  // Whatever ends the run later, this record's text is in the file.
  flush_out_stream(state.listing);
  check_listing(state);
  return true;
}

// Writes `text` to standard output for --help and --version.
int print(const std::string& text) { return write_console(text) < 0 ? kStatusFailed : 0; }

int usage_error(const std::string& error) {
  write_error_console("tileconv: " + error + "\n" + usage_text());
  return kStatusUsage;
}

}  // namespace

int run(const Options& options) {
  RunState state(options);
  state.job_list_file.reset(platform::open_any_for_reading(options.job_list));
  state.job_list.file = state.job_list_file.get();
  if (state.job_list.file == nullptr) {
    return report({Failure::JobListMissing, options.job_list}, options.form) < 0 ? kStatusFailed : kStatusNoJobList;
  }
  state.inputs.job_list_known = platform::identity_of(state.job_list.file, state.inputs.job_list);
  skip_byte_order_mark(state.job_list);
  state.listing_created = open_listing(kListingName, state.inputs, state.listing);
  if (!state.listing_created) {
    report_failure(state, {Failure::CannotCreate, kListingName});
    state.status = kStatusFailed;
  }
  for (state.record_number = 1;; ++state.record_number) {
    const int fields = read_job_record(state.job_list, state.record);
    if (fields == -1) break;
    if (fields != 7) {
      const FailureReport failure{Failure::RecordIncomplete, options.job_list, state.record_number};
      report_failure(state, failure);
      if (options.verbose) write_record_line(state, message_text(failure, options.form));
      return end_early(state);
    }
    if (!handle_record(state)) return end_early(state);
  }
  if (!close_out_stream(state.listing)) check_listing(state);
  if (std::fclose(state.job_list_file.release()) != 0) state.status = kStatusFailed;
  if (state.status == 0 && options.strict && state.suspect_record) return kStatusStrict;
  return state.status;
}

int run_command_line(const std::vector<std::string>& arguments) {
  platform::init_console();
  const ParsedOptions parsed = parse_options(arguments);
  if (!parsed.ok) return usage_error(parsed.error);
  const Options& options = parsed.options;
  if (options.help) return print(usage_text());
  if (options.version) return print("tileconv " TILECONV_VERSION "\n");
  for (const std::string& directory : options.directories) {
    if (!platform::change_directory(directory)) {
      write_error_console("tileconv: cannot change to the directory '" + directory + "'\n");
      return kStatusUsage;
    }
  }
  return run(options);
}

}  // namespace tileconv
