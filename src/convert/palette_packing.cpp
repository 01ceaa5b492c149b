#include "convert/palette_packing.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <numeric>
#include <utility>

namespace tileconv {

bool has_colour(const ColourSet& set, int colour) {
  return ((set.bits[static_cast<std::size_t>(colour >> 6)] >> (colour & 63)) & 1) != 0;
}

void add_colour(ColourSet& set, int colour) {
  set.bits[static_cast<std::size_t>(colour >> 6)] |= std::uint64_t{1} << (colour & 63);
}

int colour_count(const ColourSet& set) {
  int count = 0;
  for (const std::uint64_t word : set.bits) count += std::popcount(word);
  return count;
}

ColourSet united(const ColourSet& a, const ColourSet& b) {
  ColourSet both;
  for (std::size_t k = 0; k < both.bits.size(); ++k) both.bits[k] = a.bits[k] | b.bits[k];
  return both;
}

bool holds_all(const ColourSet& outer, const ColourSet& inner) {
  for (std::size_t k = 0; k < inner.bits.size(); ++k) {
    if ((inner.bits[k] & ~outer.bits[k]) != 0) return false;
  }
  return true;
}

bool operator==(const ColourSet& a, const ColourSet& b) { return a.bits == b.bits; }

std::vector<int> colours_of(const ColourSet& set) {
  std::vector<int> colours;
  for (int colour = 0; colour < 256; ++colour) {
    if (has_colour(set, colour)) colours.push_back(colour);
  }
  return colours;
}

namespace {

// The sets' numbers, largest set first, the earlier first among equals.
std::vector<int> by_decreasing_size(const std::vector<ColourSet>& sets) {
  std::vector<int> order(sets.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return colour_count(sets[static_cast<std::size_t>(a)]) > colour_count(sets[static_cast<std::size_t>(b)]);
  });
  return order;
}

// The sets that no other set holds, largest first: a packing of them packs
// every set, each into the palette of a set that holds it.
std::vector<ColourSet> maximal_sets(const std::vector<ColourSet>& sets) {
  std::vector<ColourSet> kept;
  for (const int k : by_decreasing_size(sets)) {
    const ColourSet& set = sets[static_cast<std::size_t>(k)];
    const bool held = std::any_of(kept.begin(), kept.end(), [&](const ColourSet& big) { return holds_all(big, set); });
    if (!held) kept.push_back(set);
  }
  return kept;
}

// Sets that no two of can share a palette each need one of their own: the
// greedy choice of such sets, largest first, bounds the count from below,
// as do all the colours together.
int lower_bound_of(const std::vector<ColourSet>& sets, int capacity) {
  if (sets.empty()) return 0;
  ColourSet all;
  for (const ColourSet& set : sets) all = united(all, set);
  const int by_colours = (colour_count(all) + capacity - 1) / capacity;
  std::vector<const ColourSet*> apart;
  for (const ColourSet& set : sets) {
    const bool clashes_with_all = std::all_of(apart.begin(), apart.end(), [&](const ColourSet* other) {
      return colour_count(united(*other, set)) > capacity;
    });
    if (clashes_with_all) apart.push_back(&set);
  }
  return std::max({1, by_colours, static_cast<int>(apart.size())});
}

// The sets in the order given, each into the first palette it fits.
std::vector<ColourSet> first_fit(const std::vector<ColourSet>& sets, const std::vector<int>& order, int capacity,
                                 std::vector<int>& palette_of_set) {
  std::vector<ColourSet> palettes;
  palette_of_set.assign(sets.size(), -1);
  for (const int k : order) {
    const ColourSet& set = sets[static_cast<std::size_t>(k)];
    std::size_t p = 0;
    while (p < palettes.size() && colour_count(united(palettes[p], set)) > capacity) ++p;
    if (p == palettes.size()) palettes.emplace_back();
    palettes[p] = united(palettes[p], set);
    palette_of_set[static_cast<std::size_t>(k)] = static_cast<int>(p);
  }
  return palettes;
}

constexpr int kNewPalette = -1;

// One set's place in the search: the palettes left to try it in, and
// where it went, to be taken out again.
struct Level {
  std::vector<int> choices;
  std::size_t next = 0;
  int placed = 0;
  bool opened = false;
  ColourSet before;
};

struct Search {
  const std::vector<ColourSet>* sets = nullptr;  // maximal, largest first
  int capacity = 15;
  std::vector<ColourSet> after;  // after[i]: the colours of sets i onwards
  std::vector<ColourSet> open;   // the palettes as the search has them
  std::vector<int> place;        // each set's palette there
  int best = 0;                  // the fewest palettes found so far
  std::vector<int> best_place;   // empty while the best is the starting packing
  int lower_bound = 0;
  std::int64_t steps = 0;
  std::int64_t step_limit = 0;
  bool cut = false;
};

// The palettes that no packing through here can use fewer than: those
// open, and for the colours still to come that no open palette holds, as
// many new ones as the open palettes' free entries leave them needing.
int palettes_at_least(const Search& s, std::size_t i) {
  ColourSet in_open;
  int free = 0;
  for (const ColourSet& palette : s.open) {
    in_open = united(in_open, palette);
    free += s.capacity - colour_count(palette);
  }
  const int fresh = colour_count(united(in_open, s.after[i])) - colour_count(in_open);
  const int beyond = std::max(0, fresh - free);
  return static_cast<int>(s.open.size()) + (beyond + s.capacity - 1) / s.capacity;
}

// Where set i is worth trying: the open palettes it fits, those it adds
// fewest colours to first (one that holds it already is the only choice,
// as nothing can do better), then a new palette; none where the bound
// shows no packing through here beats the best.
std::vector<int> choices_at(const Search& s, std::size_t i) {
  if (palettes_at_least(s, i) >= s.best) return {};
  const ColourSet& set = (*s.sets)[i];
  std::vector<std::pair<int, int>> fits;  // colours added, palette
  for (std::size_t p = 0; p < s.open.size(); ++p) {
    const int size = colour_count(united(s.open[p], set));
    if (size > s.capacity) continue;
    const int added = size - colour_count(s.open[p]);
    if (added == 0) return {static_cast<int>(p)};
    fits.emplace_back(added, static_cast<int>(p));
  }
  std::sort(fits.begin(), fits.end());
  std::vector<int> choices;
  for (const auto& fit : fits) choices.push_back(fit.second);
  if (static_cast<int>(s.open.size()) + 1 < s.best) choices.push_back(kNewPalette);
  return choices;
}

void take_out(Search& s, const Level& level) {
  if (level.opened) {
    s.open.pop_back();
  } else {
    s.open[static_cast<std::size_t>(level.placed)] = level.before;
  }
}

// Puts set i where choice says; false for a new palette the best found
// since the choices were made no longer leaves room for.
bool put(Search& s, std::size_t i, int choice, Level& level) {
  if (choice == kNewPalette) {
    if (static_cast<int>(s.open.size()) + 1 >= s.best) return false;
    s.open.push_back((*s.sets)[i]);
    level.opened = true;
    level.placed = static_cast<int>(s.open.size()) - 1;
  } else {
    const auto p = static_cast<std::size_t>(choice);
    level.opened = false;
    level.placed = choice;
    level.before = s.open[p];
    s.open[p] = united(s.open[p], (*s.sets)[i]);
  }
  s.place[i] = level.placed;
  return true;
}

// Depth first over the sets in order, each into every palette worth
// trying; ends when a packing meets the lower bound, when every choice is
// tried, or after the step limit.
void search(Search& s) {
  const std::size_t n = s.sets->size();
  std::vector<Level> levels(n + 1);
  levels[0].choices = choices_at(s, 0);
  std::size_t i = 0;
  while (true) {
    if (i == n) {
      if (static_cast<int>(s.open.size()) < s.best) {
        s.best = static_cast<int>(s.open.size());
        s.best_place = s.place;
      }
      if (s.best <= s.lower_bound) return;
      --i;
      take_out(s, levels[i]);
      continue;
    }
    Level& level = levels[i];
    if (level.next == level.choices.size()) {
      if (i == 0) return;
      --i;
      take_out(s, levels[i]);
      continue;
    }
    const int choice = level.choices[level.next++];
    if (!put(s, i, choice, level)) continue;
    ++i;
    if (i < n) {
      // Weighing the next set's choices tests it against every open palette.
      s.steps += static_cast<std::int64_t>(s.open.size()) + 1;
      if (s.steps > s.step_limit) {
        s.steps = s.step_limit;
        s.cut = true;
        return;
      }
      levels[i].choices = choices_at(s, i);
      levels[i].next = 0;
    }
  }
}

std::vector<ColourSet> palettes_of(const std::vector<ColourSet>& sets, const std::vector<int>& place, int count) {
  std::vector<ColourSet> palettes(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < sets.size(); ++i) {
    ColourSet& palette = palettes[static_cast<std::size_t>(place[i])];
    palette = united(palette, sets[i]);
  }
  return palettes;
}

// The palettes ordered by their colours as lists, each set into the first
// that holds it, and those no set then takes dropped.
void settle(Packing& packing, const std::vector<ColourSet>& sets) {
  std::vector<std::vector<int>> lists;
  for (const ColourSet& palette : packing.palettes) lists.push_back(colours_of(palette));
  std::vector<int> order(lists.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return lists[static_cast<std::size_t>(a)] < lists[static_cast<std::size_t>(b)];
  });
  std::vector<ColourSet> ordered;
  for (const int k : order) ordered.push_back(packing.palettes[static_cast<std::size_t>(k)]);
  std::vector<int> first_holding(sets.size(), 0);
  std::vector<bool> taken(ordered.size(), false);
  for (std::size_t i = 0; i < sets.size(); ++i) {
    std::size_t p = 0;
    while (!holds_all(ordered[p], sets[i])) ++p;
    first_holding[i] = static_cast<int>(p);
    taken[p] = true;
  }
  std::vector<int> number(ordered.size(), 0);
  packing.palettes.clear();
  for (std::size_t p = 0; p < ordered.size(); ++p) {
    number[p] = static_cast<int>(packing.palettes.size());
    if (taken[p]) packing.palettes.push_back(ordered[p]);
  }
  packing.palette_of_set.resize(sets.size());
  for (std::size_t i = 0; i < sets.size(); ++i) {
    packing.palette_of_set[i] = number[static_cast<std::size_t>(first_holding[i])];
  }
}

}  // namespace

