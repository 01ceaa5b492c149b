// The reader of PCX sources, as ZSoft's PCX Technical Reference Manual
// (revision 5) describes them: a 128-byte header, then the scan lines from
// the top, each plane's bytes (bytes per line of the header, which may be
// more than the width needs) one plane after the other, run-length coded (a
// byte whose two top bits are set repeats the next byte by its low six
// bits). Runs may cross a plane or a scan line, as some writers make them.
// Two layouts are read: one plane of 8 bits, with its 256 colours in the
// 769 bytes at the end of the file (the byte 12, then red, green, blue), and
// four planes of 1 bit (plane p gives bit p of the index), with the header's
// 16 colours at offset 16. The rows are decoded as the bands take them,
// keeping only a band's eight, so that a huge declared picture costs what
// its region needs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "failure.h"
#include "source/band.h"
#include "source/colours.h"
#include "source/decoded.h"
#include "source/source_file.h"
#include "source/streamed_rows.h"

namespace tileconv {

constexpr std::int64_t kPcxHeaderBytes = 128;

// Where a walk through the run-length data stands: the next byte, and what
// is left of a run that the last scan line did not use up.
struct PcxStream {
  std::int64_t next = kPcxHeaderBytes;
  std::int64_t run_left = 0;
  std::uint8_t run_value = 0;
};

struct PcxReader {
  int bits = 8;    // per pixel per plane
  int planes = 1;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::int64_t bytes_per_line = 0;  // of each plane
  std::int64_t data_end = 0;        // where the run-length data stop: the palette, or the file's end
  std::vector<ColourEntry> colours;
  const std::uint8_t* bytes = nullptr;  // the loaded file
  PcxStream stream;
  std::vector<std::uint8_t> scan_line;  // every plane of one line
  std::int64_t next_line = 0;
  std::string damage;  // what the walk found wrong
  std::int64_t damage_offset = -1;
  BandCursor cursor;
  StreamedRows rows;  // a byte a pixel
};

// The header begins with ZSoft's byte 10, a version PC Paintbrush wrote
// (0, 2, 3, 4 or 5), encoding 1, and 1, 2, 4 or 8 bits a plane.
bool is_pcx(const SourceFile& file);

// Reads the whole file and its header: a header cut short is DataShort, a
// 24-bit picture PcxTrueColour, other layouts PcxDepthNotRead; a size the
// bytes per line cannot hold, or an 8-bit picture without its palette at
// the end, is damaged.
std::optional<Failure> open_pcx(SourceFile& file, PcxReader& reader, PictureFacts& picture,
                                FailureDetail* detail = nullptr);

inline std::optional<Failure> layout_failure(const PcxReader&) { return std::nullopt; }

// The colours, and the rows ready to be decoded as the bands are handed out.
std::optional<Failure> start_bands(PcxReader& reader, SourceFile& file, const Region& region,
                                   PictureFacts& picture, const StartNeeds& needs);

bool next_band(PcxReader& reader, Band& band);

// Walks the data the bands left, to the last scan line: CompressedDataDamaged
// for data that end before it, or inside a run.
std::optional<Failure> finish_bands(PcxReader& reader, FailureDetail& detail);

// The whole picture decoded, for the cache: false where it cannot be had
// within `budget` bytes; damage goes into decoded.failure.
bool decode_picture(PcxReader& reader, SourceFile& file, std::int64_t budget, DecodedPicture& decoded);

inline bool reads_rows_in_place(const PcxReader&) { return false; }

inline bool colour_table(const PcxReader& reader, SourceFile&, std::vector<ColourEntry>& entries) {
  entries = reader.colours;
  return true;
}

}  // namespace tileconv
