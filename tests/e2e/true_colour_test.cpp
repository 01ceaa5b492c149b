// True-colour pictures (PNG of every colour type, 24- and 32-bit BMP) mapped
// to a palette of their own colours or of a --palette file, and indexed
// pictures mapped by --palette: each must give the same listing and FR
// files as the same picture stored as an indexed PNG with the palette and
// indices expected.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "expected.h"
#include "gif_builder.h"
#include "png_builder.h"
#include "run_tool.h"
#include "same_outputs.h"

namespace tileconv::test {
namespace {

constexpr int kWidth = 24;
constexpr int kHeight = 16;

using ColourOf = std::function<Colour(int k, int r)>;

// Colours of the picture: blue, green, red, alpha.
Colour opaque(std::uint8_t red, std::uint8_t green, std::uint8_t blue) { return {blue, green, red, 255}; }

// Colour n of the stripes.
Colour stripe_colour(int n) {
  return opaque(static_cast<std::uint8_t>(17 * n), static_cast<std::uint8_t>(255 - 13 * n),
                static_cast<std::uint8_t>((n * 71) % 256));
}

// Up to `count` colours in stripes and blocks, so that the order in which
// they first appear is not their order here.
ColourOf striped(int count, bool transparent_corner = false) {
  return [count, transparent_corner](int k, int r) {
    if (transparent_corner && k < 5 && r < 3) return Colour{0, 0, 0, 0};
    return stripe_colour((k / 3 + (r / 2) * 5) % count);
  };
}

// The picture's colours in the order they first appear, and where.
struct FirstPixel {
  Colour colour;
  int k, r;
};

std::vector<FirstPixel> colours_in_order(const ColourOf& colour) {
  std::vector<FirstPixel> order;
  for (int r = 0; r < kHeight; ++r) {
    for (int k = 0; k < kWidth; ++k) {
      const Colour c = colour(k, r);
      if (c[3] == 0) continue;
      const bool seen = std::any_of(order.begin(), order.end(), [&](const FirstPixel& p) {
        return p.colour[0] == c[0] && p.colour[1] == c[1] && p.colour[2] == c[2];
      });
      if (!seen) order.push_back({c, k, r});
    }
  }
  return order;
}

std::string hex_of(const Colour& c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", c[2], c[1], c[0]);
  return text;
}

// The palette a picture has of its own: index 0 for transparency where a
// pixel is transparent, then its colours as they first appear, rows from
// the top, left to right, one entry per 12-bit palette word: a colour of a
// word met before takes that word's entry.
struct Mapped {
  std::vector<Colour> palette;
  std::function<std::uint8_t(int k, int r)> index;
};

// Whether a colour (0xRRGGBB) gives the palette word of `rgb`.
std::function<bool(std::uint32_t)> same_word_as(std::uint32_t rgb) {
  return [rgb](std::uint32_t other) { return (other & 0xF0F0F0) == (rgb & 0xF0F0F0); };
}

Mapped own_palette(const ColourOf& colour, int width = kWidth, int height = kHeight) {
  bool transparent = false;
  std::vector<std::uint32_t> order;
  for (int r = 0; r < height; ++r) {
    for (int k = 0; k < width; ++k) {
      const Colour c = colour(k, r);
      if (c[3] == 0) {
        transparent = true;
        continue;
      }
      const std::uint32_t rgb = (std::uint32_t{c[2]} << 16) | (std::uint32_t{c[1]} << 8) | c[0];
      if (std::find_if(order.begin(), order.end(), same_word_as(rgb)) == order.end()) order.push_back(rgb);
    }
  }
  Mapped mapped;
  if (transparent) mapped.palette.push_back({0, 0, 0, 0});
  for (const std::uint32_t rgb : order) {
    mapped.palette.push_back({static_cast<std::uint8_t>(rgb), static_cast<std::uint8_t>(rgb >> 8),
                              static_cast<std::uint8_t>(rgb >> 16), 0});
  }
  const int first = transparent ? 1 : 0;
  mapped.index = [colour, order, first](int k, int r) {
    const Colour c = colour(k, r);
    if (c[3] == 0) return std::uint8_t{0};
    const std::uint32_t rgb = (std::uint32_t{c[2]} << 16) | (std::uint32_t{c[1]} << 8) | c[0];
    return static_cast<std::uint8_t>(first + (std::find_if(order.begin(), order.end(), same_word_as(rgb)) - order.begin()));
  };
  return mapped;
}

Bytes indexed_png_of(const Mapped& mapped, int width = kWidth, int height = kHeight) {
  PngRecipe recipe;
  recipe.width = static_cast<std::uint32_t>(width);
  recipe.height = static_cast<std::uint32_t>(height);
  recipe.palette = mapped.palette;
  if (recipe.palette.empty()) recipe.palette.push_back({});
  recipe.pixel = mapped.index;
  return build_png(recipe);
}

PngRecipe png_recipe(int colour_type, int bit_depth, const ColourOf& colour) {
  PngRecipe recipe;
  recipe.width = kWidth;
  recipe.height = kHeight;
  recipe.colour_type = colour_type;
  recipe.bit_depth = bit_depth;
  recipe.colour = colour;
  recipe.pixel = [colour](int k, int r) { return colour(k, r)[2]; };  // grey: the red channel
  return recipe;
}

// A grey picture's colours as PNG scales its samples to 8 bits.
ColourOf grey_of(int bit_depth, bool alpha = false) {
  return [bit_depth, alpha](int k, int r) {
    const int levels = (1 << bit_depth) - 1;
    const int sample = (k / 3 + r) % std::min(levels + 1, 11);
    // 8 bits and more: greys of distinct palette words, which the picture's
    // own palette keeps apart.
    const auto value = static_cast<std::uint8_t>(bit_depth >= 8 ? sample * 23 : sample * 255 / levels);
    return Colour{value, value, value, static_cast<std::uint8_t>(alpha && k > 20 ? 0 : 255)};
  };
}

TEST(TrueColourPng, EveryColourTypeGivesItsOwnPalette) {
  struct Case {
    std::string name;
    int colour_type;
    int bit_depth;
    ColourOf colour;
    bool interlaced = false;
  };
  const std::vector<Case> cases = {
      {"RGB", 2, 8, striped(9)},
      {"RGBA with a transparent corner", 6, 8, striped(15, true)},
      {"RGBA interlaced", 6, 8, striped(12, true), true},
      {"RGB of 16 bits", 2, 16, striped(7)},
      {"grey of 8 bits", 0, 8, grey_of(8)},
      {"grey of 4 bits", 0, 4, grey_of(4)},
      {"grey of 2 bits", 0, 2, grey_of(2)},
      {"grey of 1 bit", 0, 1, grey_of(1)},
      {"grey of 16 bits", 0, 16, grey_of(8)},
      {"grey and alpha", 4, 8, grey_of(8, true)},
      {"exactly 16 colours", 2, 8, striped(16)},
      {"15 colours and transparency", 6, 8, striped(15, true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PngRecipe recipe = png_recipe(c.colour_type, c.bit_depth, c.colour);
    recipe.interlaced = c.interlaced;
    if (c.colour_type == 0 && c.bit_depth < 8) {
      // The samples themselves, which the decoder scales to 8 bits.
      recipe.pixel = [c](int k, int r) {
        const int levels = (1 << c.bit_depth) - 1;
        return static_cast<std::uint8_t>(c.colour(k, r)[0] * levels / 255);
      };
    }
    expect_same(build_png(recipe), indexed_png_of(own_palette(c.colour)));
  }
}

TEST(TrueColourPng, TheTrnsColourIsTransparent) {
  const ColourOf colour = striped(6);
  PngRecipe recipe = png_recipe(2, 8, colour);
  const Colour clear = colour(0, 0);
  recipe.trns_colour = {clear[2], clear[1], clear[0]};
  const ColourOf seen = [colour, clear](int k, int r) {
    const Colour c = colour(k, r);
    return c == clear ? Colour{0, 0, 0, 0} : c;
  };
  expect_same(build_png(recipe), indexed_png_of(own_palette(seen)));
}

// 24- and 32-bit BMPs of the same colours, rows either way.
BmpRecipe bmp_recipe(std::uint16_t depth, const ColourOf& colour) {
  BmpRecipe recipe;
  recipe.width = kWidth;
  recipe.height = kHeight;
  recipe.depth = depth;
  recipe.table_entries = 0;
  recipe.colour = colour;
  return recipe;
}

TEST(TrueColourBmp, EveryFormGivesItsOwnPalette) {
  const ColourOf colour = striped(11);
  const ColourOf with_alpha = striped(10, true);
  // The fourth byte of a 32-bit BI_RGB pixel is not alpha: any value is opaque.
  const ColourOf noisy_fourth = [colour](int k, int r) {
    Colour c = colour(k, r);
    c[3] = static_cast<std::uint8_t>(k * 31 + r);
    return c;
  };
  struct Case {
    std::string name;
    BmpRecipe recipe;
    ColourOf seen;
  };
  BmpRecipe top_down = bmp_recipe(24, colour);
  top_down.height = -kHeight;
  BmpRecipe rgb32 = bmp_recipe(32, noisy_fourth);
  BmpRecipe fields_v5 = bmp_recipe(32, with_alpha);
  fields_v5.header_size = 124;
  fields_v5.compression = 3;
  fields_v5.masks = {0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF};
  BmpRecipe fields_40 = bmp_recipe(32, colour);
  fields_40.compression = 3;
  BmpRecipe fields_v4_top_down = fields_v5;
  fields_v4_top_down.header_size = 108;
  fields_v4_top_down.height = -kHeight;
  const std::vector<Case> cases = {
      {"24 bits", bmp_recipe(24, colour), colour},
      {"24 bits, top-down", top_down, colour},
      {"32 bits, BI_RGB", rgb32, colour},
      {"32 bits, bit fields and alpha in a V5 header", fields_v5, with_alpha},
      {"32 bits, bit fields after a 40-byte header", fields_40, colour},
      {"32 bits, bit fields in a V4 header, top-down", fields_v4_top_down, with_alpha},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_same(build_bmp(c.recipe), indexed_png_of(own_palette(c.seen)));
  }
}

TEST(TrueColourBmp, OtherDepthsAndMasksAreStillTurnedAway) {
  BmpRecipe sixteen = bmp_recipe(24, striped(3));
  sixteen.depth = 16;
  BmpRecipe five_six_five = bmp_recipe(32, striped(3));
  five_six_five.compression = 3;
  five_six_five.masks = {0xF800, 0x07E0, 0x001F, 0};
  BmpRecipe fields_24 = bmp_recipe(24, striped(3));
  fields_24.compression = 3;
  struct Case {
    std::string name;
    Bytes file;
    std::string console;
  };
  const std::vector<Case> cases = {
      {"16 bits", build_bmp(sixteen), kNot256},
      {"masks of other than 8 bits", build_bmp(five_six_five), message("pic", kCompressionUnsupported)},
      {"bit fields at 24 bits", build_bmp(fields_24), message("pic", kCompressionUnsupported)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outputs out = run_on(c.file, "pic B 0 0 8 8 part.fr\npic A 0 0 8 8 t\n");
    EXPECT_EQ(out.result.status, 0);
    EXPECT_EQ(out.result.console, c.console + c.console);
    EXPECT_EQ(out.listing, "");
    EXPECT_EQ(out.fr_files[0].size(), 0u);
  }
}

// A 24-bit row is padded to 4 bytes, and the padding after the last stored
// row's last pixel holds no pixel: a file cut inside it converts as the
// whole file does, its colours too, read in one pass or kept for the run. A
// file cut inside the pixels is short by the bytes up to that last pixel. A
// 32-bit row has no padding.
TEST(TrueColourBmp, AFileCutInsideItsLastRowsPaddingHoldsItsPixels) {
  const auto recipe = [](std::uint16_t depth, int width, int height) {
    BmpRecipe made = bmp_recipe(depth, striped(7));
    made.width = width;
    made.height = height;
    return made;
  };
  struct Case {
    std::string name;
    BmpRecipe recipe;
    std::string job_list;
    std::size_t cut;      // bytes taken off the end
    std::int64_t needed;  // 0: converts as the whole file does
  };
  const std::string regions = "pic A 0 0 8 8 t\npic B 0 0 8 8 t.fr\n";
  const std::string no_tiles = "pic A 0 0 0 0 t\npic B 0 0 0 0 t.fr\n";
  const std::vector<Case> cases = {
      // 54 bytes of headers and a row of 9 pixel bytes, stored in 12.
      {"3 x 1, cut to its pixels", recipe(24, 3, 1), no_tiles, 3, 0},
      {"3 x 1, cut inside its pixels", recipe(24, 3, 1), no_tiles, 4, 63},
      // Rows of 27 pixel bytes stored in 28: the last pixel ends at 54 + 7 x 28 + 27.
      {"9 x 8, cut to its pixels", recipe(24, 9, 8), regions, 1, 0},
      {"9 x 8, cut inside its pixels", recipe(24, 9, 8), regions, 2, 277},
      {"9 x 8 top-down, cut to its pixels", recipe(24, 9, -8), regions, 1, 0},
      {"9 x 8 top-down, cut inside its pixels", recipe(24, 9, -8), regions, 2, 277},
      {"32 bits, cut by a byte", recipe(32, 8, 8), regions, 1, 310},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes whole = build_bmp(c.recipe);
    const Bytes cut(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(c.cut));
    const std::vector<std::string> arguments = {"--messages=en"};
    const Outputs expected = run_once(whole, c.job_list, arguments, {}, {"t.fr"});
    ASSERT_EQ(expected.result.errors, "");
    const Outputs out = run_once(cut, c.job_list, arguments, {}, {"t.fr"});
    expect_same_record_by_record(cut, c.job_list, arguments, {}, out, {"t.fr"});
    EXPECT_EQ(out.result.status, 0);
    if (c.needed == 0) {
      EXPECT_EQ(out.result.errors, "");
      EXPECT_EQ(out.listing, expected.listing);
      EXPECT_EQ(out.fr_files, expected.fr_files);
      EXPECT_NE(out.listing.find("pal_t"), std::string::npos);
    } else {
      const std::string text = ": pic ends before the data the record needs: it needs " + std::to_string(c.needed) +
                               " bytes, the file holds " + std::to_string(cut.size()) + "\n";
      EXPECT_EQ(out.result.errors,
                system_lines("format.txt:1: pic -> t" + text + "format.txt:2: pic -> t.fr" + text));
      EXPECT_EQ(out.listing, "");
      EXPECT_EQ(out.fr_files, std::vector<Bytes>{Bytes{}});
    }
  }
}

// A run in English, so that the details can be read.
// The lines of records 1, 2, ... ("SOURCE -> TARGET") that each say
// `message` (which ends in CR LF as written here), as tileconv's English
// form puts them on standard error.
std::string records_say(const std::vector<std::string>& records, const std::string& message) {
  const std::string text = message.substr(0, message.size() - 2) + "\n";
  std::string lines;
  for (std::size_t i = 0; i < records.size(); ++i) {
    lines += "format.txt:" + std::to_string(i + 1) + ": " + records[i] + ": " + text;
  }
  return lines;
}

Outputs refused(const Bytes& picture, const std::string& job_list, std::vector<std::string> arguments = {},
                const std::map<std::string, Bytes>& files = {}) {
  arguments.push_back("--messages=en");
  return run_on(picture, job_list, arguments, files);
}

TEST(TrueColour, PicturesThatGetNoPaletteOfTheirOwnAreTurnedAway) {
  // Seventeen colours: the last appears last, at (23, 15).
  const ColourOf seventeen = [](int k, int r) {
    if (r == 15 && k == 23) return opaque(1, 2, 3);
    return striped(16)(k, r);
  };
  // Sixteen colours and a transparent pixel: seventeen entries, the first
  // beyond 16 the sixteenth colour.
  const ColourOf sixteen_and_clear = [](int k, int r) {
    if (r == 9 && k == 22) return Colour{0, 0, 0, 0};
    return striped(16)(k, r);
  };
  const FirstPixel sixteenth = colours_in_order(sixteen_and_clear)[15];
  const ColourOf half_clear = [](int k, int r) {
    if (r == 14 && k == 20) return Colour{9, 9, 9, 128};
    return striped(4)(k, r);
  };
  struct Case {
    std::string name;
    ColourOf colour;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"17 colours", seventeen,
       "pic has 17 colours, more than the 16 of a palette: the first beyond 16 is #010203, at (23, 15)\r\n"},
      {"16 colours and transparency", sixteen_and_clear,
       "pic has 17 colours, more than the 16 of a palette: the first beyond 16 is " + hex_of(sixteenth.colour) +
           ", at (" + std::to_string(sixteenth.k) + ", " + std::to_string(sixteenth.r) + ")\r\n"},
      {"a partly transparent pixel outside the region", half_clear,
       "pixel (20, 14) of pic is partly transparent, which tiles cannot show\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PngRecipe recipe = png_recipe(6, 8, c.colour);
    const Outputs out = refused(build_png(recipe), "pic B 0 0 8 8 part.fr\npic A 0 0 8 8 t\n");
    EXPECT_EQ(out.result.status, 0);
    EXPECT_EQ(out.result.console, "");
    EXPECT_EQ(out.result.errors, system_lines(records_say({"pic -> part.fr", "pic -> t"}, c.message)));
    EXPECT_EQ(out.listing, "");
    EXPECT_EQ(out.fr_files[0].size(), 0u);
  }
}

// A colour of the same 12-bit palette word as `c`, its low bits changed.
Colour same_word_colour(const Colour& c) {
  return {static_cast<std::uint8_t>(c[0] ^ 0x07), static_cast<std::uint8_t>(c[1] ^ 0x0B),
          static_cast<std::uint8_t>(c[2] ^ 0x0D), c[3]};
}

// The true-colour forms that give a picture its own palette, the colours
// of `colour` in each: PNG RGB and RGBA, BMP of 24 bits, and of 32 with an
// alpha mask.
struct TrueColourForm {
  std::string name;
  Bytes picture;
};

std::vector<TrueColourForm> true_colour_forms(const ColourOf& colour, bool alpha) {
  std::vector<TrueColourForm> forms = {{"PNG RGBA", build_png(png_recipe(6, 8, colour))}};
  BmpRecipe with_alpha = bmp_recipe(32, colour);
  with_alpha.header_size = 124;
  with_alpha.compression = 3;
  forms.push_back({"BMP of 32 bits with alpha", build_bmp(with_alpha)});
  if (!alpha) {
    forms.push_back({"PNG RGB", build_png(png_recipe(2, 8, colour))});
    forms.push_back({"BMP of 24 bits", build_bmp(bmp_recipe(24, colour))});
  }
  return forms;
}

const std::string kOneRecord = "pic A 0 0 24 16 all\n";

TEST(TrueColour, ColoursOfOnePaletteWordAreOneEntry) {
  // #FF0000 and #F00F0F are both 0xF00; #123456 and #1F3F5F both 0x135.
  // The first of each to appear gives the entry.
  const ColourOf two_words = [](int k, int r) {
    if (r < 8) return k % 2 == 0 ? opaque(0xFF, 0, 0) : opaque(0xF0, 0x0F, 0x0F);
    return k % 3 == 2 ? opaque(0x12, 0x34, 0x56) : opaque(0x1F, 0x3F, 0x5F);
  };
  const Mapped two_entries{{opaque(0xFF, 0, 0), opaque(0x1F, 0x3F, 0x5F)},
                           [](int, int r) { return static_cast<std::uint8_t>(r < 8 ? 0 : 1); }};
  // The stripes' 16 words, a third of their pixels in a colour of the same
  // word: 32 colours, 16 entries.
  const ColourOf sixteen_words = [](int k, int r) {
    const Colour c = striped(16)(k, r);
    return (k + r) % 3 == 0 ? same_word_colour(c) : c;
  };
  // Transparency keeps index 0, apart from the opaque blacks of word 0
  // (#000000 first, then #0F0F0F).
  const ColourOf clear_and_black = [](int k, int r) {
    if (k < 4) return Colour{0, 0, 0, 0};
    if (r >= 8) return opaque(0x40, 0x80, 0xC0);
    return k % 2 == 0 ? opaque(0, 0, 0) : opaque(0x0F, 0x0F, 0x0F);
  };
  const Mapped clear_then_black{{Colour{0, 0, 0, 0}, opaque(0, 0, 0), opaque(0x40, 0x80, 0xC0)},
                                [](int k, int r) { return static_cast<std::uint8_t>(k < 4 ? 0 : r < 8 ? 1 : 2); }};
  struct Case {
    std::string name;
    ColourOf colour;
    bool alpha;
    Mapped expected;
  };
  const std::vector<Case> cases = {
      {"two words of two colours each", two_words, false, two_entries},
      {"16 words of 32 colours", sixteen_words, false, own_palette(sixteen_words)},
      {"transparency and black", clear_and_black, true, clear_then_black},
  };
  for (const Case& c : cases) {
    for (const TrueColourForm& form : true_colour_forms(c.colour, c.alpha)) {
      // One record reads the picture in one pass; several go through the cache.
      for (const std::string& job_list : {kOneRecord, kJobList}) {
        SCOPED_TRACE(c.name + ", " + form.name + ", " + job_list);
        const Outputs expected = run_on(indexed_png_of(c.expected), job_list);
        ASSERT_EQ(expected.result.status, 0);
        const Outputs out = run_on(form.picture, job_list);
        EXPECT_EQ(out.result.status, 0);
        EXPECT_EQ(out.result.console, "");
        EXPECT_EQ(out.listing, expected.listing);
        EXPECT_EQ(out.fr_files, expected.fr_files);
      }
    }
  }
}

TEST(TrueColour, TheTwoColoursOfOneWordGiveTheirWordOnce) {
  // #000000 and #010203 are one palette word, 0x000: one colour on the
  // hardware, one entry.
  const ColourOf black_and_near = [](int k, int r) {
    if (r < 4) return opaque(0x11, 0x22, 0x33);
    return (k + r) % 2 == 0 ? opaque(0, 0, 0) : opaque(1, 2, 3);
  };
  const Outputs out = run_on(build_png(png_recipe(2, 8, black_and_near)), kOneRecord);
  EXPECT_EQ(out.result.status, 0);
  const std::string palette =
      "short pal_all[]={\r\n\t0x0123, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, \r\n"
      "\t0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, \r\n};\r\n";
  EXPECT_EQ(out.listing.substr(0, palette.size()), palette);
  // Rows 4 and more: index 1 alone.
  EXPECT_NE(out.listing.find("\t0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x1111, 0x1111"),
            std::string::npos);
}

TEST(TrueColour, MoreThan16WordsAreCountedByWord) {
  // The 16 words of the stripes in 32 colours, then word 0x000 at (22, 15),
  // #000000 before #010203: 17 words, the first colour of the 17th named.
  const ColourOf seventeen_words = [](int k, int r) {
    if (r == 15 && k == 22) return opaque(0, 0, 0);
    if (r == 15 && k == 23) return opaque(1, 2, 3);
    const Colour c = striped(16)(k, r);
    return (k + r) % 3 == 0 ? same_word_colour(c) : c;
  };
  const std::string message =
      "pic has 17 colours, more than the 16 of a palette: the first beyond 16 is #000000, at (22, 15)\r\n";
  for (const TrueColourForm& form : true_colour_forms(seventeen_words, false)) {
    for (const std::string& job_list : {std::string("pic A 0 0 8 8 t\n"), std::string("pic B 0 0 8 8 part.fr\npic A 0 0 8 8 t\n")}) {
      SCOPED_TRACE(form.name + ", " + job_list);
      const Outputs out = refused(form.picture, job_list);
      const std::vector<std::string> records =
          job_list.size() < 20 ? std::vector<std::string>{"pic -> t"} : std::vector<std::string>{"pic -> part.fr", "pic -> t"};
      EXPECT_EQ(out.result.status, 0);
      EXPECT_EQ(out.result.errors, system_lines(records_say(records, message)));
      EXPECT_EQ(out.listing, "");
    }
  }
}

// Palette files: the entries, in every form tileconv reads.
struct PaletteForms {
  std::vector<Colour> entries;

  Bytes gimp() const {
    std::string text = "GIMP Palette\nName: test\nColumns: 4\n# a comment\n";
    for (const Colour& c : entries) {
      text += std::to_string(c[2]) + " " + std::to_string(c[1]) + " " + std::to_string(c[0]) + "\tcolour\n";
    }
    return to_bytes(text);
  }
  Bytes jasc() const {
    std::string text = "JASC-PAL\r\n0100\r\n" + std::to_string(entries.size()) + "\r\n";
    for (const Colour& c : entries) {
      text += std::to_string(c[2]) + " " + std::to_string(c[1]) + " " + std::to_string(c[0]) + "\r\n";
    }
    return to_bytes(text);
  }
  Bytes hex() const {
    std::string text;
    for (const Colour& c : entries) {
      char line[16];
      std::snprintf(line, sizeof line, "%02x%02X%02x\n", c[2], c[1], c[0]);
      text += line;
    }
    return to_bytes(text);
  }
  Bytes act(bool counted) const {
    Bytes bytes(768, 0);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      bytes[3 * i] = entries[i][2];
      bytes[3 * i + 1] = entries[i][1];
      bytes[3 * i + 2] = entries[i][0];
    }
    if (counted) bytes.insert(bytes.end(), {0, static_cast<std::uint8_t>(entries.size()), 0xFF, 0xFF});
    return bytes;
  }
  Bytes png() const {
    PngRecipe recipe;
    recipe.palette = entries;
    return build_png(recipe);
  }
  Bytes bmp() const {
    BmpRecipe recipe;
    recipe.colours = entries;
    recipe.table_entries = static_cast<int>(entries.size());
    recipe.colours_used = static_cast<std::uint32_t>(entries.size());
    return build_bmp(recipe);
  }
};

// A palette of 20 entries in an order of the game's, holding the picture's
// colours and others.
std::vector<Colour> game_palette(int colours) {
  std::vector<Colour> entries = {opaque(0, 0, 0), opaque(255, 255, 255)};
  for (int n = colours - 1; n >= 0; --n) entries.push_back(stripe_colour(n));
  while (entries.size() < 20) entries.push_back(opaque(static_cast<std::uint8_t>(entries.size()), 7, 7));
  for (Colour& c : entries) c[3] = 0;
  return entries;
}

// The same picture's indices in that palette.
Mapped in_palette(const ColourOf& colour, const std::vector<Colour>& entries) {
  Mapped mapped;
  mapped.palette = entries;
  mapped.index = [colour, entries](int k, int r) {
    const Colour c = colour(k, r);
    if (c[3] == 0) return std::uint8_t{0};
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i][0] == c[0] && entries[i][1] == c[1] && entries[i][2] == c[2]) return static_cast<std::uint8_t>(i);
    }
    return std::uint8_t{0xEE};
  };
  return mapped;
}

TEST(PaletteOption, EveryFormOfPaletteFileGivesTheSameIndices) {
  const ColourOf colour = striped(6, true);
  std::vector<Colour> entries = game_palette(6);
  entries.resize(16);  // every form holds at least these; the ACT file holds 256
  const PaletteForms forms{entries};
  const Bytes picture = build_png(png_recipe(6, 8, colour));
  const Bytes reference = indexed_png_of(in_palette(colour, entries));
  const std::vector<std::pair<std::string, Bytes>> files = {
      {"game.gpl", forms.gimp()}, {"game.pal", forms.jasc()},     {"game.hex", forms.hex()},
      {"game.act", forms.act(false)}, {"counted.act", forms.act(true)}, {"game.png", forms.png()},
      {"game.bmp", forms.bmp()},
  };
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    expect_same(picture, reference, {"--palette=" + name}, {{name, bytes}});
  }
}

