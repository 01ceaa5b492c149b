#include <sstream>

#include "source/source_file.h"
#include "text.h"
#include "view/failure_text.h"
#include "view/tile_data.h"

namespace tileconv::view {
namespace {

constexpr std::size_t kLineBlock = std::size_t{1} << 16;

// A listing's palettes together, as a drawing's colours: at most 256.
constexpr std::size_t kMostColours = 256;

// "0x" and one to as many hex digits as a Number holds: the listing's
// words have up to four, a map's entries up to eight.
template <typename Number>
bool parse_hex(const std::string& token, Number& number) {
  constexpr std::size_t kMostDigits = 2 * sizeof(Number);
  if (token.size() < 3 || token.size() > 2 + kMostDigits || token[0] != '0' || (token[1] != 'x' && token[1] != 'X')) {
    return false;
  }
  std::uint32_t value = 0;
  for (std::size_t i = 2; i < token.size(); ++i) {
    const char c = token[i];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                             : -1;
    if (digit < 0) return false;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  number = static_cast<Number>(value);
  return true;
}

enum class NumberFault { None, Malformed, TooLarge };

// Adds the numbers of one line inside an array, each at most `most`; the
// first that is malformed or larger goes to `bad`.
template <typename Number>
NumberFault parse_numbers(const std::string& line, std::uint64_t most, std::vector<Number>& numbers,
                          std::string& bad) {
  std::string token;
  std::istringstream tokens(line);
  while (std::getline(tokens, token, ',')) {
    token = trimmed(token);
    if (token.empty()) continue;
    Number number = 0;
    const bool parsed = parse_hex(token, number);
    if (!parsed || number > most) {
      bad = token;
      return parsed ? NumberFault::TooLarge : NumberFault::Malformed;
    }
    numbers.push_back(number);
  }
  return NumberFault::None;
}

bool starts_with(const std::string& text, const std::string& head) { return text.compare(0, head.size(), head) == 0; }

bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// "HEAD NAME[]={", as the short style declares an array: its NAME.
bool short_declaration(const std::string& line, const std::string& head, std::string& name) {
  const std::string tail = "[]={";
  if (line.size() <= head.size() + tail.size() || !starts_with(line, head) || !ends_with(line, tail)) return false;
  name = line.substr(head.size(), line.size() - head.size() - tail.size());
  return true;
}

// "HEAD NAME[N] = {", as the const style declares an array: its NAME and N.
bool const_declaration(const std::string& line, const std::string& head, std::string& name, std::int64_t& declared) {
  const std::string tail = "] = {";
  if (!starts_with(line, head) || !ends_with(line, tail)) return false;
  const std::string declaration = line.substr(head.size(), line.size() - head.size() - tail.size());
  const std::size_t open = declaration.find('[');
  if (open == 0 || open == std::string::npos) return false;
  const std::string count = declaration.substr(open + 1);
  if (count.empty() || count.size() > 9 || count.find_first_not_of("0123456789") != std::string::npos) return false;
  name = declaration.substr(0, open);
  declared = std::stoll(count);
  return true;
}

// A map array: "TYPE NAME[]={", TYPE C's type of 8-, 16- or 32-bit entries,
// or in the const style "const TYPE NAME[N] = {" (its 16-bit one reads as
// a tile array does); `bits`, its type's.
bool map_array_start(const std::string& line, std::string& name, std::int64_t& declared, int& bits) {
  declared = -1;
  for (const int size : {8, 16, 32}) {
    MapEntryLayout layout;
    layout.bits = bits = size;
    const std::string type = c_type_of_entry(layout);
    if (short_declaration(line, type + " ", name)) return true;
    if (size != 16 && const_declaration(line, "const " + type + " ", name, declared)) return true;
  }
  return false;
}

// The largest entry a map array's C type holds.
std::uint64_t most_of_type(int bits) { return (std::uint64_t{1} << bits) - 1; }

std::string entry_type_of(int bits) {
  MapEntryLayout layout;
  layout.bits = bits;
  return c_type_of_entry(layout);
}

// A declaration whose record asks its arrays aligned (c-align=) begins
// "TILECONV_ALIGN(N) ", the macro the listing defines for the compiler at
// hand: the declaration after it.
std::string without_alignment(const std::string& line) {
  const std::string head = "TILECONV_ALIGN(";
  if (!starts_with(line, head)) return line;
  const std::size_t close = line.find(") ", head.size());
  if (close == std::string::npos || close == head.size() || close - head.size() > 4) return line;
  const std::string bytes = line.substr(head.size(), close - head.size());
  if (bytes.find_first_not_of("0123456789") != std::string::npos) return line;
  return line.substr(close + 2);
}

// A line of the preprocessor's, as the lines that define TILECONV_ALIGN
// are: nothing of an array.
bool preprocessor_line(const std::string& line) { return !line.empty() && line[0] == '#'; }

// "short NAME[]={" gives NAME; so does "const unsigned short NAME[N] = {",
// which also gives N (else `declared` is -1).
bool array_start(const std::string& line, std::string& name, std::int64_t& declared) {
  declared = -1;
  return short_declaration(line, "short ", name) || const_declaration(line, "const unsigned short ", name, declared);
}

ReadResult failure(const std::string& error) {
  ReadResult result;
  result.error = error;
  return result;
}

// The last arrays named pal_NAME and NAME among `arrays`, kept in place.
struct LastPair {
  ListingArray palette;
  ListingArray tiles;
  ListingArray palette_map;
  bool palette_seen = false;
  bool tiles_seen = false;
  bool palette_map_seen = false;
};

void keep_last_pair(std::vector<ListingArray>& arrays, const std::string& name, LastPair& pair) {
  for (ListingArray& array : arrays) {
    if (array.name == "pal_" + name) {
      pair.palette = std::move(array);
      pair.palette_seen = true;
    } else if (array.name == name) {
      pair.tiles = std::move(array);
      pair.tiles_seen = true;
    } else if (array.name == "pal_map_" + name) {
      pair.palette_map = std::move(array);
      pair.palette_map_seen = true;
    }
  }
  arrays.clear();
}

ReadResult data_of(const LastPair& pair, const std::string& name, const MachineFormat& format) {
  const bool palette_needed = format.writes_colours;
  if ((palette_needed && !pair.palette_seen) || !pair.tiles_seen) {
    return failure(failure_text(Failure::ViewNoArrayInListing, (palette_needed && !pair.palette_seen ? "pal_" : "") + name));
  }
  ReadResult result = tile_data_in(pair.palette, pair.tiles, format);
  if (!result.ok || !pair.palette_map_seen) return result;
  ListingArray palette_map = pair.palette_map;
  result.ok = decompress_array(palette_map, format.compress_map, format, 8, true, result.error) &&
              take_palette_map(palette_map, result.data, result.error);
  return result;
}

}  // namespace

std::string open_input(const std::string& path, Input& input) {
  input.file.reset(platform::open_for_reading(path));
  if (input.file == nullptr) return failure_text(Failure::CannotRead, path);
  input.length = file_length(input.file.get());
  if (input.length < 0 && platform::file_size(input.file.get()) > kMaxInputSize) input.length = kMaxInputSize + 1;
  if (input.length < 0) return failure_text(Failure::CannotRead, path);
  if (input.length > kMaxInputSize) return failure_text(Failure::ViewInputTooLarge, path);
  return "";
}

bool next_line(LineReader& reader, std::string& line) {
  line.clear();
  while (true) {
    for (std::size_t i = reader.start; i < reader.end; ++i) {
      if (reader.block[i] == '\n') {
        line.append(reader.block.data() + reader.start, i - reader.start);
        reader.start = i + 1;
        return true;
      }
    }
    line.append(reader.block.data() + reader.start, reader.end - reader.start);
    reader.start = reader.end = 0;
    if (reader.ended || reader.file == nullptr) return !line.empty();
    reader.block.resize(kLineBlock);
    reader.end = std::fread(reader.block.data(), 1, reader.block.size(), reader.file);
    reader.ended = reader.end < reader.block.size();
  }
}

bool parse_listing_line(ListingParser& parser, const std::string& text, std::vector<ListingArray>& done) {
  const std::string line = trimmed(text);
  FailureDetail detail;
  detail.listing_line = ++parser.line_number;
  if (line == "};") {
    const std::size_t held = parser.array.entries_array ? parser.array.entries.size() : parser.array.words.size();
    if (parser.inside && parser.declared >= 0 && static_cast<std::int64_t>(held) != parser.declared) {
      detail.words = static_cast<std::int64_t>(held);
      detail.words_declared = parser.declared;
      parser.error = failure_text(Failure::ViewListingArrayLength, parser.array.name, detail);
      return false;
    }
    if (parser.inside) done.push_back(std::move(parser.array));  // outside an array: the closing line of a 1-bit record
    parser.inside = false;
  } else if (parser.inside) {
    std::string bad;
    ListingArray& array = parser.array;
    const NumberFault fault = array.entries_array
                                  ? parse_numbers(line, most_of_type(parser.entry_bits), array.entries, bad)
                                  : parse_numbers(line, 0xFFFF, array.words, bad);
    detail.word = bad;
    if (fault == NumberFault::Malformed) parser.error = failure_text(Failure::ViewListingMalformedNumber, "", detail);
    if (fault == NumberFault::TooLarge) {
      detail.c_type = entry_type_of(parser.entry_bits);
      parser.error = failure_text(Failure::ViewListingNumberBeyondType, array.name, detail);
    }
    if (fault != NumberFault::None) return false;
  } else if (preprocessor_line(line)) {
    return true;
  } else if (array_start(without_alignment(line), parser.array.name, parser.declared)) {
    parser.inside = true;
    parser.array.words.clear();
    parser.array.entries_array = false;
  } else if (map_array_start(without_alignment(line), parser.array.name, parser.declared, parser.entry_bits)) {
    parser.inside = true;
    parser.array.entries.clear();
    parser.array.entries_array = true;
  } else if (!line.empty()) {
    detail.word = line.substr(0, 40);
    parser.error = failure_text(Failure::ViewListingLineUnknown, "", detail);
    return false;
  }
  return true;
}

bool finish_listing(ListingParser& parser) {
  if (parser.inside) parser.error = failure_text(Failure::ViewListingArrayNotClosed, parser.array.name);
  return !parser.inside;
}

bool read_listing_arrays(const std::string& text, std::vector<ListingArray>& arrays, std::string& error) {
  ListingParser parser;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!parse_listing_line(parser, line, arrays)) break;
  }
  if (parser.error.empty()) finish_listing(parser);
  error = parser.error;
  return error.empty();
}

