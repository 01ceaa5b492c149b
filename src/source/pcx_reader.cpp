#include "source/pcx_reader.h"

#include <algorithm>
#include <cstring>

namespace tileconv {
namespace {

// The 256 colours of an 8-bit picture: the byte 12, then three bytes a
// colour, as the file's last 769 bytes (ZSoft's manual, "VGA 256 color
// palette information").
constexpr std::uint8_t kPaletteMarker = 12;
constexpr std::int64_t kEndPaletteBytes = 1 + 256 * 3;
constexpr std::int64_t kHeaderPalette = 16;  // the 16 colours' offset in the header
constexpr std::int64_t kPlanesOffset = 65;
constexpr std::int64_t kBytesPerLineOffset = 66;

std::int64_t u16_at(const std::uint8_t* bytes, std::int64_t at) {
  return std::int64_t{bytes[at]} | (std::int64_t{bytes[at + 1]} << 8);
}

std::vector<ColourEntry> colours_at(const std::uint8_t* rgb, int count) {
  std::vector<ColourEntry> colours;
  for (int i = 0; i < count; ++i) colours.push_back({rgb[3 * i + 2], rgb[3 * i + 1], rgb[3 * i], 0});
  return colours;
}

Failure pcx_damage(FailureDetail* detail, const PcxReader& reader) {
  return damaged(detail, DamagedData::Pcx, reader.damage_offset, reader.damage.c_str());
}

Failure header_damage(FailureDetail* detail, PcxReader& reader, const char* why) {
  reader.damage = why;
  return pcx_damage(detail, reader);
}

// The layouts read, and what the others are refused with.
std::optional<Failure> layout_failure_of(int bits, int planes, FailureDetail* detail) {
  if ((bits == 8 && planes == 1) || (bits == 1 && planes == 4)) return std::nullopt;
  if (detail != nullptr) {
    detail->depth = bits;
    detail->planes = planes;
  }
  return bits == 8 && planes == 3 ? Failure::PcxTrueColour : Failure::PcxDepthNotRead;
}

// The size from the header's inclusive window, the bytes per line that must
// hold a line of it, and where the data stop.
std::optional<Failure> read_size(const SourceFile& file, PcxReader& reader, FailureDetail* detail) {
  const std::uint8_t* bytes = file.bytes.get();
  const std::int64_t x_min = u16_at(bytes, 4), y_min = u16_at(bytes, 6);
  const std::int64_t x_max = u16_at(bytes, 8), y_max = u16_at(bytes, 10);
  if (x_max < x_min || y_max < y_min) return header_damage(detail, reader, "its window ends before it begins");
  reader.width = x_max - x_min + 1;
  reader.height = y_max - y_min + 1;
  reader.bytes_per_line = u16_at(bytes, kBytesPerLineOffset);
  if (reader.bytes_per_line * 8 < reader.width * reader.bits) {
    return header_damage(detail, reader, "its bytes per line do not hold a line of its width");
  }
  reader.data_end = file.length;
  if (reader.bits == 8) {
    const std::int64_t palette = file.length - kEndPaletteBytes;
    if (palette < kPcxHeaderBytes || bytes[palette] != kPaletteMarker) {
      return header_damage(detail, reader, "it lacks the 256 colours at its end");
    }
    reader.data_end = palette;
    reader.colours = colours_at(bytes + palette + 1, 256);
  } else {
    reader.colours = colours_at(bytes + kHeaderPalette, 16);
  }
  return std::nullopt;
}

// The next byte of a run or of the data into `out`; false, noting why, for
// data that end first.
bool next_byte(PcxReader& reader, PcxStream& stream, const std::uint8_t* bytes, std::uint8_t& out) {
  while (stream.run_left == 0) {
    if (stream.next >= reader.data_end) {
      reader.damage = "its data end before its last line";
      reader.damage_offset = stream.next;
      return false;
    }
    const std::uint8_t byte = bytes[stream.next];
    if ((byte & 0xC0) != 0xC0) {
      ++stream.next;
      out = byte;
      return true;
    }
    if (stream.next + 1 >= reader.data_end) {
      reader.damage = "its data end inside a run";
      reader.damage_offset = stream.next;
      return false;
    }
    stream.run_left = byte & 0x3F;
    stream.run_value = bytes[stream.next + 1];
    stream.next += 2;
  }
  --stream.run_left;
  out = stream.run_value;
  return true;
}

// One scan line, every plane, into reader.scan_line; false for damage. What
// is left of a run goes on into the next line.
bool decode_scan_line(PcxReader& reader, PcxStream& stream, const std::uint8_t* bytes) {
  for (std::uint8_t& byte : reader.scan_line) {
    if (!next_byte(reader, stream, bytes, byte)) return false;
  }
  return true;
}

// The scan line's pixels, a byte each: four planes of 1 bit give bit p of
// the index from plane p.
void pixels_of_line(const PcxReader& reader, std::uint8_t* out) {
  const std::uint8_t* line = reader.scan_line.data();
  if (reader.planes == 1) {
    std::memcpy(out, line, static_cast<std::size_t>(reader.width));
    return;
  }
  for (std::int64_t x = 0; x < reader.width; ++x) {
    std::uint8_t index = 0;
    for (int plane = 0; plane < reader.planes; ++plane) {
      const std::uint8_t byte = line[plane * reader.bytes_per_line + x / 8];
      index = static_cast<std::uint8_t>(index | (((byte >> (7 - x % 8)) & 1) << plane));
    }
    out[x] = index;
  }
}

// The next line of the picture into `out`, or past it where `out` is null.
RowDecoded decode_next_line(PcxReader& reader, std::uint8_t* out) {
  if (!decode_scan_line(reader, reader.stream, reader.bytes)) return {false, true, 1};
  if (out != nullptr) pixels_of_line(reader, out);
  ++reader.next_line;
  return {reader.next_line == reader.height, false, 0};
}

// Back at the first line, with room for one.
void rewind(PcxReader& reader, const SourceFile& file) {
  reader.bytes = file.bytes.get();
  reader.stream = PcxStream{};
  reader.next_line = 0;
  reader.scan_line.assign(static_cast<std::size_t>(reader.planes * reader.bytes_per_line), 0);
}

void read_colours(const PcxReader& reader, PictureFacts& picture) {
  picture.colour_count = static_cast<int>(reader.colours.size());
  std::copy(reader.colours.begin(), reader.colours.end(), picture.colours.begin());
}

}  // namespace

bool is_pcx(const SourceFile& file) {
  if (file.length < 4) return false;
  const std::uint8_t* bytes = file.bytes.get();
  const std::uint8_t version = bytes[1], bits = bytes[3];
  return bytes[0] == 10 && (version == 0 || (version >= 2 && version <= 5)) && bytes[2] == 1 &&
         (bits == 1 || bits == 2 || bits == 4 || bits == 8);
}

std::optional<Failure> open_pcx(SourceFile& file, PcxReader& reader, PictureFacts& picture, FailureDetail* detail) {
  const LoadResult loaded = load_whole(file);
  if (loaded == LoadResult::OutOfMemory) return Failure::OutOfMemory;
  if (loaded != LoadResult::Loaded) return Failure::CannotRead;
  if (file.length < kPcxHeaderBytes) return data_short(detail, kPcxHeaderBytes, file.length);
  reader.bits = file.bytes[3];
  reader.planes = file.bytes[kPlanesOffset];
  if (const std::optional<Failure> failure = layout_failure_of(reader.bits, reader.planes, detail)) return failure;
  if (const std::optional<Failure> failure = read_size(file, reader, detail)) return failure;
  picture.width = reader.width;
  picture.height = reader.height;
  picture.converts = true;
  return std::nullopt;
}

std::optional<Failure> start_bands(PcxReader& reader, SourceFile& file, const Region& region, PictureFacts& picture,
                                   const StartNeeds&) {
  rewind(reader, file);
  reader.cursor = cursor_of(region);
  reader.rows = streamed_rows_of(reader.width, region, false);
  start_band_rows(reader.rows, true);
  read_colours(reader, picture);
  return std::nullopt;
}

bool next_band(PcxReader& reader, Band& band) {
  return next_byte_band(reader.cursor, reader.rows, reader.width,
                        [&](std::uint8_t* out) { return decode_next_line(reader, out); }, band);
}

std::optional<Failure> finish_bands(PcxReader& reader, FailureDetail& detail) {
  const std::optional<int> error = finish_streamed_rows(reader.rows, [&](bool) {
    while (reader.next_line < reader.height) {
      const RowDecoded line = decode_next_line(reader, nullptr);
      if (line.damaged) return line;
    }
    return RowDecoded{true, false, 0};
  });
  if (!error) return std::nullopt;
  return pcx_damage(&detail, reader);
}

bool decode_picture(PcxReader& reader, SourceFile& file, std::int64_t budget, DecodedPicture& decoded) {
  if (reader.width > budget / reader.height) return false;
  if (!allocate_rows(decoded, reader.width, reader.height)) return false;
  decoded.facts.width = reader.width;
  decoded.facts.height = reader.height;
  rewind(reader, file);
  for (std::int64_t row = 0; row < reader.height; ++row) {
    if (decode_next_line(reader, decoded.rows.get() + row * reader.width).damaged) {
      decoded.failure = pcx_damage(&decoded.detail, reader);
      break;
    }
  }
  read_colours(reader, decoded.facts);
  return true;
}

}  // namespace tileconv