// A text palette saved by Notepad begins with a UTF-8 byte-order mark; it
// maps the picture exactly as the same palette without one.
TEST(PaletteOption, TextPalettesMayBeginWithAByteOrderMark) {
  const ColourOf colour = striped(6, true);
  std::vector<Colour> entries = game_palette(6);
  entries.resize(16);
  const PaletteForms forms{entries};
  const Bytes picture = build_png(png_recipe(6, 8, colour));
  const Bytes reference = indexed_png_of(in_palette(colour, entries));
  const Bytes mark = {0xEF, 0xBB, 0xBF};
  const std::vector<std::pair<std::string, Bytes>> files = {
      {"game.gpl", forms.gimp()}, {"game.pal", forms.jasc()}, {"game.hex", forms.hex()}, {"game.txt", forms.hex()}};
  for (const auto& [name, bytes] : files) {
    for (const bool marked : {false, true}) {
      SCOPED_TRACE(name + (marked ? " with the mark" : " without the mark"));
      Bytes file = marked ? mark : Bytes{};
      file.insert(file.end(), bytes.begin(), bytes.end());
      expect_same(picture, reference, {"--palette=" + name}, {{name, file}});
    }
  }
}

// Stripe colour n with its blue's lower bits changed: the same palette word.
Colour near_stripe(int n, std::uint8_t bits) {
  Colour c = stripe_colour(n);
  c[0] = static_cast<std::uint8_t>(c[0] ^ bits);
  c[3] = 0;
  return c;
}

