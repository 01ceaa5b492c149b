// A record's source as its reader sees it: recognised by its first bytes
// (then by its header, where one signature covers several kinds, as "BM"
// does), its picture's facts, and the reader that hands out the region's
// bands. This is the readers' dispatcher: adding a kind of source is a
// reader of its own (its open, layout_failure, start_bands, next_band,
// finish_bands, decode_picture, reads_rows_in_place and colour_table) and
// one line in open_source's table. The colours of every band that leaves a
// source have been mapped by source/colours.h, so that they hold indices.
#pragma once

#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "failure.h"
#include "source/band.h"
#include "source/bmp_rows.h"
#include "source/colours.h"
#include "source/decoded.h"
#include "source/gif_reader.h"
#include "source/pcx_reader.h"
#include "source/png_reader.h"
#include "source/rle.h"
#include "source/source_file.h"

namespace tileconv {

using Reader = std::variant<BmpRowsReader, RleReader, PngReader, GifReader, PcxReader, DecodedReader>;

struct Source {
  PictureFacts picture;
  Reader reader;
  RecordColours colours;
  Region region;
  BandCursor cursor;  // where the bands stand, for the pixels a failure names
  FailureDetail detail;  // of a failure of the checks that has one
};

// The checks of a source happen in three steps, so that the checks of the
// record (the region, the output's size) come between them in a fixed
// order.
//
// Recognises the file and reads its header: a file that is no picture the
// program reads, a damaged header, or a depth it does not read fail here.
std::optional<Failure> open_source(SourceFile& file, Source& source);

// The file begins as a picture of a kind the program reads.
bool is_picture(const SourceFile& file);

// What the header's layout breaks (a BMP's pixel data inside its headers,
// a compression it does not read).
std::optional<Failure> layout_failure(const Source& source);

// Checks what the region needs of the file's data and makes ready to hand
// out its bands: the colours, the rows, compressed data decoded or walked,
// and the mapping of the pixels to a palette where `rules` or the picture
// ask for one (a true-colour picture's own palette comes from all of it:
// its failures name a pixel, in source.detail). The source reads from
// `file`, which must outlive it.
//
// `known` is what an earlier record's checks found of the same file: its
// own palette, so that its colours are not collected again, and whether all
// of it was found whole, so that nothing after the region is decoded.
// `keep` takes the rows that later records want from the pass over all of
// the picture, where there is one; `kept` holds those an earlier record's
// pass took, from which a region that lies in them is read.
struct KnownFacts {
  const OwnPalette* own = nullptr;
  bool file_whole = false;
  KeptRows* keep = nullptr;
  const KeptRows* kept = nullptr;
};
std::optional<Failure> start_bands(Source& source, SourceFile& file, const Region& region,
                                   const ColourRules& rules = {}, const KnownFacts& known = {});

// What the checks of start_bands found that holds for every record of the
// file: a true-colour picture's own palette, which the pass over all of it
// that collected its colours found whole. Nothing for a source that had no
// such pass.
std::optional<OwnPalette> collected_palette(const Source& source);

// The next band (or piece of one), top band first, one byte per pixel
// index; false after the last one, or at once for a region without tiles.
bool next_band(Source& source, Band& band);

// Reads what the file holds after the bands (a PNG's last rows and chunks,
// decoded in the same pass as the bands) and says why the bands handed out
// could not be what the picture holds: damage found in that pass
// (CompressedDataDamaged), rows the file lost between the checks and the
// bands (CannotRead), or a pixel that could not be mapped (with its detail).
// Every accepted record calls it once, bands or none.
std::optional<Failure> finish_bands(Source& source, FailureDetail& detail);

// The opened source's reader reads its rows where they lie in the file
// (uncompressed indexed BMP rows): the cache keeps the reader and the open
// file rather than a decoded picture.
bool reads_rows_in_place(const Source& source);

// The picture of an opened source decoded whole, for the cache, by the same
// routine that decodes its bands: false where its reader reads rows where
// they lie or it cannot be decoded within `budget` bytes; damage goes into
// decoded.failure.
bool decode_picture(Source& source, SourceFile& file, std::int64_t budget, DecodedPicture& decoded);

// A source whose picture is decoded already, with the layout failure of the
// file it was decoded from.
Source decoded_source(std::shared_ptr<const DecodedPicture> picture, std::optional<Failure> layout);

// The colour table of a picture that can be one (an indexed picture), for a
// --palette file; false for one that cannot.
bool colour_table_of(SourceFile& file, Source& source, std::vector<ColourEntry>& entries);

}  // namespace tileconv
