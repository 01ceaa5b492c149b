#include "output/listing_writer.h"

namespace tileconv {

void ListingWriter::begin_palette() {
  put_text("short pal_", 10);
  put_text(target_.data(), target_.size());
  put_text("[]={\r\n", 6);
}

void ListingWriter::put_palette_word(int index, std::uint16_t word) {
  if (index == 0 || index == 8) put_text("\t", 1);
  put_word(word);
  if (index == 7 || index == 15) put_text(kLineEnd, 2);
}

void ListingWriter::end_palette() { put_text(kArrayEnd, 4); }

void ListingWriter::begin_tiles() {
  put_text("short ", 6);
  put_text(target_.data(), target_.size());
  put_text("[]={\r\n", 6);
}

void ListingWriter::close_tile_array() { put_text(kArrayEnd, 4); }

}  // namespace tileconv