ReadResult tile_data_of(const ListingArray& palette, const ListingArray& tiles) {
  ReadResult result;
  const std::size_t palette_words = palette.words.size();
  FailureDetail detail;
  if (palette_words == 0 || palette_words % 16 != 0 || palette_words > 16 * 16) {
    detail.words = static_cast<std::int64_t>(palette_words);
    const Failure failure = palette_words > 16 ? Failure::ViewPalettesArrayLength : Failure::ViewPaletteArrayLength;
    result.error = failure_text(failure, palette.name, detail);
  } else if (tiles.words.size() % 16 != 0) {
    detail.words = static_cast<std::int64_t>(tiles.words.size());
    result.error = failure_text(Failure::ViewTileArrayLength, tiles.name, detail);
  } else {
    for (std::size_t i = 0; i < 16; ++i) result.data.palette.words[i] = palette.words[i];
    for (std::size_t p = 0; palette_words > 16 && p < palette_words / 16; ++p) {
      Palette& taken = result.data.palettes.emplace_back();
      for (std::size_t i = 0; i < 16; ++i) taken.words[i] = palette.words[16 * p + i];
    }
    result.data.tile_words = tiles.words;
    result.ok = true;
  }
  return result;
}

bool listing_in_design_format(const MachineFormat& format) {
  return is_design_format(format) && format.c_unit == 16 && !format.c_big_endian;
}

