// Pixel indices of 16 and more, which 4-bit tiles cannot show: outside the
// Shift_JIS form the record's line warns of the first pixel that has one,
// by default; the Shift_JIS form stays silent, as the original program was.
#include <gtest/gtest.h>

#include "bmp_builder.h"
#include "png_builder.h"
#include "run_tool.h"

namespace tileconv::test {
namespace {

// 256 colours of distinct palette words where they can be.
std::vector<Colour> colours_256() {
  std::vector<Colour> colours;
  for (int i = 0; i < 256; ++i) {
    colours.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                       static_cast<std::uint8_t>(i * 7), 0});
  }
  return colours;
}

// Pillow's way: index 255 transparent, the background of all but the first
// three pixels.
Bytes transparent_255_png() {
  PngRecipe recipe;
  recipe.palette = colours_256();
  recipe.pixel = [](int k, int r) { return static_cast<std::uint8_t>(k < 3 && r == 0 ? k + 1 : 255); };
  recipe.trns_alpha.assign(256, 255);
  recipe.trns_alpha[255] = 0;
  return build_png(recipe);
}

// An index of 16 at (5, 2), and of 200 in the second tile at (8, 2), for a
// region that starts there; the rest of 16 colours.
Bytes index_16_bmp() {
  BmpRecipe recipe;
  recipe.colours = colours_256();
  recipe.pixel = [](int k, int r) {
    if (k == 5 && r == 2) return std::uint8_t{16};
    if (k == 8 && r == 2) return std::uint8_t{200};
    return static_cast<std::uint8_t>((k + r) % 16);
  };
  return build_bmp(recipe);
}

// 65544 pixels wide, so that its bands come in two pieces: an index of 16
// on the last row of the first piece and one on the first row of the
// second, which comes first in reading order.
Bytes two_piece_bmp() {
  BmpRecipe recipe;
  recipe.width = 65544;
  recipe.height = 16;
  recipe.colours = colours_256();
  recipe.pixel = [](int k, int r) {
    if (k == 100 && r == 7) return std::uint8_t{17};
    if (k == 65540 && r == 0) return std::uint8_t{18};
    if (k == 3 && r == 12) return std::uint8_t{19};
    return std::uint8_t{1};
  };
  return build_bmp(recipe);
}

const std::string kTransparentEn =
    "warning: pixel (3, 0) has the index 255, beyond the 16 colours that 4-bit tiles show; the picture's "
    "transparency is index 255: --palette=FILE maps transparency to index 0";
const std::string kIndex16En = "warning: pixel (5, 2) has the index 16, beyond the 16 colours that 4-bit tiles show";
// 警告：(3, 0) の画素値 255 は 4 ビットのタイルで表せる 16 色を超えています。画像の透明色が画素値 255 です：--palette=FILE を使うと透明色は画素値 0 になります
const std::string kTransparentJa =
    "\xE8\xAD\xA6\xE5\x91\x8A\xEF\xBC\x9A(3, 0) \xE3\x81\xAE\xE7\x94\xBB\xE7\xB4\xA0\xE5\x80\xA4 255 \xE3\x81\xAF 4 "
    "\xE3\x83\x93\xE3\x83\x83\xE3\x83\x88\xE3\x81\xAE\xE3\x82\xBF\xE3\x82\xA4\xE3\x83\xAB\xE3\x81\xA7\xE8\xA1\xA8"
    "\xE3\x81\x9B\xE3\x82\x8B 16 \xE8\x89\xB2\xE3\x82\x92\xE8\xB6\x85\xE3\x81\x88\xE3\x81\xA6\xE3\x81\x84\xE3\x81"
    "\xBE\xE3\x81\x99\xE3\x80\x82\xE7\x94\xBB\xE5\x83\x8F\xE3\x81\xAE\xE9\x80\x8F\xE6\x98\x8E\xE8\x89\xB2\xE3\x81"
    "\x8C\xE7\x94\xBB\xE7\xB4\xA0\xE5\x80\xA4 255 \xE3\x81\xA7\xE3\x81\x99\xEF\xBC\x9A--palette=FILE \xE3\x82\x92"
    "\xE4\xBD\xBF\xE3\x81\x86\xE3\x81\xA8\xE9\x80\x8F\xE6\x98\x8E\xE8\x89\xB2\xE3\x81\xAF\xE7\x94\xBB\xE7\xB4\xA0"
    "\xE5\x80\xA4 0 \xE3\x81\xAB\xE3\x81\xAA\xE3\x82\x8A\xE3\x81\xBE\xE3\x81\x99";
// 16 以上の画素値があります
const std::string kHighIndicesSjis = "16 \x88\xC8\x8F\xE3\x82\xCC\x89\xE6\x91\x66\x92\x6C\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7";

