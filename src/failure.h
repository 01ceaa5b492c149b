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
  PcxTrueColour,          // a PCX of three planes of 8 bits
  PcxDepthNotRead,        // a PCX of other planes and bits than those read (`planes` of `depth` bits)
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
  CannotPutInPlace,        // a record's file not renamed into place after others were (`replaced` those)
  HeaderDamaged,           // the pixel data would begin inside the headers
  PartlyTransparent,       // a pixel neither opaque nor wholly transparent
  TooManyColours,          // a true-colour picture of more than 16 colours
  ColourNotInPalette,      // a pixel's colour that the --palette file lacks
  ColourBeyondSixteen,     // a colour only an entry of index 16 or more holds
  IndexBeyondColourTable,  // under --palette, a pixel's index that its colour table does not hold
  ColoursBeyondTileDepth,  // a true-colour picture's colours beyond a palette of its tiles' depth (`tile_bits`, `palette_entries`)
  IndexBeyondTileDepth,    // an indexed pixel's index that tiles of fewer bits cannot hold
  TileNumberBeyondField,     // a background's tile numbers beyond its map entry's field (`tile_number` the highest)
  PaletteDiffersFromTileset, // a record's palette not its shared tileset's (`palette_entry` the first entry that differs)
  PaletteNumberBeyondField,  // a palette number beyond its map entry's field
  TilesBeyondFrGrid,         // a tileset beyond what an FR file's grid holds
  // Several palettes: the tile's cell and a pixel of it, with its colour.
  TooManyColoursForPalettes, // a true-colour picture of more than 256 colours where several palettes are asked for
  TileTooManyColours,
  TileTooManyColoursForDepth,  // the same for tiles of fewer than 4 bits (`tile_bits`, `palette_entries` beside colour 0)        // a tile of more colours than a palette holds
  TooManyPalettes,           // tiles that need more palettes than allowed
  NoPackingFound,            // no packing into the palettes allowed found within the search's steps
  TileInNoPalette,           // a tile that no fixed palette holds (`colour` one it lacks)
  SeveralPalettesInFr,       // records of several palettes that share an FR tileset (the subject)
  RegionNotWholeBlocks,      // a region not cut into whole frames or metatiles (`word` the key and its size)
  MapBeyondMapSize,          // a map larger than its map-size= (`word` the two sizes)
  TileMixesBanks,            // palette-banks=yes: a tile of two banks (its cell, `word` the banks, the pixel of the second)
  BanksNeedIndexedPicture,   // palette-banks=yes on a true-colour picture
  BanksWithPaletteFile,      // palette-banks=yes with a palette file (`palette_file`)
  ArrayNameUnusable,       // a listing record's target that cannot name C arrays
  PathNotForDepfile,       // a path that make or Ninja would not read back from the depfile
  // The faults that refuse a job list of a declared format (records/job_list_v2.h),
  // `field` the field and `word` the word:
  JobListUnknownFormat,       // its first line declares a format this program does not read (`word`)
  JobListTooFewFields,        // a record that ends after `field` fields
  JobListNotANumber,          // a number field that is no number
  JobListNumberOutOfRange,    // a number beyond the signed 32-bit range
  JobListFieldTooLong,        // a field or an option longer than kMaxFieldLength
  JobListModeLetterNotAlone,  // a mode letter of more than one byte, or none
  JobListEmptyField,          // a source or target written as ""
  JobListOptionAmongFields,   // an option where one of the seven fields belongs
  JobListExpectedOption,      // a word after the seven fields, or on a set line, that is no option
  JobListUnknownOption,       // an option of a key there is none of (`word`)
  JobListBadOptionValue,      // a value its key does not take, or none where one is needed
  JobListUnterminatedQuote,   // a quoted field that its line ends inside
  JobListTextAfterQuote,      // a closing quote followed by more of its word
  JobListSetWithoutOptions,   // a set line that gives none
  JobListOptionTwice,         // a key its line gives again (`word`; where it gave it first in `first_line`, `first_column`)
  JobListContinuationAtEnd,   // a continuation with no line after it: the list ends there
  // A record's formats that do not go together, found once the list is
  // read (records/record_formats.h):
  JobListFormatOfFrFile,       // an FR record whose own key (`word`) gives other tiles, colours or an attribute map
  JobListPalettesOf8BitTiles,  // palettes= above 1 (`word`, palettes=N) with 8-bit tiles
  JobListFlipWithoutField,     // a tiles= that finds flips (`word`) with no entry field to hold one
  JobListKeysApart,            // keys that do not go together (`word`: "frame-size=16x16 and map-size=32x32")
  JobListMoreFaults,          // the faults beyond the first `faults_listed`, which are not listed
  // Before a run's job list is read, and where nothing on its way catches.
  DirectoryNotEntered,  // a directory of -C that cannot be entered (the subject, quoted as the program quotes)
  Unexpected,           // an exception that no record's way catches (`description` what it says)
  // tileview's: its command line, the files of a run it reads, and what it
  // draws and writes. Their texts are English in every form for now.
  ViewOutOfMemory,               // memory that could not be had
  ViewRecordsOutOfMemory,        // a job list whose records cannot be held
  ViewOptionNeedsCount,          // an option that takes a whole number from 1 to 4096 (the subject)
  ViewOptionNeedsFile,           // an option that takes a file (the subject)
  ViewJobsArguments,             // --jobs without one OUT_DIR
  ViewMapWithJobs,               // --map or --map-width with --jobs
  ViewRunOptionsWithoutJobs,     // -C, -f, -o or --palette without --jobs
  ViewVerdictOptionsWithoutJobs, // --strict, --c-style or --header without --jobs
  ViewSourcesFromWithoutJobs,    // --sources-from without --jobs
  ViewMapWithoutWidth,           // --map without --map-width
  ViewMapOptionsAlone,           // the map options without --jobs or --map
  ViewPictureArguments,          // neither IN.fr OUT nor output.txt NAME OUT
  ViewPictureNameUnknown,        // a picture's name that ends in neither .png nor .bmp (the subject)
  ViewTileBaseBeyondField,       // --tile-base beyond the map entry's field (`base`, `field_limit`)
  ViewPaletteBaseBeyondField,    // --palette-base beyond the map entry's field (`base`, `field_limit`)
  ViewPictureReplacesInput,      // a picture that would replace the file it is drawn from (`input`)
  ViewPageReplacesInput,         // a page that would replace a file of the run
  ViewDirectoryNotCreated,       // the page's directory that cannot be made
  ViewDrawingReplacesInput,      // a drawing that would replace a file of the run: not drawn
  ViewRegionTooLarge,            // a source's region beyond what tileview draws (`picture_width` x `picture_height`)
  ViewPictureTooLarge,           // tiles that would draw a picture beyond what tileview writes
  ViewNoTilesToDraw,             // tiles, none
  ViewAcrossOrScaleZero,         // tiles drawn 0 across or at scale 0
  ViewEncoderOutOfMemory,        // a PNG encoder that cannot be had
  ViewPngNotEncoded,             // the PNG encoder's failure (`description`)
  ViewInputTooLarge,             // an input beyond the 1 GiB tileview reads
  ViewNoListing,                 // no listing where the run wrote one
  ViewListingNotRead,            // a listing that cannot be read to its end
  ViewNoArrayInListing,          // a listing without the array pal_NAME or NAME (the subject)
  ViewNoArraysForRecord,         // a listing whose next arrays are not the record's
  ViewNoListingArray,            // a listing without a record's map or palette map array (the subject)
  ViewNoListingTileset,          // a listing without a shared tileset's arrays (the subject)
  ViewListingArrayLength,        // an array that holds other than the words it declares (`words`, `words_declared`)
  ViewListingMalformedNumber,    // a listing's number that is none (`word`)
  ViewListingNumberBeyondType,   // a listing's number beyond its array's C type (`word`, `c_type`)
  ViewListingLineUnknown,        // a line of a listing that is none of an array's (`word`)
  ViewListingArrayNotClosed,     // an array that the listing ends inside
  ViewPaletteArrayLength,        // a palette array of other than 16 words (`words`)
  ViewPalettesArrayLength,       // a palettes array of more than 16 words, not 16 for each of up to 16
  ViewTileArrayLength,           // a tile array not of whole tiles (`words`)
  ViewNoFrFile,                  // no FR file where the run wrote one
  ViewFrFileEmpty,               // an FR file that the run left empty
  ViewTilesetEmpty,              // a shared FR tileset that the run left empty
  ViewFrFileTooShort,            // an FR file shorter than its header and palette (`file_length`, `needed`)
  ViewFrFileNotRead,             // an FR file that cannot be read
  ViewFrFileNoMagic,             // an FR file that does not begin with "FRBM"
  ViewFrFileSizeField,           // an FR file whose size field is not its length's (`size_field`, `file_length`)
  ViewFrFileTilesBeyondData,     // an FR header of more tiles than its data block holds (`tiles`, `block_bytes`)
  ViewFrTileCountsWrapped,       // a warning: an FR header whose tile counts wrapped (`block_bytes`, `tiles`)
  ViewNoMapFile,                 // no map file where the run wrote one
  ViewMapFileLength,             // a map file not of whole entries (`file_length`, `entry_bytes`)
  ViewNoPalettesFile,            // no palettes file beside an FR file of several palettes
  ViewPalettesFileLength,        // a palettes file not of 1 to 16 palettes (`file_length`)
  ViewNoPaletteMapFile,          // no palette map where one is asked for
  ViewMapNotOnePerCell,          // a map of other than one entry a cell (`entries`)
  ViewMapNotWholeRows,           // a map whose entries are no whole rows (`entries`, `map_width`)
  ViewMapEntryTileMissing,       // a map entry that names a tile the tileset lacks
  ViewMapEntryPaletteMissing,    // a map entry that names a palette the tileset lacks
  ViewPaletteMapNotOnePerTile,   // a palette map of other than one entry a tile (`entries`, `tiles`)
  ViewPaletteMapPaletteMissing,  // a palette map that names a palette there is none of
  ViewNoTilesFile,               // no binary tiles file where one is asked for
  ViewTilesFileLength,           // a tiles file not of whole tiles (`file_length`, `needed`: a tile's bytes)
  ViewColourWordsFileLength,     // a binary palettes file not of whole palettes (`file_length`, `needed`, `palettes`)
  ViewNoAttrMapFile,             // no attribute map where one is asked for
  ViewAttrMapNotOnePerEntry,     // an attribute map of other than one entry a map entry (`entries`, `needed`)
  ViewAttrMapWithoutMap,         // --attr-map without --map
  ViewPalettesOutWithListing,    // --palettes-out with a listing, whose palettes are its arrays
  ViewMachinePaletteArrayLength, // a machine's palette array not of whole palettes (`words`, `needed`, `palettes`)
  ViewMachineTileArrayLength,    // a machine's tile array not of whole tiles (`words`, `entry_bytes`, `needed`)
  ViewMapNotOfItsSize,           // a sheet's map of other than the entries it was written as (`entries`, `needed`)
  ViewMetatilesNotWhole,         // a metatile table not of whole metatiles (`entries`, `needed`: a metatile's)
  ViewMapEntryMetatileMissing,   // a map entry that names a metatile the table lacks (`map_entry`, `tile_number`, `tiles`)
  ViewStreamDamaged,             // a compressed array or file that does not decompress (`word`: compress='s kind, `description`: why)
  ViewDecompressedLength,        // data decompressed into no whole entries (`file_length`, `entry_bytes`)
  ViewStreamElementBeyondUnit,   // a compressed array's element beyond its c-unit (`word`, `c_type`)
};