Packing first_fit_decreasing(const std::vector<ColourSet>& sets, int capacity) {
  Packing packing;
  packing.palettes = first_fit(sets, by_decreasing_size(sets), capacity, packing.palette_of_set);
  packing.stats.first_fit = static_cast<int>(packing.palettes.size());
  packing.stats.searched = packing.stats.first_fit;
  packing.stats.lower_bound = lower_bound_of(sets, capacity);
  return packing;
}

Packing pack_palettes(const std::vector<ColourSet>& sets, int capacity, std::int64_t step_limit) {
  Packing packing = first_fit_decreasing(sets, capacity);
  const std::vector<ColourSet> maximal = maximal_sets(sets);
  Search s;
  s.sets = &maximal;
  s.capacity = capacity;
  s.after.assign(maximal.size() + 1, ColourSet{});
  for (std::size_t i = maximal.size(); i-- > 0;) s.after[i] = united(s.after[i + 1], maximal[i]);
  s.place.assign(maximal.size(), 0);
  s.best = packing.stats.first_fit;
  s.lower_bound = lower_bound_of(maximal, capacity);
  s.step_limit = step_limit;
  if (s.best > s.lower_bound) search(s);
  packing.stats.lower_bound = s.lower_bound;
  packing.stats.searched = s.best;
  packing.stats.steps = s.steps;
  packing.stats.step_bound_reached = s.cut;
  if (!s.best_place.empty()) packing.palettes = palettes_of(maximal, s.best_place, s.best);
  settle(packing, sets);
  return packing;
}

}  // namespace tileconv
