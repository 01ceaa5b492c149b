// Every text the program prints about its work, in three forms: the
// Shift_JIS bytes its users know (the default), the same Japanese text in
// UTF-8, and English. The Japanese texts are written as byte escapes so that
// the encoding of this source file cannot change them. Lines end in "\n",
// which the console layer writes as CR LF.
#pragma once

#include <string>

namespace tileconv {

enum class MessageForm { ShiftJis, Utf8, English };

// What went wrong; each has one message.
enum class Failure {
  JobListMissing,          // "format.txtが見つかりません", naming the job list
  SourceMissing,           // "%sが見つかりません"
  RecordIncomplete,        // "format.txtのN番目のデータが足りません", naming the job list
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
  HeaderDamaged,           // "%s のヘッダが壊れています": the pixel data would begin inside the headers
};

// A failure and what it is about: the path the message names (the source,
// the output file, or the job list), and for RecordIncomplete the number
// of the record, counting from 1.
struct FailureReport {
  Failure failure = Failure::NotABmp;
  std::string subject;
  long record_number = 0;
};

// The one place where a failure becomes its message: the line, "\n"
// included, and the text alone.
std::string message_line(const FailureReport& report, MessageForm form = MessageForm::ShiftJis);
std::string message_text(const FailureReport& report, MessageForm form);

// What a record came to, for the per-record lines of --verbose and --strict.
enum class RecordNote {
  TilesWritten,   // "タイル %d 個を書き込みました" / "tiles written: %d"
  OneBitPicture,  // "1 ビットの画像なのでタイルはありません"
  HighIndices,    // "16 以上の画素値があります"
  NoListing,      // "%sがないので書き込みません": the listing could not be created
};

std::string note_text(RecordNote note, MessageForm form, const std::string& subject = "", long number = 0);

}  // namespace tileconv
