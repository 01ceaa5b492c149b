// Arbitrary bytes through tileview's readers: as an FR file, and as a
// listing (whose first pal_NAME array names the pair drawn); what they read
// is drawn and encoded, as BMP and PNG, into nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "view/picture.h"
#include "view/tile_data.h"

namespace {

// Tiles beyond this many would only test the fuzzer's time limit.
constexpr std::size_t kMaxWords = std::size_t{16} << 10;

void draw(const tileconv::view::ReadResult& read) {
  if (!read.ok || read.data.tile_words.size() > kMaxWords) return;
  for (const int across : {read.data.tiles_across, 3}) {
    const tileconv::view::DrawResult drawn = tileconv::view::draw_tiles(read.data, across, 1);
    if (!drawn.ok) continue;
    const tileconv::view::ByteSink nowhere = [](const void*, std::size_t) { return true; };
    tileconv::view::encode_bmp(drawn.picture, nowhere);
    std::string error;
    tileconv::view::encode_png(drawn.picture, nowhere, error);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  draw(tileconv::view::read_fr_file(std::vector<std::uint8_t>(data, data + size)));
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<tileconv::view::ListingArray> arrays;
  std::string error;
  tileconv::view::read_listing_arrays(text, arrays, error);
  for (const tileconv::view::ListingArray& array : arrays) {
    if (array.name.rfind("pal_", 0) != 0) continue;
    draw(tileconv::view::read_listing(text, array.name.substr(4)));
    break;
  }
  return 0;
}
