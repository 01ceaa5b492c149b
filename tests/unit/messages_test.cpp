#include <gtest/gtest.h>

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
  EXPECT_EQ(to_bytes(line(Failure::NotABmp)),
            from_hex("25 73 20 82 CD 20 42 4D 50 20 66 69 6C 65 82 C5 82 CD 82 A0 82 E8 82 DC 82 B9 82 F1 0A"));
  EXPECT_EQ(to_bytes(line(Failure::Not256Colours)),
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

TEST(Messages, UtfEightAndEnglishForms) {
  struct Case {
    Failure failure;
    std::string utf8;
    std::string english;
  };
  // This file is UTF-8, so the Japanese texts here are UTF-8 bytes.
  const Case cases[] = {
      {Failure::JobListMissing, "aが見つかりません", "a not found"},
      {Failure::SourceMissing, "aが見つかりません", "a not found"},
      {Failure::RecordIncomplete, "aの12番目のデータが足りません", "record 12 of a is incomplete"},
      {Failure::NotABmp, "a は BMP fileではありません", "a is not a BMP file"},
      {Failure::Not256Colours, "２５６色ではありません", "not 256 colours"},
      {Failure::NotMultipleOf8, "画像が８の倍数ではありません", "picture not a multiple of 8"},
      {Failure::RegionOutside, "a の範囲が画像からはみ出しています", "the region of a reaches outside the picture"},
      {Failure::DataShort, "a のデータが足りません", "a is missing data"},
      {Failure::CompressionUnsupported, "a の圧縮形式には対応していません", "the compression of a is not supported"},
      {Failure::CompressedDataDamaged, "a の圧縮データが壊れています", "the compressed data of a are damaged"},
      {Failure::OutputTooLarge, "a の出力が大きすぎます", "the output for a is too large"},
      {Failure::CannotRead, "a を読み込めません", "cannot read a"},
      {Failure::OutOfMemory, "a のメモリが足りません", "not enough memory for a"},
      {Failure::CannotCreate, "aを作成できません", "cannot create a"},
      {Failure::CannotWrite, "aに書き込めません", "cannot write a"},
  };
  for (const Case& c : cases) {
    const FailureReport report{c.failure, "a", 12};
    EXPECT_EQ(message_line(report, MessageForm::Utf8), c.utf8 + "\n");
    EXPECT_EQ(message_line(report, MessageForm::English), c.english + "\n");
    EXPECT_EQ(message_text(report, MessageForm::English), c.english);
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
  for (const Case& c : cases) {
    const FailureReport report{c.failure, "a", 0, {7, 9, 0x0A0B0C, 18, "p.gpl"}};
    EXPECT_EQ(message_text(report, MessageForm::Utf8), c.utf8);
    EXPECT_EQ(message_text(report, MessageForm::English), c.english);
  }
  EXPECT_EQ(to_bytes(message_line({Failure::PartlyTransparent, "a", 0, {7, 9, 0, 0, {}}})),
            from_hex("61 20 82 CC 20 28 37 2C 20 39 29 20 82 CC 89 E6 91 66 82 CD 94 BC 93 A7 96 BE 82 C5 82 B7 0A"));
}

TEST(Messages, SubjectsAreNotReadAsTemplates) {
  EXPECT_EQ(message_text({Failure::SourceMissing, "%s%d.bmp"}, MessageForm::English), "%s%d.bmp not found");
}

TEST(Messages, PathsArePassedThroughByteForByte) {
  const std::string path = "\x89\xE6\x91\x9C/\x82\xA0 b.bmp";
  EXPECT_EQ(line(Failure::SourceMissing, path).substr(0, path.size()), path);
  EXPECT_EQ(line(Failure::NotABmp, path).substr(0, path.size()), path);
}

}  // namespace
}  // namespace tileconv
