// 4-bit BMPs (uncompressed and RLE4) and indexed PNGs: each must give the
// same listing and FR file as the same picture stored as an 8-bit BMP.
#include <gtest/gtest.h>

#include "expected.h"
#include "png_builder.h"
#include "picture_runs.h"
#include "run_tool.h"

namespace tileconv::test {
namespace {

// Everything a run leaves (standard output, status, listing, FR files),
// each record run alone too, which must leave the same.
Outputs run_with(const Bytes& picture, const std::string& job_list, const std::vector<std::string>& fr_names) {
  const Outputs out = run_once(picture, job_list, {}, {}, fr_names);
  expect_same_record_by_record(picture, job_list, {}, {}, out, fr_names);
  return out;
}

// Runs `job_list` (whose records name the source "pic") on both pictures and
// expects the same bytes everywhere, and no message.
void expect_same_as_eight_bit(const Bytes& picture, const Bytes& eight_bit, const std::string& job_list,
                              const std::vector<std::string>& fr_names) {
  const Outputs expected = run_with(eight_bit, job_list, fr_names);
  ASSERT_EQ(expected.result.status, 0);
  ASSERT_EQ(expected.result.console, "");
  const Outputs out = run_with(picture, job_list, fr_names);
  EXPECT_EQ(out.result.status, 0);
  EXPECT_EQ(out.result.console, "");
  EXPECT_EQ(out.listing, expected.listing);
  EXPECT_EQ(out.fr_files, expected.fr_files);
  EXPECT_GT(expected.listing.size(), 400u);
}

// Sixteen indices in stretches of zeros, pairs, runs and noise, so that
// every RLE4 command is needed.
std::uint8_t sixteen_colour_pixel(int k, int r) {
  if (r % 5 == 4 || k < 2) return 0;
  if (k < 9) return static_cast<std::uint8_t>(k % 2 == 0 ? 3 : 12);
  if (k < 14 + r % 2) return static_cast<std::uint8_t>((k * 7 + r * 3) % 16);
  return static_cast<std::uint8_t>(9 + r % 3);
}

BmpRecipe sixteen_colour_recipe(std::uint16_t depth) {
  BmpRecipe recipe;
  recipe.width = 21;  // rows padded: 12 bytes at 4 bits, 24 at 8
  recipe.height = 24;
  recipe.depth = depth;
  recipe.colours = example_colours();
  recipe.table_entries = depth == 4 ? 16 : 256;
  recipe.pixel = sixteen_colour_pixel;
  return recipe;
}

const std::string kJobList =
    "pic A 0 0 16 24 all\npic B 5 8 16 16 part.fr\npic A 13 3 8 8 odd\npic b 0 16 0 8 none.fr\n"
    "pic A 0 0 0 0 empty\npic B 0 0 16 24 all.fr\n";
const std::vector<std::string> kFrNames = {"part.fr", "none.fr", "all.fr"};

TEST(FourBitBmp, UncompressedGivesTheSameAsEightBit) {
  struct Case {
    std::string name;
    std::uint32_t header_size;
    bool top_down;
    std::uint32_t colours_used;
  };
  const std::vector<Case> cases = {
      {"info header", 40, false, 0},  {"core header", 12, false, 0},  {"V4 header", 108, false, 0},
      {"V5 header", 124, false, 0},   {"OS/2 2.x header", 64, false, 0}, {"top-down", 40, true, 0},
      {"short colour table", 40, false, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BmpRecipe four = sixteen_colour_recipe(4);
    BmpRecipe eight = sixteen_colour_recipe(8);
    for (BmpRecipe* recipe : {&four, &eight}) {
      recipe->header_size = c.header_size;
      if (c.top_down) recipe->height = -recipe->height;
      if (c.colours_used != 0) {
        recipe->colours_used = c.colours_used;
        recipe->table_entries = static_cast<int>(c.colours_used);
      }
    }
    expect_same_as_eight_bit(build_bmp(four), build_bmp(eight), kJobList, kFrNames);
  }
}

BmpRecipe rle4_recipe() {
  BmpRecipe recipe = sixteen_colour_recipe(4);
  recipe.compression = 2;
  recipe.rle_data = encode_rle4(recipe.width, recipe.height, recipe.pixel);
  return recipe;
}

TEST(FourBitBmp, Rle4GivesTheSameAsEightBit) {
  expect_same_as_eight_bit(build_bmp(rle4_recipe()), build_bmp(sixteen_colour_recipe(8)), kJobList, kFrNames);
}

TEST(FourBitBmp, Rle4WithoutEndOfBitmapIsAccepted) {
  BmpRecipe recipe = rle4_recipe();
  recipe.rle_data.resize(recipe.rle_data.size() - 2);
  expect_same_as_eight_bit(build_bmp(recipe), build_bmp(sixteen_colour_recipe(8)), kJobList, kFrNames);
}

TEST(FourBitBmp, Rle4EncoderUsesEveryCommand) {
  const Bytes data = rle4_recipe().rle_data;
  bool delta = false, odd_block = false, even_block = false, line_end = false, run = false;
  for (std::size_t i = 0; i + 1 < data.size();) {
    const int count = data[i], value = data[i + 1];
    if (count > 0) {
      run = true;
      i += 2;
    } else if (value == 0 || value == 1) {
      line_end = line_end || value == 0;
      i += 2;
    } else if (value == 2) {
      delta = true;
      i += 4;
    } else {
      (value % 2 != 0 ? odd_block : even_block) = true;
      const int bytes = (value + 1) / 2;
      i += 2 + static_cast<std::size_t>(bytes + bytes % 2);
    }
  }
  EXPECT_TRUE(delta && odd_block && even_block && line_end && run);
  EXPECT_EQ(Bytes(data.end() - 2, data.end()), (Bytes{0, 1}));
}

TEST(FourBitBmp, DamagedOrUnsupportedDataAreTurnedAway) {
  struct Case {
    std::string name;
    Bytes data;
    std::uint32_t compression;
    bool top_down;
    const char* message;
  };
  const Bytes whole = rle4_recipe().rle_data;
  const std::vector<Case> cases = {
      // The picture is 21 pixels wide, its stored rows 24.
      {"run past the stored row's end", {25, 0x12, 0, 1}, 2, false, kCompressedDataDamaged},
      {"absolute block past the stored row's end",
       {0, 3, 0x12, 0x30, 0, 22, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 0, 1}, 2, false, kCompressedDataDamaged},
      {"delta above the picture", {0, 2, 0, 25, 0, 1}, 2, false, kCompressedDataDamaged},
      {"cut inside a block", {0, 5, 0x12}, 2, false, kCompressedDataDamaged},
      {"ends inside a command", Bytes(whole.begin(), whole.end() - 3), 2, false, kCompressedDataDamaged},
      {"top-down RLE4", whole, 2, true, kCompressionUnsupported},
      {"RLE8 at depth 4", whole, 1, false, kCompressionUnsupported},
      {"bit fields at depth 4", {}, 3, false, kCompressionUnsupported},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BmpRecipe recipe = rle4_recipe();
    recipe.rle_data = c.data;
    recipe.compression = c.compression;
    if (c.top_down) recipe.height = -recipe.height;
    const Outputs out = run_with(build_bmp(recipe), "pic B 0 0 8 8 t.fr\npic A 0 0 8 8 t\n", {"t.fr"});
    EXPECT_EQ(out.result.status, 0);
    EXPECT_EQ(out.result.console, message("pic", c.message) + message("pic", c.message));
    EXPECT_EQ(out.fr_files[0].size(), 0u);
    EXPECT_EQ(out.listing, "");
  }
}

// RLE rows encoded out to the stored row's width, as ImageMagick writes
// them (a picture 70 pixels wide has rows of 72 encoded pixels): the pixels
// past the picture's width are dropped. One pixel further is damage.
TEST(PaddedRleRows, GiveTheSamePictureAsUncompressedRows) {
  struct Case {
    int width;
    std::uint16_t depth;
    int encoded_width;  // the stored row's width: 4 pixels for RLE8, 8 for RLE4
  };
  const Case cases[] = {{70, 8, 72}, {301, 8, 304}, {70, 4, 72}, {301, 4, 304}, {72, 8, 72}, {64, 4, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE("RLE" + std::to_string(c.depth) + ", " + std::to_string(c.width) + " pixels wide");
    BmpRecipe plain = sixteen_colour_recipe(8);
    plain.width = c.width;
    BmpRecipe rle = sixteen_colour_recipe(c.depth);
    rle.width = c.width;
    rle.compression = c.depth == 8 ? 1 : 2;
    // Past the picture's width the encoder sees a colour the picture never has there.
    const auto padded = [&](int k, int r) { return k < c.width ? plain.pixel(k, r) : std::uint8_t{7}; };
    const auto encode = c.depth == 8 ? encode_rle8 : encode_rle4;
    rle.rle_data = encode(c.encoded_width, plain.height, padded);
    const std::string right = std::to_string(c.width - 8);
    const std::string job_list = kJobList + "pic A " + right + " 0 8 24 right\npic B " + right + " 8 8 16 right.fr\n";
    std::vector<std::string> fr_names = kFrNames;
    fr_names.push_back("right.fr");
    expect_same_as_eight_bit(build_bmp(rle), build_bmp(plain), job_list, fr_names);

    rle.rle_data = encode(c.encoded_width + 1, plain.height, padded);
    const Outputs beyond = run_with(build_bmp(rle), "pic B 0 0 8 8 t.fr\npic A 0 0 8 8 t\n", {"t.fr"});
    EXPECT_EQ(beyond.result.console, message("pic", kCompressedDataDamaged) + message("pic", kCompressedDataDamaged));
    EXPECT_EQ(beyond.fr_files[0].size(), 0u);
    EXPECT_EQ(beyond.listing, "");
  }
}

// A region that ends inside a byte of a 4-bit row needs that byte: a file
// cut half a byte short of it misses data.
TEST(FourBitBmp, ARegionEndingInsideAByteNeedsThatByte) {
  BmpRecipe recipe = sixteen_colour_recipe(4);
  recipe.width = 9;  // rows of 5 bytes, stored in 8
  recipe.height = 8;
  const Bytes whole = build_bmp(recipe);
  // The top picture row is stored last; the region's 9 pixels end in its fifth byte.
  const std::size_t top_row = whole.size() - 8;
  for (const std::size_t kept : {std::size_t{4}, std::size_t{5}}) {
    SCOPED_TRACE(std::to_string(kept) + " bytes of the top row");
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(top_row + kept));
    const Outputs out = run_with(cut, "pic B 1 0 8 8 t.fr\npic A 1 0 8 8 t\n", {"t.fr"});
    EXPECT_EQ(out.result.status, 0);
    if (kept == 4) {
      EXPECT_EQ(out.result.console, message("pic", kDataShort) + message("pic", kDataShort));
      EXPECT_EQ(out.fr_files[0].size(), 0u);
      EXPECT_EQ(out.listing, "");
    } else {
      EXPECT_EQ(out.result.console, "");
      EXPECT_EQ(out.listing.size(), 170u + 2 + 131);
    }
  }
}

TEST(FourBitBmp, IsConvertedAndItsRegionMustBeAMultipleOfEight) {
  BmpRecipe recipe;
  recipe.depth = 4;
  recipe.table_entries = 16;
  recipe.colours = example_colours();
  const Outputs out = run_with(build_bmp(recipe), "pic A 0 0 16 8 chr\npic A 0 0 12 8 chr\n", {});
  EXPECT_EQ(out.result.status, 0);
  EXPECT_EQ(out.result.console, kNotMultipleOf8);
  EXPECT_EQ(out.listing, example_listing());
}

std::vector<Colour> palette_of(std::size_t entries) {
  std::vector<Colour> colours = example_colours();
  colours.resize(entries, {0x55, 0x66, 0x77, 0});
  return colours;
}

// The 8-bit BMP of the same picture: 24 x 16, the same colours.
Bytes eight_bit_of(const PngRecipe& png) {
  BmpRecipe recipe;
  recipe.width = static_cast<std::int32_t>(png.width);
  recipe.height = static_cast<std::int32_t>(png.height);
  recipe.colours = png.palette;
  recipe.colours_used = static_cast<std::uint32_t>(png.palette.size());
  recipe.table_entries = static_cast<int>(png.palette.size());
  recipe.pixel = png.pixel;
  return build_bmp(recipe);
}

PngRecipe indexed_png(int bit_depth, bool interlaced, std::size_t entries) {
  PngRecipe recipe;
  recipe.width = 24;
  recipe.height = 24;
  recipe.bit_depth = bit_depth;
  recipe.interlaced = interlaced;
  recipe.palette = palette_of(entries);
  const int limit = std::min<int>(1 << bit_depth, static_cast<int>(entries));
  recipe.pixel = [limit](int k, int r) { return static_cast<std::uint8_t>((k * 5 + r * 3 + k * r) % limit); };
  return recipe;
}

const std::string kPngJobList =
    "pic A 0 0 24 24 all\npic B 3 5 16 16 part.fr\npic A 16 8 8 16 right\npic b 0 16 0 8 none.fr\n"
    "pic B 0 0 24 24 all.fr\n";

TEST(IndexedPng, EveryBitDepthGivesTheSameAsEightBit) {
  struct Case {
    int bit_depth;
    bool interlaced;
    std::size_t entries;
  };
  const Case cases[] = {{8, false, 256}, {8, true, 256}, {4, false, 16}, {4, true, 16}, {2, false, 4},
                        {2, true, 4},    {1, false, 2},  {1, true, 2},   {8, false, 20}, {4, false, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bit_depth) + " bits" + (c.interlaced ? ", interlaced" : "") + ", " +
                 std::to_string(c.entries) + " PLTE entries");
    const PngRecipe recipe = indexed_png(c.bit_depth, c.interlaced, c.entries);
    expect_same_as_eight_bit(build_png(recipe), eight_bit_of(recipe), kPngJobList,
                             {"part.fr", "none.fr", "all.fr"});
  }
}

TEST(IndexedPng, IndicesBeyondThePaletteAndOfSixteenAndMoreAreKept) {
  PngRecipe recipe = indexed_png(8, false, 3);
  recipe.pixel = [](int k, int r) { return static_cast<std::uint8_t>(k * 11 + r * 7); };
  expect_same_as_eight_bit(build_png(recipe), eight_bit_of(recipe), kPngJobList, {"part.fr", "none.fr", "all.fr"});
}

// The IDAT chunk rebuilt with other data and a correct checksum.
Bytes with_idat_data(const Bytes& png, const std::function<void(Bytes&)>& change) {
  const long at = find_png_chunk(png, "IDAT");
  const std::size_t start = static_cast<std::size_t>(at);
  const std::size_t length = std::size_t{png[start]} << 24 | std::size_t{png[start + 1]} << 16 |
                             std::size_t{png[start + 2]} << 8 | png[start + 3];
  Bytes data(png.begin() + static_cast<std::ptrdiff_t>(start + 8),
             png.begin() + static_cast<std::ptrdiff_t>(start + 8 + length));
  change(data);
  Bytes out(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(start));
  const Bytes chunk = png_chunk("IDAT", data);
  out.insert(out.end(), chunk.begin(), chunk.end());
  out.insert(out.end(), png.begin() + static_cast<std::ptrdiff_t>(start + 12 + length), png.end());
  return out;
}

Bytes ihdr_of(std::uint32_t width, std::uint32_t height, int bit_depth, int colour_type) {
  Bytes data(13, 0);
  for (int i = 0; i < 4; ++i) {
    data[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
    data[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
  }
  data[8] = static_cast<std::uint8_t>(bit_depth);
  data[9] = static_cast<std::uint8_t>(colour_type);
  return png_chunk("IHDR", data);
}

TEST(IndexedPng, OtherPicturesAndDamageAreTurnedAway) {
  const PngRecipe good = indexed_png(8, false, 16);
  const Bytes png = build_png(good);
  Bytes bad_crc = png;
  bad_crc[static_cast<std::size_t>(find_png_chunk(png, "IDAT")) + 12] ^= 0x40;
  const Bytes cut = Bytes(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(find_png_chunk(png, "IDAT") + 20));
  const Bytes no_iend = Bytes(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(find_png_chunk(png, "IEND")));
  // Damage late in the data, below the rows of the first records' regions.
  const Bytes inflate_error = with_idat_data(png, [](Bytes& data) { data[data.size() - 8] ^= 0xFF; });
  const Bytes short_stream = with_idat_data(png, [](Bytes& data) { data.resize(data.size() - 10); });
  const Bytes plte = png_chunk("PLTE", {0, 0, 0, 255, 255, 255});
  const Bytes huge = png_file({ihdr_of(0x7FFFFFFF, 0x7FFFFFFF, 8, 3), plte, png_chunk("IEND", {})});
  const Bytes tall = png_file({ihdr_of(8, 0x7FFFFFFF, 8, 3), plte, png_chunk("IDAT", {0x78, 0x9C}),
                               png_chunk("IEND", {})});
  const Bytes bad_depth = png_file({ihdr_of(24, 24, 3, 3), plte, png_chunk("IEND", {})});
  const Bytes no_plte = png_file({ihdr_of(24, 24, 8, 3), png_chunk("IEND", {})});
  const Bytes too_large = png_file({ihdr_of(1u << 18, 1u << 16, 8, 3), plte, png_chunk("IEND", {})});
  struct Case {
    std::string name;
    Bytes file;
    std::string region;
    std::string message;
    std::string listing_message = "";  // when the Listing record gets another one
  };
  std::vector<Case> cases = {
      {"bad checksum", bad_crc, "0 0 8 8", message("pic", kCompressedDataDamaged)},
      {"cut short", cut, "0 0 8 8", message("pic", kCompressedDataDamaged)},
      {"no IEND", no_iend, "0 0 8 8", message("pic", kCompressedDataDamaged)},
      {"inflate error", inflate_error, "0 0 8 8", message("pic", kCompressedDataDamaged)},
      {"data end early", short_stream, "0 0 8 8", message("pic", kCompressedDataDamaged)},
      {"2^31 x 2^31 pixels", huge, "0 0 8 8", message("pic", kCompressedDataDamaged)},
      {"2^31 rows without data", tall, "0 0 8 8", message("pic", kCompressedDataDamaged)},
      {"bit depth 3", bad_depth, "0 0 8 8", message("pic", kCompressedDataDamaged)},
      {"no PLTE", no_plte, "0 0 8 8", message("pic", kCompressedDataDamaged)},
      {"region outside", png, "8 8 24 8", message("pic", kRegionOutside)},
      {"region not a multiple of 8", png, "0 0 12 8", kNotMultipleOf8},
      // Only an FR file has that limit; the listing record goes on and meets the missing image data.
      {"output beyond 2 GiB", too_large, "0 0 262144 65536", message("pic", kTooLarge),
       message("pic", kCompressedDataDamaged)},
  };
  for (std::ptrdiff_t missing = 1; missing <= 4; ++missing) {
    cases.push_back({"IEND's checksum cut by " + std::to_string(missing), Bytes(png.begin(), png.end() - missing),
                     "0 0 8 8", message("pic", kCompressedDataDamaged)});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outputs out = run_with(c.file, "pic B " + c.region + " t.fr\npic A " + c.region + " t\n", {"t.fr"});
    EXPECT_EQ(out.result.status, 0);
    EXPECT_EQ(out.result.console, c.message + (c.listing_message.empty() ? c.message : c.listing_message));
    EXPECT_EQ(out.fr_files[0].size(), 0u);
    EXPECT_EQ(out.listing, "");
  }
}

// An interlaced picture one row high has an empty last pass, so libspng's
// last row gives no end-of-image: a region of tiles across and no rows.
TEST(IndexedPng, InterlacedOneRowHigh) {
  for (const bool interlaced : {true, false}) {
    SCOPED_TRACE(interlaced ? "interlaced" : "not interlaced");
    PngRecipe recipe = indexed_png(8, interlaced, 16);
    recipe.width = 16;
    recipe.height = 1;
    const std::string job_list = "pic A 0 0 8 0 s\npic B 8 0 8 0 s.fr\npic A 0 0 16 0 whole\n";
    const Outputs expected = run_with(eight_bit_of(recipe), job_list, {"s.fr"});
    const Outputs out = run_with(build_png(recipe), job_list, {"s.fr"});
    EXPECT_EQ(out.result.status, 0);
    EXPECT_EQ(out.result.console, "");
    EXPECT_EQ(out.listing, expected.listing);
    EXPECT_EQ(out.listing.size(), 2 * 170u + 2 * 1 + 2 * 5) << "two listing records of no tiles";
    EXPECT_EQ(out.fr_files, expected.fr_files);
    EXPECT_EQ(out.fr_files[0].size(), 80u);
  }
}

TEST(IndexedPng, RecognisedByItsSignatureNotItsName) {
  const PngRecipe recipe = indexed_png(4, false, 16);
  for (const std::string name : {"sheet.bmp", "sheet.png", "sheet"}) {
    TempDir dir;
    dir.write(name, build_png(recipe));
    dir.write("format.txt", name + " A 0 0 24 24 t\n");
    const RunResult result = run_tileconv(dir);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, "") << name;
    EXPECT_EQ(dir.read("output.txt").size(), 170u + 2 + 131 * 9) << name;
  }
}

}  // namespace
}  // namespace tileconv::test
