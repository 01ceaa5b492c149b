// Why a record, or a run, did not go as asked: one value per message.
#pragma once

#include <cstdint>
#include <string>

namespace tileconv {

enum class Failure {
  JobListMissing,          // the job list cannot be opened
  JobListTooLarge,         // the job list goes on beyond what is read of one
  SourceMissing,           // a source cannot be opened
  RecordIncomplete,        // the job list ends inside a record, or a field is unreadable
  NotAPicture,                 // not a picture the program reads
  DepthNotRead,           // a depth or colour type the program does not read
  NotMultipleOf8,          // the region's width or height is not a multiple of 8
  RegionOutside,           // the region reaches outside the picture
  DataShort,               // the file ends before what the record needs
  CompressionUnsupported,  // a compression the program does not read
  CompressedDataDamaged,   // RLE or PNG data that are damaged
  OutputTooLarge,          // an FR buffer beyond what its header can describe
  CannotRead,              // the file cannot be measured or read
  OutOfMemory,             // a block the record needs cannot be had
  CannotCreate,            // an output cannot be created
  CannotWrite,             // an output cannot be written
  CannotPutInPlace,        // a record's file not renamed into place after others were (`text` those)
  HeaderDamaged,           // the pixel data would begin inside the headers
  PartlyTransparent,       // a pixel neither opaque nor wholly transparent
  TooManyColours,          // a true-colour picture of more than 16 colours
  ColourNotInPalette,      // a pixel's colour that the --palette file lacks
  ColourBeyondSixteen,     // a colour only an entry of index 16 or more holds
  IndexBeyondColourTable,  // under --palette, a pixel's index that its colour table does not hold
  TileNumberBeyondField,     // a background's tile numbers beyond its map entry's field (`count` the highest, `length` the limit)
  PaletteDiffersFromTileset, // a record's palette not its shared tileset's (`count` the first entry that differs, `text` the words, `file` the tileset)
  PaletteNumberBeyondField,  // a palette number beyond its map entry's field (`count` the number, `length` the limit)
  TilesBeyondFrGrid,         // a tileset beyond what an FR file's grid holds (`count` the tiles, `length` the most)
  // Several palettes: the tile's cell and a pixel of it, with its colour.
  TooManyColoursForPalettes, // a true-colour picture of more than 256 colours where several palettes are asked for
  TileTooManyColours,        // a tile of more colours than a palette holds (`count` its colours besides colour 0)
  TooManyPalettes,           // tiles that need more palettes than allowed (`count` the fewest, `length` those allowed)
  NoPackingFound,            // no packing into the palettes allowed found within the search's steps (`count` the fewest the bounds give)
  TileInNoPalette,           // a tile that no fixed palette holds (`colour` one it lacks, `file` the palette file)
  SeveralPalettesInFr,       // records of several palettes that share an FR tileset (the subject)
  ArrayNameUnusable,       // a listing record's target that cannot name C arrays
  PathNotForDepfile,       // a path that make or Ninja would not read back from the depfile
  // The faults that refuse a job list of a declared format (records/job_list_v2.h),
  // `field` the field and `text` the word:
  JobListUnknownFormat,       // its first line declares a format this program does not read (`text`)
  JobListTooFewFields,        // a record that ends after `field` fields
  JobListNotANumber,          // a number field that is no number
  JobListNumberOutOfRange,    // a number beyond the signed 32-bit range
  JobListFieldTooLong,        // a field or an option longer than kMaxFieldLength
  JobListModeLetterNotAlone,  // a mode letter of more than one byte, or none
  JobListEmptyField,          // a source or target written as ""
  JobListOptionAmongFields,   // an option where one of the seven fields belongs
  JobListExpectedOption,      // a word after the seven fields, or on a set line, that is no option
  JobListUnknownOption,       // an option of a key there is none of (`text`)
  JobListBadOptionValue,      // a value its key does not take, or none where one is needed
  JobListUnterminatedQuote,   // a quoted field that its line ends inside
  JobListTextAfterQuote,      // a closing quote followed by more of its word
  JobListSetWithoutOptions,   // a set line that gives none
  JobListOptionTwice,         // a key its line gives again (`text`; where it gave it first in `first_line`, `first_column`)
  JobListContinuationAtEnd,   // a continuation with no line after it: the list ends there
  JobListMoreFaults,          // the faults beyond the first `count`, which are not listed
};

// What the first bytes of a file that is no picture the program reads show
// it to be; Bmp for a BMP whose header the program does not read,
// BmpCutShort for one that ends inside its header.
enum class FileKind { Unknown, Empty, Jpeg, Tiff, WebP, Qoi, Bmp, BmpCutShort };

// The data in which damage was found.
enum class DamagedData { Unknown, Rle, Png, Gif };

// Why a target cannot name the arrays of a listing in C: not an identifier,
// a C or C++ keyword, a name an earlier record took, the header's include
// guard, a macro the compilers predefine, or a name they keep for
// themselves (the last three of the target or of a name it gives).
enum class NameProblem { NotIdentifier, Keyword, Taken, IncludeGuard, PredefinedMacro, Reserved };

// Why make 4.3 or Ninja 1.11 would read a path of the depfile as another
// path, or as more than a path: a line end (LF or CR) anywhere, a final
// backslash, a character that one of them reads otherwise (anywhere, or only
// at the end), a backslash before a character that is escaped, a '~' at the
// start (a home directory), a name beginning with '.' (a special target or a
// suffix rule), or a name that is one of make's directives.
enum class DepfileProblem {
  None,
  LineEnd,
  FinalBackslash,
  Character,
  FinalCharacter,
  BackslashBefore,
  LeadingTilde,
  DotName,
  Directive,
};

// What made a record incomplete.
enum class IncompleteBy { ListEnds, NotANumber, OutOfRange, TooLong };

// What an incomplete record's fields suggest went wrong: a first field that
// begins with '#' (meant as a comment), a digit where the mode letter
// stands (the letter left out, so that every number moved up a field), a
// name where a number belongs (a field left out before it, or a path split
// at a space).
enum class IncompleteHint { None, CommentLine, ModeLetterMissing, NameForNumber };

// What and where, for the messages that say more than their subject. The
// Shift_JIS form uses only the pixel failures' fields.
struct FailureDetail {
  // The failures that name a pixel: the pixel, its colour (0xRRGGBB), a
  // count (of colours, or a palette entry's index) and the palette file. A
  // refused depth: its bits per pixel in `count`; a BMP header the program
  // does not read: its size in `count`.
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::uint32_t colour = 0;
  std::int64_t count = 0;
  std::string file;
  // A region not a multiple of 8, or outside the picture: the region and
  // the picture's size.
  std::int64_t region_x = 0;
  std::int64_t region_y = 0;
  std::int64_t region_width = 0;
  std::int64_t region_height = 0;
  std::int64_t picture_width = 0;
  std::int64_t picture_height = 0;
  // Missing data: the bytes the record needs the file to hold, and its length.
  std::int64_t needed = 0;
  std::int64_t length = 0;
  // Damage: in which data, the file offset of a bad RLE command (-1 for
  // none), the decoding library's description.
  DamagedData data = DamagedData::Unknown;
  std::int64_t offset = -1;
  std::string text;
  // Not a picture the program reads.
  FileKind kind = FileKind::Unknown;
  // An incomplete record: why, the field (1 to 7) and its word, in `text`.
  IncompleteBy incomplete = IncompleteBy::ListEnds;
  int field = 0;
  IncompleteHint hint = IncompleteHint::None;
  // An array name that cannot be: why, and in `text` the name taken before,
  // or the name the target gives that is refused (empty where the target
  // itself is).
  NameProblem name_problem = NameProblem::NotIdentifier;
  // A path the depfile cannot carry: why, the character in `text`, the
  // depfile in `file`.
  DepfileProblem depfile_problem = DepfileProblem::None;
  // A tile's cell in its region, column and row from 0, for the failures
  // of several palettes.
  std::int64_t cell_column = 0;
  std::int64_t cell_row = 0;
  // A key a line of a job list gives twice: the column where it gave it
  // first, and the line where that is another (0 for the same line).
  std::int64_t first_line = 0;
  std::int64_t first_column = 0;
};

// The detail of a failure that names a pixel.
inline FailureDetail pixel_detail(std::int64_t x, std::int64_t y, std::uint32_t colour = 0, std::int64_t count = 0,
                                  const std::string& file = {}) {
  FailureDetail detail;
  detail.x = x;
  detail.y = y;
  detail.colour = colour;
  detail.count = count;
  detail.file = file;
  return detail;
}

// DataShort, noting the bytes the record needs and the file's length where
// `detail` is not null.
inline Failure data_short(FailureDetail* detail, std::int64_t needed, std::int64_t length) {
  if (detail != nullptr) {
    detail->needed = needed;
    detail->length = length;
  }
  return Failure::DataShort;
}

// CompressedDataDamaged, noting in which data, where and what.
inline Failure damaged(FailureDetail* detail, DamagedData data, std::int64_t offset = -1, const char* text = "") {
  if (detail != nullptr) {
    detail->data = data;
    detail->offset = offset;
    detail->text = text;
  }
  return Failure::CompressedDataDamaged;
}

// A failure and what it is about: the path the message names (the source,
// the output file, or the job list), for RecordIncomplete the number of the
// record, counting from 1, and the details of those that have them.
struct FailureReport {
  Failure failure = Failure::NotAPicture;
  std::string subject;
  long record_number = 0;
  FailureDetail detail = {};
};

}  // namespace tileconv
