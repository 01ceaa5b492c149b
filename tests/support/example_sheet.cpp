#include "example_sheet.h"

#include <string>
#include <vector>

namespace tileconv::test {
namespace {

// blue, green, red, reserved
const std::vector<Colour> kColours = {
    {48, 24, 24, 0},     // 0 background, navy
    {0, 0, 0, 0},        // 1 black
    {255, 255, 255, 0},  // 2 white
    {153, 204, 255, 0},  // 3 skin
    {40, 40, 220, 0},    // 4 red
    {20, 20, 140, 0},    // 5 dark red
    {220, 90, 50, 0},    // 6 blue
    {70, 180, 60, 0},    // 7 green
    {40, 100, 20, 0},    // 8 dark green
    {50, 220, 250, 0},   // 9 yellow
    {30, 140, 240, 0},   // 10 orange
    {40, 90, 140, 0},    // 11 brown
    {160, 150, 150, 0},  // 12 grey
    {90, 80, 80, 0},     // 13 dark grey
    {170, 130, 250, 0},  // 14 pink
    {250, 200, 150, 0},  // 15 light blue
};

// One character a pixel; '.' is the background, the rest index kColours.
std::uint8_t index_of(char c) {
  const std::string keys = ".KWSrRbgGyoBqQpl";
  const std::size_t at = keys.find(c);
  return static_cast<std::uint8_t>(at == std::string::npos ? 0 : at);
}

struct Sprite {
  int x, y;
  std::vector<std::string> rows;
};

const std::vector<Sprite> kSprites = {
    {0, 0,
     {"................", "......BBBB......", ".....BBBBBB.....", ".....BSSSSB.....", ".....SKSSKS.....",
      ".....SSSSSS.....", "......SrrS......", ".......SS.......", "....bbbbbbbb....", "...SbbbbbbbbS...",
      "...SbbbyybbbS...", "....bbbbbbbb....", ".....QQ..QQ.....", ".....QQ..QQ.....", "....BBB..BBB....",
      "................"}},
    {16, 0,
     {"................", "................", "................", "................", "......gggg......",
      "....gggggggg....", "...ggWWggggggg..", "..ggWWgggggggg..", "..gggKggggKggg..", "..gggKggggKggg..",
      ".gggggggggggggg.", ".ggggggrrggggggg", ".gggggggggggggg.", "..GGGGGGGGGGGG..", "................",
      "................"}},
    {32, 0, {"........", ".rr.rr..", "rrrrrrr.", "rWrrrrr.", "rrrrrrr.", ".rrrrr..", "..rrr...", "...r...."}},
    {40, 0, {"..oooo..", ".oyyyyo.", "oyyWyyyo", "oyWyyyyo", "oyyyyyyo", "oyyyyyyo", ".oyyyyo.", "..oooo.."}},
    {48, 0, {"........", "..pppp..", ".pWpppp.", "pppppppp", ".pppppp.", "..pppp..", "...pp...", "........"}},
    {56, 0, {"..yyy...", ".y...y..", ".y...y..", "..yyy...", "...y....", "...yy...", "...y....", "...yy..."}},
};

// Bricks, grass and water: patterns rather than drawings.
std::uint8_t tile_pixel(int k, int r) {
  if (k < 32) {  // bricks of 8 x 4, the joints offset every second course
    const int course = r / 4;
    const int offset = course % 2 == 0 ? 0 : 4;
    if (r % 4 == 3 || (k + offset) % 8 == 7) return 12;  // mortar
    return static_cast<std::uint8_t>(((k + offset) / 8 + course) % 3 == 0 ? 5 : 4);
  }
  if (k < 48) {  // grass on earth
    if (r < 4) return (k * 7 + r * 3) % 5 == 0 ? 8 : 7;
    return (k * 5 + r * 11) % 7 == 0 ? 10 : 11;
  }
  return ((k + r * 2) / 3) % 4 == 0 ? 15 : 6;  // water with waves
}

}  // namespace

BmpRecipe example_sheet_recipe() {
  BmpRecipe recipe;
  recipe.width = 64;
  recipe.height = 32;
  recipe.depth = 4;
  recipe.table_entries = 16;
  recipe.colours = kColours;
  recipe.pixel = [](int k, int r) -> std::uint8_t {
    if (r >= 16) return tile_pixel(k, r - 16);
    for (const Sprite& sprite : kSprites) {
      const int size = static_cast<int>(sprite.rows.size());
      if (k >= sprite.x && k < sprite.x + size && r >= sprite.y && r < sprite.y + size) {
        return index_of(sprite.rows[static_cast<std::size_t>(r - sprite.y)][static_cast<std::size_t>(k - sprite.x)]);
      }
    }
    return 0;
  };
  return recipe;
}

BmpRecipe example_level_recipe() {
  // One character a block of 16 x 16: sky, the sheet's two brick blocks and
  // the first of them mirrored, grass and water.
  static const std::vector<std::string> kBlocks = {
      "........",
      ".bB..m..",
      "ggg..ggg",
      "gggwwggg",
  };
  BmpRecipe recipe = example_sheet_recipe();
  recipe.width = 128;
  recipe.height = 64;
  recipe.pixel = [](int k, int r) -> std::uint8_t {
    const int x = k % 16;
    const int y = r % 16;
    switch (kBlocks[static_cast<std::size_t>(r / 16)][static_cast<std::size_t>(k / 16)]) {
      case 'b': return tile_pixel(x, y);
      case 'B': return tile_pixel(16 + x, y);
      case 'm': return tile_pixel(15 - x, y);
      case 'g': return tile_pixel(32 + x, y);
      case 'w': return tile_pixel(48 + x, y);
      default: return 0;
    }
  };
  return recipe;
}

}  // namespace tileconv::test
