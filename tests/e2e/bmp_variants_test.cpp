// BMP files as ordinary tools write them, and damaged ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "expected.h"
#include "run_tool.h"

namespace tileconv::test {
namespace {

struct Job {
  RunResult result;
  std::string listing;
};

Job run_one(TempDir& dir, const Bytes& picture, const std::string& job_list) {
  dir.write("p.bmp", picture);
  dir.write("format.txt", job_list);
  Job job{run_tileconv(dir), {}};
  job.listing = to_string(dir.read("output.txt"));
  return job;
}

BmpRecipe example_recipe() {
  BmpRecipe recipe;
  recipe.colours = example_colours();
  return recipe;
}

TEST(HeaderVariants, EveryHeaderSizeGivesTheSameResult) {
  for (std::uint32_t header_size : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u}) {
    SCOPED_TRACE(header_size);
    BmpRecipe recipe = example_recipe();
    recipe.header_size = header_size;
    TempDir dir;
    const Job job = run_one(dir, build_bmp(recipe), "p.bmp A 0 0 16 8 chr\np.bmp B 0 0 16 8 chr.fr\n");
    EXPECT_EQ(job.result.status, 0);
    EXPECT_EQ(job.result.console, "");
    EXPECT_EQ(job.listing, example_listing());
    EXPECT_EQ(dir.read("chr.fr"), example_fr(7));
  }
}

TEST(HeaderVariants, UnknownHeaderSizeOrShortHeaderIsNotABmp) {
  Bytes odd_size = example_bmp();
  put_u32(odd_size, 14, 100);
  const Bytes whole = example_bmp();
  for (const Bytes& file : {odd_size, Bytes(whole.begin(), whole.begin() + 40)}) {
    TempDir dir;
    const Job job = run_one(dir, file, "p.bmp A 0 0 16 8 chr\n");
    EXPECT_EQ(job.result.status, 0);
    EXPECT_EQ(job.result.console, "p.bmp" + kNotBmp);
    EXPECT_EQ(job.listing, "");
  }
}

TEST(HeaderVariants, ShortColourTableGivesZeroForMissingEntries) {
  BmpRecipe recipe = example_recipe();
  recipe.colours_used = 4;
  recipe.table_entries = 4;
  TempDir dir;
  const Job job = run_one(dir, build_bmp(recipe), "p.bmp A 0 0 16 8 chr\n");
  EXPECT_EQ(job.result.status, 0);
  const std::string expected =
      "short pal_chr[]={\r\n\t0x0000, 0x0F00, 0x00F0, 0x000F, 0x0000, 0x0000, 0x0000, 0x0000, \r\n"
      "\t0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, \r\n};\r\n" +
      example_listing().substr(157);
  EXPECT_EQ(job.listing, expected);
}

TEST(HeaderVariants, TopDownRowsAreReadInPictureOrder) {
  BmpRecipe recipe = example_recipe();
  recipe.height = -8;
  TempDir dir;
  const Job job = run_one(dir, build_bmp(recipe), "p.bmp A 0 0 16 8 chr\np.bmp B 8 0 8 8 half.fr\n");
  EXPECT_EQ(job.result.status, 0);
  EXPECT_EQ(job.listing, example_listing());
  const Bytes half = dir.read("half.fr");
  ASSERT_EQ(half.size(), 144u);
  EXPECT_EQ(Bytes(half.begin() + 48, half.begin() + 80), from_hex(kExampleTile1Hex));
}

// Zero stretches, runs and literal stretches of odd length on every row,
// and four rows of zeros at the top of the picture.
std::uint8_t rle_test_pixel(int k, int r) {
  if (r < 4 || k < 3) return 0;
  if (k < 8) return 5;
  if (k < 13) return static_cast<std::uint8_t>((k + r) % 16);
  return 9;
}

BmpRecipe rle_recipe() {
  BmpRecipe recipe = example_recipe();
  recipe.width = 16;
  recipe.height = 16;
  recipe.pixel = rle_test_pixel;
  recipe.compression = 1;
  recipe.rle_data = encode_rle8(16, 16, rle_test_pixel);
  return recipe;
}

TEST(Rle8, DecodesLikeTheUncompressedPicture) {
  BmpRecipe plain = rle_recipe();
  plain.compression = 0;
  const std::string job_list = "p.bmp A 0 0 16 16 all\np.bmp B 8 8 8 8 part.fr\np.bmp A 0 0 16 8 top\n";
  TempDir expected_dir;
  const Job expected = run_one(expected_dir, build_bmp(plain), job_list);
  TempDir dir;
  const Job job = run_one(dir, build_bmp(rle_recipe()), job_list);
  EXPECT_EQ(job.result.status, 0);
  EXPECT_EQ(job.result.console, "");
  EXPECT_EQ(job.listing, expected.listing);
  EXPECT_EQ(dir.read("part.fr"), expected_dir.read("part.fr"));
  EXPECT_NE(job.listing.find("0x0500, 0x5555"), std::string::npos) << "the picture is not all zero";
}

TEST(Rle8, EncoderUsesEveryCommand) {
  const Bytes data = encode_rle8(16, 16, rle_test_pixel);
  const std::string text = to_string(data);
  EXPECT_NE(text.find(std::string("\0\2", 2)), std::string::npos);  // delta
  EXPECT_NE(text.find(std::string("\0\5", 2)), std::string::npos);  // absolute block of 5
  EXPECT_NE(text.find(std::string("\0\0", 2)), std::string::npos);  // end of line
  EXPECT_EQ(text.substr(text.size() - 2), std::string("\0\1", 2));  // end of bitmap
}

TEST(Rle8, DamagedOrUnsupportedDataAreTurnedAway) {
  struct Case {
    std::string name;
    BmpRecipe recipe;
    const char* message;
  };
  BmpRecipe long_run = rle_recipe();
  long_run.rle_data = {17, 1, 0, 1};
  BmpRecipe cut = rle_recipe();
  cut.rle_data.resize(cut.rle_data.size() - 3);
  BmpRecipe far_delta = rle_recipe();
  far_delta.rle_data = {0, 2, 0, 17, 0, 1};
  BmpRecipe top_down = rle_recipe();
  top_down.height = -16;
  BmpRecipe rle4 = rle_recipe();
  rle4.compression = 2;
  BmpRecipe bitfields = example_recipe();
  bitfields.compression = 3;
  const std::vector<Case> cases = {
      {"long run", long_run, kCompressedDataDamaged},     {"cut short", cut, kCompressedDataDamaged},
      {"far delta", far_delta, kCompressedDataDamaged},   {"top-down RLE8", top_down, kCompressionUnsupported},
      {"RLE4 at depth 8", rle4, kCompressionUnsupported}, {"bit fields", bitfields, kCompressionUnsupported},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const Job job = run_one(dir, build_bmp(c.recipe), "p.bmp B 0 0 8 8 t.fr\np.bmp A 0 0 8 8 t\n");
    EXPECT_EQ(job.result.status, 0);
    EXPECT_EQ(job.result.console, message("p.bmp", c.message) + message("p.bmp", c.message));
    EXPECT_EQ(dir.read("t.fr").size(), 0u);
    EXPECT_EQ(job.listing, "");
  }
}

TEST(Rle8, HugeDeclaredPictureCostsOnlyTheRegion) {
  BmpRecipe recipe = example_recipe();
  recipe.compression = 1;
  recipe.rle_data = {8, 3, 0, 1};
  Bytes file = build_bmp(recipe);
  put_u32(file, 18, 0x7FFFFFFF);  // biWidth
  put_u32(file, 22, 0x7FFFFFFF);  // biHeight
  TempDir dir;
  const Job job = run_one(dir, file, "p.bmp B 0 2147483639 8 8 t.fr\n");
  EXPECT_EQ(job.result.status, 0);
  EXPECT_EQ(job.result.console, "");
  const Bytes fr = dir.read("t.fr");
  ASSERT_EQ(fr.size(), 144u);
  EXPECT_EQ(Bytes(fr.begin() + 48 + 28, fr.begin() + 80), Bytes(4, 0x33)) << "bottom row of the picture";
  EXPECT_EQ(Bytes(fr.begin() + 48, fr.begin() + 76), Bytes(28, 0));
}

TEST(OneBitSource, CompressionIsNotLookedAt) {
  BmpRecipe recipe;
  recipe.depth = 1;
  recipe.compression = 3;
  recipe.table_entries = 2;
  TempDir dir;
  const Job job = run_one(dir, build_bmp(recipe), "p.bmp A 0 0 16 8 t\n");
  EXPECT_EQ(job.result.console, "");
  EXPECT_EQ(job.listing, "};\r\n");
}

TEST(Damaged, RegionOutsideThePictureIsTurnedAway) {
  const std::vector<std::string> regions = {
      "-8 0 8 8", "0 -8 8 8", "0 0 -8 8", "0 0 8 -8", "16 0 8 8", "0 8 8 8", "9 0 8 8", "0 1 16 8",
      "2147483640 0 16 8", "0 2147483647 8 8", "2147483647 2147483647 2147483640 2147483640", "-2147483648 0 0 0",
  };
  for (const std::string& region : regions) {
    SCOPED_TRACE(region);
    TempDir dir;
    const Job job = run_one(dir, example_bmp(), "p.bmp A " + region + " t\np.bmp B " + region + " t.fr\n");
    EXPECT_EQ(job.result.status, 0);
    EXPECT_EQ(job.result.console, message("p.bmp", kRegionOutside) + message("p.bmp", kRegionOutside));
    EXPECT_EQ(job.listing, "");
    EXPECT_EQ(dir.read("t.fr").size(), 0u);
  }
}

TEST(Damaged, RegionsAtThePictureEdgeAreAccepted) {
  TempDir dir;
  const Job job = run_one(dir, example_bmp(), "p.bmp A 8 0 8 8 a\np.bmp A 16 8 0 0 b\np.bmp A 0 8 16 0 c\n");
  EXPECT_EQ(job.result.status, 0);
  EXPECT_EQ(job.result.console, "");
  EXPECT_EQ(job.listing.size(), (170u + 2 + 131) + (170u + 2) * 2);
}

TEST(Damaged, FileCutShortInsideTheRowsTheRegionTouches) {
  // A 16 x 16 picture cut after its first 8 stored rows: picture rows 8 to 15.
  BmpRecipe recipe = example_recipe();
  recipe.height = 16;
  Bytes file = build_bmp(recipe);
  file.resize(1078 + 16 * 8);
  TempDir dir;
  const Job job = run_one(dir, file, "p.bmp A 0 8 16 8 low\np.bmp A 0 0 16 8 high\np.bmp A 0 1 16 8 mid\n");
  EXPECT_EQ(job.result.status, 0);
  EXPECT_EQ(job.result.console, message("p.bmp", kDataShort) + message("p.bmp", kDataShort));
  EXPECT_EQ(job.listing.size(), 170u + 6 + 262);
}

// A true-colour header whose rows would end beyond what 64 bits hold, either
// way up: its record needs more than any file holds, and says so with the
// most they hold, whether its region has tiles or its colours alone are read.
TEST(Damaged, TrueColourRowsBeyondWhat64BitsHoldNeedTheMostTheyHold) {
  // The region's stored row farthest into the file: the top one of rows
  // stored bottom-up, the bottom one of rows stored top-down (a height of
  // -2^31); or no tiles, and the whole picture's colours.
  const std::vector<std::pair<std::uint32_t, std::string>> pictures = {
      {0x7FFFFFFFu, "0 0 8 8"}, {0x7FFFFFFFu, "0 0 0 0"}, {0x80000000u, "0 2147483640 8 8"}, {0x80000000u, "0 0 0 0"}};
  for (const std::uint16_t depth : {std::uint16_t{24}, std::uint16_t{32}}) {
    for (const auto& [height, region] : pictures) {
      SCOPED_TRACE(std::to_string(depth) + " bits, height " + std::to_string(height) + ", region " + region);
      BmpRecipe recipe;
      recipe.depth = depth;
      recipe.table_entries = 0;
      recipe.colour = [](int, int) { return Colour{1, 2, 3, 255}; };
      Bytes file = build_bmp(recipe);
      put_u32(file, 18, 0x7FFFFFFF);  // biWidth
      put_u32(file, 22, height);      // biHeight: 0x80000000 is -2^31, top-down
      TempDir dir;
      dir.write("p.bmp", file);
      dir.write("format.txt", "p.bmp A " + region + " t\n");
      const RunResult result = run_tileconv(dir, {"--messages=en"});
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.errors, system_lines("format.txt:1: p.bmp -> t: p.bmp ends before the data the record needs: "
                                            "it needs 9223372036854775807 bytes, the file holds " +
                                            std::to_string(file.size()) + "\n"));
      EXPECT_EQ(to_string(dir.read("output.txt")), "");
    }
  }
}

