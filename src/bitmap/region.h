// The rectangle of a picture that one record converts.
#pragma once

#include <cstdint>

namespace tileconv {

// Pixels; (x, y) is the top-left pixel, y counts rows from the top of the
// picture. Width and height are multiples of 8 once a record is accepted.
struct Region {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

}  // namespace tileconv
