// Sources kept from one record to the next: whatever is kept, a run gives
// the bytes, messages and status that the same records give each in a run
// of its own, one after the other in the same directory, where nothing is
// kept. Sources replaced during the run, caches too small for a picture,
// more sources than stay open, and damage late in a PNG read in one pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <tuple>

#include "expected.h"
#include "gif_builder.h"
#include "png_builder.h"
#include "run_tool.h"

namespace tileconv::test {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = 0;
  std::string console;
  std::map<std::string, Bytes> files;  // every file but the job list
};

std::map<std::string, Bytes> files_of(const TempDir& dir) {
  std::map<std::string, Bytes> files;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name != "format.txt") files[name] = dir.read(name);
  }
  return files;
}

void write_files(const TempDir& dir, const std::map<std::string, Bytes>& files) {
  for (const auto& [name, bytes] : files) dir.write(name, bytes);
}

std::string job_list_of(const std::vector<std::string>& records) {
  std::string text;
  for (const std::string& record : records) text += record + "\r\n";
  return text;
}

Outcome whole_run(const std::map<std::string, Bytes>& files, const std::vector<std::string>& records,
                  const std::vector<std::string>& arguments = {}, const RunLimits& limits = {}) {
  TempDir dir;
  write_files(dir, files);
  dir.write("format.txt", job_list_of(records));
  const RunResult result = run_tileconv(dir, arguments, limits);
  return {result.status, result.console, files_of(dir)};
}

// Each record in a run of its own, one after the other in one directory, the
// listings of the runs put together: what a run gives that keeps nothing of
// a source between records.
Outcome record_by_record(const std::map<std::string, Bytes>& files, const std::vector<std::string>& records) {
  TempDir dir;
  write_files(dir, files);
  Outcome outcome;
  Bytes listing;
  for (const std::string& record : records) {
    dir.write("format.txt", job_list_of({record}));
    const RunResult result = run_tileconv(dir);
    if (result.status != 0) outcome.status = result.status;
    outcome.console += result.console;
    const Bytes part = dir.read("output.txt");
    listing.insert(listing.end(), part.begin(), part.end());
  }
  outcome.files = files_of(dir);
  outcome.files["output.txt"] = listing;
  return outcome;
}

void expect_same(const Outcome& run, const Outcome& expected) {
  EXPECT_EQ(run.status, expected.status);
  EXPECT_EQ(run.console, expected.console);
  ASSERT_EQ(run.files.size(), expected.files.size());
  for (const auto& [name, bytes] : expected.files) {
    const auto found = run.files.find(name);
    ASSERT_NE(found, run.files.end()) << name;
    EXPECT_EQ(to_string(found->second), to_string(bytes)) << name;
  }
}

// Indices that compress badly, so that a byte's place in a PNG's data says
// which row it belongs to.
std::uint8_t noisy(int k, int r) {
  const unsigned v = static_cast<unsigned>(k * 7919 + r * 104729) * 2654435761u;
  return static_cast<std::uint8_t>((v >> 24) % 16);
}

Bytes indexed_png(int width, int height, int bit_depth = 8, bool interlaced = false,
                  std::uint8_t (*pixel)(int, int) = noisy) {
  PngRecipe recipe;
  recipe.width = static_cast<std::uint32_t>(width);
  recipe.height = static_cast<std::uint32_t>(height);
  recipe.bit_depth = bit_depth;
  recipe.interlaced = interlaced;
  recipe.palette = example_colours();
  recipe.palette.resize(static_cast<std::size_t>(std::min(16, 1 << bit_depth)));
  recipe.pixel = [pixel, bit_depth](int k, int r) {
    return static_cast<std::uint8_t>(pixel(k, r) % (1 << std::min(bit_depth, 4)));
  };
  return build_png(recipe);
}

Bytes rgba_png(int width, int height) {
  PngRecipe recipe;
  recipe.width = static_cast<std::uint32_t>(width);
  recipe.height = static_cast<std::uint32_t>(height);
  recipe.colour_type = 6;
  const std::vector<Colour> colours = example_colours();
  recipe.colour = [colours](int k, int r) {
    Colour colour = colours[static_cast<std::size_t>(1 + noisy(k, r) % 12)];
    colour[3] = (k + r) % 11 == 0 ? 0 : 255;
    return colour;
  };
  return build_png(recipe);
}

