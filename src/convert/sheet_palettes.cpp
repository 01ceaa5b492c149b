// The artist's palette banks, and tiles shared by their palettes: the
// steps of sheets.h that work on a record's indices and palettes.
#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>

#include "convert/sheets.h"

namespace tileconv {
namespace {

constexpr std::size_t kTilePixels = 64;
constexpr std::size_t kIndices = 256;

// The keys allow 1, 2, 4 or 8 bits; anything else is held to 1..8 so that
// no shift below runs past the width of an index.
int bits_held(int bits) { return std::clamp(bits, 1, 8); }

int bank_of(std::uint8_t index, int bits) { return bits >= 8 ? 0 : index >> bits; }

// The first pixel of `cell` whose bank is not that of its pixel 0, or 64.
std::size_t first_pixel_of_other_bank(const IndexTile& cell, int bits) {
  const int bank = bank_of(cell[0], bits);
  for (std::size_t p = 1; p < kTilePixels; ++p) {
    if (bank_of(cell[p], bits) != bank) return p;
  }
  return kTilePixels;
}

}  // namespace

// Every cell is checked before any is changed, so a record turned away for
// a mixed cell leaves its cells as they were read; it names no banks.
BankedCells split_into_banks(std::vector<IndexTile>& cells, int bits) {
  bits = bits_held(bits);
  BankedCells banked;
  banked.bank_of_cell.reserve(cells.size());
  for (std::size_t c = 0; c < cells.size(); ++c) {
    const std::size_t pixel = first_pixel_of_other_bank(cells[c], bits);
    if (pixel < kTilePixels) {
      banked.bank_of_cell.clear();
      banked.highest_bank = -1;
      banked.mixed_cell = static_cast<std::int64_t>(c);
      banked.mixed_pixel = static_cast<int>(pixel);
      return banked;
    }
    const int bank = bank_of(cells[c][0], bits);
    banked.bank_of_cell.push_back(bank);
    banked.highest_bank = std::max(banked.highest_bank, bank);
  }
  const auto mask = static_cast<std::uint8_t>((1u << bits) - 1u);
  for (IndexTile& cell : cells) {
    for (std::uint8_t& index : cell) index = static_cast<std::uint8_t>(index & mask);
  }
  return banked;
}

std::vector<std::vector<ColourEntry>> bank_palettes(const std::vector<ColourEntry>& picture_colours, int bits,
                                                    int highest_bank) {
  const std::size_t bank_size = std::size_t{1} << bits_held(bits);
  const auto banks = static_cast<std::size_t>(std::clamp(highest_bank + 1, 0, static_cast<int>(kIndices)));
  std::vector<std::vector<ColourEntry>> palettes(banks, std::vector<ColourEntry>(bank_size));
  for (std::size_t b = 0; b < banks; ++b) {
    for (std::size_t i = 0; i < bank_size; ++i) {
      const std::size_t k = b * bank_size + i;
      if (k < picture_colours.size()) palettes[b][i] = picture_colours[k];
    }
  }
  return palettes;
}

namespace {

using Permutation = std::array<std::uint8_t, kIndices>;

Permutation identity_permutation() {
  Permutation identity{};
  for (std::size_t i = 0; i < kIndices; ++i) identity[i] = static_cast<std::uint8_t>(i);
  return identity;
}

// A cell's indices renumbered in order of first appearance, as a key: two
// cells share it when one's pixels are the other's under a one-to-one map.
std::string pattern_of(const IndexTile& cell) {
  std::array<int, kIndices> number{};
  number.fill(-1);
  int next = 0;
  std::string pattern(kTilePixels, '\0');
  for (std::size_t p = 0; p < kTilePixels; ++p) {
    int& n = number[cell[p]];
    if (n < 0) n = next++;
    pattern[p] = static_cast<char>(n);
  }
  return pattern;
}

struct PaletteState {
  std::array<bool, kIndices> locked{};
  Permutation moved = identity_permutation();  // the cell's index as read -> its index now
};

struct FirstCell {
  std::size_t cell = 0;
  int palette = 0;
};

// The map that turns cell `from`'s indices into `to`'s, for two cells of
// one pattern: -1 where `from` has no such index.
std::array<int, kIndices> index_map(const IndexTile& from, const IndexTile& to) {
  std::array<int, kIndices> map{};
  map.fill(-1);
  for (std::size_t p = 0; p < kTilePixels; ++p) map[from[p]] = to[p];
  return map;
}

// Whether `map` can be made part of a reordering of entries 1..last of a
// palette whose entries `locked` stay put: index 0 and locked entries
// only map to themselves, and nothing moves beyond `last`.
bool map_allowed(const std::array<int, kIndices>& map, const PaletteState& state, int last) {
  for (int v = 0; v < static_cast<int>(kIndices); ++v) {
    const int w = map[static_cast<std::size_t>(v)];
    if (w < 0 || w == v) continue;
    if (v == 0 || w == 0 || v > last || w > last) return false;
    if (state.locked[static_cast<std::size_t>(v)] || state.locked[static_cast<std::size_t>(w)]) return false;
  }
  return true;
}

// `map` (one-to-one, allowed) completed to a permutation of all indices:
// the entries it leaves free keep their places where they can, the rest
// fill the places it empties in ascending order.
Permutation completed_permutation(const std::array<int, kIndices>& map) {
  Permutation sigma = identity_permutation();
  std::array<bool, kIndices> is_source{};
  std::array<bool, kIndices> is_target{};
  for (std::size_t v = 0; v < kIndices; ++v) {
    if (map[v] < 0) continue;
    sigma[v] = static_cast<std::uint8_t>(map[v]);
    is_source[v] = true;
    is_target[static_cast<std::size_t>(map[v])] = true;
  }
  // Sources left free that are targets, and targets left free that are
  // sources, are equal in number: pair them in order.
  std::vector<std::size_t> free_sources;
  std::vector<std::size_t> free_targets;
  for (std::size_t i = 0; i < kIndices; ++i) {
    if (!is_source[i] && is_target[i]) free_sources.push_back(i);
    if (is_source[i] && !is_target[i]) free_targets.push_back(i);
  }
  for (std::size_t k = 0; k < free_sources.size() && k < free_targets.size(); ++k) {
    sigma[free_sources[k]] = static_cast<std::uint8_t>(free_targets[k]);
  }
  return sigma;
}

// `palette`'s entries moved by `sigma` (entry v to sigma[v]), grown with
// zero colours to hold every entry it had and the `needed` first.
void reorder_palette(std::vector<ColourEntry>& palette, const Permutation& sigma, std::size_t needed) {
  const auto place_of = [&sigma](std::size_t v) { return v < kIndices ? std::size_t{sigma[v]} : v; };
  std::size_t size = std::max(palette.size(), needed);
  for (std::size_t v = 0; v < palette.size(); ++v) size = std::max(size, place_of(v) + 1);
  std::vector<ColourEntry> reordered(size);
  for (std::size_t v = 0; v < palette.size(); ++v) reordered[place_of(v)] = palette[v];
  palette = std::move(reordered);
}

std::size_t entries_needed(const IndexTile& cell) {
  return std::size_t{*std::max_element(cell.begin(), cell.end())} + 1;
}

void lock_entries(PaletteState& state, const IndexTile& cell) {
  for (const std::uint8_t index : cell) state.locked[index] = true;
}

// Cell `c` (already under its palette's moves) made to draw with the
// indices of `first`, where its palette's free entries can be reordered
// for it.
void share_with(std::vector<IndexTile>& cells, std::size_t c, const IndexTile& first, PaletteState& state,
                std::vector<ColourEntry>& palette, int last) {
  const std::array<int, kIndices> map = index_map(cells[c], first);
  if (!map_allowed(map, state, last)) return;
  const Permutation sigma = completed_permutation(map);
  if (sigma == identity_permutation()) return;
  for (std::uint8_t& index : cells[c]) index = sigma[index];
  reorder_palette(palette, sigma, entries_needed(cells[c]));
  // The later cells of this palette follow its entries: they are moved
  // when the scan reaches them.
  for (std::uint8_t& moved : state.moved) moved = sigma[moved];
}

}  // namespace

// One pass over the cells. A palette's later cells are not rewritten when
// its entries move; each palette keeps the moves made so far and a cell
// takes them when reached. Cells already met need nothing: they draw only
// from locked entries, which no move touches.
void share_patterns(std::vector<IndexTile>& cells, const std::vector<int>& palette_of_cell,
                    std::vector<std::vector<ColourEntry>>& palettes, int bits) {
  const int last = (1 << bits_held(bits)) - 1;
  std::vector<PaletteState> states(palettes.size());
  std::unordered_map<std::string, FirstCell> first_of_pattern;
  const std::size_t count = std::min(cells.size(), palette_of_cell.size());
  for (std::size_t c = 0; c < count; ++c) {
    const int q = palette_of_cell[c];
    if (q < 0 || static_cast<std::size_t>(q) >= palettes.size()) continue;
    PaletteState& state = states[static_cast<std::size_t>(q)];
    for (std::uint8_t& index : cells[c]) index = state.moved[index];
    const auto [found, is_new] = first_of_pattern.try_emplace(pattern_of(cells[c]), FirstCell{c, q});
    if (!is_new && found->second.palette != q) {
      share_with(cells, c, cells[found->second.cell], state, palettes[static_cast<std::size_t>(q)], last);
    }
    lock_entries(state, cells[c]);
  }
}

}  // namespace tileconv
