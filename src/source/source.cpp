#include "source/source.h"

namespace tileconv {

std::optional<Failure> open_source(SourceBitmap& bitmap, Source& source) {
  if (is_png(bitmap)) {
    source.reader = PngReader{};
    return open_png(bitmap, std::get<PngReader>(source.reader), source.picture);
  }
  const std::optional<BmpHeader> header = read_bmp_header(bitmap);
  if (!header) return Failure::NotABmp;
  if (const std::optional<Failure> failure = depth_failure(*header)) return failure;
  source.picture = facts_of(*header);
  if (is_rle(*header)) {
    source.reader = rle_reader(*header);
  } else {
    source.reader = bmp_rows_reader(*header);
  }
  return std::nullopt;
}

std::optional<Failure> layout_failure(const Source& source) {
  return std::visit([](const auto& reader) { return layout_failure(reader); }, source.reader);
}

std::optional<Failure> start_bands(Source& source, SourceBitmap& bitmap, const Region& region) {
  return std::visit([&](auto& reader) { return start_bands(reader, bitmap, region, source.picture); }, source.reader);
}

bool next_band(Source& source, Band& band) {
  return std::visit([&](auto& reader) { return next_band(reader, band); }, source.reader);
}

bool rows_lost(const Source& source) {
  return std::visit([](const auto& reader) { return rows_lost(reader); }, source.reader);
}

}  // namespace tileconv
