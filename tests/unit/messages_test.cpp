#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "bmp_builder.h"
#include "messages.h"

namespace tileconv {
namespace {

using test::from_hex;
using test::to_bytes;

std::string line(Failure failure, const std::string& subject = "%s", long record_number = 0) {
  return message_line({failure, subject, record_number});
}

TEST(Messages, MessagesOfTheChecksAndDriverAreExactShiftJis) {
  EXPECT_EQ(to_bytes(line(Failure::JobListMissing, "format.txt")),
            from_hex("66 6F 72 6D 61 74 2E 74 78 74 82 AA 8C A9 82 C2 82 A9 82 E8 82 DC 82 B9 82 F1 0A"));
  EXPECT_EQ(to_bytes(line(Failure::SourceMissing)),
            from_hex("25 73 82 AA 8C A9 82 C2 82 A9 82 E8 82 DC 82 B9 82 F1 0A"));
  EXPECT_EQ(to_bytes(line(Failure::NotAPicture)),
            from_hex("25 73 20 82 CD 20 42 4D 50 20 66 69 6C 65 82 C5 82 CD 82 A0 82 E8 82 DC 82 B9 82 F1 0A"));
  EXPECT_EQ(to_bytes(line(Failure::DepthNotRead)),
            from_hex("82 51 82 54 82 55 90 46 82 C5 82 CD 82 A0 82 E8 82 DC 82 B9 82 F1 0A"));
  EXPECT_EQ(to_bytes(line(Failure::NotMultipleOf8)),
            from_hex("89 E6 91 9C 82 AA 82 57 82 CC 94 7B 90 94 82 C5 82 CD 82 A0 82 E8 82 DC 82 B9 82 F1 0A"));
}

TEST(Messages, OwnMessagesAreShiftJisAndNameTheFile) {
  struct Case {
    std::string message;
    std::string hex;
  };
  const Case cases[] = {
      {line(Failure::RecordIncomplete, "format.txt", 12),
       "66 6F 72 6D 61 74 2E 74 78 74 82 CC 31 32 94 D4 96 DA 82 CC 83 66 81 5B 83 5E 82 AA 91 AB 82 E8 82 DC 82 B9 "
       "82 F1 0A"},
      {line(Failure::RegionOutside, "a"), "61 20 82 CC 94 CD 88 CD 82 AA 89 E6 91 9C 82 A9 82 E7 82 CD 82 DD 8F 6F 82 "
                                          "B5 82 C4 82 A2 82 DC 82 B7 0A"},
      {line(Failure::DataShort, "a"), "61 20 82 CC 83 66 81 5B 83 5E 82 AA 91 AB 82 E8 82 DC 82 B9 82 F1 0A"},
      {line(Failure::CompressedDataDamaged, "a"), "61 20 82 CC 88 B3 8F 6B 83 66 81 5B 83 5E 82 AA 89 F3 82 EA 82 C4 "
                                                  "82 A2 82 DC 82 B7 0A"},
      {line(Failure::CompressionUnsupported, "a"), "61 20 82 CC 88 B3 8F 6B 8C 60 8E AE 82 C9 82 CD 91 CE 89 9E 82 B5 "
                                                   "82 C4 82 A2 82 DC 82 B9 82 F1 0A"},
      {line(Failure::OutputTooLarge, "a"), "61 20 82 CC 8F 6F 97 CD 82 AA 91 E5 82 AB 82 B7 82 AC 82 DC 82 B7 0A"},
      {line(Failure::CannotRead, "a"), "61 20 82 F0 93 C7 82 DD 8D 9E 82 DF 82 DC 82 B9 82 F1 0A"},
      {line(Failure::OutOfMemory, "a"), "61 20 82 CC 83 81 83 82 83 8A 82 AA 91 AB 82 E8 82 DC 82 B9 82 F1 0A"},
      {line(Failure::CannotCreate, "a"), "61 82 F0 8D EC 90 AC 82 C5 82 AB 82 DC 82 B9 82 F1 0A"},
      {line(Failure::CannotWrite, "a"), "61 82 C9 8F 91 82 AB 8D 9E 82 DF 82 DC 82 B9 82 F1 0A"},
  };
  for (const Case& c : cases) EXPECT_EQ(to_bytes(c.message), from_hex(c.hex)) << c.message;
}

FailureDetail region_detail() {
  FailureDetail detail;
  detail.region_x = 8;
  detail.region_y = 4;
  detail.region_width = 12;
  detail.region_height = 8;
  detail.picture_width = 16;
  detail.picture_height = 8;
  return detail;
}

template <typename Set>
FailureDetail with(Set set) {
  FailureDetail detail;
  set(detail);
  return detail;
}

// An array name refused: why, and the name of the target's in `name`.
FailureDetail name_detail(NameProblem problem, const std::string& name = "") {
  FailureDetail detail;
  detail.name_problem = problem;
  detail.name = name;
  return detail;
}

// Every message in the UTF-8 and English forms, and each of the texts that
// the detail picks: what and where.
TEST(Messages, UtfEightAndEnglishFormsSayWhatAndWhere) {
  struct Case {
    Failure failure;
    FailureDetail detail;
    std::string utf8;
    std::string english;
  };
  // This file is UTF-8, so the Japanese texts here are UTF-8 bytes.
  const Case cases[] = {
      {Failure::JobListMissing, {}, "ジョブリスト a が見つかりません", "job list a not found"},
      {Failure::SourceMissing, {}, "a が見つかりません。ここで実行を終えます", "a not found; the run stops here"},
      {Failure::RecordIncomplete, with([](FailureDetail& d) { d.field = 3; }),
       "レコードが不完全です：ジョブリストが 7 項目のうち 3 番目の後で終わっています",
       "the record is incomplete: the job list ends after field 3 of 7"},
      {Failure::RecordIncomplete, with([](FailureDetail& d) {
         d.incomplete = IncompleteBy::NotANumber;
         d.field = 5;
         d.word = "sixteen";
       }),
       "レコードが不完全です：5 番目の項目「sixteen」は数ではありません",
       "the record is incomplete: field 5, 'sixteen', is not a number"},
      {Failure::RecordIncomplete, with([](FailureDetail& d) {
         d.incomplete = IncompleteBy::OutOfRange;
         d.field = 4;
         d.word = "99999999999";
       }),
       "レコードが不完全です：4 番目の項目「99999999999」は符号付き 32 ビットの範囲外です",
       "the record is incomplete: field 4, '99999999999', is outside the signed 32-bit range"},
      {Failure::RecordIncomplete, with([](FailureDetail& d) {
         d.incomplete = IncompleteBy::TooLong;
         d.field = 1;
       }),
       "レコードが不完全です：1 番目の項目が 32 KiB を超えています",
       "the record is incomplete: field 1 is longer than 32 KiB"},
      {Failure::NotAPicture, {}, "a は tileconv が読める画像（BMP、PNG、GIF、PCX）ではありません",
       "a is not a picture that tileconv reads (BMP, PNG, GIF or PCX)"},
      {Failure::NotAPicture, with([](FailureDetail& d) { d.kind = FileKind::Empty; }),
       "a は空のファイルで、tileconv が読める画像（BMP、PNG、GIF、PCX）ではありません",
       "a is empty, not a picture that tileconv reads (BMP, PNG, GIF or PCX)"},
      {Failure::NotAPicture, with([](FailureDetail& d) { d.kind = FileKind::Jpeg; }),
       "a は JPEG ファイルで、tileconv が読める画像（BMP、PNG、GIF、PCX）ではありません",
       "a is a JPEG file, not a picture that tileconv reads (BMP, PNG, GIF or PCX)"},
      {Failure::NotAPicture, with([](FailureDetail& d) { d.kind = FileKind::Tiff; }),
       "a は TIFF ファイルで、tileconv が読める画像（BMP、PNG、GIF、PCX）ではありません",
       "a is a TIFF file, not a picture that tileconv reads (BMP, PNG, GIF or PCX)"},
      {Failure::NotAPicture, with([](FailureDetail& d) { d.kind = FileKind::WebP; }),
       "a は WebP ファイルで、tileconv が読める画像（BMP、PNG、GIF、PCX）ではありません",
       "a is a WebP file, not a picture that tileconv reads (BMP, PNG, GIF or PCX)"},
      {Failure::NotAPicture, with([](FailureDetail& d) { d.kind = FileKind::Qoi; }),
       "a は QOI ファイルで、tileconv が読める画像（BMP、PNG、GIF、PCX）ではありません",
       "a is a QOI file, not a picture that tileconv reads (BMP, PNG, GIF or PCX)"},
      {Failure::NotAPicture, with([](FailureDetail& d) {
         d.kind = FileKind::Bmp;
         d.header_size = 20;
       }),
       "a は BMP ファイルですが、そのヘッダ（20 バイト）は tileconv では読めません",
       "a is a BMP file whose header (of 20 bytes) tileconv does not read"},
      {Failure::NotAPicture, with([](FailureDetail& d) { d.kind = FileKind::BmpCutShort; }),
       "a は BMP ファイルですが、ヘッダの途中で終わっています", "a is a BMP file that ends inside its header"},
      {Failure::DepthNotRead, with([](FailureDetail& d) { d.depth = 16; }),
       "a は 16 ビットの BMP で、tileconv では読めません（読めるのは 1、4、8、24、32 ビットの BMP と PNG、GIF です）",
       "a is a 16-bit BMP, which tileconv does not read (it reads BMPs of 1, 4, 8, 24 and 32 bits, PNG and GIF)"},
      {Failure::NotMultipleOf8, region_detail(), "a の範囲 8,4 12×8 の幅と高さが８の倍数ではありません",
       "the region 8,4 12x8 of a is not a multiple of 8 wide and high"},
      {Failure::RegionOutside, region_detail(), "a の範囲 8,4 12×8 が 16×8 の画像からはみ出しています",
       "the region 8,4 12x8 of a reaches outside the picture, which is 16x8"},
      {Failure::DataShort, with([](FailureDetail& d) {
         d.needed = 1206;
         d.file_length = 1142;
       }),
       "a のデータが足りません：1206 バイト必要ですが、ファイルは 1142 バイトです",
       "a ends before the data the record needs: it needs 1206 bytes, the file holds 1142"},
      {Failure::CompressionUnsupported, {}, "a の圧縮形式には対応していません", "the compression of a is not supported"},
      {Failure::CompressedDataDamaged, {}, "a の圧縮データが壊れています", "the compressed data of a are damaged"},
      {Failure::CompressedDataDamaged, with([](FailureDetail& d) {
         d.data = DamagedData::Rle;
         d.offset = 1080;
       }),
       "a の RLE データが壊れています：1080 バイト目の命令が画像からはみ出すか、データの途中で終わっています",
       "the RLE data of a are damaged: the command at byte 1080 leaves the picture or the data end inside it"},
      {Failure::CompressedDataDamaged, with([](FailureDetail& d) {
         d.data = DamagedData::Png;
         d.description = "invalid CRC";
       }),
       "a の PNG データが壊れています：invalid CRC", "the PNG data of a are damaged: invalid CRC"},
      {Failure::CompressedDataDamaged, with([](FailureDetail& d) {
         d.data = DamagedData::Gif;
         d.description = "Image is defective, decoding aborted";
       }),
       "a の GIF データが壊れています：Image is defective, decoding aborted",
       "the GIF data of a are damaged: Image is defective, decoding aborted"},
      {Failure::OutputTooLarge, {}, "a の出力が大きすぎます", "the output for a is too large"},
      {Failure::CannotRead, {}, "a を読み込めません", "cannot read a"},
      {Failure::OutOfMemory, {}, "a のメモリが足りません", "not enough memory for a"},
      {Failure::CannotCreate, {}, "aを作成できません", "cannot create a"},
      {Failure::CannotWrite, {}, "aに書き込めません", "cannot write a"},
      {Failure::ArrayNameUnusable, {}, "a は C の識別子ではないので配列名に使えません",
       "the array name a is not a C identifier"},
      {Failure::ArrayNameUnusable, name_detail(NameProblem::Keyword), "a は C か C++ のキーワードなので配列名に使えません",
       "the array name a is a C or C++ keyword"},
      {Failure::ArrayNameUnusable, name_detail(NameProblem::Taken, "pal_a"),
       "a は前のレコードの名前 pal_a と重なるので配列名に使えません",
       "the array name a clashes with the name pal_a of an earlier record"},
      {Failure::ArrayNameUnusable, name_detail(NameProblem::IncludeGuard),
       "a はヘッダのインクルードガードなので配列名に使えません", "the array name a is the header's include guard"},
      {Failure::ArrayNameUnusable, name_detail(NameProblem::IncludeGuard, "a_TILES"),
       "a から作られる名前 a_TILES はヘッダのインクルードガードなので配列名に使えません",
       "the array name a gives a_TILES, which is the header's include guard"},
      {Failure::ArrayNameUnusable, name_detail(NameProblem::PredefinedMacro),
       "a は C か C++ があらかじめ定義するマクロなので配列名に使えません",
       "the array name a is a macro C or C++ predefines"},
      {Failure::ArrayNameUnusable, name_detail(NameProblem::PredefinedMacro, "a_WORDS"),
       "a から作られる名前 a_WORDS は C か C++ があらかじめ定義するマクロなので配列名に使えません",
       "the array name a gives a_WORDS, which is a macro C or C++ predefines"},
      {Failure::ArrayNameUnusable, name_detail(NameProblem::Reserved),
       "a はコンパイラのために予約された名前なので配列名に使えません", "the array name a is reserved for the compiler"},
      {Failure::ArrayNameUnusable, name_detail(NameProblem::Reserved, "pal__a"),
       "a から作られる名前 pal__a はコンパイラのために予約された名前なので配列名に使えません",
       "the array name a gives pal__a, which is reserved for the compiler"},
  };
  for (const Case& c : cases) {
    const FailureReport report{c.failure, "a", 12, c.detail};
    EXPECT_EQ(message_line(report, MessageForm::Utf8), c.utf8 + "\n");
    EXPECT_EQ(message_line(report, MessageForm::English), c.english + "\n");
    EXPECT_EQ(message_text(report, MessageForm::English), c.english);
  }
}

// The detail never changes the Shift_JIS form.
TEST(Messages, DetailsLeaveTheShiftJisFormAsItWas) {
  FailureDetail detail = region_detail();
  detail.kind = FileKind::Jpeg;
  detail.data = DamagedData::Png;
  detail.description = "x";
  detail.word = "x";
  detail.name = "x";
  detail.incomplete = IncompleteBy::NotANumber;
  detail.name_problem = NameProblem::Reserved;
  for (const Failure failure : {Failure::NotAPicture, Failure::RegionOutside, Failure::CompressedDataDamaged,
                                Failure::RecordIncomplete, Failure::NotMultipleOf8, Failure::ArrayNameUnusable}) {
    EXPECT_EQ(message_line({failure, "a", 12, detail}), message_line({failure, "a", 12})) << static_cast<int>(failure);
  }
}

// Each reason a path cannot go into the depfile has its own text in each
// form, the Shift_JIS text the UTF-8 one's bytes, and every one names the
// depfile, the path and, where there is one, the character.
TEST(Messages, EveryReasonADepfileIsNotWrittenInEveryForm) {
  std::vector<std::string> english_texts;
  for (const DepfileProblem problem :
       {DepfileProblem::LineEnd, DepfileProblem::FinalBackslash, DepfileProblem::Character,
        DepfileProblem::FinalCharacter, DepfileProblem::BackslashBefore, DepfileProblem::LeadingTilde,
        DepfileProblem::DotName, DepfileProblem::Directive}) {
    SCOPED_TRACE(static_cast<int>(problem));
    FailureDetail detail;
    detail.depfile_problem = problem;
    detail.character = "'@'";
    detail.depfile = "deps.d";
    const FailureReport report{Failure::PathNotForDepfile, "some/path", 0, detail};
    const std::string sjis = message_text(report, MessageForm::ShiftJis);
    const std::string utf8 = message_text(report, MessageForm::Utf8);
    const std::string english = message_text(report, MessageForm::English);
    std::string sjis_as_utf8;
    ASSERT_TRUE(platform::shift_jis_to_utf8(sjis, sjis_as_utf8));
    EXPECT_EQ(sjis_as_utf8, utf8);
    for (const std::string& text : {utf8, english}) {
      EXPECT_NE(text.find("deps.d"), std::string::npos) << text;
      EXPECT_NE(text.find("some/path"), std::string::npos) << text;
      const bool names_a_character = problem == DepfileProblem::Character ||
                                     problem == DepfileProblem::FinalCharacter ||
                                     problem == DepfileProblem::BackslashBefore;
      EXPECT_EQ(text.find("'@'") != std::string::npos, names_a_character) << text;
    }
    EXPECT_EQ(std::find(english_texts.begin(), english_texts.end(), english), english_texts.end()) << english;
    english_texts.push_back(english);
  }
}

// The form each system setting gives.
TEST(Messages, TheSystemsLanguageChoosesTheForm) {
  struct Case {
    std::string locale;
    unsigned code_page;
    MessageForm form;
  };
  const Case cases[] = {
      {"ja_JP.UTF-8", 0, MessageForm::Utf8},      {"ja_JP.utf8", 0, MessageForm::Utf8},
      {"ja.UTF-8", 0, MessageForm::Utf8},         {"ja_JP.UTF-8@cjknarrow", 0, MessageForm::Utf8},
      {"ja_JP.SJIS", 0, MessageForm::ShiftJis},   {"ja_JP.sjis", 0, MessageForm::ShiftJis},
      {"ja_JP.Shift_JIS", 0, MessageForm::ShiftJis}, {"ja_JP.CP932", 0, MessageForm::ShiftJis},
      {"ja_JP.Windows-31J", 0, MessageForm::ShiftJis}, {"ja_JP.eucJP", 0, MessageForm::English},
      {"ja_JP", 0, MessageForm::English},         {"ja", 0, MessageForm::English},
      {"en_US.UTF-8", 0, MessageForm::English},   {"de_DE.SJIS", 0, MessageForm::English},
      {"C", 0, MessageForm::English},             {"POSIX", 0, MessageForm::English},
      {"C.UTF-8", 0, MessageForm::English},       {"", 0, MessageForm::English},
      {"jam.UTF-8", 0, MessageForm::English},     {"", 932, MessageForm::ShiftJis},
      {"", 1252, MessageForm::English},           {"", 65001, MessageForm::English},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(form_of({c.locale, c.code_page}), c.form) << c.locale << " " << c.code_page;
  }
}

// The messages that name a pixel, a colour, a count and the palette file.
TEST(Messages, PixelMessagesInEveryForm) {
  struct Case {
    Failure failure;
    std::string utf8;
    std::string english;
  };
  const Case cases[] = {
      {Failure::PartlyTransparent, "a の (7, 9) の画素は半透明です",
       "pixel (7, 9) of a is partly transparent, which tiles cannot show"},
      {Failure::TooManyColours, "a は 18 色あり１６色を超えています（１７色目の #0A0B0C は (7, 9) にあります）",
       "a has 18 colours, more than the 16 of a palette: the first beyond 16 is #0A0B0C, at (7, 9)"},
      {Failure::ColourNotInPalette, "a の (7, 9) の色 #0A0B0C はパレット p.gpl にありません",
       "the colour #0A0B0C at (7, 9) of a is not in the palette p.gpl"},
      {Failure::ColourBeyondSixteen, "a の (7, 9) の色 #0A0B0C はパレット p.gpl の 18 番で１６色の外です",
       "the colour #0A0B0C at (7, 9) of a is entry 18 of the palette p.gpl, beyond the 16 that tiles use"},
  };
  FailureDetail detail = pixel_detail(7, 9, 0x0A0B0C);
  detail.colours = 18;
  detail.palette_entry = 18;
  detail.palette_file = "p.gpl";
  for (const Case& c : cases) {
    const FailureReport report{c.failure, "a", 0, detail};
    EXPECT_EQ(message_text(report, MessageForm::Utf8), c.utf8);
    EXPECT_EQ(message_text(report, MessageForm::English), c.english);
  }
  EXPECT_EQ(to_bytes(message_line({Failure::PartlyTransparent, "a", 0, pixel_detail(7, 9)})),
            from_hex("61 20 82 CC 20 28 37 2C 20 39 29 20 82 CC 89 E6 91 66 82 CD 94 BC 93 A7 96 BE 82 C5 82 B7 0A"));
}

TEST(Messages, SubjectsAreNotReadAsTemplates) {
  EXPECT_EQ(message_text({Failure::SourceMissing, "%s%d.bmp"}, MessageForm::English),
            "%s%d.bmp not found; the run stops here");
  FailureDetail word;
  word.incomplete = IncompleteBy::NotANumber;
  word.field = 3;
  word.word = "%s%t";
  EXPECT_EQ(message_text({Failure::RecordIncomplete, "a", 1, word}, MessageForm::English),
            "the record is incomplete: field 3, '%s%t', is not a number");
}

// Every text of every failure and note, in every form and for every detail
// that picks among texts, fills in each of its fields: a field that a text
// names and the detail lacks would be shown as written, "%n" or
// "%{colours}".
TEST(Messages, EveryTextNamesOnlyFieldsTheDetailHas) {
  std::vector<FailureDetail> details(1);
  const auto add = [&](auto set) {
    FailureDetail detail;
    set(detail);
    details.push_back(detail);
  };
  for (const IncompleteBy by : {IncompleteBy::NotANumber, IncompleteBy::OutOfRange, IncompleteBy::TooLong}) {
    add([&](FailureDetail& d) { d.incomplete = by; });
  }
  for (const IncompleteHint hint :
       {IncompleteHint::CommentLine, IncompleteHint::ModeLetterMissing, IncompleteHint::NameForNumber}) {
    add([&](FailureDetail& d) { d.hint = hint; });
  }
  add([](FailureDetail& d) { d.first_line = 2; });
  for (const FileKind kind : {FileKind::Empty, FileKind::Jpeg, FileKind::Tiff, FileKind::WebP, FileKind::Qoi,
                              FileKind::Bmp, FileKind::BmpCutShort}) {
    add([&](FailureDetail& d) { d.kind = kind; });
  }
  for (const DamagedData data : {DamagedData::Rle, DamagedData::Png, DamagedData::Gif}) {
    add([&](FailureDetail& d) { d.data = data; });
  }
  for (const NameProblem problem : {NameProblem::NotIdentifier, NameProblem::Keyword, NameProblem::Taken,
                                    NameProblem::IncludeGuard, NameProblem::PredefinedMacro, NameProblem::Reserved}) {
    add([&](FailureDetail& d) { d.name_problem = problem; });
    add([&](FailureDetail& d) {
      d.name_problem = problem;
      d.name = "given";
    });
  }
  for (const DepfileProblem problem :
       {DepfileProblem::LineEnd, DepfileProblem::FinalBackslash, DepfileProblem::Character,
        DepfileProblem::FinalCharacter, DepfileProblem::BackslashBefore, DepfileProblem::LeadingTilde,
        DepfileProblem::DotName, DepfileProblem::Directive}) {
    add([&](FailureDetail& d) { d.depfile_problem = problem; });
  }
  const RecordNote notes[] = {
      RecordNote::TilesWritten, RecordNote::OneBitPicture,     RecordNote::HighIndices,
      RecordNote::HighIndexWarning, RecordNote::TransparentHighIndexWarning, RecordNote::NoListing,
      RecordNote::ModeLetter,   RecordNote::WideRegion,        RecordNote::NoTiles,
      RecordNote::Removed,      RecordNote::FoundAs,           RecordNote::FrNeedsLowerCase,
      RecordNote::PalettesUsed, RecordNote::Colour0OfIndexedPicture, RecordNote::Colour0OfPaletteFile,
      RecordNote::FrKeptItsFormat,
  };
  for (const MessageForm form : {MessageForm::ShiftJis, MessageForm::Utf8, MessageForm::English}) {
    for (int value = 0; value <= static_cast<int>(Failure::ViewStreamElementBeyondUnit); ++value) {
      const auto failure = static_cast<Failure>(value);
      for (const FailureDetail& detail : details) {
        const FailureReport report{failure, "a", 1, detail};
        for (const std::string& text : {message_text(report, form), name_note_text(report, form)}) {
          EXPECT_EQ(text.find('%'), std::string::npos) << value << " " << static_cast<int>(form) << ": " << text;
        }
      }
    }
    for (const RecordNote note : notes) {
      const std::string text = note_text(note, form, "a", 1);
      EXPECT_EQ(text.find('%'), std::string::npos) << static_cast<int>(note) << ": " << text;
    }
  }
}

TEST(Messages, PathsArePassedThroughByteForByte) {
  const std::string path = "\x89\xE6\x91\x9C/\x82\xA0 b.bmp";
  EXPECT_EQ(line(Failure::SourceMissing, path).substr(0, path.size()), path);
  EXPECT_EQ(line(Failure::NotAPicture, path).substr(0, path.size()), path);
}

}  // namespace
}  // namespace tileconv
