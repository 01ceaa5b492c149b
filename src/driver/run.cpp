#include "driver/run.h"

#include "messages.h"
#include "output/fr_file.h"
#include "platform.h"

namespace tileconv {
namespace {

const std::string kJobListName = "format.txt";
const std::string kListingName = "output.txt";

struct RunState {
  JobListStream job_list;
  OutStream listing;
  bool listing_created = false;
  bool listing_failure_reported = false;
  OutStream fr_file;
  JobRecord record;
  Palette palette;
  SourceBitmap bitmap;
  int status = 0;
};

void report(const std::string& message) { platform::write_console(message); }

// A failed listing write is reported once, the first time it is seen.
void check_listing(RunState& state) {
  if (state.listing.failed && !state.listing_failure_reported) {
    report(messages::cannot_write(kListingName));
    state.listing_failure_reported = true;
    state.status = kStatusFailed;
  }
}

void close_fr_file(RunState& state) {
  if (!is_open(state.fr_file)) return;
  if (!close_out_stream(state.fr_file)) {
    report(messages::cannot_write(state.record.target));
    state.status = kStatusFailed;
  }
}

// Writes out everything that is still buffered before the run ends early.
int end_early(RunState& state) {
  close_fr_file(state);
  close_out_stream(state.listing);
  check_listing(state);
  return kStatusFailed;
}

// Handles the record just read; false when the run must end at once.
bool handle_record(RunState& state) {
  const JobRecord& record = state.record;
  const OutputMode mode = output_mode_of(record.target);
  if (mode == OutputMode::FrFile && !open_out_stream(state.fr_file, record.target, kFrBufferSize)) {
    report(messages::cannot_create(record.target));
    state.status = kStatusFailed;
    return true;
  }
  const LoadResult loaded = load_source(record.source_path, state.bitmap);
  if (loaded == LoadResult::CannotOpen) {
    report(messages::source_missing(record.source_path));
    return false;
  }
  if (loaded == LoadResult::CannotRead) report(messages::cannot_read(record.source_path));
  if (loaded == LoadResult::OutOfMemory) report(messages::out_of_memory(record.source_path));
  if (loaded == LoadResult::Loaded) {
    ListingWriter writer(state.listing, record.target);
    process_record(record, mode, state.bitmap, state.listing_created ? &writer : nullptr,
                   mode == OutputMode::FrFile ? &state.fr_file : nullptr, state.palette);
  }
  close_fr_file(state);
  check_listing(state);
  return true;
}

}  // namespace

void process_record(const JobRecord& record, OutputMode mode, SourceBitmap& bitmap, ListingWriter* listing,
                    OutStream* fr_file, Palette& palette) {
  const SourceCheck check = check_source(bitmap, record);
  if (check.accepted) {
    FrBuffer buffer;
    if (mode == OutputMode::FrFile && !make_fr_buffer(check.output_size, record, buffer)) {
      platform::write_console(messages::out_of_memory(record.source_path));
    } else if (mode == OutputMode::FrFile) {
      convert_source(bitmap, record, mode, palette, fr_data_block(buffer), nullptr);
      if (fr_file != nullptr) write_fr_file(*fr_file, buffer, palette);
    } else {
      convert_source(bitmap, record, mode, palette, {}, listing);
      if (listing != nullptr) listing->close_tile_array();
    }
  }
  bitmap = SourceBitmap{};
}

int run() {
  platform::init_console();
  RunState state;
  state.job_list.file = platform::open_for_reading(kJobListName);
  if (state.job_list.file == nullptr) {
    const long written = platform::write_console(messages::job_list_missing());
    return written < 0 ? kStatusFailed : static_cast<int>(written);
  }
  state.listing_created = open_out_stream(state.listing, kListingName, kListingBufferSize);
  if (!state.listing_created) {
    report(messages::cannot_create(kListingName));
    state.status = kStatusFailed;
  }
  for (long record_number = 1;; ++record_number) {
    const int fields = read_job_record(state.job_list, state.record);
    if (fields == -1) break;
    if (fields != 7) {
      report(messages::record_incomplete(record_number));
      return end_early(state);
    }
    if (!handle_record(state)) return end_early(state);
  }
  if (!close_out_stream(state.listing)) check_listing(state);
  if (std::fclose(state.job_list.file) != 0) state.status = kStatusFailed;
  return state.status;
}

}  // namespace tileconv
