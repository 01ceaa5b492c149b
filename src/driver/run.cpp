#include "driver/run.h"

#include "bitmap/checked_source.h"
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

// A failed listing write is reported once, the first time it is seen.
void check_listing(RunState& state) {
  if (state.listing.failed && !state.listing_failure_reported) {
    report({Failure::CannotWrite, kListingName});
    state.listing_failure_reported = true;
    state.status = kStatusFailed;
  }
}

void close_fr_file(RunState& state) {
  if (!is_open(state.fr_file)) return;
  if (!close_out_stream(state.fr_file)) {
    report({Failure::CannotWrite, state.record.target});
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
    report({Failure::CannotCreate, record.target});
    state.status = kStatusFailed;
    return true;
  }
  const LoadResult loaded = load_source(record.source_path, state.bitmap);
  if (loaded == LoadResult::CannotOpen) {
    report({Failure::SourceMissing, record.source_path});
    return false;
  }
  if (loaded == LoadResult::CannotRead) report({Failure::CannotRead, record.source_path});
  if (loaded == LoadResult::OutOfMemory) report({Failure::OutOfMemory, record.source_path});
  if (loaded == LoadResult::Loaded) {
    ListingWriter writer(state.listing, record.target);
    process_record(record, mode, state.bitmap, state.listing_created ? &writer : nullptr,
                   mode == OutputMode::FrFile ? &state.fr_file : nullptr, state.palette);
  }
  close_fr_file(state);
  check_listing(state);
  return true;
}

void write_fr_record(const JobRecord& record, CheckedSource& source, OutStream* fr_file, Palette& palette) {
  const Region region{record.x, record.y, record.width, record.height};
  FrBuffer buffer;
  if (!make_fr_buffer(source.output_size, region, record.mode_letter, buffer)) {
    report({Failure::OutOfMemory, record.source_path});
    return;
  }
  const FrDataBlock block = fr_data_block(buffer);
  if (fr_block_holds(block.length, region)) {
    FrDataWriter writer(block);
    convert_source(source, palette, writer);
  }
  if (fr_file != nullptr) write_fr_file(*fr_file, buffer, palette);
}

void write_listing_record(CheckedSource& source, ListingWriter* listing, Palette& palette) {
  if (listing == nullptr) {
    // No listing to write to, but the palette still follows the record.
    if (source.converts) fill_palette(source, palette);
    return;
  }
  convert_source(source, palette, *listing);
  listing->close_tile_array();
}

}  // namespace

long report(const FailureReport& failure) { return platform::write_console(message_line(failure)); }

void process_record(const JobRecord& record, OutputMode mode, SourceBitmap& bitmap, ListingWriter* listing,
                    OutStream* fr_file, Palette& palette) {
  SourceCheck check = check_source(bitmap, {record.x, record.y, record.width, record.height});
  if (!check.accepted) {
    report({check.failure, record.source_path});
  } else if (mode == OutputMode::FrFile) {
    write_fr_record(record, check.source, fr_file, palette);
  } else {
    write_listing_record(check.source, listing, palette);
  }
  check = SourceCheck{};  // the view points into the bitmap
  bitmap = SourceBitmap{};
}

int run() {
  platform::init_console();
  RunState state;
  state.job_list.file = platform::open_for_reading(kJobListName);
  if (state.job_list.file == nullptr) {
    // The status is the byte count that the message write reports (the line
    // end counted as one byte): 27 for this message, -1 if it fails.
    const long written = report({Failure::JobListMissing, kJobListName});
    return written < 0 ? kStatusFailed : static_cast<int>(written);
  }
  state.listing_created = open_out_stream(state.listing, kListingName, kListingBufferSize);
  if (!state.listing_created) {
    report({Failure::CannotCreate, kListingName});
    state.status = kStatusFailed;
  }
  for (long record_number = 1;; ++record_number) {
    const int fields = read_job_record(state.job_list, state.record);
    if (fields == -1) break;
    if (fields != 7) {
      report({Failure::RecordIncomplete, kJobListName, record_number});
      return end_early(state);
    }
    if (!handle_record(state)) return end_early(state);
  }
  if (!close_out_stream(state.listing)) check_listing(state);
  if (std::fclose(state.job_list.file) != 0) state.status = kStatusFailed;
  return state.status;
}

}  // namespace tileconv
