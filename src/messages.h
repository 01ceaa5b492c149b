// Every message the program prints, as the exact Shift_JIS bytes its users
// know. The texts are written as byte escapes so that the encoding of this
// source file cannot change them. Each line ends in "\n", which the console
// layer writes as CR LF.
#pragma once

#include <string>

namespace tileconv {

// What went wrong; each has one message.
enum class Failure {
  JobListMissing,          // "format.txtが見つかりません"
  SourceMissing,           // "%sが見つかりません"
  RecordIncomplete,        // "format.txtのN番目のデータが足りません"
  NotABmp,                 // "%s は BMP fileではありません"
  Not256Colours,           // "２５６色ではありません"
  NotMultipleOf8,          // "画像が８の倍数ではありません"
  RegionOutside,           // "%s の範囲が画像からはみ出しています"
  DataShort,               // "%s のデータが足りません"
  CompressionUnsupported,  // "%s の圧縮形式には対応していません"
  CompressedDataDamaged,   // "%s の圧縮データが壊れています"
  OutputTooLarge,          // "%s の出力が大きすぎます"
  CannotRead,              // "%s を読み込めません"
  OutOfMemory,             // "%s のメモリが足りません"
  CannotCreate,            // "%sを作成できません"
  CannotWrite,             // "%sに書き込めません"
};

// A failure and what it is about: the path the message names (the source,
// the output file, or the job list), and for RecordIncomplete the number
// of the record, counting from 1.
struct FailureReport {
  Failure failure = Failure::NotABmp;
  std::string subject;
  long record_number = 0;
};

// The one place where a failure becomes its message line, "\n" included.
std::string message_line(const FailureReport& report);

}  // namespace tileconv