TEST(HighIndices, TheRecordLineWarnsOutsideTheShiftJisForm) {
  struct Case {
    std::string name;
    std::string job_list;
    std::vector<std::string> arguments;
    int status;
    std::string console;  // Shift_JIS lines, as written
    std::string errors;   // other forms' lines, "\n" for the system's line end
  };
  const std::vector<Case> cases = {
      {"a PNG's transparent index", "hero.png A 0 0 16 8 hero\n", {"--messages=en"}, 0, "",
       "format.txt:1: hero.png -> hero: " + kTransparentEn + "\n"},
      {"in Japanese", "hero.png A 0 0 16 8 hero\n", {"--messages=utf8"}, 0, "",
       "format.txt:1: hero.png -> hero: " + kTransparentJa + "\n"},
      {"an index without transparency", "a.bmp A 0 0 16 8 a\n", {"--messages=en"}, 0, "",
       "format.txt:1: a.bmp -> a: " + kIndex16En + "\n"},
      {"FR records too", "a.bmp B 0 0 16 8 a.fr\n", {"--messages=en"}, 0, "",
       "format.txt:1: a.bmp -> a.fr: " + kIndex16En + "\n"},
      {"--verbose adds what happened", "a.bmp A 0 0 16 8 a\nhero.png A 0 0 8 8 h\n", {"--messages=en", "-v"}, 0,
       "",
       "format.txt:1: a.bmp -> a: " + kIndex16En + "; tiles written: 2\n" +
           "format.txt:2: hero.png -> h: " + kTransparentEn + "; tiles written: 1\n"},
      {"--strict counts it", "a.bmp A 0 0 16 8 a\n", {"--messages=en", "--strict"}, 1, "",
       "format.txt:1: a.bmp -> a: " + kIndex16En + "; tiles written: 2\n"},
      {"--strict removes the FR target", "a.bmp B 0 0 16 8 a.fr\n", {"--messages=en", "--strict"}, 1, "",
       "format.txt:1: a.bmp -> a.fr: " + kIndex16En + "; tiles written: 2; a.fr removed\n"},
      {"the picture's coordinates", "a.bmp A 8 0 8 8 a\n", {"--messages=en"}, 0, "",
       "format.txt:1: a.bmp -> a: warning: pixel (8, 2) has the index 200, beyond the 16 colours that 4-bit tiles "
       "show\n"},
      {"a picture without such an index", "clean.bmp A 0 0 8 8 a\nhero.png A 0 0 8 8 h\n", {"--messages=en"}, 0, "",
       "format.txt:2: hero.png -> h: " + kTransparentEn + "\n"},
      {"the earlier row of two pieces", "wide.bmp A 0 0 65544 16 w\n", {"--messages=en"}, 0, "",
       "format.txt:1: wide.bmp -> w: warning: pixel (65540, 0) has the index 18, beyond the 16 colours that "
       "4-bit tiles show\n"},
      {"Shift_JIS: silent", "hero.png A 0 0 16 8 hero\na.bmp A 0 0 16 8 a\n", {}, 0, "", ""},
      {"Shift_JIS: the note of --verbose", "a.bmp A 0 0 16 8 a\n", {"-v"}, 0, "",
       "format.txt:1: a.bmp -> a: \x83\x5E\x83\x43\x83\x8B 2 \x8C\xC2\x82\xF0\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x82\xDC"
       "\x82\xB5\x82\xBD; " + kHighIndicesSjis + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("hero.png", transparent_255_png());
    dir.write("a.bmp", index_16_bmp());
    dir.write("wide.bmp", two_piece_bmp());
    dir.write("clean.bmp", build_bmp(BmpRecipe{}));
    dir.write("format.txt", c.job_list);
    const RunResult result = run_tileconv(dir, c.arguments);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.console, c.console);
    const bool shift_jis = c.arguments.empty() || c.arguments[0].rfind("--messages=", 0) != 0;
    EXPECT_EQ(result.errors, shift_jis ? c.errors : system_lines(c.errors));
  }
}

// The warning changes no byte of what is written.
TEST(HighIndices, TheWarningChangesNoOutput) {
  for (const std::string& job_list : {std::string("hero.png A 0 0 16 8 hero\n"), std::string("hero.png B 0 0 16 8 h.fr\n")}) {
    SCOPED_TRACE(job_list);
    TempDir quiet, warned;
    for (const TempDir* dir : {&quiet, &warned}) {
      dir->write("hero.png", transparent_255_png());
      dir->write("format.txt", job_list);
    }
    EXPECT_EQ(run_tileconv(quiet).status, 0);
    EXPECT_EQ(run_tileconv(warned, {"--messages=en"}).status, 0);
    EXPECT_EQ(quiet.read("output.txt"), warned.read("output.txt"));
    if (quiet.exists("h.fr")) {
      EXPECT_EQ(quiet.read("h.fr"), warned.read("h.fr"));
    }
  }
}

}  // namespace
}  // namespace tileconv::test