Bytes indexed_bmp(int width, int height, std::uint16_t depth, int seed, std::uint32_t compression = 0) {
  BmpRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.depth = depth;
  recipe.colours = example_colours();
  recipe.table_entries = depth == 4 ? 16 : 256;
  recipe.pixel = [seed](int k, int r) { return static_cast<std::uint8_t>(noisy(k + seed, r) % 16); };
  if (compression == 1) {
    recipe.compression = 1;
    recipe.rle_data = encode_rle8(width, height, recipe.pixel);
  }
  return build_bmp(recipe);
}

Bytes gif_picture(int width, int height) {
  GifRecipe recipe;
  recipe.screen_width = width;
  recipe.screen_height = height;
  recipe.global = example_colours();
  recipe.images[0].width = width;
  recipe.images[0].height = height;
  recipe.images[0].interlaced = true;
  recipe.images[0].pixel = noisy;
  return build_gif(recipe);
}

// A kept source that a later record names as its FR target is an input of
// the run: that target cannot be created, and the records after it read the
// picture as the records before it did.
TEST(SourceCache, AKeptSourceIsNeverReplacedByTheRun) {
  const std::map<std::string, Bytes> kinds = {
      {"BMP", example_bmp()}, {"PNG", indexed_png(16, 8)}, {"RLE8", indexed_bmp(16, 8, 8, 3, 1)}};
  for (const auto& [kind, picture] : kinds) {
    SCOPED_TRACE(kind);
    const std::map<std::string, Bytes> files = {{"sheet.fr", picture}, {"other.bmp", indexed_bmp(16, 8, 4, 9)}};
    const std::vector<std::string> records = {"sheet.fr A 0 0 16 8 first", "other.bmp B 0 0 16 8 sheet.fr",
                                              "sheet.fr A 0 0 16 8 second", "sheet.fr A 0 0 8 8 third"};
    const Outcome run = whole_run(files, records);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.console, message("sheet.fr", kCannotCreate));
    EXPECT_EQ(run.files.at("sheet.fr"), picture);
    const std::vector<std::string> readers = {records[0], records[2], records[3]};
    EXPECT_EQ(run.files.at("output.txt"), record_by_record(files, readers).files.at("output.txt"));
  }
}

// A picture larger than the cache is read for each record as it is, in one
// pass: the same bytes as a cache that holds it.
TEST(SourceCache, ACacheTooSmallForThePictureGivesTheSameBytes) {
  const std::map<std::string, Bytes> files = {{"wide.png", indexed_png(2048, 1024, 8, false, [](int k, int r) {
                                                 return static_cast<std::uint8_t>((k / 8 + r / 8) % 16);
                                               })},
                                              {"rgba.png", rgba_png(256, 64)},
                                              {"rle.bmp", indexed_bmp(512, 256, 8, 5, 1)}};
  const std::vector<std::string> records = {
      "wide.png A 0 0 64 64 a",      "rgba.png B 8 8 64 32 b.fr",    "rle.bmp A 16 24 128 64 c",
      "wide.png B 1984 960 64 64 d.fr", "rgba.png A 0 0 256 64 e",   "rle.bmp B 0 0 512 256 f.fr",
      "wide.png A 1000 3 24 16 g",   "rgba.png A 200 40 16 16 h",    "rle.bmp A 504 248 8 8 i"};
  const Outcome expected = record_by_record(files, records);
  EXPECT_EQ(expected.status, 0);
  for (const std::string size : {"0", "1", "256"}) {
    SCOPED_TRACE("--cache-size=" + size);
    expect_same(whole_run(files, records, {"--cache-size=" + size}), expected);
  }
}

// More sources than stay open, each named again far down the job list, in
// a run that may open few files: sources are closed and opened again as
// needed, and the pictures decoded stay within the cache's budget.
TEST(SourceCache, SourcesNamedByRecordsFarApartAmongManySources) {
  std::map<std::string, Bytes> files;
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) {
    const int kind = i % 5;
    const std::string name = "s" + std::to_string(i) + (kind == 2 ? ".png" : kind == 4 && i % 10 == 4 ? ".gif" : ".bmp");
    Bytes picture;
    if (kind == 2) {
      picture = i % 10 == 2 ? indexed_png(64, 64, 4) : rgba_png(64, 64);
    } else if (kind == 4) {
      picture = i % 10 == 4 ? gif_picture(64, 64) : indexed_bmp(64, 64, 8, i, 1);
    } else {
      picture = indexed_bmp(128, 64, i % 2 == 0 ? 4 : 8, i);  // 24 uncompressed BMPs, none read whole
    }
    files[name] = picture;
    names.push_back(name);
  }
  std::vector<std::string> records;
  for (const std::string& name : names) records.push_back(name + " A 0 0 16 16 first_" + name.substr(0, name.find('.')));
  for (std::size_t i = names.size(); i-- > 0;) {
    const std::string target = i % 3 == 0 ? "t" + std::to_string(i) + ".fr" : "again_" + std::to_string(i);
    records.push_back(names[i] + " A 17 8 32 16 " + target);
  }
  const Outcome expected = record_by_record(files, records);
  EXPECT_EQ(expected.status, 0);
  RunLimits few_files;
  // Room for the 16 kept open and what a run opens besides, not for all 24
  // uncompressed BMPs (a Windows runner opens many files of its own).
  if (!runs_behind_runner()) few_files.open_files = 28;
  for (const std::string size : {"0", "1", "256"}) {
    SCOPED_TRACE("--cache-size=" + size);
    expect_same(whole_run(files, records, {"--cache-size=" + size}, few_files), expected);
  }
}

