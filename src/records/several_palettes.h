// A record whose tiles take several palettes (palettes= above 1): its
// region's cells gathered from the source's bands, given the colour every
// palette shares as colour 0, and packed into palettes or matched to the
// fixed palettes of its palette file.
#pragma once

#include <optional>

#include "convert/tile_palettes.h"
#include "failure.h"
#include "records/background_settings.h"
#include "source/source.h"

namespace tileconv {

// The rules of a record's colours where its tiles take several palettes:
// its own colours, one entry per 12-bit word, up to 256, and the whole
// colour table of an indexed picture; a palette file is matched palette by
// palette once the tiles' colours are known, not pixel by pixel.
ColourRules rules_for_several_palettes(ColourRules rules);

// Takes every band of the source's region into `result`'s palettes and
// each cell's remapped pixels; `palette_file` gives fixed palettes (null:
// packed). Why they cannot be, with the tile that shows it; the subject is
// left for the caller.
std::optional<FailureReport> take_palettes(Source& source, const BackgroundSettings& background,
                                           const TargetPalette* palette_file, TilePalettes& result);

// The region's cells as their bands give them, each pixel an index of the
// picture's colour list, colour 0 the picture's transparency where it has
// one, else the colour colour0= names where given.
RegionTiles gather_region(Source& source, const BackgroundSettings& background);

// The failure a palette problem makes.
FailureReport report_of_palette_failure(const PaletteFailure& failure, int most, const TargetPalette* palette_file);

}  // namespace tileconv
