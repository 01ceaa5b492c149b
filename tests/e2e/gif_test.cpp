// GIF sources: the first image, its indices as stored, its local colour
// table or else the global one. Each must give the same listing and FR
// files as the same picture stored as an indexed PNG.
#include <gtest/gtest.h>

#include <map>

#include "expected.h"
#include "gif_builder.h"
#include "png_builder.h"
#include "run_tool.h"
#include "same_outputs.h"

namespace tileconv::test {
namespace {

std::vector<Colour> colours(int count, int seed) {
  std::vector<Colour> table;
  for (int i = 0; i < count; ++i) {
    table.push_back({static_cast<std::uint8_t>(i * 37 + seed), static_cast<std::uint8_t>(255 - i * 11),
                     static_cast<std::uint8_t>(i * 5 + seed * 3), 0});
  }
  return table;
}

std::uint8_t gif_pixel(int k, int r) { return static_cast<std::uint8_t>((k * 3 + r * 5 + k * r) % 16); }

// The first image as an indexed PNG with its colour table.
Bytes png_of(const GifImage& image, const std::vector<Colour>& table) {
  PngRecipe recipe;
  recipe.width = static_cast<std::uint32_t>(image.width);
  recipe.height = static_cast<std::uint32_t>(image.height);
  recipe.palette = table;
  while (recipe.palette.size() < 2 || (recipe.palette.size() & (recipe.palette.size() - 1)) != 0) {
    recipe.palette.push_back({});  // as the GIF pads its table
  }
  recipe.pixel = image.pixel;
  return build_png(recipe);
}

GifImage first_image() {
  GifImage image;
  image.pixel = gif_pixel;
  return image;
}

TEST(Gif, TheFirstImageGivesTheSameAsAnIndexedPng) {
  struct Case {
    std::string name;
    GifRecipe recipe;
    std::vector<Colour> table;  // the one that counts
  };
  GifRecipe global;
  global.global = colours(16, 1);
  GifRecipe local = global;
  local.images[0].local = colours(16, 7);
  GifRecipe off_corner = global;
  off_corner.screen_width = 64;
  off_corner.screen_height = 40;
  off_corner.images[0].left = 13;
  off_corner.images[0].top = 9;
  GifRecipe interlaced = global;
  interlaced.images[0].interlaced = true;
  interlaced.images[0].height = 16;
  GifRecipe several = global;
  GifImage second = first_image();
  second.pixel = [](int, int) { return std::uint8_t{3}; };
  second.local = colours(4, 9);
  several.images.push_back(second);
  GifRecipe large_table = global;
  large_table.global = colours(256, 2);
  large_table.images[0].pixel = [](int k, int r) { return static_cast<std::uint8_t>(k * 13 + r * 29); };
  for (GifRecipe* recipe : {&global, &local, &off_corner, &interlaced, &several}) {
    recipe->images[0].pixel = gif_pixel;
  }
  const std::vector<Case> cases = {
      {"a global table", global, global.global},
      {"a local table", local, local.images[0].local},
      {"an image off the screen's corner", off_corner, off_corner.global},
      {"interlaced", interlaced, interlaced.global},
      {"several images", several, several.global},
      {"indices of 16 and more", large_table, large_table.global},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_same(build_gif(c.recipe), png_of(c.recipe.images[0], c.table));
  }
}

TEST(Gif, TheTransparentIndexCountsOnlyUnderPalette) {
  GifRecipe recipe;
  recipe.global = colours(16, 4);
  recipe.images[0].pixel = gif_pixel;
  recipe.images[0].transparent = 5;
  const Bytes gif = build_gif(recipe);
  expect_same(gif, png_of(recipe.images[0], recipe.global));
  // Under --palette, a palette of the same colours in reverse order:
  // transparent pixels take index 0.
  std::vector<Colour> reversed(recipe.global.rbegin(), recipe.global.rend());
  std::string hex;
  for (const Colour& c : reversed) {
    char line[16];
    std::snprintf(line, sizeof line, "%02X%02X%02X\n", c[2], c[1], c[0]);
    hex += line;
  }
  GifImage mapped = recipe.images[0];
  mapped.pixel = [](int k, int r) {
    const std::uint8_t index = gif_pixel(k, r);
    return static_cast<std::uint8_t>(index == 5 ? 0 : 15 - index);
  };
  expect_same(gif, png_of(mapped, reversed), {"--palette=p.hex"}, {{"p.hex", to_bytes(hex)}});
}

TEST(Gif, DamagedFilesAreTurnedAway) {
  GifRecipe recipe;
  recipe.global = colours(16, 3);
  recipe.images[0].pixel = gif_pixel;
  const Bytes whole = build_gif(recipe);
  // The global table taken out, and its flag in the screen descriptor.
  Bytes no_table(whole.begin(), whole.begin() + 13);
  no_table[10] = static_cast<std::uint8_t>(no_table[10] & 0x7F);
  no_table.insert(no_table.end(), whole.begin() + 13 + 3 * 16, whole.end());
  GifRecipe no_image = recipe;
  no_image.images.clear();
  // A huge declared image in a small file.
  Bytes huge = whole;
  for (const std::size_t at : {std::size_t{6}, std::size_t{8}}) {
    huge[at] = 0xFF;
    huge[at + 1] = 0xFF;
  }
  const std::size_t descriptor = 13 + 3 * 16;  // header, screen, global table
  for (const std::size_t at : {descriptor + 5, descriptor + 7}) {
    huge[at] = 0xFF;
    huge[at + 1] = 0xFF;
  }
  struct Case {
    std::string name;
    Bytes file;
  };
  std::vector<Case> cases = {
      {"no colour table", no_table},
      {"no image", build_gif(no_image)},
      {"65535 x 65535 pixels declared", huge},
  };
  for (const std::size_t cut : {std::size_t{10}, std::size_t{40}, descriptor + 4, whole.size() / 2, whole.size() - 3}) {
    cases.push_back({"cut to " + std::to_string(cut) + " bytes", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut))});
  }
  Bytes bad_code = whole;
  bad_code[descriptor + 10 + 1] ^= 0xFF;  // the first byte of LZW data
  cases.push_back({"an invalid LZW code", bad_code});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outputs out = run_on(c.file, "pic B 0 0 8 8 part.fr\npic A 0 0 8 8 t\n");
    EXPECT_EQ(out.result.status, 0);
    EXPECT_EQ(out.result.console, message("pic", kCompressedDataDamaged) + message("pic", kCompressedDataDamaged));
    EXPECT_EQ(out.fr_files[0].size(), 0u);
    EXPECT_EQ(out.listing, "");
  }
}

