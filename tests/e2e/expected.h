// Expected bytes for the example picture, shared by the end-to-end tests.
#pragma once

#include <string>

#include "bmp_builder.h"

namespace tileconv::test {

// Listing text of the 16 x 8 example picture, region (0, 0, 16, 8).
inline std::string example_listing(const std::string& target = "chr") {
  return "short pal_" + target +
         "[]={\r\n"
         "\t0x0000, 0x0F00, 0x00F0, 0x000F, 0x0531, 0x0FFF, 0x0210, 0x0888, \r\n"
         "\t0x036C, 0x0DB9, 0x0321, 0x0ACE, 0x0777, 0x0000, 0x0DEF, 0x0E91, \r\n"
         "};\r\n"
         "short " +
         target +
         "[]={\r\n"
         "\t0x2301, 0x6745, 0x4523, 0x8967, 0x6745, 0xAB89, 0x8967, 0xCDAB, 0xAB89, 0xEFCD, 0xCDAB, 0x01EF, "
         "0xEFCD, 0x2301, 0x01EF, 0x4523, \r\n"
         "\t0xAB89, 0xEFCD, 0xCDAB, 0x01EF, 0xEFCD, 0x2301, 0x01EF, 0x4523, 0x2301, 0x6745, 0x4523, 0x8967, "
         "0x6745, 0xAB89, 0x8967, 0xCDAB, \r\n"
         "};\r\n";
}

inline const char* kExamplePaletteHex =
    "00 00 00 0F F0 00 0F 00 31 05 FF 0F 10 02 88 08 6C 03 B9 0D 21 03 CE 0A 77 07 00 00 EF 0D 91 0E";
inline const char* kExampleTile0Hex =
    "01 23 45 67 23 45 67 89 45 67 89 AB 67 89 AB CD 89 AB CD EF AB CD EF 01 CD EF 01 23 EF 01 23 45";
inline const char* kExampleTile1Hex =
    "89 AB CD EF AB CD EF 01 CD EF 01 23 EF 01 23 45 01 23 45 67 23 45 67 89 45 67 89 AB 67 89 AB CD";

// The 176-byte FR file of the 16 x 8 example, region (0, 0, 16, 8).
inline Bytes example_fr(int mode_byte = 7) {
  Bytes file = from_hex("46 52 42 4D 29 00 00 00 02 01 07 00 00 00 00 00");
  file[10] = static_cast<std::uint8_t>(mode_byte);
  for (const char* hex : {kExamplePaletteHex, kExampleTile0Hex, kExampleTile1Hex}) {
    const Bytes part = from_hex(hex);
    file.insert(file.end(), part.begin(), part.end());
  }
  file.resize(176, 0);
  return file;
}

inline const std::string kNotFound = "\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\r\n";
inline const std::string kNotBmp = " \x82\xCD \x42\x4D\x50 \x66\x69\x6C\x65\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\r\n";
inline const std::string kNot256 = "\x82\x51\x82\x54\x82\x55\x90\x46\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\r\n";
inline const std::string kNotMultipleOf8 =
    "\x89\xE6\x91\x9C\x82\xAA\x82\x57\x82\xCC\x94\x7B\x90\x94\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\r\n";

// Shift_JIS texts of the messages that follow a path, with their CR LF, as hex.
inline constexpr const char* kRegionOutside =
    "20 82 CC 94 CD 88 CD 82 AA 89 E6 91 9C 82 A9 82 E7 82 CD 82 DD 8F 6F 82 B5 82 C4 82 A2 82 DC 82 B7 0D 0A";
inline constexpr const char* kDataShort = "20 82 CC 83 66 81 5B 83 5E 82 AA 91 AB 82 E8 82 DC 82 B9 82 F1 0D 0A";
inline constexpr const char* kCompressedDataDamaged =
    "20 82 CC 88 B3 8F 6B 83 66 81 5B 83 5E 82 AA 89 F3 82 EA 82 C4 82 A2 82 DC 82 B7 0D 0A";
inline constexpr const char* kCompressionUnsupported =
    "20 82 CC 88 B3 8F 6B 8C 60 8E AE 82 C9 82 CD 91 CE 89 9E 82 B5 82 C4 82 A2 82 DC 82 B9 82 F1 0D 0A";
inline constexpr const char* kTooLarge = "20 82 CC 8F 6F 97 CD 82 AA 91 E5 82 AB 82 B7 82 AC 82 DC 82 B7 0D 0A";
inline constexpr const char* kHeaderDamaged = "20 82 CC 83 77 83 62 83 5F 82 AA 89 F3 82 EA 82 C4 82 A2 82 DC 82 B7 0D 0A";
inline constexpr const char* kCannotCreate = "82 F0 8D EC 90 AC 82 C5 82 AB 82 DC 82 B9 82 F1 0D 0A";
inline constexpr const char* kCannotWrite = "82 C9 8F 91 82 AB 8D 9E 82 DF 82 DC 82 B9 82 F1 0D 0A";

// The line of one of those messages about `path`.
inline std::string message(const std::string& path, const char* hex) { return path + to_string(from_hex(hex)); }

constexpr int kExitMissingSource = 255;  // -1 as a POSIX shell sees it

}  // namespace tileconv::test
