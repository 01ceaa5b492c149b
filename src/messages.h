// Every text the program prints about its work, in three forms: the
// Shift_JIS bytes its users know (the default), the same Japanese text in
// UTF-8, and English. The Japanese texts are written as byte escapes so that
// the encoding of this source file cannot change them. Lines end in "\n",
// which the console layer writes as CR LF.
#pragma once

#include <string>

#include "failure.h"

namespace tileconv {

enum class MessageForm { ShiftJis, Utf8, English };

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
