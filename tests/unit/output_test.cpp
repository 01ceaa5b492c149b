#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bmp_builder.h"
#include "records/outputs.h"
#include "output/c_names.h"
#include "output/fr_file.h"
#include "output/listing_writer.h"
#include "output/output_modes.h"
#include "run_tool.h"

namespace tileconv {
namespace {

using test::Bytes;

FrHeader header_of(std::int32_t output_size, int width, int height, char mode = 'A') {
  return fr_header_of(output_size, width, height, static_cast<unsigned char>(mode));
}

TEST(OutputModeOf, FrAnywhereInTheTargetCaseSensitive) {
  struct Case {
    const char* target;
    OutputMode mode;
  };
  const Case cases[] = {
      {"chr.fr", OutputMode::FrFile},     {"chr.frx", OutputMode::FrFile}, {"a.fr.txt", OutputMode::FrFile},
      {".fr", OutputMode::FrFile},        {"CHR.FR", OutputMode::Listing}, {"chr.Fr", OutputMode::Listing},
      {"chr_fr", OutputMode::Listing},    {"fr", OutputMode::Listing},     {"chr", OutputMode::Listing},
  };
  for (const Case& c : cases) EXPECT_EQ(output_mode_of(c.target), c.mode) << c.target;
}

TEST(OutputSize, SizesAndSentinels) {
  struct Case {
    bool converts;  // false: a 1-bit picture
    std::int32_t width, height;
    std::int64_t size;
  };
  const Case cases[] = {
      {true, 16, 8, 144},     {true, 8, 8, 112},   {true, 320, 240, 39408}, {true, 0, 0, 48},      {true, 0, 8, 80},
      {true, 2040, 1024, 1048624}, {false, 16, 8, 40}, {false, 2048, 8, 2072}, {false, 0, 0, 16},
      {true, 12, 8, -1},      {true, 16, 4, -1},   {false, 9, 8, -1},
      {true, 2147483640, 2147483640, (std::int64_t{268435455} + 1) * 2147483640 * 4 + 48},  // no overflow
  };
  for (const Case& c : cases) {
    EXPECT_EQ(output_size(c.converts, c.width, c.height), c.size) << c.converts << " " << c.width << "x" << c.height;
  }
}

TEST(FrHeaderOf, SizeInParagraphsWrapsAtSixteenBits) {
  struct Case {
    std::int32_t output_size;
    std::uint16_t paragraphs;
  };
  const Case cases[] = {{112, 39}, {144, 41}, {80, 37}, {48, 35}, {39408, 2495},
                        {1048624, 35}, {40, 35}, {2072, 162}, {1048048, 65535}, {2147483647, 32}};
  for (const Case& c : cases) {
    EXPECT_EQ(header_of(c.output_size, 8, 8).size_paragraphs, c.paragraphs) << c.output_size;
  }
}

TEST(FrHeaderOf, TileCountsKeepTheirLowEightBits) {
  struct Case {
    int width, height;
    std::uint8_t across, down;
  };
  const Case cases[] = {{16, 8, 2, 1}, {0, 8, 0, 1}, {2040, 1024, 255, 128}, {2048, 2048, 0, 0}, {2056, 2056, 1, 1}};
  for (const Case& c : cases) {
    const FrHeader header = header_of(112, c.width, c.height);
    EXPECT_EQ(header.tiles_across, c.across) << c.width;
    EXPECT_EQ(header.tiles_down, c.down) << c.height;
  }
}

TEST(FrHeaderOf, ModeByteIsSevenOnlyForCapitalB) {
  EXPECT_EQ(header_of(112, 8, 8, 'B').mode_byte, 7);
  for (char mode : {'b', 'A', 'C', '7', '\x82'}) EXPECT_EQ(header_of(112, 8, 8, mode).mode_byte, 5);
}

using test::written_by;

Palette counting_palette() {
  Palette palette;
  for (std::size_t i = 0; i < 16; ++i) palette.words[i] = static_cast<std::uint16_t>(0x0100 * i + i);
  return palette;
}

TEST(FrFileWriter, HeaderPaletteTilesThenZerosToTheBlockLength) {
  const Palette palette = counting_palette();
  const Bytes file = written_by([&](OutStream& stream) {
    FrFileWriter writer(stream, header_of(144, 16, 8, 'B'), fr_data_block_length(144), palette);
    writer.begin_palette();
    writer.end_palette();
    writer.begin_tiles();
    writer.begin_tile();
    for (int i = 0; i < 16; ++i) writer.put_tile_word(static_cast<std::uint16_t>(0x0102 * (i + 1)));
    writer.end_tile();
    writer.finish();
  });
  ASSERT_EQ(file.size(), 176u);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 16), test::from_hex("46 52 42 4D 29 00 00 00 02 01 07 00 00 00 00 00"));
  EXPECT_EQ(Bytes(file.begin() + 16, file.begin() + 20), test::from_hex("00 00 01 01"));
  EXPECT_EQ(Bytes(file.begin() + 46, file.begin() + 48), test::from_hex("0F 0F"));
  EXPECT_EQ(Bytes(file.begin() + 48, file.begin() + 52), test::from_hex("02 01 04 02")) << "low byte first";
  EXPECT_EQ(Bytes(file.begin() + 80, file.end()), Bytes(96, 0));
}