ReadResult machine_tile_data_of(const ListingArray& palette, const ListingArray& tiles, const MachineFormat& format) {
  ReadResult result;
  TileData& data = result.data;
  data.machine_form = true;
  data.format = format.tiles;
  data.machine_colours = machine_shades(format.tiles);
  FailureDetail detail;
  const std::vector<std::uint32_t> words = entries_of(palette);
  const auto colours = static_cast<std::size_t>(tile_colours(format.tiles));
  if (format.writes_colours && (words.empty() || words.size() % colours != 0 || words.size() > kMostColours)) {
    detail.words = static_cast<std::int64_t>(words.size());
    detail.needed = static_cast<std::int64_t>(colours);
    detail.palettes = static_cast<std::int64_t>(kMostColours / colours);
    result.error = failure_text(Failure::ViewMachinePaletteArrayLength, palette.name, detail);
    return result;
  }
  if (format.writes_colours) {
    data.machine_colours.clear();
    for (const std::uint32_t word : words) data.machine_colours.push_back(colour_of_word(format.colours, word));
  }
  const std::vector<std::uint32_t> elements = entries_of(tiles);
  const int unit = word_bytes(format.c_unit);
  const auto bytes = elements.size() * static_cast<std::size_t>(unit);
  if (bytes % static_cast<std::size_t>(tile_bytes(format.tiles)) != 0) {
    detail.words = static_cast<std::int64_t>(elements.size());
    detail.entry_bytes = unit;
    detail.needed = tile_bytes(format.tiles);
    result.error = failure_text(Failure::ViewMachineTileArrayLength, tiles.name, detail);
    return result;
  }
  data.machine_tiles.resize(bytes);
  for (std::size_t i = 0; i < elements.size(); ++i) {
    put_word_bytes(format.c_unit, !format.c_big_endian, elements[i], &data.machine_tiles[i * static_cast<std::size_t>(unit)]);
  }
  result.ok = true;
  return result;
}

