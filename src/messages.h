// Every message the program prints, as the exact Shift_JIS bytes its users
// know. The texts are written as byte escapes so that the encoding of this
// source file cannot change them. Each ends in "\n", which the console layer
// writes as CR LF.
#pragma once

#include <string>

namespace tileconv::messages {

// "format.txtが見つかりません"
std::string job_list_missing();
// "%sが見つかりません"
std::string source_missing(const std::string& source_path);
// "format.txtの%d番目のデータが足りません": record N of the job list is cut short.
std::string record_incomplete(long record_number);

// "%s は BMP fileではありません"
std::string not_a_bmp(const std::string& source_path);
// "２５６色ではありません"
std::string not_256_colours();
// "画像が８の倍数ではありません"
std::string not_multiple_of_8();

// "%s の範囲が画像からはみ出しています": the region reaches outside the picture.
std::string region_outside(const std::string& source_path);
// "%s のデータが足りません": the file ends before bytes the conversion needs.
std::string data_short(const std::string& source_path);
// "%s の圧縮データが壊れています": the RLE8 pixel data are damaged.
std::string compressed_data_damaged(const std::string& source_path);
// "%s の圧縮形式には対応していません": a compression this program cannot read.
std::string compression_unsupported(const std::string& source_path);
// "%s の出力が大きすぎます": the record's output would exceed 2 GiB.
std::string output_too_large(const std::string& source_path);
// "%s を読み込めません": the file could not be measured or read whole.
std::string cannot_read(const std::string& source_path);
// "%s のメモリが足りません": a block for the record could not be allocated.
std::string out_of_memory(const std::string& source_path);

// "%sを作成できません": an output file could not be created.
std::string cannot_create(const std::string& path);
// "%sに書き込めません": writing or closing an output file failed.
std::string cannot_write(const std::string& path);

}  // namespace tileconv::messages