TEST(PaletteOption, MapsByTheLowestEntryOrAUniqueTwelveBitMatch) {
  // Stripe 3 twice (the first one counts), stripe 0 only as a 12-bit near
  // match.
  const ColourOf colour = striped(4);
  const auto entry = [](int n) {
    Colour c = stripe_colour(n);
    c[3] = 0;
    return c;
  };
  const std::vector<Colour> entries = {entry(99), entry(98), entry(3), entry(3), entry(2), entry(1), near_stripe(0, 3)};
  Mapped expected;
  expected.palette = entries;
  expected.index = [colour](int k, int r) {
    const std::uint8_t place[4] = {6, 5, 4, 2};  // the entry of stripe n
    for (int n = 0; n < 4; ++n) {
      if (colour(k, r) == stripe_colour(n)) return place[n];
    }
    return std::uint8_t{0xEE};
  };
  expect_same(build_png(png_recipe(2, 8, colour)), indexed_png_of(expected), {"--palette=p.hex"},
              {{"p.hex", PaletteForms{entries}.hex()}});
}

TEST(PaletteOption, ColoursThePaletteDoesNotHoldForTilesAreTurnedAway) {
  const ColourOf colour = striped(5);
  const Colour missing = colour(3, 0);
  std::vector<Colour> entries = game_palette(5);
  std::vector<Colour> without(entries.begin(), entries.end());
  std::erase_if(without, [&](const Colour& c) { return c[0] == missing[0] && c[1] == missing[1] && c[2] == missing[2]; });
  // Only entry 17 holds the colour: tiles have indices up to 15.
  std::vector<Colour> late = without;
  late.resize(17, opaque(200, 1, 1));
  late.push_back({missing[0], missing[1], missing[2], 0});
  char rgb[8];
  std::snprintf(rgb, sizeof rgb, "%02X%02X%02X", missing[2], missing[1], missing[0]);
  struct Case {
    std::string name;
    Bytes palette;
    std::string message;
  };
  std::vector<Colour> two_near = without;
  two_near.push_back(near_stripe(1, 1));
  two_near.push_back(near_stripe(1, 2));
  const std::vector<Case> cases = {
      {"a colour of two near matches", PaletteForms{two_near}.hex(),
       "the colour #" + std::string(rgb) + " at (3, 0) of pic is not in the palette p.hex\r\n"},
      {"a colour the palette lacks", PaletteForms{without}.hex(),
       "the colour #" + std::string(rgb) + " at (3, 0) of pic is not in the palette p.hex\r\n"},
      {"a colour only entry 17 holds", PaletteForms{late}.hex(),
       "the colour #" + std::string(rgb) + " at (3, 0) of pic is entry 17 of the palette p.hex, beyond the 16 that "
                                           "tiles use\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outputs out = refused(build_png(png_recipe(2, 8, colour)), "pic B 0 0 8 8 part.fr\npic A 0 0 8 8 t\n"
                                                                     "pic A 8 8 8 8 inside\n",
                                {"--palette=p.hex"}, {{"p.hex", c.palette}});
    EXPECT_EQ(out.result.status, 0);
    EXPECT_EQ(out.result.console, "");
    EXPECT_EQ(out.result.errors, system_lines(records_say({"pic -> part.fr", "pic -> t"}, c.message)))
        << "the region that holds it, not the one that does not";
    EXPECT_EQ(out.fr_files[0].size(), 0u);
    EXPECT_EQ(out.listing.rfind("short pal_inside[]={", 0), 0u) << "only the region's pixels count";
  }
}

