// A record's source as its reader sees it: recognised by its first bytes
// (then by its header, where one signature covers several kinds, as "BM"
// does), its picture's facts, and the reader that hands out the region's
// bands. Adding a kind of source is a reader of its own and one entry in
// open_source.
#pragma once

#include <optional>
#include <variant>

#include "failure.h"
#include "source/band.h"
#include "source/bmp_rows.h"
#include "source/png_reader.h"
#include "source/rle.h"
#include "source/source_bitmap.h"

namespace tileconv {

using Reader = std::variant<BmpRowsReader, RleReader, PngReader>;

struct Source {
  PictureFacts picture;
  Reader reader;
};

// The checks of a source happen in three steps, so that the checks of the
// record (the region, the output's size) come between them in a fixed
// order.
//
// Recognises the file and reads its header: a file that is no picture the
// program reads, a damaged header, or a depth it does not read fail here.
std::optional<Failure> open_source(SourceBitmap& bitmap, Source& source);

// What the header's layout breaks (a BMP's pixel data inside its headers,
// a compression it does not read).
std::optional<Failure> layout_failure(const Source& source);

// Checks what the region needs of the file's data and makes ready to hand
// out its bands: the colours, the rows, compressed data decoded or walked.
// The source reads from `bitmap`, which must outlive it.
std::optional<Failure> start_bands(Source& source, SourceBitmap& bitmap, const Region& region);

// The next band (or piece of one), top band first; false after the last one,
// or at once for a region without tiles.
bool next_band(Source& source, Band& band);

// The file lost rows between the checks and the reading of the bands.
bool rows_lost(const Source& source);

}  // namespace tileconv
