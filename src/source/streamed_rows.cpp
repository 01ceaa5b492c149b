#include "source/streamed_rows.h"

#include <algorithm>
#include <new>

namespace tileconv {
namespace {

// Decodes picture rows up to `first_row` + 7 and keeps those eight.
void decode_band_rows(StreamedRows& rows, std::int64_t first_row, const DecodeNextRow& decode) {
  for (; !rows.damaged && rows.next_row < first_row + 8; ++rows.next_row) {
    // Rows above the band go to the band's first row, which is decoded again.
    const std::int64_t slot = std::max<std::int64_t>(0, rows.next_row - first_row);
    const RowDecoded decoded = decode(rows.band_rows.data() + slot * rows.row_bytes);
    rows.rows_done = decoded.last;
    rows.damaged = decoded.damaged;
    if (rows.damaged) rows.error = decoded.error;
  }
  if (rows.damaged) std::fill(rows.band_rows.begin(), rows.band_rows.end(), std::uint8_t{0});
}

}  // namespace

StreamedRows streamed_rows_of(std::int64_t row_bytes, const Region& region, bool all_kept) {
  StreamedRows rows;
  rows.row_bytes = row_bytes;
  rows.region = region;
  rows.all_kept = all_kept;
  return rows;
}

std::optional<Failure> keep_region_rows(StreamedRows& rows, std::int64_t most) {
  const std::int64_t bytes = rows.row_bytes * rows.region.height;
  if (bytes > most) return Failure::OutOfMemory;
  rows.region_rows.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(std::max<std::int64_t>(bytes, 1))]());
  if (rows.region_rows == nullptr) return Failure::OutOfMemory;
  return std::nullopt;
}

std::uint8_t* kept_row(StreamedRows& rows, std::int64_t row) {
  if (rows.region_rows == nullptr || row < rows.region.y || row >= std::int64_t{rows.region.y} + rows.region.height) {
    return nullptr;
  }
  return rows.region_rows.get() + (row - rows.region.y) * rows.row_bytes;
}

void start_band_rows(StreamedRows& rows, bool one_pass) {
  rows.one_pass = one_pass;
  rows.band_rows.assign(static_cast<std::size_t>(8 * rows.row_bytes), 0);
}

const std::uint8_t* band_rows_at(StreamedRows& rows, std::int64_t band_row, bool first_piece,
                                 const DecodeNextRow& decode) {
  if (rows.all_kept) {
    const std::uint8_t* kept = rows.borrowed_rows != nullptr ? rows.borrowed_rows : rows.region_rows.get();
    return kept + band_row * rows.row_bytes;
  }
  if (first_piece) decode_band_rows(rows, rows.region.y + band_row, decode);
  return rows.band_rows.data();
}

KeptRows rows_to_keep(std::vector<Region> regions, std::int64_t row_bytes, std::int64_t most) {
  KeptRows kept;
  kept.row_bytes = row_bytes;
  std::sort(regions.begin(), regions.end(), [](const Region& a, const Region& b) { return a.y < b.y; });
  std::int64_t bytes = 0;
  for (const Region& region : regions) {
    if (!has_tiles(region)) continue;
    const std::int64_t top = region.y, bottom = std::int64_t{region.y} + region.height;
    if (!kept.stretches.empty() && top <= kept.stretches.back().first + kept.stretches.back().count) {
      KeptRows::Stretch& last = kept.stretches.back();
      last.count = std::max(last.count, bottom - last.first);
    } else {
      kept.stretches.push_back({top, bottom - top, nullptr});
    }
  }
  for (const KeptRows::Stretch& stretch : kept.stretches) {
    if (row_bytes > 0 && stretch.count > (most - bytes) / row_bytes) return {};
    bytes += stretch.count * row_bytes;
  }
  for (KeptRows::Stretch& stretch : kept.stretches) {
    stretch.rows.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(stretch.count * row_bytes)]);
    if (stretch.rows == nullptr) return {};
  }
  return kept;
}

std::int64_t bytes_of(const KeptRows& kept) {
  std::int64_t bytes = 0;
  for (const KeptRows::Stretch& stretch : kept.stretches) bytes += stretch.count * kept.row_bytes;
  return bytes;
}

std::uint8_t* kept_place(KeptRows& kept, std::int64_t row) {
  for (KeptRows::Stretch& stretch : kept.stretches) {
    if (row >= stretch.first && row < stretch.first + stretch.count) {
      return stretch.rows.get() + (row - stretch.first) * kept.row_bytes;
    }
  }
  return nullptr;
}

bool take_kept_rows(const KeptRows& kept, StreamedRows& rows) {
  if (!kept.filled || kept.row_bytes != rows.row_bytes) return false;
  const std::int64_t top = rows.region.y, bottom = std::int64_t{rows.region.y} + rows.region.height;
  for (const KeptRows::Stretch& stretch : kept.stretches) {
    if (top < stretch.first || bottom > stretch.first + stretch.count) continue;
    rows.borrowed_rows = stretch.rows.get() + (top - stretch.first) * kept.row_bytes;
    rows.all_kept = true;
    return true;
  }
  return false;
}

std::optional<int> finish_streamed_rows(StreamedRows& rows,
                                        const std::function<RowDecoded(bool rows_done)>& rest) {
  if (rows.one_pass && !rows.damaged) {
    const RowDecoded decoded = rest(rows.rows_done);
    rows.damaged = decoded.damaged;
    if (rows.damaged) rows.error = decoded.error;
  }
  rows.one_pass = false;  // finished: nothing more to decode
  if (!rows.damaged) return std::nullopt;
  return rows.error;
}

bool next_byte_band(BandCursor& cursor, StreamedRows& rows, std::int64_t width, const DecodeNextRow& decode,
                    Band& band) {
  std::int64_t column = 0, pieces = 0;
  if (!next_piece(cursor, column, pieces)) return false;
  const std::uint8_t* held = band_rows_at(rows, cursor.next_row, column == 0, decode);
  band = {held + rows.region.x + column, width, pieces};
  advance(cursor, pieces);
  return true;
}

}  // namespace tileconv