// Damage in a PNG (or a GIF) below the region, found after its bands were
// converted: the record is taken back whole, in both output modes, whether
// its source is read for it alone or kept for several records.
TEST(SourceCache, LateDamageInAPngIsRolledBack) {
  const Bytes whole = indexed_png(16, 256);
  const long idat = find_png_chunk(whole, "IDAT");
  ASSERT_GT(idat, 0);
  const std::size_t data = static_cast<std::size_t>(idat) + 8;
  const std::size_t data_length = (std::size_t{whole[data - 8]} << 24) | (std::size_t{whole[data - 7]} << 16) |
                                  (std::size_t{whole[data - 6]} << 8) | whole[data - 5];
  Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(data + data_length * 9 / 10));
  Bytes flipped = whole;
  flipped[data + data_length * 9 / 10] ^= 0x5A;
  Bytes bad_end = whole;
  bad_end.back() ^= 0x01;  // IEND's checksum
  GifRecipe gif;
  gif.screen_width = 16;
  gif.screen_height = 256;
  gif.global = example_colours();
  gif.images[0].width = 16;
  gif.images[0].height = 256;
  gif.images[0].pixel = noisy;
  Bytes gif_cut = build_gif(gif);
  gif_cut.resize(gif_cut.size() * 9 / 10);
  const std::vector<std::tuple<std::string, std::string, Bytes>> damaged = {
      {"cut", "sheet.png", cut}, {"flipped", "sheet.png", flipped}, {"IEND", "sheet.png", bad_end},
      {"GIF cut", "sheet.gif", gif_cut}};
  for (const auto& [how, sheet, picture] : damaged) {
    for (const bool named_twice : {false, true}) {
      SCOPED_TRACE(how + (named_twice ? ", named twice" : ", named once"));
      const std::map<std::string, Bytes> files = {
          {sheet, picture}, {"good.bmp", example_bmp()}, {"old.fr", to_bytes("old")}};
      std::vector<std::string> records = {"good.bmp A 0 0 16 8 before", sheet + " A 0 0 16 8 damaged"};
      records.push_back(named_twice ? sheet + " B 0 0 16 8 old.fr" : "good.bmp A 0 0 8 8 between");
      records.push_back("good.bmp B 0 0 16 8 after.fr");
      if (!named_twice) records.push_back(sheet + " B 0 8 16 8 old.fr");
      const Outcome run = whole_run(files, records);
      expect_same(run, record_by_record(files, records));
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.console, message(sheet, kCompressedDataDamaged) + message(sheet, kCompressedDataDamaged));
      EXPECT_EQ(to_string(run.files.at("output.txt")).find("damaged"), std::string::npos);
      EXPECT_TRUE(run.files.at("old.fr").empty()) << "the FR target stays empty";
      EXPECT_EQ(run.files.at("after.fr"), example_fr());
    }
  }
}

// A true-colour PNG of `colours` colours in squares of 64 pixels, wider and
// higher than --cache-size=1 holds decoded (a byte a pixel) but a small file.
Bytes flat_true_colour_png(int colours) {
  PngRecipe recipe;
  recipe.width = 1100;
  recipe.height = 1000;
  recipe.colour_type = 6;
  recipe.colour = [colours](int k, int r) {
    const int i = (k / 64 + 3 * (r / 64)) % colours;
    Colour colour = {static_cast<std::uint8_t>(i * 13), static_cast<std::uint8_t>(255 - i * 7),
                     static_cast<std::uint8_t>(i * 29 + 40), 255};
    if (i == 0) colour[3] = 0;
    return colour;
  };
  return build_png(recipe);
}

