// A record whose tiles take several palettes (palettes= above 1): its
// region's cells read from the source's bands, given the colour every
// palette shares as colour 0, and packed into palettes or matched to the
// fixed palettes of its palette file. The cells are never all held: a
// first pass over the bands keeps each cell's colour set, or its fixed
// palette, and a second hands out the tiles in their palettes.
#pragma once

#include <functional>
#include <optional>

#include "convert/tile_palettes.h"
#include "failure.h"
#include "records/background_settings.h"
#include "records/record.h"
#include "source/source.h"

namespace tileconv {

// The rules of a record's colours where its tiles take several palettes:
// its own colours, one entry per 12-bit word, up to 256, and the whole
// colour table of an indexed picture; a palette file is matched palette by
// palette once the tiles' colours are known, not pixel by pixel.
ColourRules rules_for_several_palettes(ColourRules rules);

// Finds the palettes of the source's region and each cell's palette into
// `result`, `palette_file` giving fixed palettes (null: packed); the
// source is left to hand out the region's bands from the first, for
// each_tile_in_palette. Why they cannot be found, with the tile that shows
// it, or what reading the bands met (damage, rows lost, memory); the
// subject is left for the caller.
std::optional<FailureReport> take_palettes(CheckedSource& view, const BackgroundSettings& background,
                                           const TargetPalette* palette_file, TilePalettes& result);

// Hands each tile of the region, in cell order, to `take`, in its palette
// as `palettes` gives it: its rows as the converter stores a tile, and its
// palette's number. A cell whose colours its palette lacks (the file
// changed since its palettes were found) stops it: "cannot read".
using TakeTile = std::function<void(const TileRows& rows, int palette)>;
std::optional<FailureReport> each_tile_in_palette(CheckedSource& view, const BackgroundSettings& background,
                                                  const TilePalettes& palettes, const TakeTile& take);

// The failure a palette problem makes.
FailureReport report_of_palette_failure(const PaletteFailure& failure, int most, const TargetPalette* palette_file);

}  // namespace tileconv