TEST(FrFileWriter, WithoutConversionTheCurrentPaletteAndAnEmptyBlock) {
  const Palette palette = counting_palette();
  const Bytes file = written_by([&](OutStream& stream) {
    FrFileWriter writer(stream, header_of(40, 16, 8), fr_data_block_length(40), palette);
    writer.finish();
  });
  ASSERT_EQ(file.size(), 72u);
  EXPECT_EQ(file[10], 5);
  EXPECT_EQ(file[47], 0x0F);
  EXPECT_EQ(Bytes(file.begin() + 48, file.end()), Bytes(24, 0));
}

TEST(OutStream, BlocksOfEverySizeArriveInOrder) {
  Bytes expected;
  const Bytes file = written_by(
      [&](OutStream& stream) {
        for (std::size_t size : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 100u, 3u}) {
          Bytes block(size, static_cast<std::uint8_t>(size));
          expected.insert(expected.end(), block.begin(), block.end());
          put_bytes(stream, block.data(), block.size());
        }
      },
      16);
  EXPECT_EQ(file, expected);
}

TEST(OutStream, FailedWritesAreRemembered) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  OutStream stream;
  ASSERT_TRUE(open_out_stream(stream, "/dev/full", 16));
  put_bytes(stream, "0123456789abcdef0123", 20);
  EXPECT_FALSE(close_out_stream(stream));
}

// A write that fails (a file-size limit here, a full disk for a user) and
// room that comes back later: nothing more may follow the cut text.
TEST(OutStream, NothingMoreReachesTheFileAfterAFailedWrite) {
  test::TempDir dir;
  const std::string path = (dir.path() / "out").string();
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{100, RLIM_INFINITY};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 100;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
    OutStream stream;
    if (!open_out_stream(stream, path, 64)) _exit(4);
    const std::string first(300, 'x');
    put_bytes(stream, first.data(), first.size());
    flush_out_stream(stream);
    if (!stream.failed) _exit(5);
    limit.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(6);
    put_bytes(stream, "after", 5);
    _exit(close_out_stream(stream) ? 7 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 6) GTEST_SKIP() << "the file-size limit cannot be raised again here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const Bytes written = dir.read("out");
  EXPECT_LE(written.size(), 100u);
  EXPECT_EQ(test::to_string(written).find("after"), std::string::npos);
}

TEST(OutStream, CutBackTakesBackFromTheBufferAndFromTheFile) {
  const Bytes kept = test::written_by(
      [](OutStream& stream) {
        put_bytes(stream, "0123456789", 10);
        const std::int64_t mark = stream_position(stream);
        put_bytes(stream, "abc", 3);
        EXPECT_TRUE(cut_back(stream, mark)) << "from the buffer";
        put_bytes(stream, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 26);  // more than the buffer: reaches the file
        EXPECT_EQ(stream_position(stream), 36);
        EXPECT_TRUE(cut_back(stream, 12)) << "from the file";
        put_bytes(stream, "!", 1);
      },
      16);
  EXPECT_EQ(test::to_string(kept), "0123456789AB!");
}

// What has reached the null device is gone: a cut back past it takes it
// back from the count alone, and later writes go on as on a file.
TEST(OutStream, ListingOnTheNullDeviceCutsBackPastTheBufferWithoutFailing) {
  Inputs inputs;
  OutStream stream;
  ASSERT_TRUE(open_listing("/dev/null", inputs, stream));
  EXPECT_FALSE(inputs.listing_known) << "the null device is no file of the run";
  put_bytes(stream, "0123456789", 10);
  const std::int64_t mark = stream_position(stream);
  const std::string past_the_buffer(kListingBufferSize + 100, 'x');
  put_bytes(stream, past_the_buffer.data(), past_the_buffer.size());
  ASSERT_GT(stream.written, mark) << "the record has reached the device";
  EXPECT_TRUE(cut_back(stream, mark));
  EXPECT_FALSE(stream.failed);
  EXPECT_EQ(stream_position(stream), mark);
  put_bytes(stream, past_the_buffer.data(), past_the_buffer.size());
  EXPECT_TRUE(cut_back(stream, mark + 5));
  EXPECT_EQ(stream_position(stream), mark + 5);
  EXPECT_TRUE(close_out_stream(stream));
}

