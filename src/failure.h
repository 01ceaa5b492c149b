// Why a record, or a run, did not go as asked: one value per message.
#pragma once

#include <cstdint>
#include <string>

namespace tileconv {

enum class Failure {
  JobListMissing,          // the job list cannot be opened
  SourceMissing,           // a source cannot be opened
  RecordIncomplete,        // the job list ends inside a record, or a field is unreadable
  NotABmp,                 // not a picture the program reads
  Not256Colours,           // a depth or colour type the program does not read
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
  HeaderDamaged,           // the pixel data would begin inside the headers
  PartlyTransparent,       // a pixel neither opaque nor wholly transparent
  TooManyColours,          // a true-colour picture of more than 16 colours
  ColourNotInPalette,      // a pixel's colour that the --palette file lacks
  ColourBeyondSixteen,     // a colour only an entry of index 16 or more holds
};

// Where and what, for the failures that name a pixel: the pixel, its colour
// (0xRRGGBB), a count (of colours, or a palette entry's index) and the
// palette file.
struct FailureDetail {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::uint32_t colour = 0;
  std::int64_t count = 0;
  std::string file;
};

// A failure and what it is about: the path the message names (the source,
// the output file, or the job list), for RecordIncomplete the number of the
// record, counting from 1, and the details of those that have them.
struct FailureReport {
  Failure failure = Failure::NotABmp;
  std::string subject;
  long record_number = 0;
  FailureDetail detail = {};
};

}  // namespace tileconv
