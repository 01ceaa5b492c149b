// The default budget of the source cache, apart from the cache itself, so
// that the options can name it without the readers the cache holds.
#pragma once

#include <cstdint>

namespace tileconv {

// The default budget of the decoded pictures a run keeps, which suits a
// 32-bit Windows process too.
constexpr std::int64_t kDefaultCacheBytes = std::int64_t{256} << 20;

}  // namespace tileconv