TEST(Damaged, FileCutShortInsideTheColourTable) {
  Bytes file = example_bmp();
  file.resize(54 + 4 * 15 + 2);
  TempDir dir;
  const Job job = run_one(dir, file, "p.bmp B 0 0 0 0 t.fr\n");
  EXPECT_EQ(job.result.console, message("p.bmp", kDataShort));
  EXPECT_EQ(dir.read("t.fr").size(), 0u);
}

TEST(Damaged, OneBitFileNeedsNoColourTableOrRows) {
  BmpRecipe recipe;
  recipe.depth = 1;
  Bytes file = build_bmp(recipe);
  file.resize(54);
  TempDir dir;
  const Job job = run_one(dir, file, "p.bmp A 0 0 16 8 t\n");
  EXPECT_EQ(job.result.console, "");
  EXPECT_EQ(job.listing, "};\r\n");
}

TEST(Damaged, OutputBeyondTwoGigabytesIsTurnedAway) {
  Bytes file = example_bmp();
  put_u32(file, 18, 65536);
  put_u32(file, 22, 65536);
  TempDir dir;
  const Job job = run_one(dir, file, "p.bmp A 0 0 65536 65536 t.fr\n");
  EXPECT_EQ(job.result.status, 0);
  EXPECT_EQ(job.result.console, message("p.bmp", kTooLarge));
  EXPECT_EQ(dir.read("t.fr").size(), 0u);
}

