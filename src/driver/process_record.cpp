#include "driver/process_record.h"

#include "output/fr_file.h"

namespace tileconv {
namespace {

RecordResult accepted(const CheckedSource& view) {
  RecordResult result;
  result.accepted = true;
  result.converted = view.source.picture.converts;
  return result;
}

void count(const ConversionStats& stats, RecordResult& result) {
  result.tiles = stats.tiles;
  result.high_indices = stats.high_indices;
  result.first_high = stats.first_high;
}

RecordResult write_fr_record(const JobRecord& record, CheckedSource& view, OutStream* fr_file, Palette& palette) {
  RecordResult result = accepted(view);
  if (fr_file == nullptr) return result;
  const auto output_size = static_cast<std::int32_t>(view.output_size);
  FrFileWriter writer(*fr_file, fr_header_of(output_size, record.width, record.height, record.mode_letter),
                      fr_data_block_length(output_size), palette);
  count(convert_source(view.source, palette, writer), result);
  writer.finish();
  return result;
}

RecordResult write_listing_record(CheckedSource& view, const RecordPlan& plan, ListingWriter* listing,
                                  Palette& palette) {
  RecordResult result = accepted(view);
  const bool no_tiles = !view.source.picture.converts || !has_tiles(plan.region);
  if (listing != nullptr && no_tiles && !listing->writes_arrays_of_no_tiles()) {
    // Nothing to write in this style, but the palette follows the record.
    if (view.source.picture.converts) fill_palette(view.source.picture, palette);
    return result;
  }
  if (listing == nullptr) {
    // No listing to write to, but the palette still follows the record.
    if (view.source.picture.converts) fill_palette(view.source.picture, palette);
    result.written = false;
    return result;
  }
  count(convert_source(view.source, palette, *listing), result);
  listing->close_tile_array();
  return result;
}

}  // namespace

RecordResult process_record(const JobRecord& record, const RecordPlan& plan, SourceCheck& check,
                            ListingWriter* listing, OutStream* fr_file, Palette& palette) {
  RecordResult result;
  if (!check.accepted) {
    result.failure = {check.failure, written_source(record), 0, check.detail};
  } else if (plan.mode == OutputMode::FrFile) {
    result = write_fr_record(record, check.view, fr_file, palette);
  } else {
    result = write_listing_record(check.view, plan, listing, palette);
  }
  FailureDetail detail;
  if (const std::optional<Failure> failure = check.accepted ? finish_bands(check.view.source, detail) : std::nullopt) {
    // Damage after the region, rows the file lost between the checks and
    // the conversion, or a pixel that could not be mapped: the record is
    // turned away after all, and what it wrote is taken back.
    result.accepted = false;
    result.failure = {*failure, written_source(record), 0, detail};
  }
  return result;
}

}  // namespace tileconv
