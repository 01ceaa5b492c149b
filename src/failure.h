// Why a record, or a run, did not go as asked: one value per message.
#pragma once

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
};

// A failure and what it is about: the path the message names (the source,
// the output file, or the job list), and for RecordIncomplete the number
// of the record, counting from 1.
struct FailureReport {
  Failure failure = Failure::NotABmp;
  std::string subject;
  long record_number = 0;
};

}  // namespace tileconv