TEST(PaletteOption, AShortPaletteGivesZeroWords) {
  const ColourOf colour = striped(3);
  std::vector<Colour> entries = game_palette(3);
  entries.resize(5);
  Mapped expected = in_palette(colour, entries);
  expect_same(build_png(png_recipe(2, 8, colour)), indexed_png_of(expected), {"--palette=p.gpl"},
              {{"p.gpl", PaletteForms{entries}.gimp()}});
}

TEST(PaletteOption, MapsIndexedPicturesByTheirColours) {
  // The picture's own table in another order than the game's; index 7 is
  // transparent by tRNS.
  const ColourOf colour = striped(8);
  const std::vector<Colour> game = game_palette(8);
  Mapped shuffled = own_palette(colour);
  std::reverse(shuffled.palette.begin(), shuffled.palette.end());
  const auto count = static_cast<int>(shuffled.palette.size());
  const auto own_index = own_palette(colour).index;
  shuffled.index = [own_index, count](int k, int r) { return static_cast<std::uint8_t>(count - 1 - own_index(k, r)); };
  PngRecipe recipe;
  recipe.width = kWidth;
  recipe.height = kHeight;
  recipe.palette = shuffled.palette;
  recipe.pixel = shuffled.index;
  recipe.trns_alpha = std::vector<std::uint8_t>(8, 255);
  recipe.trns_alpha[7] = 0;
  const Colour clear = {shuffled.palette[7][0], shuffled.palette[7][1], shuffled.palette[7][2], 255};
  const ColourOf seen = [colour, clear](int k, int r) {
    const Colour c = colour(k, r);
    return c[0] == clear[0] && c[1] == clear[1] && c[2] == clear[2] ? Colour{0, 0, 0, 0} : c;
  };
  expect_same(build_png(recipe), indexed_png_of(in_palette(seen, game)), {"--palette=game.gpl"},
              {{"game.gpl", PaletteForms{game}.gimp()}});
  // Without --palette the picture converts as it is stored.
  expect_same(build_png(recipe), build_png([&] {
                PngRecipe plain = recipe;
                plain.trns_alpha.clear();
                return plain;
              }()));
}

