// Times the packing of a picture's tiles into palettes: a 1024x1024
// picture of 16,384 tiles showing a few hundred colour sets that 16
// palettes hold and no fewer, packed as a record of palettes=16 would; and, apart, a search
// that runs to its step bound, for the longest a packing can take. Prints
// median times and what the packing found; exits non-zero when the first
// is over its limit. With --png PATH it also writes the picture, an RGB
// PNG, for runs of the whole program.
//
//   tileconv_packing_bench [RUNS] [--png PATH]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "convert/palette_packing.h"
#include "convert/tile_palettes.h"
#include "png_builder.h"

namespace {

using tileconv::ColourEntry;
using tileconv::ColourSet;
using tileconv::RegionTiles;

constexpr int kSide = 1024;
constexpr int kSets = 340;
constexpr int kRuns = 15;
constexpr int kGroups = 8;
constexpr double kPackingLimitMs = 250;

struct Lcg {
  std::uint64_t state;
  int below(int n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(n));
  }
};

// Colour n, 1 to 240, of 12-bit word n; 0 the background.
ColourEntry colour_number(int n) {
  const auto channel = [](int nibble) { return static_cast<std::uint8_t>(nibble * 17); };
  return {channel(n & 15), channel((n >> 4) & 15), channel((n >> 8) & 15), 0};
}

// The colours, by number, of each of the picture's sets: eight groups of
// 30 colours, each group in sets that two palettes of 15 hold but that
// first-fit by decreasing size puts into three (see the unit tests), and
// a few hundred more sets each inside one of those palettes, so that 16
// palettes are the fewest and first-fit alone does not reach them.
std::vector<std::vector<int>> colour_sets() {
  const std::vector<std::vector<int>> trap = {{0, 1, 2}, {5, 6, 7}, {8, 9}, {3, 4}, {5, 8}};  // runs of 3 colours
  std::vector<std::vector<int>> sets;
  for (const std::vector<int>& runs : trap) {
    for (int group = 0; group < kGroups; ++group) {
      std::vector<int> colours;
      for (const int run : runs) {
        for (int k = 0; k < 3; ++k) colours.push_back(1 + 30 * group + 3 * run + k);
      }
      sets.push_back(colours);
    }
  }
  Lcg lcg{7};
  while (static_cast<int>(sets.size()) < kSets) {
    const int first = 1 + 30 * lcg.below(kGroups) + 15 * lcg.below(2);
    const int size = 2 + lcg.below(6);
    std::vector<int> chosen;
    while (static_cast<int>(chosen.size()) < size) {
      const int n = first + lcg.below(15);
      if (std::find(chosen.begin(), chosen.end(), n) == chosen.end()) chosen.push_back(n);
    }
    sets.push_back(chosen);
  }
  return sets;
}

// The colour number at column k, row r: each cell one set's colours in a
// pattern over the background, cells scattered over the sets.
int number_at(const std::vector<std::vector<int>>& sets, int k, int r) {
  const int cell = (r / 8) * (kSide / 8) + k / 8;
  const std::vector<int>& set = sets[static_cast<std::size_t>((cell * 2654435761u >> 7) % kSets)];
  const int p = (k % 8) + 3 * (r % 8);
  return p % (static_cast<int>(set.size()) + 1) == 0 ? 0 : set[static_cast<std::size_t>(p % set.size())];
}

// The picture's cells as the converter would hand them on: each pixel an
// index of the colour list, which holds the colours in order of first
// appearance, rows from the top.
RegionTiles region_of_picture(const std::vector<std::vector<int>>& sets) {
  RegionTiles region;
  region.cells_across = kSide / 8;
  region.cells.resize(static_cast<std::size_t>(kSide / 8) * (kSide / 8));
  std::unordered_map<int, std::uint8_t> index_of_number;
  for (int r = 0; r < kSide; ++r) {
    for (int k = 0; k < kSide; ++k) {
      const int number = number_at(sets, k, r);
      const auto [at, added] = index_of_number.emplace(number, static_cast<std::uint8_t>(region.colours.size()));
      if (added) region.colours.push_back(colour_number(number));
      const auto cell = static_cast<std::size_t>((r / 8) * (kSide / 8) + k / 8);
      region.cells[cell][static_cast<std::size_t>((r % 8) * 8 + k % 8)] = at->second;
    }
  }
  return region;
}

void write_png(const std::vector<std::vector<int>>& sets, const std::string& path) {
  tileconv::test::PngRecipe recipe;
  recipe.width = kSide;
  recipe.height = kSide;
  recipe.colour_type = 2;
  recipe.palette = {{0, 0, 0, 0}};
  recipe.colour = [&sets](int k, int r) {
    const ColourEntry c = colour_number(number_at(sets, k, r));
    return tileconv::test::Colour{c.blue, c.green, c.red, 255};
  };
  const tileconv::test::Bytes png = tileconv::test::build_png(recipe);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                              static_cast<std::streamsize>(png.size()));
}

// Cells of 6 to 12 colours of 200, which no search settles within its
// bound.
std::vector<ColourSet> unsettled_sets() {
  Lcg lcg{11};
  std::vector<ColourSet> sets;
  for (int c = 0; c < 1024; ++c) {
    ColourSet set;
    const int size = 6 + lcg.below(7);
    while (tileconv::colour_count(set) < size) tileconv::add_colour(set, 1 + lcg.below(200));
    sets.push_back(set);
  }
  return sets;
}

template <typename Work>
double median_ms(int runs, Work work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = kRuns;
  std::string png;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--png" && i + 1 < argc) {
      png = argv[++i];
    } else {
      runs = std::max(1, std::atoi(argv[i]));
    }
  }
  const std::vector<std::vector<int>> sets = colour_sets();
  if (!png.empty()) write_png(sets, png);
  const RegionTiles region = region_of_picture(sets);
  tileconv::TilePalettes result;
  bool failed = false;
  const double packing_ms = median_ms(runs, [&] { failed = tileconv::packed_tile_palettes(region, 16, result).has_value(); });
  tileconv::TileColourSets found;
  (void)tileconv::tile_colour_sets(region, found);
  const tileconv::PackingStats& stats = result.packing;
  std::printf("packing: %dx%d picture, %zu tiles, %zu colours, %zu colour sets\n", kSide, kSide, region.cells.size(),
              region.colours.size(), found.sets.size());
  std::printf("  %.1f ms (limit %.0f), %zu palettes, lower bound %d, first-fit %d, %lld steps%s\n", packing_ms,
              kPackingLimitMs, result.palettes.size(), stats.lower_bound, stats.first_fit,
              static_cast<long long>(stats.steps), stats.step_bound_reached ? ", step bound reached" : "");
  const std::vector<ColourSet> unsettled = unsettled_sets();
  tileconv::Packing bounded;
  const double bound_ms = median_ms(std::max(1, runs / 5), [&] { bounded = tileconv::pack_palettes(unsettled); });
  std::printf("step bound: %zu colour sets, %.1f ms for %lld steps, %zu palettes (first-fit %d, lower bound %d)\n",
              unsettled.size(), bound_ms, static_cast<long long>(bounded.stats.steps), bounded.palettes.size(),
              bounded.stats.first_fit, bounded.stats.lower_bound);
  const bool ok = !failed && packing_ms <= kPackingLimitMs;
  std::printf("%s\n", ok ? "packing within its limit" : "packing failed or over its limit");
  return ok ? 0 : 1;
}
