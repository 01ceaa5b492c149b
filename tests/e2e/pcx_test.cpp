// PCX sources, recognised by their header whatever their name: 8-bit
// pictures with their 256 colours at the end and 4-bit ones of four planes,
// each giving the same listing and FR files as the same picture drawn as a
// BMP, however its runs lie; damaged, cut and unread layouts turned away.
#include <gtest/gtest.h>

#include "expected.h"
#include "pcx_builder.h"
#include "png_builder.h"
#include "run_tool.h"
#include "same_outputs.h"

namespace tileconv::test {
namespace {

std::vector<Colour> colours(int count) {
  std::vector<Colour> table;
  for (int i = 0; i < count; ++i) {
    table.push_back({static_cast<std::uint8_t>(i * 37 + 1), static_cast<std::uint8_t>(255 - i * 11),
                     static_cast<std::uint8_t>(i * 5 + 3), 0});
  }
  return table;
}

// Four rows of one index on top, whose runs go on across planes and lines,
// then stripes.
std::uint8_t pcx_pixel(int k, int r) { return static_cast<std::uint8_t>(r < 4 ? 15 : (k / 4 + 3 * r + k * r) % 16); }

PcxRecipe recipe_of(int bits) {
  PcxRecipe recipe;
  recipe.bits = bits;
  recipe.planes = bits == 8 ? 1 : 4;
  recipe.colours = colours(bits == 8 ? 256 : 16);
  recipe.pixel = pcx_pixel;
  return recipe;
}

Bytes bmp_twin(const PcxRecipe& pcx) {
  BmpRecipe recipe;
  recipe.width = pcx.width;
  recipe.height = pcx.height;
  recipe.depth = pcx.bits == 8 ? 8 : 4;
  recipe.table_entries = pcx.bits == 8 ? 256 : 16;
  recipe.colours = pcx.colours;
  recipe.pixel = pcx.pixel;
  return build_bmp(recipe);
}

TEST(Pcx, GivesTheSameAsItsBmpTwin) {
  struct Case {
    std::string name;
    PcxRecipe recipe;
  };
  std::vector<Case> cases;
  for (const int bits : {8, 1}) {
    const std::string depth = bits == 8 ? "8-bit, " : "4 planes, ";
    PcxRecipe lines = recipe_of(bits);
    PcxRecipe across = lines;
    across.runs_across_lines = true;
    PcxRecipe padded = across;
    padded.bytes_per_line = bits == 8 ? 40 : 6;
    PcxRecipe padded_alike = padded;
    padded_alike.padding = bits == 8 ? 15 : 0xFF;  // runs over the padding too
    PcxRecipe moved = across;
    moved.x_min = 300;
    moved.y_min = 7;
    cases.push_back({depth + "runs within lines", lines});
    cases.push_back({depth + "runs across planes and lines", across});
    cases.push_back({depth + "padded lines", padded});
    cases.push_back({depth + "runs over the padding", padded_alike});
    cases.push_back({depth + "a window away from the corner", moved});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_same(build_pcx(c.recipe), bmp_twin(c.recipe));
  }
}

// Replaces the run-length data of `file` with `data`, before an 8-bit
// picture's colours.
Bytes with_data(const PcxRecipe& recipe, const Bytes& data) {
  const Bytes whole = build_pcx(recipe);
  Bytes file(whole.begin(), whole.begin() + 128);
  file.insert(file.end(), data.begin(), data.end());
  if (recipe.bits == 8) file.insert(file.end(), whole.end() - 769, whole.end());
  return file;
}

TEST(Pcx, DamagedAndCutFilesAreTurnedAway) {
  struct Case {
    std::string name;
    Bytes file;
    const char* message;
  };
  std::vector<Case> cases;
  for (const int bits : {8, 1}) {
    const PcxRecipe recipe = recipe_of(bits);
    const Bytes whole = build_pcx(recipe);
    const Bytes lines = pcx_lines(recipe);
    const std::string depth = bits == 8 ? "8-bit: " : "4 planes: ";
    cases.push_back({depth + "cut inside its header", Bytes(whole.begin(), whole.begin() + 100), kDataShort});
    for (const std::size_t cut : {std::size_t{130}, whole.size() / 2, whole.size() - 1}) {
      cases.push_back({depth + "cut to " + std::to_string(cut) + " bytes",
                       Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)), kCompressedDataDamaged});
    }
    Bytes ends_in_run = pcx_runs(Bytes(lines.begin(), lines.end() - 3));
    ends_in_run.push_back(0xC3);
    cases.push_back({depth + "data that end inside a run", with_data(recipe, ends_in_run), kCompressedDataDamaged});
    cases.push_back({depth + "data that end before the last line",
                     with_data(recipe, pcx_runs(Bytes(lines.begin(), lines.end() - 20))), kCompressedDataDamaged});
    Bytes huge = whole;
    put_u16(huge, 8, 0xFFFF);
    put_u16(huge, 10, 0xFFFF);
    put_u16(huge, 66, 0xFFFF);
    cases.push_back({depth + "65536 x 65536 pixels declared", huge, kCompressedDataDamaged});
    Bytes narrow = whole;
    put_u16(narrow, 66, 1);
    cases.push_back({depth + "bytes per line short of its width", narrow, kCompressedDataDamaged});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outputs out = run_on(c.file, "pic B 0 0 8 8 part.fr\npic A 0 0 8 8 t\n");
    EXPECT_EQ(out.result.status, 0);
    EXPECT_EQ(out.result.console, message("pic", c.message) + message("pic", c.message));
    EXPECT_EQ(out.fr_files[0].size(), 0u);
    EXPECT_EQ(out.listing, "");
  }
}

