// The C listing: per record a palette array and a tile array of "short".
#pragma once

#include <string>

#include "convert/convert.h"
#include "output/out_stream.h"

namespace tileconv {

// Turns conversion events into listing text the moment they happen. Every
// word is written "0x%04X, " with upper-case digits; lines end in CR LF.
class ListingWriter final : public ConversionSink {
 public:
  // `target` names the arrays; both must outlive the writer's use.
  ListingWriter(OutStream& stream, const std::string& target) : stream_(stream), target_(target) {}

  void begin_palette() override;
  void put_palette_word(int index, std::uint16_t word) override;
  void end_palette() override;
  void begin_tiles() override;
  void begin_tile() override;
  void put_tile_word(std::uint16_t word) override;
  void end_tile() override;

  // The closing line of the tile array, once the converter has returned.
  void close_tile_array();

 private:
  void put_text(const char* text, std::size_t length);
  void put_word(std::uint16_t word);

  OutStream& stream_;
  const std::string& target_;
};

}  // namespace tileconv