namespace {

// A record's compressed arrays, decompressed into the arrays they were
// written from: the colour words, and the tile array's elements of c-unit.
ReadResult decompressed_tile_data(ListingArray palette, ListingArray tiles, const MachineFormat& format) {
  ReadResult result;
  const ColourFormat& colours = format.colours;
  if ((format.writes_colours && !decompress_array(palette, format.compress_palettes, format, colours.bits,
                                                  colours.little_endian, result.error)) ||
      !decompress_array(tiles, format.compress_tiles, format, format.c_unit, !format.c_big_endian, result.error)) {
    return result;
  }
  return machine_tile_data_of(palette, tiles, format);
}

}  // namespace

ReadResult tile_data_in(const ListingArray& palette, const ListingArray& tiles, const MachineFormat& format) {
  if (compresses(format)) return decompressed_tile_data(palette, tiles, format);
  return listing_in_design_format(format) ? tile_data_of(palette, tiles) : machine_tile_data_of(palette, tiles, format);
}

ReadResult read_listing(const std::string& text, const std::string& name, const MachineFormat& format) {
  std::vector<ListingArray> arrays;
  std::string error;
  if (!read_listing_arrays(text, arrays, error)) return failure(error);
  LastPair pair;
  keep_last_pair(arrays, name, pair);
  return data_of(pair, name, format);
}

ReadResult read_listing(Input& input, const std::string& name, const MachineFormat& format) {
  LineReader lines{input.file.get(), {}, 0, 0, false};
  ListingParser parser;
  LastPair pair;
  std::vector<ListingArray> done;
  for (std::string line; next_line(lines, line);) {
    if (!parse_listing_line(parser, line, done)) return failure(parser.error);
    keep_last_pair(done, name, pair);
  }
  if (std::ferror(input.file.get()) != 0) return failure(failure_text(Failure::ViewListingNotRead));
  if (!finish_listing(parser)) return failure(parser.error);
  return data_of(pair, name, format);
}

std::string open_listing_stream(const std::string& path, ListingStream& stream) {
  const std::string error = open_input(path, stream.input);
  stream.lines.file = stream.input.file.get();
  return error;
}

bool next_listing_array(ListingStream& stream, ListingArray& array, std::string& error) {
  std::string line;
  while (stream.next_ready >= stream.ready.size() && stream.parser.error.empty() && !stream.ended) {
    stream.ready.clear();
    stream.next_ready = 0;
    if (!next_line(stream.lines, line)) {
      stream.ended = true;
      finish_listing(stream.parser);
    } else {
      parse_listing_line(stream.parser, line, stream.ready);
    }
  }
  if (stream.next_ready < stream.ready.size()) {
    array = std::move(stream.ready[stream.next_ready++]);
    return true;
  }
  error = stream.parser.error;
  return false;
}

}  // namespace tileconv::view