// An output that cannot be created: the listing (a directory by its name),
// an FR target in no directory, a device other than the null device (a full
// disk is tested on regular files: see FullDisk). The run says so, ends in
// status 255, and every other record is written.
TEST(WriteFailures, AnOutputThatCannotBeCreatedFailsAloneAndTheRunGoesOn) {
  namespace fs = std::filesystem;
  struct Case {
    std::string name;
    std::string job_list;
    std::function<void(const TempDir&)> prepare;
    std::string console;
    bool needs_dev_full = false;
  };
  const std::vector<Case> cases = {
      {"the listing",
       "p.bmp A 0 0 16 8 a\np.bmp B 0 0 16 8 b.fr\np.bmp A 0 0 16 8 c\n",
       [](const TempDir& dir) { fs::create_directory(dir.path() / "output.txt"); },
       message("output.txt", kCannotCreate)},
      {"an FR file, whose record is skipped",
       "missing.bmp B 0 0 16 8 nodir/a.fr\np.bmp B 0 0 16 8 b.fr\n",
       [](const TempDir&) {},
       message("nodir/a.fr", kCannotCreate)},
      {"a device other than the null device",
       "p.bmp A 0 0 16 8 a\np.bmp B 0 0 16 8 full.fr\np.bmp B 0 0 16 8 b.fr\n",
       [](const TempDir& dir) {
         fs::create_symlink("/dev/full", dir.path() / "output.txt");
         fs::create_symlink("/dev/full", dir.path() / "full.fr");
       },
       message("output.txt", kCannotCreate) + message("full.fr", kCannotCreate), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_dev_full && (!fs::exists("/dev/full") || runs_behind_runner())) continue;  // no /dev/full here
    TempDir dir;
    c.prepare(dir);
    dir.write("p.bmp", example_bmp());
    dir.write("format.txt", c.job_list);
    const RunResult result = run_tileconv(dir);
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.console, c.console);
    EXPECT_EQ(dir.read("b.fr"), example_fr(7));
  }
}

