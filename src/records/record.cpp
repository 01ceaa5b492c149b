#include "records/record.h"

namespace tileconv {
namespace {

std::optional<Failure> run_checks(SourceBitmap& bitmap, const Region& region, std::int64_t max_output_size,
                                  const ColourRules& rules, CheckedSource& view) {
  Source& source = view.source;
  if (const std::optional<Failure> failure = open_source(bitmap, source)) return failure;
  const std::int64_t size = output_size(source.picture.converts ? 8 : 1, region.width, region.height);
  if (size == -1) return Failure::NotMultipleOf8;
  if (const std::optional<Failure> failure = layout_failure(source)) return failure;
  if (!region_inside(region, source.picture.width, source.picture.height)) return Failure::RegionOutside;
  if (size > max_output_size) return Failure::OutputTooLarge;
  if (const std::optional<Failure> failure = start_bands(source, bitmap, region, rules)) return failure;
  view.output_size = size;
  return std::nullopt;
}

}  // namespace

RecordPlan plan_record(const JobRecord& record) {
  const OutputMode mode = output_mode_of(record.target);
  return {mode, {record.x, record.y, record.width, record.height}, max_output_size(mode)};
}

SourceCheck check_source(SourceBitmap& bitmap, const Region& region, std::int64_t max_output_size,
                         const ColourRules& rules) {
  SourceCheck check;
  if (const std::optional<Failure> failure = run_checks(bitmap, region, max_output_size, rules, check.view)) {
    SourceCheck rejected;
    rejected.failure = *failure;
    rejected.detail = check.view.source.detail;
    return rejected;
  }
  check.accepted = true;
  return check;
}

std::optional<Failure> load_failure(LoadResult loaded) {
  if (loaded == LoadResult::CannotRead) return Failure::CannotRead;
  if (loaded == LoadResult::OutOfMemory) return Failure::OutOfMemory;
  return std::nullopt;
}

RecordSource check_record_source(const JobRecord& record, const RecordPlan& plan, SourceBitmap& bitmap,
                                 const ColourRules& rules) {
  RecordSource result;
  const LoadResult loaded = load_source(record.source_path, bitmap);
  if (loaded == LoadResult::CannotOpen) {
    result.missing = true;
  } else if (const std::optional<Failure> failure = load_failure(loaded)) {
    result.check.failure = *failure;
  } else {
    result.check = check_source(bitmap, plan.region, plan.max_output_size, rules);
  }
  return result;
}

}  // namespace tileconv