TEST(Gif, RecognisedByItsSignature) {
  GifRecipe recipe;
  recipe.global = colours(16, 1);
  recipe.images[0].pixel = gif_pixel;
  Bytes gif87 = build_gif(recipe);
  gif87[4] = '7';
  for (const Bytes& file : {build_gif(recipe), gif87}) {
    const Outputs out = run_on(file, "pic A 0 0 24 16 t\n");
    EXPECT_EQ(out.result.console, "");
    EXPECT_EQ(out.listing.size(), 170u + 2 + 131 * 6);
  }
}

TEST(Gif, TileviewDrawsItsRegion) {
  GifRecipe recipe;
  recipe.global = colours(16, 6);
  recipe.images[0].pixel = gif_pixel;
  recipe.images[0].interlaced = true;
  TempDir dir;
  dir.write("pic.gif", build_gif(recipe));
  dir.write("format.txt", std::string("pic.gif A 8 0 16 16 part\n"));
  ASSERT_EQ(run_tileconv(dir).status, 0);
  const RunResult drawn = run_tileview(dir, {"--jobs", "pages"});
  ASSERT_EQ(drawn.status, 0) << drawn.errors;
  const DecodedPng source = decode_png(dir.read("pages/0001-part-source.png"));
  ASSERT_EQ(source.width, 16u);
  for (int r = 0; r < 16; ++r) {
    for (int k = 0; k < 16; ++k) EXPECT_EQ(source.indices[static_cast<std::size_t>(r * 16 + k)], gif_pixel(8 + k, r));
  }
  EXPECT_TRUE(dir.exists("pages/0001-part.png"));
}

}  // namespace
}  // namespace tileconv::test
