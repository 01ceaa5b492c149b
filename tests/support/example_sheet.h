// The bundled examples: a 16-colour sprite sheet of 64 x 32 pixels drawn
// here, stored as a 4-bit BMP (examples/sheet.bmp), and a level of 128 x 64
// built of its blocks (examples/level.bmp).
#pragma once

#include "bmp_builder.h"

namespace tileconv::test {

// Top row: a hero and a slime of 16 x 16, a heart, a coin, a gem and a key
// of 8 x 8; bottom row: bricks, grass and water tiles of 16 x 16.
BmpRecipe example_sheet_recipe();

// Sky, bricks (one block of them mirrored), grass and water in blocks of
// 16 x 16, the sheet's colours: a level that metatiles describe.
BmpRecipe example_level_recipe();

}  // namespace tileconv::test
