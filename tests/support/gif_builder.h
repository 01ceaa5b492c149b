// Builds GIF files in memory for the tests, through giflib's encoder.
#pragma once

#include <functional>
#include <vector>

#include "bmp_builder.h"

namespace tileconv::test {

struct GifImage {
  int left = 0;
  int top = 0;
  int width = 24;
  int height = 16;
  bool interlaced = false;
  std::vector<Colour> local;  // the local colour table (blue, green, red, reserved), or none
  int transparent = -1;       // the graphic control extension's transparent index, or none
  // The index of column k, picture row r (0 at the top) of the image.
  std::function<std::uint8_t(int k, int r)> pixel = [](int k, int r) {
    return static_cast<std::uint8_t>((k + 2 * r) % 16);
  };
};

struct GifRecipe {
  int screen_width = 24;
  int screen_height = 16;
  std::vector<Colour> global;  // the global colour table, or none
  std::vector<GifImage> images = {GifImage{}};
};

// Colour tables are padded to a power of two with black.
Bytes build_gif(const GifRecipe& recipe);

}  // namespace tileconv::test