TEST(PaletteOption, APaletteFileThatCannotBeReadIsACommandLineError) {
  struct Case {
    std::string name;
    std::string file;
    Bytes bytes;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"missing", "none.gpl", {}, "tileconv: cannot read the palette file none.gpl\r\n"},
      {"a bad GIMP line", "bad.gpl", to_bytes("GIMP Palette\n255 0 0\n12 300 4\n"),
       "tileconv: bad.gpl:3: expected red, green and blue from 0 to 255, found '12 300 4'\r\n"},
      {"a short JASC palette", "bad.pal", to_bytes("JASC-PAL\n0100\n3\n1 2 3\n4 5 6\n"),
       "tileconv: bad.pal:6: expected colour 3 of 3\r\n"},
      {"a bad hex line", "bad.hex", to_bytes("ff0000\nnot hex\n"),
       "tileconv: bad.hex:2: expected a colour RRGGBB, found 'not hex'\r\n"},
      {"an ACT file of the wrong size", "bad.act", Bytes(700, 1),
       "tileconv: bad.act: 700 bytes: an Adobe colour table has 768 or 772\r\n"},
      {"a true-colour picture", "rgb.png", build_png(png_recipe(2, 8, striped(3))),
       "tileconv: rgb.png: a picture without a colour table to take a palette from (a true-colour or damaged one)\r\n"},
      // Control bytes of a line or of the path are shown as \xNN.
      {"an ESC in a hex line", "esc.hex", to_bytes("ff0000\n\x1B[31mred\n"),
       "tileconv: esc.hex:2: expected a colour RRGGBB, found '\\x1B[31mred'\r\n"},
      {"a BEL in a GIMP line", "bel.gpl", to_bytes("GIMP Palette\n1 2 \x07 3\n"),
       "tileconv: bel.gpl:2: expected red, green and blue from 0 to 255, found '1 2 \\x07 3'\r\n"},
      {"an ESC as a JASC count", "esc.pal", to_bytes("JASC-PAL\n0100\n\x1B[2J\n"),
       "tileconv: esc.pal:3: expected the number of colours, 1 to 256, found '\\x1B[2J'\r\n"},
      {"an ESC in the name of a missing file", "\x1B[31m.gpl", {},
       "tileconv: cannot read the palette file \\x1B[31m.gpl\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("pic", build_png(png_recipe(2, 8, striped(3))));
    dir.write("format.txt", kJobList);
    dir.write("output.txt", std::string("old"));
    if (!c.bytes.empty()) dir.write(c.file, c.bytes);
    const RunResult result = run_tileconv(dir, {"--palette=" + c.file});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.errors, c.error);
    EXPECT_EQ(to_string(dir.read("output.txt")), "old") << "nothing touched";
    EXPECT_FALSE(dir.exists("all.fr"));
    // tileview says the same, in its own lines.
    const RunResult drawn = run_tileview(dir, {"--jobs", "--palette=" + c.file, "pages"});
    EXPECT_EQ(drawn.status, 2);
    EXPECT_EQ(drawn.errors, "tileview" + c.error.substr(8, c.error.size() - 10) + "\n");
    EXPECT_FALSE(dir.exists("pages"));
  }
}

// The palette's path in a record's message shows its control bytes as \xNN.
TEST(PaletteOption, ThePalettesPathInARecordsMessageIsShownEscaped) {
  SKIP_BEHIND_RUNNER("a file name that Windows cannot hold");
  const ColourOf colour = striped(5);
  const Colour missing = colour(3, 0);
  std::vector<Colour> without = game_palette(5);
  std::erase_if(without, [&](const Colour& c) { return c[0] == missing[0] && c[1] == missing[1] && c[2] == missing[2]; });
  char rgb[8];
  std::snprintf(rgb, sizeof rgb, "%02X%02X%02X", missing[2], missing[1], missing[0]);
  const std::string name = "\x1B[31mgame.hex";
  const Outputs out = refused(build_png(png_recipe(2, 8, colour)), "pic A 0 0 8 8 t\n", {"--palette=" + name},
                              {{name, PaletteForms{without}.hex()}});
  EXPECT_EQ(out.result.status, 0);
  EXPECT_EQ(out.result.errors, "format.txt:1: pic -> t: the colour #" + std::string(rgb) +
                                   " at (3, 0) of pic is not in the palette \\x1B[31mgame.hex\n");
}

TEST(PaletteOption, ThePaletteFileIsAnInput) {
  TempDir dir;
  const ColourOf colour = striped(3);
  dir.write("pic", build_png(png_recipe(2, 8, colour)));
  const Bytes palette = PaletteForms{game_palette(3)}.hex();
  dir.write("p.fr", palette);
  dir.write("format.txt", std::string("pic B 0 0 8 8 p.fr\npic A 0 0 8 8 t\n"));
  const RunResult result = run_tileconv(dir, {"--palette=p.fr"});
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.console, message("p.fr", kCannotCreate));
  EXPECT_EQ(dir.read("p.fr"), palette);
}

TEST(PaletteOption, TileviewDrawsSourcesWithTheSameMapping) {
  const ColourOf colour = striped(6, true);
  const std::vector<Colour> entries = game_palette(6);
  TempDir dir;
  dir.write("pic", build_png(png_recipe(6, 8, colour)));
  dir.write("game.gpl", PaletteForms{entries}.gimp());
  dir.write("format.txt", std::string("pic A 0 0 24 16 all\npic B 8 8 8 8 part.fr\n"));
  ASSERT_EQ(run_tileconv(dir, {"--palette=game.gpl"}).status, 0);
  const RunResult drawn = run_tileview(dir, {"--jobs", "--palette=game.gpl", "pages"});
  ASSERT_EQ(drawn.status, 0) << drawn.errors;
  const DecodedPng source = decode_png(dir.read("pages/0001-all-source.png"));
  ASSERT_EQ(source.width, 24u);
  const Mapped expected = in_palette(colour, entries);
  for (int r = 0; r < kHeight; ++r) {
    for (int k = 0; k < kWidth; ++k) {
      ASSERT_EQ(source.indices[static_cast<std::size_t>(r * kWidth + k)], expected.index(k, r)) << k << ", " << r;
    }
  }
  EXPECT_EQ(source.palette[2][2], entries[2][2]);
  EXPECT_TRUE(dir.exists("pages/0001-all.png"));
  EXPECT_TRUE(dir.exists("pages/0002-part.fr.png"));
  // Without the palette the same sources get their own.
  const RunResult own = run_tileview(dir, {"--jobs", "pages"});
  ASSERT_EQ(own.status, 0) << own.errors;
  EXPECT_EQ(decode_png(dir.read("pages/0001-all-source.png")).indices[0], 0) << "transparency";
}

// A --palette entry of red, green and blue.
Colour entry_of(std::uint8_t red, std::uint8_t green, std::uint8_t blue) { return {blue, green, red, 0}; }

