#include "driver/run.h"

#include <memory>

#include "bitmap/checked_source.h"
#include "driver/outputs.h"
#include "messages.h"
#include "output/fr_file.h"
#include "platform.h"

#ifndef TILECONV_VERSION
#define TILECONV_VERSION "unknown"
#endif

namespace tileconv {
namespace {

const std::string kListingName = "output.txt";

struct RunState {
  explicit RunState(const Options& chosen) : options(chosen) {}

  const Options& options;
  std::unique_ptr<std::FILE, CloseFile> job_list_file;  // closed however the run ends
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
  platform::write_error_console(state.options.job_list + ":" + std::to_string(state.record_number) + ": " + text +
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
  const OutputMode mode = output_mode_of(record.target);
  if (mode == OutputMode::FrFile && !open_fr_output(record.target, record.source_path, state.inputs, state.fr_file)) {
    fail_record(state, {Failure::CannotCreate, record.target});
    return true;
  }
  const LoadResult loaded = load_source(record.source_path, state.bitmap);
  if (loaded == LoadResult::CannotOpen) {
    fail_record(state, {Failure::SourceMissing, record.source_path});
    return false;
  }
  RecordResult result;
  if (loaded == LoadResult::Loaded) {
    ListingWriter writer(state.listing, record.target);
    result = process_record(record, mode, state.bitmap, state.listing_created ? &writer : nullptr,
                            mode == OutputMode::FrFile ? &state.fr_file.stream : nullptr, state.palette,
                            state.options.form);
  } else {
    result.failure = {loaded == LoadResult::CannotRead ? Failure::CannotRead : Failure::OutOfMemory,
                      record.source_path};
    report_failure(state, result.failure);
  }
  log_result(state, result);
  // A record turned away leaves its FR file empty, as it was made.
  if (!result.accepted) abandon_fr_output(state.fr_file);
  close_fr_file(state);
  // Whatever ends the run later, this record's text is in the file.
  flush_out_stream(state.listing);
  check_listing(state);
  return true;
}

RecordResult accepted(const CheckedSource& source) {
  RecordResult result;
  result.accepted = true;
  result.converted = source.converts;
  return result;
}

RecordResult write_fr_record(const JobRecord& record, CheckedSource& source, OutStream* fr_file, Palette& palette) {
  const Region region{record.x, record.y, record.width, record.height};
  RecordResult result = accepted(source);
  if (fr_file == nullptr) return result;
  const auto output_size = static_cast<std::int32_t>(source.output_size);
  const std::int64_t block_length = fr_data_block_length(output_size);
  FrFileWriter writer(*fr_file, fr_header_of(output_size, region.width, region.height, record.mode_letter),
                      block_length, palette);
  if (fr_block_holds(block_length, region)) {
    const ConversionStats stats = convert_source(source, palette, writer);
    result.tiles = stats.tiles;
    result.high_indices = stats.high_indices;
  }
  writer.finish();
  return result;
}

RecordResult write_listing_record(CheckedSource& source, ListingWriter* listing, Palette& palette) {
  RecordResult result = accepted(source);
  if (listing == nullptr) {
    // No listing to write to, but the palette still follows the record.
    if (source.converts) fill_palette(source, palette);
    result.written = false;
    return result;
  }
  const ConversionStats stats = convert_source(source, palette, *listing);
  result.tiles = stats.tiles;
  result.high_indices = stats.high_indices;
  listing->close_tile_array();
  return result;
}

// Writes `text` to standard output for --help and --version.
int print(const std::string& text) { return platform::write_console(text) < 0 ? kStatusFailed : 0; }

int usage_error(const std::string& error) {
  platform::write_error_console("tileconv: " + error + "\n" + usage_text());
  return kStatusUsage;
}

}  // namespace

long report(const FailureReport& failure, MessageForm form) {
  return platform::write_console(message_line(failure, form));
}

RecordResult process_record(const JobRecord& record, OutputMode mode, SourceBitmap& bitmap, ListingWriter* listing,
                            OutStream* fr_file, Palette& palette, MessageForm form) {
  const std::int64_t limit = mode == OutputMode::FrFile ? kMaxFrOutputSize : kNoOutputLimit;
  SourceCheck check = check_source(bitmap, {record.x, record.y, record.width, record.height}, limit);
  RecordResult result;
  if (!check.accepted) {
    result.failure = {check.failure, record.source_path};
  } else if (mode == OutputMode::FrFile) {
    result = write_fr_record(record, check.source, fr_file, palette);
  } else {
    result = write_listing_record(check.source, listing, palette);
  }
  if (check.accepted && check.source.bands.read_failed) {
    // The file lost rows between the checks and the conversion.
    result.accepted = false;
    result.failure = {Failure::CannotRead, record.source_path};
  }
  if (!result.accepted) report(result.failure, form);
  check = SourceCheck{};  // the view points into the bitmap
  bitmap = SourceBitmap{};
  return result;
}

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
      platform::write_error_console("tileconv: cannot change to the directory '" + directory + "'\n");
      return kStatusUsage;
    }
  }
  return run(options);
}

}  // namespace tileconv
