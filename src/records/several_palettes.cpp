#include "records/several_palettes.h"

#include <algorithm>
#include <cstring>

namespace tileconv {
namespace {

// Copies one band piece's cells into the region, `column` its first pixel's
// column in the region and `band_row` its band.
void take_piece(const Band& read, std::vector<std::uint8_t>& unpacked, std::int64_t column, std::int64_t band_row,
                RegionTiles& region) {
  const Band band = unpack_band(read, unpacked);
  for (std::int64_t tx = 0; tx < band.width; tx += 8) {
    const auto cell = static_cast<std::size_t>(band_row * region.cells_across + (column + tx) / 8);
    TilePixels& pixels = region.cells[cell];
    for (int y = 0; y < 8; ++y) std::memcpy(pixels.data() + 8 * y, band.top_left + y * band.row_step + tx, 8);
  }
}

// Makes the colour colour0= names the list's colour 0: the list's entry of
// its 12-bit word moved to the front, or the colour put there, and every
// pixel renumbered.
void put_colour0_first(RegionTiles& region, std::uint32_t rgb) {
  const std::uint32_t word = palette_word_key(rgb);
  std::size_t found = region.colours.size();
  for (std::size_t k = 0; k < region.colours.size(); ++k) {
    if (palette_word_key(rgb_of(region.colours[k])) == word) {
      found = k;
      break;
    }
  }
  if (found == 0) return;
  if (found == region.colours.size() && region.colours.size() >= 256) return;  // no room: index 0 stays
  std::array<std::uint8_t, 256> renumbered{};
  for (std::size_t k = 0; k < 256; ++k) {
    renumbered[k] = static_cast<std::uint8_t>(k < found ? k + 1 : k);
  }
  if (found < region.colours.size()) renumbered[found] = 0;
  const ColourEntry first = found < region.colours.size() ? region.colours[found] : entry_of_rgb(rgb);
  if (found < region.colours.size()) region.colours.erase(region.colours.begin() + static_cast<std::ptrdiff_t>(found));
  region.colours.insert(region.colours.begin(), first);
  for (TilePixels& pixels : region.cells) {
    for (std::uint8_t& pixel : pixels) pixel = renumbered[pixel];
  }
}

}  // namespace

ColourRules rules_for_several_palettes(ColourRules rules) {
  rules.palette = nullptr;
  rules.table_entries = 256;
  rules.own_palette_colours = 256;
  return rules;
}

RegionTiles gather_region(Source& source, const BackgroundSettings& background) {
  RegionTiles region;
  const Region& area = source.region;
  region.cells_across = area.width / 8;
  region.left = area.x;
  region.top = area.y;
  const auto count = static_cast<std::size_t>(std::max(source.picture.colour_count, 0));
  region.colours.assign(source.picture.colours.begin(),
                        source.picture.colours.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(count, 256)));
  if (region.colours.empty()) region.colours.push_back({});
  region.colour0_transparent = source.colours.mapping.active && source.colours.mapping.first_entry == 1;
  region.cells.resize(static_cast<std::size_t>(std::int64_t{area.width / 8} * (area.height / 8)));
  std::vector<std::uint8_t> unpacked;
  std::int64_t column = 0;
  std::int64_t band_row = 0;
  Band band;
  while (next_band(source, band)) {
    take_piece(band, unpacked, column, band_row, region);
    column += band.width;
    if (column >= area.width) {
      column = 0;
      ++band_row;
    }
  }
  if (background.colour0_given && !region.colour0_transparent) put_colour0_first(region, background.colour0);
  return region;
}

FailureReport report_of_palette_failure(const PaletteFailure& failure, int most, const TargetPalette* palette_file) {
  FailureReport report;
  FailureDetail& detail = report.detail;
  detail = pixel_detail(failure.x, failure.y, failure.rgb, failure.count);
  detail.cell_column = failure.column;
  detail.cell_row = failure.row;
  detail.length = most;
  switch (failure.problem) {
    case PaletteProblem::TileTooManyColours:
      report.failure = Failure::TileTooManyColours;
      break;
    case PaletteProblem::TooManyPalettes:
      report.failure = failure.proved ? Failure::TooManyPalettes : Failure::NoPackingFound;
      detail.count = failure.proved ? failure.count : std::max(failure.lower_bound, 1);
      break;
    case PaletteProblem::TileInNoPalette:
      report.failure = Failure::TileInNoPalette;
      if (palette_file != nullptr) detail.file = palette_file->file;
      break;
  }
  return report;
}

std::optional<FailureReport> take_palettes(Source& source, const BackgroundSettings& background,
                                           const TargetPalette* palette_file, TilePalettes& result) {
  const RegionTiles region = gather_region(source, background);
  const std::optional<PaletteFailure> failure =
      palette_file != nullptr ? fixed_tile_palettes(region, *palette_file, background.palettes, result)
                              : packed_tile_palettes(region, background.palettes, result);
  if (failure) return report_of_palette_failure(*failure, background.palettes, palette_file);
  return std::nullopt;
}

}  // namespace tileconv
