#include "output/output_modes.h"

namespace tileconv {

OutputMode output_mode_of(std::string_view target) {
  return target.find(".fr") != std::string_view::npos ? OutputMode::FrFile : OutputMode::Listing;
}

std::int64_t output_size(std::uint16_t depth, std::int32_t width, std::int32_t height) {
  if (depth != 1 && depth != 4 && depth != 8) return 0;
  if (width % 8 != 0 || height % 8 != 0) return -1;
  const std::int64_t n = (std::int64_t{width} / 8 + 1) * height;
  return depth == 1 ? n + 16 : n * 4 + 48;
}

std::int64_t max_output_size(OutputMode mode) { return mode == OutputMode::FrFile ? kMaxFrOutputSize : kNoOutputLimit; }

std::uint8_t mode_byte_of(unsigned char mode_letter) { return mode_letter == 0x42 ? 7 : 5; }

}  // namespace tileconv