// A 32-bit BMP of a 52-byte header (its masks inside it, no alpha mask)
// converts as the same picture stored in 24 bits, its fourth bytes unread.
TEST(HeaderVariants, A32BitPictureWithA52ByteHeaderIsReadAsTwentyFourBits) {
  const std::vector<Colour> colours = example_colours();
  const auto colour = [colours](int k, int r) {
    Colour c = colours[static_cast<std::size_t>((k / 3 + r) % 6)];
    c[3] = static_cast<std::uint8_t>(k * 16);  // no alpha: never read
    return c;
  };
  BmpRecipe twenty_four;
  twenty_four.depth = 24;
  twenty_four.colour = colour;
  BmpRecipe fifty_two = twenty_four;
  fifty_two.depth = 32;
  fifty_two.header_size = 52;
  fifty_two.compression = 3;
  fifty_two.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
  const std::string job_list = "p.bmp A 0 0 16 8 chr\np.bmp B 8 0 8 8 chr.fr\np.bmp A 0 0 8 8 one\n";
  TempDir expected_dir;
  const Job expected = run_one(expected_dir, build_bmp(twenty_four), job_list);
  ASSERT_EQ(expected.result.console, "");
  ASSERT_GT(expected.listing.size(), 100u);
  TempDir dir;
  const Job job = run_one(dir, build_bmp(fifty_two), job_list);
  EXPECT_EQ(job.result.status, 0);
  EXPECT_EQ(job.result.console, "");
  EXPECT_EQ(job.listing, expected.listing);
  EXPECT_EQ(dir.read("chr.fr"), expected_dir.read("chr.fr"));
}

}  // namespace
}  // namespace tileconv::test