TEST(OutStream, CannotCreateInAMissingDirectory) {
  OutStream stream;
  EXPECT_FALSE(open_out_stream(stream, "/nonexistent-dir-for-tileconv/x.fr", 16));
  EXPECT_TRUE(close_out_stream(stream));
}

TEST(ListingWriter, AWholeTileAtOnceGivesTheTextOfItsEvents) {
  const std::string target = "t";
  for (unsigned seed = 0; seed < 32; ++seed) {
    std::uint32_t rows[8];
    for (int i = 0; i < 8; ++i) rows[i] = 0x9E3779B9u * (seed * 8 + static_cast<unsigned>(i) + 1);
    const Bytes at_once = written_by([&](OutStream& stream) { ListingWriter(stream, target).put_tile_rows(rows); });
    const Bytes by_events = written_by([&](OutStream& stream) {
      ListingWriter writer(stream, target);
      ConversionSink& sink = writer;
      sink.begin_tile();
      for (const std::uint32_t row : rows) {
        sink.put_tile_word(static_cast<std::uint16_t>(row));
        sink.put_tile_word(static_cast<std::uint16_t>(row >> 16));
      }
      sink.end_tile();
    });
    ASSERT_EQ(at_once, by_events) << "seed " << seed;
    EXPECT_EQ(at_once.size(), 131u);
  }
}

TEST(ListingWriter, TextOfEveryEvent) {
  const std::string target = "my-chr";
  const Bytes file = written_by([&](OutStream& stream) {
    ListingWriter writer(stream, target);
    writer.begin_palette();
    for (int i = 0; i < 16; ++i) writer.put_palette_word(i, static_cast<std::uint16_t>(i == 1 ? 0x0F00 : 0x0ABC));
    writer.end_palette();
    writer.begin_tiles();
    writer.begin_tile();
    for (int i = 0; i < 16; ++i) writer.put_tile_word(i == 0 ? 0xFFFF : static_cast<std::uint16_t>(0x8000 + i));
    writer.end_tile();
    writer.close_tile_array();
  });
  const std::string expected =
      "short pal_my-chr[]={\r\n"
      "\t0x0ABC, 0x0F00, 0x0ABC, 0x0ABC, 0x0ABC, 0x0ABC, 0x0ABC, 0x0ABC, \r\n"
      "\t0x0ABC, 0x0ABC, 0x0ABC, 0x0ABC, 0x0ABC, 0x0ABC, 0x0ABC, 0x0ABC, \r\n"
      "};\r\n"
      "short my-chr[]={\r\n"
      "\t0xFFFF, 0x8001, 0x8002, 0x8003, 0x8004, 0x8005, 0x8006, 0x8007, 0x8008, 0x8009, 0x800A, 0x800B, "
      "0x800C, 0x800D, 0x800E, 0x800F, \r\n"
      "};\r\n";
  EXPECT_EQ(test::to_string(file), expected);
  EXPECT_EQ(file.size(), 170u + 2 * target.size() + 131);
}

TEST(CNames, TheIncludeGuardIsTheFileNameInCapitals) {
  const std::pair<const char*, const char*> cases[] = {
      {"sprites.h", "SPRITES_H"},  {"inc/sprites.h", "SPRITES_H"}, {"inc\\my-sprites.h", "MY_SPRITES_H"},
      {"FOO_TILES", "FOO_TILES"},  {"FOO_TILES.h", "FOO_TILES_H"}, {"a.b.hpp", "A_B_HPP"},
      {"1.h", "TILES_1_H"},        {"_x.h", "TILES__X_H"},         {"dir/", "TILES_"},
  };
  for (const auto& [path, guard] : cases) EXPECT_EQ(include_guard_of(path), guard) << path;
}

TEST(CNames, ReservedAreTwoUnderscoresAnywhereOrAnUnderscoreAndACapitalFirst) {
  for (const char* name : {"__", "__x", "a__b", "x__", "pal__x", "x__TILES", "_A", "_Z9", "_Bool"}) {
    EXPECT_TRUE(is_reserved_name(name)) << name;
  }
  for (const char* name : {"", "_", "_a", "_1", "x_", "a_b", "A_", "a_B", "x_y_z", "Z"}) {
    EXPECT_FALSE(is_reserved_name(name)) << name;
  }
}

