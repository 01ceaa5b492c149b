#include "convert/tile_palettes.h"

#include <algorithm>
#include <cstddef>
#include <map>

namespace tileconv {
namespace {

constexpr int kTilePixels = 64;

// Where pixel `pixel` of cell `cell` stands, as a failure names it.
PaletteFailure failure_at(const RegionTiles& region, std::size_t cell, int pixel, PaletteProblem problem) {
  PaletteFailure failure;
  failure.problem = problem;
  const auto across = std::max<std::int64_t>(region.cells_across, 1);
  failure.column = static_cast<std::int64_t>(cell) % across;
  failure.row = static_cast<std::int64_t>(cell) / across;
  failure.x = region.left + failure.column * 8 + pixel % 8;
  failure.y = region.top + failure.row * 8 + pixel / 8;
  return failure;
}

std::uint32_t rgb_of_colour(const RegionTiles& region, int colour) {
  const auto k = static_cast<std::size_t>(colour);
  return k < region.colours.size() ? rgb_of(region.colours[k]) : 0;
}

std::uint16_t word_of_colour(const RegionTiles& region, int colour) {
  const auto k = static_cast<std::size_t>(colour);
  return k < region.colours.size() ? palette_word_of(region.colours[k]) : 0;
}

// The region as it is, in one palette: its colour list.
void whole_list_palette(const RegionTiles& region, TilePalettes& result) {
  result = TilePalettes{};
  Palette palette;
  for (int i = 0; i < kPaletteColours; ++i) palette.words[static_cast<std::size_t>(i)] = word_of_colour(region, i);
  result.palettes.push_back(palette);
  result.palette_of_cell.assign(region.cells.size(), 0);
  result.cells = region.cells;
  const int count = region.cells.empty() ? 0 : 1;
  result.packing = {count, count, count, 0, false};
}

// The first pixel of a cell whose colour (other than colour 0) none of
// `palettes` holds, else its first of a colour other than 0.
int pixel_to_name(const TilePixels& pixels, const std::vector<ColourSet>& palettes) {
  int first_coloured = -1;
  for (int p = 0; p < kTilePixels; ++p) {
    const int colour = pixels[static_cast<std::size_t>(p)];
    if (colour == 0) continue;
    if (first_coloured < 0) first_coloured = p;
    const auto held = [&](const ColourSet& palette) { return has_colour(palette, colour); };
    if (std::none_of(palettes.begin(), palettes.end(), held)) return p;
  }
  return std::max(first_coloured, 0);
}

// The tile a failure names where no packing into `most` palettes was
// found: the first, in cell order, that fits none of `most` palettes
// filled cell by cell, each cell's colours going into the first that
// takes them.
std::size_t cell_beyond(const TileColourSets& sets, int most, std::vector<ColourSet>& palettes) {
  for (std::size_t cell = 0; cell < sets.set_of_cell.size(); ++cell) {
    const ColourSet& set = sets.sets[static_cast<std::size_t>(sets.set_of_cell[cell])];
    std::size_t p = 0;
    while (p < palettes.size() && colour_count(united(palettes[p], set)) > kColoursBesideZero) ++p;
    if (p == palettes.size() && static_cast<int>(p) == most) return cell;
    if (p == palettes.size()) palettes.emplace_back();
    palettes[p] = united(palettes[p], set);
  }
  return 0;  // not met: packing tries this first-fit too
}

std::optional<PaletteFailure> too_many_palettes(const RegionTiles& region, const TileColourSets& sets,
                                                const PackingStats& stats, int most) {
  std::vector<ColourSet> palettes;
  const std::size_t cell = cell_beyond(sets, most, palettes);
  const int pixel = pixel_to_name(region.cells[cell], palettes);
  PaletteFailure failure = failure_at(region, cell, pixel, PaletteProblem::TooManyPalettes);
  failure.count = stats.lower_bound;
  failure.proved = stats.lower_bound > most;
  failure.lower_bound = stats.lower_bound;
  failure.rgb = rgb_of_colour(region, region.cells[cell][static_cast<std::size_t>(pixel)]);
  return failure;
}

// Each packed palette's words, colour 0 first and then its colours in the
// colour list's order, and where each colour of the list goes in it.
void words_of_packing(const RegionTiles& region, const Packing& packing, TilePalettes& result,
                      std::vector<std::array<std::uint8_t, 256>>& entry_of_colour) {
  for (const ColourSet& set : packing.palettes) {
    Palette palette;
    std::array<std::uint8_t, 256> entries{};
    palette.words[0] = word_of_colour(region, 0);
    int entry = 1;
    for (const int colour : colours_of(set)) {
      palette.words[static_cast<std::size_t>(entry)] = word_of_colour(region, colour);
      entries[static_cast<std::size_t>(colour)] = static_cast<std::uint8_t>(entry++);
    }
    result.palettes.push_back(palette);
    entry_of_colour.push_back(entries);
  }
}

// Where one palette of a palette file holds each colour of the list, or
// nothing where it does not; transparency is entry 0.
std::vector<std::optional<int>> fixed_entries(const RegionTiles& region, const std::vector<ColourEntry>& palette) {
  std::vector<std::optional<int>> entries(region.colours.size());
  for (std::size_t c = 0; c < region.colours.size(); ++c) {
    entries[c] = c == 0 && region.colour0_transparent ? std::optional<int>(0)
                                                      : entry_for(palette, rgb_of(region.colours[c]));
  }
  return entries;
}

bool palette_holds(const std::vector<std::optional<int>>& entries, const TilePixels& pixels) {
  return std::all_of(pixels.begin(), pixels.end(), [&](std::uint8_t colour) {
    return colour < entries.size() && entries[colour].has_value();
  });
}

// The first pixel of a cell whose colour no palette holds, else its first
// whose colour palette 0 lacks.
int missing_pixel(const std::vector<std::vector<std::optional<int>>>& entries, const TilePixels& pixels) {
  const auto held_by = [&](const std::vector<std::optional<int>>& palette, std::uint8_t colour) {
    return colour < palette.size() && palette[colour].has_value();
  };
  for (int p = 0; p < kTilePixels; ++p) {
    const std::uint8_t colour = pixels[static_cast<std::size_t>(p)];
    if (std::none_of(entries.begin(), entries.end(), [&](const auto& palette) { return held_by(palette, colour); })) {
      return p;
    }
  }
  for (int p = 0; p < kTilePixels; ++p) {
    if (!held_by(entries[0], pixels[static_cast<std::size_t>(p)])) return p;
  }
  return 0;
}

}  // namespace

std::optional<PaletteFailure> tile_colour_sets(const RegionTiles& region, TileColourSets& found) {
  found = TileColourSets{};
  std::map<std::array<std::uint64_t, 4>, int> number_of_set;
  for (std::size_t cell = 0; cell < region.cells.size(); ++cell) {
    const TilePixels& pixels = region.cells[cell];
    ColourSet set;
    int sixteenth = -1;
    for (int p = 0; p < kTilePixels; ++p) {
      const int colour = pixels[static_cast<std::size_t>(p)];
      if (colour == 0 || has_colour(set, colour)) continue;
      add_colour(set, colour);
      if (sixteenth < 0 && colour_count(set) > kColoursBesideZero) sixteenth = p;
    }
    if (sixteenth >= 0) {
      PaletteFailure failure = failure_at(region, cell, sixteenth, PaletteProblem::TileTooManyColours);
      failure.count = colour_count(set);
      failure.rgb = rgb_of_colour(region, pixels[static_cast<std::size_t>(sixteenth)]);
      return failure;
    }
    const auto [at, added] = number_of_set.emplace(set.bits, static_cast<int>(found.sets.size()));
    if (added) found.sets.push_back(set);
    found.set_of_cell.push_back(at->second);
  }
  return std::nullopt;
}

std::optional<PaletteFailure> packed_tile_palettes(const RegionTiles& region, int most, TilePalettes& result,
                                                   std::int64_t step_limit) {
  TileColourSets sets;
  if (auto failure = tile_colour_sets(region, sets)) return failure;
  if (region.colours.size() <= static_cast<std::size_t>(kPaletteColours)) {
    whole_list_palette(region, result);
    return std::nullopt;
  }
  const Packing packing = pack_palettes(sets.sets, kColoursBesideZero, step_limit, most);
  if (packing.stats.too_many) return too_many_palettes(region, sets, packing.stats, most);
  result = TilePalettes{};
  result.packing = packing.stats;
  std::vector<std::array<std::uint8_t, 256>> entry_of_colour;
  words_of_packing(region, packing, result, entry_of_colour);
  for (std::size_t cell = 0; cell < region.cells.size(); ++cell) {
    const int palette = packing.palette_of_set[static_cast<std::size_t>(sets.set_of_cell[cell])];
    const std::array<std::uint8_t, 256>& entries = entry_of_colour[static_cast<std::size_t>(palette)];
    TilePixels remapped{};
    for (std::size_t p = 0; p < remapped.size(); ++p) remapped[p] = entries[region.cells[cell][p]];
    result.palette_of_cell.push_back(palette);
    result.cells.push_back(remapped);
  }
  return std::nullopt;
}

std::optional<PaletteFailure> fixed_tile_palettes(const RegionTiles& region, const TargetPalette& file, int most,
                                                  TilePalettes& result) {
  result = TilePalettes{};
  const std::size_t count =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(most, 1)), (file.entries.size() + 15) / 16);
  std::vector<std::vector<std::optional<int>>> entries;
  for (std::size_t p = 0; p < count; ++p) {
    const auto first = file.entries.begin() + static_cast<std::ptrdiff_t>(16 * p);
    const std::vector<ColourEntry> palette(first, first + static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                                              16, file.entries.size() - 16 * p)));
    Palette words;
    for (std::size_t i = 0; i < palette.size(); ++i) words.words[i] = palette_word_of(palette[i]);
    result.palettes.push_back(words);
    entries.push_back(fixed_entries(region, palette));
  }
  for (std::size_t cell = 0; cell < region.cells.size(); ++cell) {
    const TilePixels& pixels = region.cells[cell];
    std::size_t p = 0;
    while (p < entries.size() && !palette_holds(entries[p], pixels)) ++p;
    if (p == entries.size()) {
      const int pixel = entries.empty() ? 0 : missing_pixel(entries, pixels);
      PaletteFailure failure = failure_at(region, cell, pixel, PaletteProblem::TileInNoPalette);
      failure.rgb = rgb_of_colour(region, pixels[static_cast<std::size_t>(pixel)]);
      return failure;
    }
    TilePixels remapped{};
    for (std::size_t k = 0; k < remapped.size(); ++k) remapped[k] = static_cast<std::uint8_t>(*entries[p][pixels[k]]);
    result.palette_of_cell.push_back(static_cast<int>(p));
    result.cells.push_back(remapped);
  }
  const auto& taken = result.palette_of_cell;
  const int used = taken.empty() ? 0 : 1 + *std::max_element(taken.begin(), taken.end());
  result.packing = {used, used, used, 0, false};
  return std::nullopt;
}

TileRows tile_rows_of(const TilePixels& pixels) {
  TileRows rows{};
  std::uint64_t all = 0;
  tile_rows(pixels.data(), 8, rows.data(), all);
  return rows;
}

}  // namespace tileconv
