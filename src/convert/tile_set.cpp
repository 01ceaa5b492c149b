#include "convert/tile_set.h"

#include <utility>

namespace tileconv {
namespace {

// A row's four bytes each hold two pixels, the left one in the upper half:
// the bytes change places and so do the halves of each.
std::uint32_t row_flipped_across(std::uint32_t row) {
  const std::uint32_t bytes = __builtin_bswap32(row);
  return ((bytes & 0x0F0F0F0Fu) << 4) | ((bytes >> 4) & 0x0F0F0F0Fu);
}

bool allows_across(TileChoice choice) { return choice == TileChoice::UniqueH || choice == TileChoice::UniqueHV; }
bool allows_down(TileChoice choice) { return choice == TileChoice::UniqueV || choice == TileChoice::UniqueHV; }

// A cell and its flips in the order a match is sought: as it is, across,
// down, both; `count` of them the choice allows (both only with both).
struct Variants {
  TileRows rows[4];
  bool hflip[4];
  bool vflip[4];
  int count = 0;
};

Variants variants_of(const TileRows& tile, TileChoice choice) {
  Variants v;
  const auto add = [&v](const TileRows& rows, bool h, bool vf) {
    v.rows[v.count] = rows;
    v.hflip[v.count] = h;
    v.vflip[v.count] = vf;
    ++v.count;
  };
  add(tile, false, false);
  const bool across = allows_across(choice), down = allows_down(choice);
  if (across) add(flipped_across(tile), true, false);
  if (down) add(flipped_down(tile), false, true);
  if (across && down) add(flipped_down(v.rows[1]), true, true);
  return v;
}

// The least of the variants: the same for every flip of one tile.
const TileRows& canonical_of(const Variants& v) {
  const TileRows* least = &v.rows[0];
  for (int i = 1; i < v.count; ++i) {
    if (v.rows[i] < *least) least = &v.rows[i];
  }
  return *least;
}

std::uint32_t hash_of(const TileRows& tile) {
  std::uint64_t h = 0x9E3779B97F4A7C15ULL;
  for (std::size_t r = 0; r < 8; r += 2) {
    const std::uint64_t pair = tile[r] | (std::uint64_t{tile[r + 1]} << 32);
    h = (h ^ pair) * 0xFF51AFD7ED558CCDULL;
    h ^= h >> 29;
  }
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

std::size_t slot_mask(const TileSet& set) { return set.slots.size() - 1; }

// Puts tile `number`, of key hash `hash`, in the first free slot of its run.
void insert_slot(TileSet& set, std::uint32_t hash, std::uint32_t number) {
  std::size_t at = hash & slot_mask(set);
  while (set.slots[at].number_plus_one != 0) at = (at + 1) & slot_mask(set);
  set.slots[at] = {hash, number + 1};
}

// Doubles the table. Each slot moves by the hash it keeps: a tile's key
// depends on the choice it was placed under, which the set does not hold.
void grow_slots(TileSet& set) {
  std::vector<TileSlot> old = std::move(set.slots);
  set.slots.assign(old.empty() ? 64 : old.size() * 2, TileSlot{});
  for (const TileSlot& slot : old) {
    if (slot.number_plus_one != 0) insert_slot(set, slot.hash, slot.number_plus_one - 1);
  }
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

std::size_t keyed_tile_count(const TileSet& set) {
  std::size_t count = 0;
  for (const TileSlot& slot : set.slots) count += slot.number_plus_one != 0 ? 1 : 0;
  return count;
}

void add_blank_tile(TileSet& set) {
  if (set.slots.size() < 2 * (set.tiles.size() + 1)) grow_slots(set);
  insert_slot(set, hash_of(TileRows{}), static_cast<std::uint32_t>(set.tiles.size()));
  set.tiles.push_back(TileRows{});
}

// The slots of the tiles kept go back into an empty table of the same
// size, the rest dropped: one pass, however many tiles a record took back.
void truncate_tile_set(TileSet& set, std::size_t size) {
  if (set.tiles.size() <= size) return;
  std::vector<TileSlot> old = std::move(set.slots);
  set.slots.assign(old.size(), TileSlot{});
  for (const TileSlot& slot : old) {
    if (slot.number_plus_one != 0 && slot.number_plus_one <= size) {
      insert_slot(set, slot.hash, slot.number_plus_one - 1);
    }
  }
  set.tiles.resize(size);
}

MapCell place_tile(TileSet& set, const TileRows& tile, TileChoice choice) {
  const Variants v = variants_of(tile, choice);
  const std::uint32_t hash = hash_of(canonical_of(v));
  if (!set.slots.empty()) {
    const std::size_t mask = slot_mask(set);
    for (std::size_t at = hash & mask; set.slots[at].number_plus_one != 0; at = (at + 1) & mask) {
      if (set.slots[at].hash != hash) continue;
      const std::uint32_t number = set.slots[at].number_plus_one - 1;
      const TileRows& stored = set.tiles[number];
      // A flip is its own inverse: the cell flipped matches the stored
      // tile, so the stored tile flipped the same way draws the cell. The
      // first variant that matches is the one a search in turn would find.
      for (int i = 0; i < v.count; ++i) {
        if (v.rows[i] == stored) return {number, v.hflip[i], v.vflip[i]};
      }
    }
  }
  const auto number = static_cast<std::uint32_t>(set.tiles.size());
  if (set.slots.size() < 2 * (set.tiles.size() + 1)) grow_slots(set);
  insert_slot(set, hash, number);
  set.tiles.push_back(tile);
  return {number, false, false};
}

}  // namespace tileconv