// A colour that differs from an entry only in red's lower four bits has the
// entry's palette word: mapped to that entry where no other entry has the
// word, refused where two have it, and a difference in red's upper bits is
// no match at all.
TEST(PaletteOption, ANearMatchInRedsLowBits) {
  const Colour near = opaque(0x3A, 0x80, 0x80);
  const ColourOf colour = [near](int k, int r) { return (k + r) % 3 == 0 ? near : opaque(0x10, 0x20, 0x30); };
  const std::vector<Colour> one_near = {entry_of(0, 0, 0), entry_of(0x10, 0x20, 0x30), entry_of(0x35, 0x80, 0x80)};
  Mapped expected;
  expected.palette = one_near;
  expected.index = [colour, near](int k, int r) { return static_cast<std::uint8_t>(colour(k, r) == near ? 2 : 1); };
  const Bytes picture = build_png(png_recipe(2, 8, colour));
  expect_same(picture, indexed_png_of(expected), {"--palette=p.hex"}, {{"p.hex", PaletteForms{one_near}.hex()}});
  struct Case {
    const char* name;
    std::vector<Colour> entries;
  };
  const Case cases[] = {
      {"two entries of its word", {entry_of(0x35, 0x80, 0x80), entry_of(0x3F, 0x80, 0x80), entry_of(0x10, 0x20, 0x30)}},
      {"red's upper bits apart", {entry_of(0x4A, 0x80, 0x80), entry_of(0x10, 0x20, 0x30)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outputs out = refused(picture, "pic B 0 0 8 8 part.fr\npic A 0 0 8 8 t\n", {"--palette=p.hex"},
                                {{"p.hex", PaletteForms{c.entries}.hex()}});
    EXPECT_EQ(out.result.status, 0);
    EXPECT_EQ(out.result.errors,
              system_lines(records_say({"pic -> part.fr", "pic -> t"},
                                       "the colour #3A8080 at (0, 0) of pic is not in the palette p.hex\r\n")));
    EXPECT_EQ(out.listing, "");
  }
}

// An indexed picture's pixels of index 16 take the colour its table holds
// there: under --palette the whole table is read, not the 16 entries tiles
// use.
TEST(PaletteOption, AnIndexedColourHeldOnlyAtIndex16IsMappedByItsColour) {
  std::vector<Colour> table;
  for (int i = 0; i < 16; ++i) table.push_back(entry_of(static_cast<std::uint8_t>(17 * i), 100, static_cast<std::uint8_t>(200 - i)));
  table.push_back(entry_of(0x12, 0x34, 0x56));  // index 16, a colour no other index has
  const auto index = [](int k, int r) { return static_cast<std::uint8_t>((k + r) % 4 == 0 ? 16 : k % 4); };
  const ColourOf colour = [table, index](int k, int r) {
    Colour c = table[index(k, r)];
    c[3] = 255;
    return c;
  };
  std::vector<Colour> game = {entry_of(0, 0, 0), table[3], table[16], table[0], table[1], table[2]};
  const Bytes palette = PaletteForms{game}.gimp();
  PngRecipe png;
  png.width = kWidth;
  png.height = kHeight;
  png.palette = table;
  png.pixel = index;
  BmpRecipe bmp;
  bmp.width = kWidth;
  bmp.height = kHeight;
  bmp.colours = table;
  bmp.pixel = index;
  const std::pair<const char*, Bytes> forms[] = {{"indexed PNG", build_png(png)}, {"8-bit BMP", build_bmp(bmp)}};
  for (const auto& [name, picture] : forms) {
    SCOPED_TRACE(name);
    expect_same(picture, indexed_png_of(in_palette(colour, game)), {"--palette=game.gpl"}, {{"game.gpl", palette}});
  }
}

// Tiles show no partly transparent pixel: under --palette one is refused,
// from a true-colour picture's alpha or an indexed one's tRNS, and the
// message names it.
TEST(PaletteOption, APartlyTransparentPixelIsTurnedAway) {
  const ColourOf colour = striped(4);
  const ColourOf half_clear = [colour](int k, int r) {
    Colour c = colour(k, r);
    if (k == 5 && r == 2) c[3] = 128;
    return c;
  };
  Mapped indexed = own_palette(colour);
  PngRecipe trns;
  trns.width = kWidth;
  trns.height = kHeight;
  trns.palette = indexed.palette;
  trns.pixel = [indexed](int k, int r) { return static_cast<std::uint8_t>(k == 5 && r == 2 ? 4 : indexed.index(k, r)); };
  trns.palette.push_back(stripe_colour(9));  // index 4, only at (5, 2), half transparent
  trns.trns_alpha = {255, 255, 255, 255, 128};
  std::vector<Colour> game = game_palette(10);
  const std::pair<const char*, Bytes> forms[] = {{"PNG RGBA", build_png(png_recipe(6, 8, half_clear))},
                                                 {"indexed PNG with tRNS", build_png(trns)}};
  for (const auto& [name, picture] : forms) {
    SCOPED_TRACE(name);
    const Outputs out = refused(picture, "pic B 0 0 8 8 part.fr\npic A 0 0 8 8 t\npic A 8 8 8 8 inside\n",
                                {"--palette=game.gpl"}, {{"game.gpl", PaletteForms{game}.gimp()}});
    EXPECT_EQ(out.result.status, 0);
    EXPECT_EQ(out.result.errors,
              system_lines(records_say({"pic -> part.fr", "pic -> t"},
                                       "pixel (5, 2) of pic is partly transparent, which tiles cannot show\r\n")));
    EXPECT_EQ(out.listing.rfind("short pal_inside[]={", 0), 0u) << "only the region's pixels count";
  }
}

// A pixel that fails in a region below the picture's top is named by its
// place in the picture, not in the region: by --palette, and by the
// picture's own palette (which counts the whole picture).
TEST(TrueColour, AFailingPixelBelowTheTopIsNamedByItsPlaceInThePicture) {
  const ColourOf colour = striped(3);
  const ColourOf lacking = [colour](int k, int r) { return k == 5 && r == 9 ? opaque(1, 2, 3) : colour(k, r); };
  const ColourOf half_clear = [colour](int k, int r) {
    Colour c = colour(k, r);
    if (k == 5 && r == 9) c[3] = 128;
    return c;
  };
  struct Case {
    const char* name;
    Bytes picture;
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a colour the palette lacks", build_png(png_recipe(2, 8, lacking)), {"--palette=game.gpl"},
       "the colour #010203 at (5, 9) of pic is not in the palette game.gpl\r\n"},
      {"a partly transparent pixel, own palette", build_png(png_recipe(6, 8, half_clear)), {},
       "pixel (5, 9) of pic is partly transparent, which tiles cannot show\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outputs out = refused(c.picture, "pic A 0 8 8 8 low\npic B 0 8 16 8 low.fr\n", c.arguments,
                                {{"game.gpl", PaletteForms{game_palette(3)}.gimp()}});
    EXPECT_EQ(out.result.status, 0);
    EXPECT_EQ(out.result.errors, system_lines(records_say({"pic -> low", "pic -> low.fr"}, c.message)));
    EXPECT_EQ(out.listing, "");
  }
}

// Transparency takes index 0, and opaque black beside it keeps an index of
// its own: in the picture's own palette (index 0 is never shared with a
// colour of word 0) and under --palette (black's entry, not 0).
TEST(TrueColour, OpaqueBlackBesideATransparentPixelKeepsItsOwnIndex) {
  const ColourOf colour = [](int k, int r) {
    if ((k + r) % 2 == 0) return Colour{0, 0, 0, 0};
    return k < 12 ? opaque(0, 0, 0) : opaque(0xFF, 0xFF, 0xFF);
  };
  const auto index_of = [colour](std::uint8_t black, std::uint8_t white) {
    return [colour, black, white](int k, int r) {
      const Colour c = colour(k, r);
      return c[3] == 0 ? std::uint8_t{0} : c[2] == 0 ? black : white;
    };
  };
  Mapped own{{{0, 0, 0, 0}, entry_of(0, 0, 0), entry_of(0xFF, 0xFF, 0xFF)}, index_of(1, 2)};
  const std::vector<Colour> game = {entry_of(0xFF, 0xFF, 0xFF), entry_of(0x80, 0, 0), entry_of(0, 0, 0)};
  Mapped in_game{game, index_of(2, 0)};
  const Bytes picture = build_png(png_recipe(6, 8, colour));
  expect_same(picture, indexed_png_of(own));
  expect_same(picture, indexed_png_of(in_game), {"--palette=game.gpl"}, {{"game.gpl", PaletteForms{game}.gimp()}});
}


std::uint32_t rgb_of(const Colour& c) { return (std::uint32_t{c[2]} << 16) | (std::uint32_t{c[1]} << 8) | c[0]; }

bool has_transparency(const ColourOf& colour) {
  for (int r = 0; r < kHeight; ++r) {
    for (int k = 0; k < kWidth; ++k) {
      if (colour(k, r)[3] == 0) return true;
    }
  }
  return false;
}

// The picture's own palette with `colour0` as entry 0, where it has no
// transparency: the entry of its 12-bit word moved to the front, or the
// colour put there.
Mapped with_colour0(const ColourOf& colour, const Colour& colour0) {
  const Mapped own = own_palette(colour);
  if (has_transparency(colour)) return own;
  const auto same_word = same_word_as(rgb_of(colour0));
  const auto found =
      std::find_if(own.palette.begin(), own.palette.end(), [&](const Colour& c) { return same_word(rgb_of(c)); });
  const int at = found == own.palette.end() ? -1 : static_cast<int>(found - own.palette.begin());
  Mapped made;
  made.palette.push_back(at < 0 ? Colour{colour0[0], colour0[1], colour0[2], 0} : own.palette[static_cast<std::size_t>(at)]);
  for (std::size_t i = 0; i < own.palette.size(); ++i) {
    if (static_cast<int>(i) != at) made.palette.push_back(own.palette[i]);
  }
  made.index = [own, at](int k, int r) {
    const int i = own.index(k, r);
    if (i == at) return std::uint8_t{0};
    return static_cast<std::uint8_t>(at < 0 || i < at ? i + 1 : i);
  };
  return made;
}

const Colour kAbsent = opaque(0x12, 0x34, 0x56);  // a colour of no 12-bit word the stripes have

// colour0= (and --colour0) at one palette: the colour it names is entry 0 of
// a true-colour picture's own palette, moved to the front of its colours
// (the entry of its 12-bit word, whichever colour of the word it names) or
// added there; a picture with transparency keeps its transparency there.
// Every record of the sheet, read in one pass or kept for the run.
TEST(TrueColour, Colour0IsEntry0OfOnePalette) {
  const ColourOf nine = striped(9);
  struct Case {
    std::string name;
    ColourOf colour;
    Colour colour0;
    bool every_form = false;  // else one: PNG RGB, or RGBA where the picture has transparency
  };
  const std::vector<Case> cases = {
      {"a colour the picture has", nine, stripe_colour(4), true},
      {"a colour of the same 12-bit word", nine, same_word_colour(stripe_colour(6))},
      {"a colour the picture lacks", nine, kAbsent, true},
      {"the picture's first colour", nine, colours_in_order(nine)[0].colour},
      {"15 colours and one more", striped(15), kAbsent},
      {"16 colours, the last of them", striped(16), colours_in_order(striped(16))[15].colour},
      {"transparency stays entry 0", striped(10, true), kAbsent, true},
  };
  for (const Case& c : cases) {
    const bool alpha = has_transparency(c.colour);
    std::vector<TrueColourForm> forms = true_colour_forms(c.colour, alpha);
    if (!c.every_form) forms = {{alpha ? "PNG RGBA" : "PNG RGB", build_png(png_recipe(alpha ? 6 : 2, 8, c.colour))}};
    for (const TrueColourForm& form : forms) {
      SCOPED_TRACE(c.name + ", " + form.name);
      expect_same(form.picture, indexed_png_of(with_colour0(c.colour, c.colour0)), {"--colour0=" + hex_of(c.colour0)});
    }
  }
}

// colour0 counts toward the 16 entries of a palette: 16 colours and one
// they lack are 17, refused as "more than 16" names them, the first beyond
// 16 in the palette's order, colour0 first.
TEST(TrueColour, Colour0CountsTowardTheSixteenEntries) {
  const ColourOf sixteen = striped(16);
  const FirstPixel last = colours_in_order(sixteen)[15];
  const ColourOf seventeen = [sixteen](int k, int r) { return r == 15 && k == 23 ? opaque(1, 2, 3) : sixteen(k, r); };
  const ColourOf eighteen = [seventeen](int k, int r) { return r == 15 && k == 22 ? opaque(0x40, 0x50, 0x60) : seventeen(k, r); };
  const std::string last_pixel = hex_of(last.colour) + ", at (" + std::to_string(last.k) + ", " +
                                 std::to_string(last.r) + ")";
  struct Case {
    std::string name;
    ColourOf colour;
    Colour colour0;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"16 colours and one more", sixteen, kAbsent, "17 colours, more than the 16 of a palette: the first beyond 16 is " + last_pixel},
      {"17 colours, colour0 the 17th", seventeen, opaque(1, 2, 3),
       "17 colours, more than the 16 of a palette: the first beyond 16 is " + last_pixel},
      {"17 colours, colour0 the 2nd", seventeen, colours_in_order(sixteen)[1].colour,
       "17 colours, more than the 16 of a palette: the first beyond 16 is #010203, at (23, 15)"},
      {"17 colours and one more", seventeen, kAbsent,
       "18 colours, more than the 16 of a palette: the first beyond 16 is " + last_pixel},
      {"18 colours, colour0 the 18th", eighteen, opaque(1, 2, 3),
       "18 colours, more than the 16 of a palette: the first beyond 16 is " + last_pixel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outputs out = refused(build_png(png_recipe(2, 8, c.colour)), "pic B 0 0 8 8 part.fr\npic A 0 0 8 8 t\n",
                                {"--colour0=" + hex_of(c.colour0)});
    EXPECT_EQ(out.result.status, 0);
    EXPECT_EQ(out.result.errors, system_lines(records_say({"pic -> part.fr", "pic -> t"}, "pic has " + c.message + "\r\n")));
    EXPECT_EQ(out.listing, "");
    EXPECT_EQ(out.fr_files[0].size(), 0u);
    // tileview --jobs takes --colour0 as tileconv does: the record is turned away.
    TempDir dir;
    dir.write("pic", build_png(png_recipe(2, 8, c.colour)));
    dir.write("format.txt", "pic A 0 0 8 8 t\n");
    const RunResult viewed = run_tileview(dir, {"--jobs", "--colour0=" + hex_of(c.colour0), "pages"});
    EXPECT_EQ(viewed.status, 0) << viewed.errors;
    EXPECT_NE(to_string(dir.read("pages/index.html")).find("turned away: pic has " + c.message), std::string::npos);
  }
}

// tileview --jobs's picture `name` of record `number` of the run in `dir`
// (its drawing, TARGET, or its source's region, TARGET-source), which it
// wrote into dir/pages: every pixel the 12-bit word of the source's pixel,
// and `entry0` the word of index 0.
void expect_page_draws(const TempDir& dir, int number, const std::string& name, const ColourOf& colour,
                       const Colour& entry0) {
  char prefix[8];
  std::snprintf(prefix, sizeof prefix, "%04d-", number);
  const DecodedPng png = decode_png(dir.read("pages/" + std::string(prefix) + name + ".png"));
  ASSERT_EQ(png.width, static_cast<std::uint32_t>(kWidth));
  ASSERT_EQ(png.height, static_cast<std::uint32_t>(kHeight));
  ASSERT_FALSE(png.palette.empty());
  EXPECT_TRUE(same_word_as(rgb_of(entry0))(rgb_of(png.palette[0])));
  int wrong = 0;
  for (int r = 0; r < kHeight; ++r) {
    for (int k = 0; k < kWidth; ++k) {
      const std::uint8_t index = png.indices[static_cast<std::size_t>(r * kWidth + k)];
      ASSERT_LT(index, png.palette.size());
      if (!same_word_as(rgb_of(colour(k, r)))(rgb_of(png.palette[index])) && wrong++ < 3) {
        ADD_FAILURE() << "pixel (" << k << ", " << r << ")";
      }
    }
  }
}

// The records of one source in a list of format 2 each take their own
// colour0= (or the set line's, or none), whichever came first and whether
// the source is kept for the run or not: each writes what it writes alone
// from the picture stored with that palette, and tileview --jobs draws each
// as tileconv wrote it.
TEST(TrueColour, EachRecordOfASourceTakesItsOwnColour0) {
  const ColourOf colour = striped(9);
  const Colour fifth = stripe_colour(4);
  const Colour seventh = stripe_colour(6);
  const Colour first = colours_in_order(colour)[0].colour;
  const std::string list = "#tileconv format=2\n"
                           "pic A 0 0 24 16 a colour0=" + hex_of(fifth) + "\n"
                           "pic A 0 0 24 16 b\n"
                           "pic A 0 0 24 16 c colour0=" + hex_of(kAbsent) + "\n"
                           "set colour0=" + hex_of(seventh) + "\n"
                           "pic B 0 0 24 16 d.fr\n"
                           "pic A 0 0 24 16 e colour0=" + hex_of(fifth) + "\n"
                           "pic A 0 0 24 16 f\n";
  // Each record alone, from the picture stored with its palette.
  const std::vector<std::pair<std::string, Colour>> records = {
      {"a", fifth}, {"b", first}, {"c", kAbsent}, {"e", fifth}, {"f", seventh}};
  std::string listing;
  for (const auto& [target, colour0] : records) {
    listing += run_once(indexed_png_of(with_colour0(colour, colour0)), "pic A 0 0 24 16 " + target + "\n", {}, {}, {})
                   .listing;
  }
  const Bytes fr = run_once(indexed_png_of(with_colour0(colour, seventh)), "pic B 0 0 24 16 d.fr\n", {}, {}, {"d.fr"})
                       .fr_files[0];
  for (const TrueColourForm& form : true_colour_forms(colour, false)) {
    for (const std::string cache : {"--cache-size=256", "--cache-size=0"}) {
      SCOPED_TRACE(form.name + ", " + cache);
      TempDir dir;
      dir.write("pic", form.picture);
      dir.write("format.txt", list);
      const RunResult result = run_tileconv(dir, {"--messages=en", cache});
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.errors, "");
      EXPECT_EQ(to_string(dir.read("output.txt")), listing);
      EXPECT_EQ(dir.read("d.fr"), fr);
      const RunResult viewed = run_tileview(dir, {"--jobs", "pages"});
      ASSERT_EQ(viewed.status, 0) << viewed.errors;
      // The listing's records, by their number among the records (d.fr is the fourth).
      // Its drawing of the source's region is in the record's palette too.
      for (const int number : {1, 2, 3, 5, 6}) {
        const auto& [target, entry0] = records[static_cast<std::size_t>(number < 4 ? number - 1 : number - 2)];
        SCOPED_TRACE(target);
        expect_page_draws(dir, number, target, colour, entry0);
        expect_page_draws(dir, number, target + "-source", colour, entry0);
      }
    }
  }
}

