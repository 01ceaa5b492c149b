// Where the processor has SSE2 (every x86-64 one, and the 32-bit builds for
// Windows, which ask for it), the fast paths use it; elsewhere they take a
// scalar path that gives the same bytes (TILECONV_NO_SIMD asks for it
// everywhere, to test it).
#pragma once

#include <cstdint>

#if !defined(TILECONV_NO_SIMD) && \
    (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#define TILECONV_SSE2 1
#include <emmintrin.h>
#endif

namespace tileconv {

#if defined(TILECONV_SSE2)
// The lower 64 bits of a register; _mm_cvtsi128_si64 exists on x86-64 only.
inline std::uint64_t low_64_bits(__m128i v) {
#if defined(__x86_64__) || defined(_M_X64)
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(v));
#else
  const auto low = static_cast<std::uint32_t>(_mm_cvtsi128_si32(v));
  const auto high = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(v, 4)));
  return (std::uint64_t{high} << 32) | low;
#endif
}
#endif

}  // namespace tileconv