TEST(Pcx, LayoutsNotReadAreTurnedAwayWithTheirOwnMessage) {
  struct Case {
    int bits;
    int planes;
    std::string english;
  };
  const std::vector<Case> cases = {
      {8, 3, "pic is a 24-bit PCX (3 planes of 8 bits), which tileconv does not read"},
      {8, 4, "pic is a PCX with 4 plane(s) of 8 bits, which tileconv does not read"},
      {1, 1, "pic is a PCX with 1 plane(s) of 1 bits, which tileconv does not read"},
      {4, 1, "pic is a PCX with 1 plane(s) of 4 bits, which tileconv does not read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.english);
    Bytes file = build_pcx(recipe_of(8));
    file[3] = static_cast<std::uint8_t>(c.bits);
    file[65] = static_cast<std::uint8_t>(c.planes);
    const Outputs out = run_on(file, "pic A 0 0 8 8 t\n", {"--messages", "en"});
    EXPECT_EQ(out.result.status, 0);
    EXPECT_NE(out.result.errors.find(c.english), std::string::npos) << out.result.errors;
    EXPECT_EQ(out.listing, "");
  }
}

TEST(Pcx, TileviewDrawsItsRegion) {
  PcxRecipe recipe = recipe_of(1);
  recipe.runs_across_lines = true;
  TempDir dir;
  dir.write("pic.pcx", build_pcx(recipe));
  dir.write("format.txt", std::string("pic.pcx A 8 0 16 16 part\n"));
  ASSERT_EQ(run_tileconv(dir).status, 0);
  const RunResult drawn = run_tileview(dir, {"--jobs", "pages"});
  ASSERT_EQ(drawn.status, 0) << drawn.errors;
  const DecodedPng source = decode_png(dir.read("pages/0001-part-source.png"));
  ASSERT_EQ(source.width, 16u);
  for (int r = 0; r < 16; ++r) {
    for (int k = 0; k < 16; ++k) EXPECT_EQ(source.indices[static_cast<std::size_t>(r * 16 + k)], pcx_pixel(8 + k, r));
  }
  EXPECT_TRUE(dir.exists("pages/0001-part.png"));
}

}  // namespace
}  // namespace tileconv::test