TEST(CNames, PredefinedMacrosOfTheStandardsAndOfGcc) {
  for (const char* name : {"__FILE__", "__LINE__", "__DATE__", "__TIME__", "__STDC__", "__STDC_VERSION__",
                           "__STDC_HOSTED__", "__STDC_IEC_559__", "__STDC_NO_THREADS__", "__STDC_IEC_60559_BFP__",
                           "__cplusplus", "__STDCPP_DEFAULT_NEW_ALIGNMENT__", "__cpp_concepts", "__cpp_variadic_using",
                           "__has_include", "__has_cpp_attribute", "unix", "linux", "i386", "WIN32", "_stdcall"}) {
    EXPECT_TRUE(is_predefined_macro(name)) << name;
  }
  // __GNUC__ is reserved, not listed; the rest only look like macros.
  for (const char* name : {"__GNUC__", "Unix", "UNIX", "linux1", "Linux", "LINE", "cplusplus", "win32", "stdcall"}) {
    EXPECT_FALSE(is_predefined_macro(name)) << name;
  }
}

// Every name a target gives is checked, the first refused named where it is
// not the target itself; without a header the guard and the lengths' names
// do not count.
TEST(CNames, EveryNameATargetGivesIsChecked) {
  struct Case {
    std::string guard;  // "" for no header
    std::vector<std::string> earlier;
    std::string target;
    std::optional<NameProblem> problem;
    std::string name;
  };
  const Case cases[] = {
      {"", {}, "a", std::nullopt, ""},
      {"", {}, "my-sprite", NameProblem::NotIdentifier, ""},
      {"", {}, "int", NameProblem::Keyword, ""},
      {"", {"a"}, "a", NameProblem::Taken, "a"},
      {"", {"a"}, "pal_a", NameProblem::Taken, "pal_a"},
      {"S_H", {"a"}, "a_TILES", NameProblem::Taken, "a_TILES"},
      {"", {"a"}, "a_TILES", std::nullopt, ""},
      {"S_H", {}, "S_H", NameProblem::IncludeGuard, ""},
      {"", {}, "S_H", std::nullopt, ""},
      {"FOO_TILES", {}, "FOO", NameProblem::IncludeGuard, "FOO_TILES"},
      {"FOO_WORDS", {}, "FOO", NameProblem::IncludeGuard, "FOO_WORDS"},
      {"FOO_TILES_H", {}, "FOO", std::nullopt, ""},
      {"", {}, "linux", NameProblem::PredefinedMacro, ""},
      {"", {}, "__LINE__", NameProblem::PredefinedMacro, ""},
      {"", {}, "_stdcall", NameProblem::PredefinedMacro, ""},
      {"", {}, "__GNUC__", NameProblem::Reserved, ""},
      {"", {}, "a__b", NameProblem::Reserved, ""},
      {"", {}, "_Ab", NameProblem::Reserved, ""},
      {"", {}, "_x", NameProblem::Reserved, "pal__x"},
      {"", {}, "x_", std::nullopt, ""},
      {"S_H", {}, "x_", NameProblem::Reserved, "x__TILES"},
      {"S_H", {}, "Unix", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target + " " + c.guard);
    ArrayNames names = c.guard.empty() ? ArrayNames() : ArrayNames(c.guard);
    for (const std::string& target : c.earlier) names.take(target);
    std::string name;
    EXPECT_EQ(names.check(c.target, name), c.problem);
    EXPECT_EQ(name, c.name);
  }
}

// A map array's name alone: it gives no pal_ or _TILES names of its own,
// and clashes with any name taken before, a record's or another map's.
TEST(ArrayNames, ChecksAMapsNameAlone) {
  struct Case {
    std::string map;
    std::optional<NameProblem> problem;
    std::string name;
  };
  const Case cases[] = {
      {"map_a", std::nullopt, ""},
      {"_x", std::nullopt, ""},  // gives no pal__x
      {"x_", std::nullopt, ""},  // gives no x__TILES
      {"my-map", NameProblem::NotIdentifier, ""},
      {"int", NameProblem::Keyword, ""},
      {"S_H", NameProblem::IncludeGuard, ""},
      {"__LINE__", NameProblem::PredefinedMacro, ""},
      {"a__b", NameProblem::Reserved, ""},
      {"pal_hero", NameProblem::Taken, "pal_hero"},
      {"hero_TILES", NameProblem::Taken, "hero_TILES"},
      {"map_hero", NameProblem::Taken, "map_hero"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.map);
    ArrayNames names("S_H");
    names.take("hero");
    names.take_name("map_hero");
    std::string name;
    EXPECT_EQ(names.check_name(c.map, name), c.problem);
    EXPECT_EQ(name, c.name);
  }
}

}  // namespace
}  // namespace tileconv