// What the first bytes of a file that is no picture the program reads show
// it to be; Bmp for a BMP whose header the program does not read,
// BmpCutShort for one that ends inside its header.
enum class FileKind { Unknown, Empty, Jpeg, Tiff, WebP, Qoi, Bmp, BmpCutShort };

// The data in which damage was found.
enum class DamagedData { Unknown, Rle, Png, Gif, Pcx };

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

// What and where, for the messages that say more than their subject: each
// fact in a field of its own, which the texts name (`fill`,
// src/messages.cpp). The Shift_JIS form uses only the pixel failures'
// fields.
struct FailureDetail {
  // A pixel the failure names: where it is in the picture, and its colour
  // (0xRRGGBB).
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::uint32_t colour = 0;
  // That pixel's index into its colour table, where the index is the fault.
  std::int64_t pixel_index = 0;
  // The colours of a picture, or of a tile besides its colour 0.
  std::int64_t colours = 0;
  // The palette file a message names (--palette, or a record's palette=).
  std::string palette_file;
  // An entry of a palette, by its index; where a record's palette is not
  // its shared tileset's, the two words of that entry and the tileset.
  std::int64_t palette_entry = 0;
  std::string entry_words;
  std::string tileset;
  // Not a picture the program reads: what its first bytes show it to be,
  // and for a BMP header the program does not read, the header's size.
  FileKind kind = FileKind::Unknown;
  std::int64_t header_size = 0;
  // A depth the program does not convert: its bits per pixel (a PCX's per
  // plane, and its planes).
  std::int64_t depth = 0;
  std::int64_t planes = 0;
  // A region not a multiple of 8, or outside the picture: the region and
  // the picture's size. tileview: the size of a picture it would draw.
  std::int64_t region_x = 0;
  std::int64_t region_y = 0;
  std::int64_t region_width = 0;
  std::int64_t region_height = 0;
  std::int64_t picture_width = 0;
  std::int64_t picture_height = 0;
  // Missing data: the bytes the record needs the file to hold, and the
  // bytes it holds.
  std::int64_t needed = 0;
  // Tiles of fewer bits than a pixel needs: their bits, and the entries of
  // their palette.
  std::int64_t tile_bits = 0;
  std::int64_t palette_entries = 0;
  std::int64_t file_length = 0;
  // Damage: in which data, the file offset of a bad RLE command (-1 for
  // none), and what the decoding library (or any other that failed) says.
  DamagedData data = DamagedData::Unknown;
  std::int64_t offset = -1;
  std::string description;
  // An incomplete record, or a fault of a job list of a declared format:
  // why, the field (1 to 7), the word of the list it is about (for a bad
  // option value with the values its key takes), and the hint.
  IncompleteBy incomplete = IncompleteBy::ListEnds;
  int field = 0;
  std::string word;
  IncompleteHint hint = IncompleteHint::None;
  // A key a line of a job list gives twice: the column where it gave it
  // first, and the line where that is another (0 for the same line).
  std::int64_t first_line = 0;
  std::int64_t first_column = 0;
  // The faults of a job list that its message lists, where there are more.
  std::int64_t faults_listed = 0;
  // An array name that cannot be: why, and the name taken before, or the
  // name the target gives that is refused (empty where the target itself
  // is).
  NameProblem name_problem = NameProblem::NotIdentifier;
  std::string name;
  // A path the depfile cannot carry: why, the character, and the depfile.
  DepfileProblem depfile_problem = DepfileProblem::None;
  std::string character;
  std::string depfile;
  // A tile's cell in its region, column and row from 0, for the failures
  // of several palettes; the fewest palettes its tiles need as far as is
  // known, and the palettes allowed.
  std::int64_t cell_column = 0;
  std::int64_t cell_row = 0;
  std::int64_t palettes_needed = 0;
  std::int64_t palettes_allowed = 0;
  // A background: a tile number of its map (the highest), a palette number
  // of its map, and the most that the map entry's field holds; the tiles
  // of a tileset, and the most an FR tileset holds.
  std::int64_t tile_number = 0;
  std::int64_t palette_number = 0;
  std::int64_t field_limit = 0;
  std::int64_t tiles = 0;
  std::int64_t most_tiles = 0;
  // The files of a record already renamed into place, where a later one
  // could not be.
  std::string replaced;
  // tileview: the file a picture would replace; a --tile-base or
  // --palette-base; a map's entries, an entry's index in it and its bytes,
  // and its cells across; the palettes there are; an FR file's size field
  // and the bytes of its data block; a listing's line, the words an array
  // holds and those it declares, and its C type.
  std::string input;
  std::int64_t base = 0;
  std::int64_t entries = 0;
  std::int64_t map_entry = 0;
  std::int64_t entry_bytes = 0;
  std::int64_t map_width = 0;
  std::int64_t palettes = 0;
  std::int64_t size_field = 0;
  std::int64_t block_bytes = 0;
  std::int64_t listing_line = 0;
  std::int64_t words = 0;
  std::int64_t words_declared = 0;
  std::string c_type;
};

// The detail of a failure that names a pixel.
inline FailureDetail pixel_detail(std::int64_t x, std::int64_t y, std::uint32_t colour = 0) {
  FailureDetail detail;
  detail.x = x;
  detail.y = y;
  detail.colour = colour;
  return detail;
}

// DataShort, noting the bytes the record needs and the file's length where
// `detail` is not null.
inline Failure data_short(FailureDetail* detail, std::int64_t needed, std::int64_t length) {
  if (detail != nullptr) {
    detail->needed = needed;
    detail->file_length = length;
  }
  return Failure::DataShort;
}

// CompressedDataDamaged, noting in which data, where and what.
inline Failure damaged(FailureDetail* detail, DamagedData data, std::int64_t offset = -1, const char* text = "") {
  if (detail != nullptr) {
    detail->data = data;
    detail->offset = offset;
    detail->description = text;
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