// The run of `records` on `picture` as big.png with --cache-size=1 gives
// what its records give run alone, `lines` lines on the console.
void expect_kept_facts_give_the_same(const Bytes& picture, const std::vector<std::string>& records,
                                     std::size_t lines) {
  const std::map<std::string, Bytes> files = {{"big.png", picture}};
  ASSERT_LT(picture.size(), std::size_t{1} << 20) << "the file itself stays in the cache";
  const Outcome expected = record_by_record(files, records);
  const Outcome run = whole_run(files, records, {"--cache-size=1"});
  expect_same(run, expected);
  EXPECT_EQ(static_cast<std::size_t>(std::count(run.console.begin(), run.console.end(), '\n')), lines)
      << run.console;
}

// A true-colour picture too large for the cache is read for each record,
// but its palette and the verdict of the pass that made it are kept for the
// run, and the rows that later records want where they fit the cache (not
// those of a region 1000 rows high): later records collect no colours and
// decode nothing past their region, or nothing at all, and give the bytes
// and messages of records run alone. A picture of too many colours, or one
// damaged, fails every record.
TEST(SourceCache, ATrueColourPictureTooLargeForTheCacheKeepsItsPalette) {
  const Bytes flat = flat_true_colour_png(12);
  Bytes damaged = flat;
  const long idat = find_png_chunk(flat, "IDAT");
  ASSERT_GT(idat, 0);
  damaged[static_cast<std::size_t>(idat) + 8 + (flat.size() - static_cast<std::size_t>(idat)) * 9 / 10] ^= 0x5A;
  struct Case {
    std::string name;
    Bytes picture;
    std::size_t lines;  // of the console: one a record turned away
  };
  const std::vector<Case> cases = {
      {"of 12 colours", flat, 0},
      {"of 17 colours", flat_true_colour_png(17), 5},
      {"damaged near its end", damaged, 5},
  };
  const std::vector<std::vector<std::string>> lists = {
      {"big.png A 0 0 64 64 top", "big.png B 512 936 64 64 bottom.fr", "big.png A 1032 0 64 1000 right",
       "big.png B 0 0 1096 8 row.fr", "big.png A 0 200 16 16 last"},
      {"big.png A 0 0 64 64 top", "big.png B 512 936 64 64 bottom.fr", "big.png A 64 0 64 64 beside",
       "big.png B 0 936 1096 64 wide.fr", "big.png A 8 8 16 16 inside"}};
  for (const Case& c : cases) {
    for (const std::vector<std::string>& records : lists) {
      SCOPED_TRACE(c.name + ", " + records[2]);
      expect_kept_facts_give_the_same(c.picture, records, c.lines);
    }
  }
}

}  // namespace
}  // namespace tileconv::test

namespace tileconv::test {
namespace {

// The pictures the cache keeps stay within --cache-size: sources that each
// decode to 4 MiB, every one named by two records, take far less memory
// under a budget of 8 MiB than when the cache may keep them all.
TEST(SourceCache, ThePicturesKeptStayWithinTheBudget) {
  SKIP_BEHIND_RUNNER("the peak memory of a Windows process");
#if defined(__SANITIZE_ADDRESS__)
  // Its quarantine holds freed pictures back, so the peak shows no budget.
  GTEST_SKIP() << "AddressSanitizer's own memory";
#endif
  constexpr int kSide = 2048;  // 4 MiB of indices, a small file
  constexpr int kSources = 8;
  std::map<std::string, Bytes> files;
  std::vector<std::string> records;
  for (int i = 0; i < kSources; ++i) {
    const std::string name = "p" + std::to_string(i) + ".png";
    files[name] = indexed_png(kSide, kSide, 8, false, [](int k, int) { return static_cast<std::uint8_t>(k / 64 % 16); });
    records.push_back(name + " A 0 0 8 8 t" + std::to_string(i));
    records.push_back(name + " B 8 8 8 8 t" + std::to_string(i) + ".fr");
  }
  const auto peak_mib = [&](const std::string& size) {
    TempDir dir;
    write_files(dir, files);
    dir.write("format.txt", job_list_of(records));
    const RunResult result = run_tileconv(dir, {"--cache-size=" + size});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, "");
    return result.peak_kib / 1024;
  };
  const long all_kept = peak_mib("1024");
  const long within_budget = peak_mib("8");
  SCOPED_TRACE("peak MiB: " + std::to_string(all_kept) + " with every picture kept, " +
               std::to_string(within_budget) + " within 8 MiB");
  // Every picture kept: 32 MiB of them at the end.
  EXPECT_GE(all_kept, 32);
  // Within the budget: two pictures at most (the one kept and the one being
  // decoded), far below.
  EXPECT_LE(within_budget + 16, all_kept);
}

}  // namespace
}  // namespace tileconv::test