// Where colour0= at one palette is not applied, the record's line warns in
// the UTF-8 and English forms, and --strict counts it: an indexed picture
// (BMP, PNG, GIF), whose colour table keeps the order its artist gave it,
// and a palette file, whose order is the game's. The Shift_JIS form stays
// silent, but for a note of --verbose and --strict. Nothing else changes:
// the bytes are those of the record without colour0=. No warning where the
// picture has no tiles to convert (1 bit), where several palettes put
// colour0 first, or where a true-colour picture's transparency is entry 0.
TEST(TrueColour, Colour0NotAppliedWarns) {
  const std::string indexed = "warning: colour0 #FF00FF is not applied: an indexed picture keeps the order of its "
                              "colour table";
  const std::string by_file = "warning: colour0 #FF00FF is not applied: the palette is that of the palette file "
                              "game.hex";
  // 警告：colour0 #FF00FF は使われません：インデックスカラーの画像は色テーブルの順のままです
  const std::string indexed_ja =
      "\xE8\xAD\xA6\xE5\x91\x8A\xEF\xBC\x9A" "colour0 #FF00FF \xE3\x81\xAF\xE4\xBD\xBF\xE3\x82\x8F\xE3\x82\x8C\xE3\x81"
      "\xBE\xE3\x81\x9B\xE3\x82\x93\xEF\xBC\x9A\xE3\x82\xA4\xE3\x83\xB3\xE3\x83\x87\xE3\x83\x83\xE3\x82\xAF\xE3\x82"
      "\xB9\xE3\x82\xAB\xE3\x83\xA9\xE3\x83\xBC\xE3\x81\xAE\xE7\x94\xBB\xE5\x83\x8F\xE3\x81\xAF\xE8\x89\xB2\xE3\x83"
      "\x86\xE3\x83\xBC\xE3\x83\x96\xE3\x83\xAB\xE3\x81\xAE\xE9\xA0\x86\xE3\x81\xAE\xE3\x81\xBE\xE3\x81\xBE\xE3\x81"
      "\xA7\xE3\x81\x99";
  // タイル 2 個を書き込みました; 警告：colour0 #FF00FF は使われません：インデックスカラーの画像は色テーブルの順のままです
  const std::string indexed_sjis =
      "\x83^\x83" "C\x83\x8B 2 \x8C\xC2\x82\xF0\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x82\xDC\x82\xB5\x82\xBD; \x8Cx\x8D\x90"
      "\x81" "Fcolour0 #FF00FF \x82\xCD\x8Eg\x82\xED\x82\xEA\x82\xDC\x82\xB9\x82\xF1\x81" "F\x83" "C\x83\x93\x83" "f"
      "\x83" "b\x83N\x83X\x83J\x83\x89\x81[\x82\xCC\x89\xE6\x91\x9C\x82\xCD\x90" "F\x83" "e\x81[\x83u\x83\x8B\x82\xCC"
      "\x8F\x87\x82\xCC\x82\xDC\x82\xDC\x82\xC5\x82\xB7";
  BmpRecipe one_bit;
  one_bit.depth = 1;
  one_bit.table_entries = 2;
  GifRecipe gif;
  gif.global = example_colours();
  PngRecipe indexed_png;
  indexed_png.palette = example_colours();
  struct Case {
    std::string name;
    Bytes picture;
    std::string job_list;
    std::vector<std::string> arguments;
    int status;
    std::string errors;  // "\n" for the system's line end, or as written in the Shift_JIS form
    std::vector<std::string> plain_arguments;  // of the run whose bytes it gives: without colour0
  };
  const std::vector<Case> cases = {
      {"an 8-bit BMP", example_bmp(), "pic A 0 0 16 8 t\n", {"--messages=en", "--colour0=#FF00FF"}, 0,
       "format.txt:1: pic -> t: " + indexed + "\n", {}},
      {"an indexed PNG, an FR record", build_png(indexed_png), "pic B 0 0 16 8 t.fr\n",
       {"--messages=en", "--colour0=#ff00ff"}, 0, "format.txt:1: pic -> t.fr: " + indexed + "\n", {}},
      {"a GIF, in Japanese", build_gif(gif), "pic A 0 0 16 8 t\n", {"--messages=utf8", "--colour0=#FF00FF"}, 0,
       "format.txt:1: pic -> t: " + indexed_ja + "\n", {}},
      {"the key of a list of format 2", example_bmp(), "#tileconv format=2\npic A 0 0 16 8 t colour0=#FF00FF\n",
       {"--messages=en"}, 0, "format.txt:2: pic -> t: " + indexed + "\n", {}},
      {"--verbose adds what happened", example_bmp(), "pic A 0 0 16 8 t\n",
       {"--messages=en", "--colour0=#FF00FF", "-v"}, 0, "format.txt:1: pic -> t: " + indexed + "; tiles written: 2\n",
       {}},
      {"--strict counts it", example_bmp(), "pic A 0 0 16 8 t\n", {"--messages=en", "--colour0=#FF00FF", "--strict"},
       1, "format.txt:1: pic -> t: " + indexed + "; tiles written: 2\n", {}},
      {"--strict removes the FR target", example_bmp(), "pic B 0 0 16 8 t.fr\n",
       {"--messages=en", "--colour0=#FF00FF", "--strict"}, 1,
       "format.txt:1: pic -> t.fr: " + indexed + "; tiles written: 2; t.fr removed\n", {}},
      {"a palette file", build_png(png_recipe(2, 8, striped(3))), "pic A 0 0 16 8 t\n",
       {"--messages=en", "--colour0=#FF00FF", "--palette=game.hex"}, 0, "format.txt:1: pic -> t: " + by_file + "\n",
       {"--palette=game.hex"}},
      {"Shift_JIS: silent", example_bmp(), "pic A 0 0 16 8 t\n", {"--colour0=#FF00FF"}, 0, "", {}},
      {"Shift_JIS: the note of --verbose", example_bmp(), "pic A 0 0 16 8 t\n", {"--colour0=#FF00FF", "-v"}, 0,
       "format.txt:1: pic -> t: " + indexed_sjis + "\r\n", {}},
      {"a 1-bit picture", build_bmp(one_bit), "pic A 0 0 16 8 t\n", {"--messages=en", "--colour0=#FF00FF"}, 0, "",
       {}},
      {"several palettes take it", example_bmp(), "#tileconv format=2\npic A 0 0 16 8 t palettes=2 colour0=#FF00FF\n",
       {"--messages=en"}, 0, "", {}},
      {"a true-colour picture's transparency", build_png(png_recipe(6, 8, striped(3, true))), "pic A 0 0 16 8 t\n",
       {"--messages=en", "--colour0=#FF00FF"}, 0, "", {}},
  };
  const std::string game = "0A141E\n" + hex_of(stripe_colour(0)).substr(1) + "\n" + hex_of(stripe_colour(1)).substr(1) +
                           "\n" + hex_of(stripe_colour(2)).substr(1) + "\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir, plain;
    for (const TempDir* d : {&dir, &plain}) {
      d->write("pic", c.picture);
      d->write("format.txt", c.job_list);
      d->write("game.hex", game);
    }
    const RunResult result = run_tileconv(dir, c.arguments);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.console, "");
    const bool shift_jis = c.arguments[0].rfind("--messages=", 0) != 0;
    EXPECT_EQ(result.errors, shift_jis ? c.errors : system_lines(c.errors));
    // The bytes are the record's without colour0= (a palette map too, of
    // several palettes).
    if (c.job_list.find("palettes=2") != std::string::npos) continue;
    const RunResult plain_result = run_tileconv(plain, c.plain_arguments);
    EXPECT_EQ(plain_result.status, 0);
    EXPECT_EQ(dir.read("output.txt"), plain.read("output.txt"));
    if (c.status == 0 && plain.exists("t.fr")) {
      EXPECT_EQ(dir.read("t.fr"), plain.read("t.fr"));
    }
  }
}

}  // namespace
}  // namespace tileconv::test
