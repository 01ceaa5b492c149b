// The reader of GIF sources, decoded by giflib: the file's first image alone,
// at its own width and height (the logical screen and the image's place on
// it are not used), its indices as stored, its colour table the image's
// local one, else the global one. Interlaced images are read in display
// order. The transparent index of the image's graphic control extension is
// kept as that index's alpha, which only --palette uses.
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

struct GifFileType;

namespace tileconv {

struct GifCloser {
  void operator()(GifFileType* gif) const;
};

// The loaded file as giflib reads it.
struct GifInput {
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  std::size_t offset = 0;
};

// A decoder standing at the first image's pixels, and the input it reads,
// which stays where the decoder finds it however the reader moves.
struct GifDecoder {
  std::unique_ptr<GifInput> input;
  std::unique_ptr<GifFileType, GifCloser> gif;
  int error = 0;  // giflib's error, where there is no GIF
};

struct GifReader {
  GifDecoder header;  // which read the header, and then the pixels
  std::int64_t width = 0;
  std::int64_t height = 0;
  bool interlaced = false;
  int transparent_index = -1;
  std::vector<ColourEntry> colours;
  BandCursor cursor;
  StreamedRows rows;  // a byte a pixel
};

// The file begins with "GIF87a" or "GIF89a".
bool is_gif(const SourceFile& file);

// The most that the rows of an interlaced image's region may take, which
// are all kept until the last pass has been decoded.
constexpr std::int64_t kGifMaxInterlacedBytes = std::int64_t{1} << 28;

// Reads the whole file and walks it to its first image: a file without one,
// or without a colour table for it, is damaged.
std::optional<Failure> open_gif(SourceFile& file, GifReader& reader, PictureFacts& picture,
                                FailureDetail* detail = nullptr);

inline std::optional<Failure> layout_failure(const GifReader&) { return std::nullopt; }

// Reads the image's colours and makes ready to decode the bands: an image
// that is not interlaced is decoded in one pass, its bands as they are
// handed out; an interlaced one is decoded whole here, its region's rows
// kept.
std::optional<Failure> start_bands(GifReader& reader, SourceFile& file, const Region& region,
                                   PictureFacts& picture, const StartNeeds& needs);

bool next_band(GifReader& reader, Band& band);

// Decodes what the bands left of an image read in one pass:
// CompressedDataDamaged for damage there or on the way.
std::optional<Failure> finish_bands(GifReader& reader, FailureDetail& detail);

// The first image decoded whole, for the cache, as the bands of an
// interlaced image keep their region's rows: false where it cannot be had
// within `budget` bytes; damage goes into decoded.failure.
bool decode_picture(GifReader& reader, SourceFile& file, std::int64_t budget, DecodedPicture& decoded);

inline bool reads_rows_in_place(const GifReader&) { return false; }

// The colour table of the first image, for a --palette file.
bool colour_table(const GifReader& reader, SourceFile& file, std::vector<ColourEntry>& entries);

}  // namespace tileconv
