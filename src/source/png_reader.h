// The reader of PNG sources, decoded by libspng, interlaced or not. Indexed
// pictures (colour type 3, bit depths 1, 2, 4 and 8) give their palette
// indices, and the palette is the PLTE chunk (with tRNS's alpha); every
// other colour type gives red, green, blue and alpha, 8 bits each, grey
// samples of fewer bits scaled up and 16-bit samples cut to their upper 8,
// with tRNS honoured.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "failure.h"
#include "source/band.h"
#include "source/colours.h"
#include "source/decoded.h"
#include "source/source_file.h"
#include "source/streamed_rows.h"

struct spng_ctx;

namespace tileconv {

struct SpngContextFree {
  void operator()(spng_ctx* context) const;
};

using SpngContext = std::unique_ptr<spng_ctx, SpngContextFree>;

// The loaded file as libspng reads it, and whether it asked for more than
// the file holds.
struct PngInput {
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  std::size_t offset = 0;
  bool ran_out = false;
};

// A decoder and the input it reads; the input stays where the decoder finds
// it however the reader moves.
struct PngDecoder {
  std::unique_ptr<PngInput> input;
  SpngContext context;
};

struct PngReader {
  PngDecoder header;  // the first pass, which also read the header
  std::int64_t width = 0;
  std::int64_t height = 0;
  int bits = 8;  // per pixel, the leftmost pixel in the upper bits (32: red, green, blue, alpha)
  bool true_colour = false;
  bool interlaced = false;
  std::int64_t row_bytes = 0;
  BandCursor cursor;
  StreamedRows rows;  // packed as the PNG stores them, or red, green, blue and alpha
  // The second decoder of a true-colour picture whose first pass took the
  // colours, which decodes the rows again for the bands.
  PngDecoder second;
  std::vector<std::uint8_t> unpacked;  // one band piece of indices formed as 4-bit ones
};

// The file begins with the eight bytes of the PNG signature.
bool is_png(const SourceFile& file);

// The widest picture accepted, in pixels: a few rows of this width are all
// that decoding keeps.
constexpr std::uint32_t kPngMaxWidth = std::uint32_t{1} << 18;
// The most that the rows of an interlaced picture's region may take, which
// are all kept until the last pass has been decoded.
constexpr std::int64_t kPngMaxInterlacedBytes = std::int64_t{1} << 28;

// Reads the whole file and its header: a damaged header, or a picture that
// is not indexed, fails here.
std::optional<Failure> open_png(SourceFile& file, PngReader& reader, PictureFacts& picture,
                                FailureDetail* detail = nullptr);

inline std::optional<Failure> layout_failure(const PngReader&) { return std::nullopt; }

// Reads the palette and makes ready to decode the bands. A picture that is
// not interlaced is decoded in one pass, its bands as they are handed out;
// an interlaced one is decoded whole here, its region's rows kept, and so
// is a true-colour picture whose colours the collector takes, whose bands
// are then decoded again. Where `needs` knows the file whole, nothing after
// the bands is decoded.
std::optional<Failure> start_bands(PngReader& reader, SourceFile& file, const Region& region,
                                   PictureFacts& picture, const StartNeeds& needs);

bool next_band(PngReader& reader, Band& band);

// The whole picture decoded, for the cache, by the same pass over its rows
// as the bands' (4-bit indices stay packed, 1- and 2-bit ones are unpacked,
// true-colour pixels become indices of its own colours): false where it cannot be had within `budget` bytes, or a
// true-colour picture has more than 256 colours; damage goes into
// decoded.failure.
bool decode_picture(PngReader& reader, SourceFile& file, std::int64_t budget, DecodedPicture& decoded);

inline bool reads_rows_in_place(const PngReader&) { return false; }

// The PLTE of an indexed picture that open_png has read, for a --palette
// file; false for none.
bool colour_table(PngReader& reader, SourceFile& file, std::vector<ColourEntry>& entries);

// Decodes what the bands left of a picture read in one pass, up to IEND:
// CompressedDataDamaged for damage there or on the way.
std::optional<Failure> finish_bands(PngReader& reader, FailureDetail& detail);

}  // namespace tileconv
