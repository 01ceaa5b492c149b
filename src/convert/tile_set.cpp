#include "convert/tile_set.h"

namespace tileconv {
namespace {

// A row's four bytes each hold two pixels, the left one in the upper half.
std::uint32_t row_flipped_across(std::uint32_t row) {
  std::uint32_t out = 0;
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t byte = (row >> (8 * i)) & 0xFF;
    const std::uint32_t swapped = ((byte & 0x0F) << 4) | (byte >> 4);
    out |= swapped << (8 * (3 - i));
  }
  return out;
}

}  // namespace

bool tile_choice_of(std::string_view text, TileChoice& choice) {
  constexpr std::pair<std::string_view, TileChoice> kChoices[] = {
      {"every", TileChoice::Every},       {"unique", TileChoice::Unique},     {"unique-h", TileChoice::UniqueH},
      {"unique-v", TileChoice::UniqueV}, {"unique-hv", TileChoice::UniqueHV},
  };
  for (const auto& [name, value] : kChoices) {
    if (name == text) {
      choice = value;
      return true;
    }
  }
  return false;
}

TileRows flipped_across(const TileRows& tile) {
  TileRows out;
  for (std::size_t r = 0; r < 8; ++r) out[r] = row_flipped_across(tile[r]);
  return out;
}

TileRows flipped_down(const TileRows& tile) {
  TileRows out;
  for (std::size_t r = 0; r < 8; ++r) out[r] = tile[7 - r];
  return out;
}

std::size_t TileRowsHash::operator()(const TileRows& tile) const {
  std::uint64_t h = 0xCBF29CE484222325ULL;
  for (const std::uint32_t row : tile) h = (h ^ row) * 0x100000001B3ULL;
  return static_cast<std::size_t>(h ^ (h >> 32));
}

void add_blank_tile(TileSet& set) {
  set.numbers.emplace(TileRows{}, static_cast<std::uint32_t>(set.tiles.size()));
  set.tiles.push_back(TileRows{});
}

void truncate_tile_set(TileSet& set, std::size_t size) {
  while (set.tiles.size() > size) {
    set.numbers.erase(set.tiles.back());
    set.tiles.pop_back();
  }
}

MapCell place_tile(TileSet& set, const TileRows& tile, TileChoice choice) {
  const auto find = [&set](const TileRows& rows, bool h, bool v, MapCell& cell) {
    const auto found = set.numbers.find(rows);
    if (found == set.numbers.end()) return false;
    cell = {found->second, h, v};
    return true;
  };
  MapCell cell;
  if (find(tile, false, false, cell)) return cell;
  const bool across = choice == TileChoice::UniqueH || choice == TileChoice::UniqueHV;
  const bool down = choice == TileChoice::UniqueV || choice == TileChoice::UniqueHV;
  // A flip is its own inverse: the cell flipped matches the stored tile, so
  // the stored tile flipped the same way draws the cell.
  if (across && find(flipped_across(tile), true, false, cell)) return cell;
  if (down && find(flipped_down(tile), false, true, cell)) return cell;
  if (across && down && find(flipped_down(flipped_across(tile)), true, true, cell)) return cell;
  const auto number = static_cast<std::uint32_t>(set.tiles.size());
  set.numbers.emplace(tile, number);
  set.tiles.push_back(tile);
  return {number, false, false};
}

}  // namespace tileconv
