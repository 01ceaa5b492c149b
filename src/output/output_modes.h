// The facts of the two output modes, in one place: which mode a record's
// target chooses, the listing's name, the size of an FR buffer and the limit
// on it, and the mode byte an FR header takes from the mode letter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tileconv {

enum class OutputMode { Listing, FrFile };

// `FrFile` when the target contains ".fr" (case-sensitive), else `Listing`.
OutputMode output_mode_of(std::string_view target);

// The listing every Listing record appends to.
inline const std::string kListingName = "output.txt";

// The record's output size in bytes, which sizes an FR buffer, for a source
// of `depth` bits per pixel (any picture that is converted counts as depth
// 8), or the sentinel 0 (depth neither 1, 4 nor 8) or -1 (width or height
// not a multiple of 8). Computed in 64 bits, so that it never overflows.
std::int64_t output_size(std::uint16_t depth, std::int32_t width, std::int32_t height);

// An FR header holds 32-bit sizes; a listing has no limit.
constexpr std::int64_t kMaxFrOutputSize = 0x7FFFFFFF;
constexpr std::int64_t kNoOutputLimit = INT64_MAX;

std::int64_t max_output_size(OutputMode mode);

// 7 for the mode letter 'B' (the byte 0x42), 5 for any other byte.
std::uint8_t mode_byte_of(unsigned char mode_letter);

}  // namespace tileconv
