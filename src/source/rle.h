// RLE pixel data of BMP files: RLE8 (biCompression 1) and RLE4 (2).
//
// A run of n gives n pixels: in RLE8 n times its byte, in RLE4 its two
// 4-bit halves in turn, the upper one first. An absolute block of n pixels
// holds n bytes (RLE8) or n half-bytes (RLE4, upper half first), padded to
// an even number of bytes. Rows are stored bottom-up; pixels the data never
// set are index 0. A row's commands may reach out to the stored row's width
// (its bytes padded to a multiple of 4, as ImageMagick encodes rows): the
// pixels past the picture's width are dropped.
//
// The data are walked twice: once whole, to find damage before anything is
// written and to note where the walk stands as it reaches each band, and
// then band by band from those notes, so that memory never depends on the
// size the picture declares.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "failure.h"
#include "source/band.h"
#include "source/bmp_header.h"
#include "source/colours.h"
#include "source/decoded.h"
#include "source/source_file.h"

namespace tileconv {

// The RLE data of a picture, and the picture's size.
struct RleData {
  const std::uint8_t* bytes = nullptr;
  std::int64_t size = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  int bits = 8;  // 8 for RLE8, 4 for RLE4
};

// Where a walk through the data stands between two commands.
struct RleState {
  std::int64_t next = 0;        // offset of the next command
  std::int64_t column = 0;
  std::int64_t stored_row = 0;  // 0 is the bottom row of the picture
  bool ended = false;           // at the end-of-bitmap escape or the end of the data
};

// Where the walk stood as it first reached the bands of a region: the state
// before the first command at or above the bottom row of every `stride`-th
// band, counted from the bottom band.
struct RleIndex {
  std::vector<RleState> states;
  std::int64_t stride = 1;
};

// At most this many notes are kept; a region of more bands notes every few.
constexpr std::int64_t kMaxRleNotes = std::int64_t{1} << 16;

// The first pass: walks the whole stream, checking every run, absolute block
// and delta against the picture, and fills `index`. False for damaged data:
// a command that would leave the picture, or data that end inside a
// command. Data that end between commands without the end-of-bitmap escape
// are accepted, as lenient readers do. The offset in the data of a damaged
// command goes to `bad_command` where it is not null.
bool index_rle(const RleData& rle, const Region& region, RleIndex& index, std::int64_t* bad_command = nullptr);

// Decodes band `band` of the region (0 the top band), columns `first` to
// `first` + `width` - 1 of the region, into `pixels`: eight rows of `width`
// bytes, top row first. The data must have passed index_rle.
void decode_rle_band(const RleData& rle, const Region& region, const RleIndex& index, std::int64_t band,
                     std::int64_t first, std::int64_t width, std::uint8_t* pixels);

// Decodes the whole picture into `pixels`, one byte per pixel, top row
// first; false for damaged data, as index_rle finds it.
bool decode_rle_whole(const RleData& rle, std::uint8_t* pixels, std::int64_t* bad_command = nullptr);

// The reader of an RLE8 or RLE4 source: the whole file is read and walked
// once when the bands start, then each band is decoded from its note.
struct RleReader {
  BmpHeader header;
  RleData rle;  // in the loaded file
  Region region;
  RleIndex index;
  BandCursor cursor;
  std::vector<std::uint8_t> pixels;  // one band piece
};

RleReader rle_reader(const BmpHeader& header);

std::optional<Failure> layout_failure(const RleReader& reader);

// Reads the whole file and checks its data: the colour table and the data
// must lie in it, and no command may be damaged.
std::optional<Failure> start_bands(RleReader& reader, SourceFile& file, const Region& region,
                                   PictureFacts& picture, const StartNeeds& needs);

bool next_band(RleReader& reader, Band& band);

inline std::optional<Failure> finish_bands(RleReader&, FailureDetail&) { return std::nullopt; }

// The whole picture decoded, for the cache: false where it is not worth it
// (a 1-bit picture, which is never converted) or cannot be had within
// `budget` bytes; damage goes into decoded.failure.
bool decode_picture(RleReader& reader, SourceFile& file, std::int64_t budget, DecodedPicture& decoded);

inline bool reads_rows_in_place(const RleReader&) { return false; }

// The colour table, for a --palette file.
inline bool colour_table(const RleReader& reader, SourceFile& file, std::vector<ColourEntry>& entries) {
  entries = colour_table_of(file, reader.header);
  return true;
}

}  // namespace tileconv
