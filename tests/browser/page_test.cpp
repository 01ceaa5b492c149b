// The page of tileview --jobs in a real browser: headless Chromium loads it
// without a broken picture, and its screenshot shows them.
#include <gtest/gtest.h>
#include <spng.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "example_sheet.h"
#include "run_tool.h"

namespace fs = std::filesystem;

namespace tileconv::test {
namespace {

// Chromium from PATH (or CHROMIUM), or empty.
std::string find_chromium() {
  if (const char* named = std::getenv("CHROMIUM"); named != nullptr && *named != '\0') return named;
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path == nullptr ? "" : path);
  for (std::string dir; std::getline(dirs, dir, ':');) {
    for (const char* name : {"chromium", "chromium-browser"}) {
      const fs::path candidate = fs::path(dir) / name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
  }
  return "";
}

// The browser's flags: no network of its own, a fresh profile, and as root
// (a CI machine) no sandbox, without which it does not start there.
std::vector<std::string> chromium_words(const std::string& chromium, const TempDir& profile) {
  std::vector<std::string> words = {chromium,
                                    "--headless",
                                    "--disable-gpu",
                                    "--disable-quic",
                                    "--no-first-run",
                                    "--disable-background-networking",
                                    "--disable-component-update",
                                    "--disable-sync",
                                    "--user-data-dir=" + profile.path().string()};
  if (::geteuid() == 0) words.push_back("--no-sandbox");
  return words;
}

struct Screenshot {
  std::uint32_t width = 0, height = 0;
  std::set<std::uint32_t> colours;
};

Screenshot decode_screenshot(const Bytes& png) {
  Screenshot shot;
  spng_ctx* ctx = spng_ctx_new(0);
  spng_ihdr ihdr{};
  std::size_t size = 0;
  if (ctx != nullptr && spng_set_png_buffer(ctx, png.data(), png.size()) == 0 && spng_get_ihdr(ctx, &ihdr) == 0 &&
      spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0) {
    Bytes rgba(size);
    if (spng_decode_image(ctx, rgba.data(), size, SPNG_FMT_RGBA8, 0) == 0) {
      shot.width = ihdr.width;
      shot.height = ihdr.height;
      for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        shot.colours.insert(std::uint32_t{rgba[i]} << 16 | std::uint32_t{rgba[i + 1]} << 8 | rgba[i + 2]);
      }
    }
  }
  spng_ctx_free(ctx);
  return shot;
}

// The DOM of the page at `url` once headless Chromium has loaded it.
RunResult dump_dom(const std::string& chromium, const TempDir& dir, const std::string& url) {
  TempDir profile;
  std::vector<std::string> dump = chromium_words(chromium, profile);
  dump.insert(dump.end(), {"--virtual-time-budget=5000", "--dump-dom", url});
  return run_command(dir.path(), dump);
}

// Chromium, or a skip (a failure where CI asks for the browser).
#define CHROMIUM_OR_SKIP(chromium)                                                                   \
  const std::string chromium = find_chromium();                                                      \
  if (chromium.empty()) {                                                                            \
    if (std::getenv("TILECONV_REQUIRE_BROWSER") != nullptr) FAIL() << "no chromium on PATH";         \
    GTEST_SKIP() << "no chromium on PATH";                                                           \
  }

TEST(JobsPage, LoadsEveryPictureInHeadlessChromium) {
  CHROMIUM_OR_SKIP(chromium);
  TempDir dir;
  dir.write("sheet.bmp", build_bmp(example_sheet_recipe()));
  dir.write("format.txt", std::string("sheet.bmp A 0 0 16 16 hero\nsheet.bmp B 16 0 16 16 slime.fr\n"
                                      "sheet.bmp A 32 0 32 8 items\nsheet.bmp B 0 16 64 16 tiles.fr\n"
                                      "sheet.bmp A 0 0 12 8 odd\nnone.bmp A 0 0 8 8 gone\n"));
  ASSERT_EQ(run_tileconv(dir).status, 255);
  ASSERT_EQ(run_tileview(dir, {"--jobs", "--scale", "2", "page"}).status, 0);
  const std::string url = "file://" + (dir.path() / "page" / "index.html").string();

  const RunResult dom = dump_dom(chromium, dir, url);
  ASSERT_EQ(dom.status, 0) << dom.errors;
  // Four records drawn, each beside its source: eight pictures.
  EXPECT_NE(dom.console.find("data-loaded=\"8\""), std::string::npos) << dom.console.substr(0, 2000);
  EXPECT_NE(dom.console.find("data-broken=\"0\""), std::string::npos);

  TempDir shot_profile;
  std::vector<std::string> shot = chromium_words(chromium, shot_profile);
  const std::string screenshot = (dir.path() / "shot.png").string();
  shot.insert(shot.end(), {"--window-size=1000,1400", "--screenshot=" + screenshot, url});
  const RunResult taken = run_command(dir.path(), shot);
  ASSERT_EQ(taken.status, 0) << taken.errors;
  const Screenshot image = decode_screenshot(dir.read("shot.png"));
  EXPECT_EQ(image.width, 1000u);
  EXPECT_EQ(image.height, 1400u);
  EXPECT_GE(image.colours.size(), 16u) << "the page is not blank: it shows the sprites' colours";
}

// Paths of a job list in Shift_JIS and in UTF-8 show as the same Japanese
// text: the page is UTF-8 whatever the job list's encoding.
TEST(JobsPage, ShowsJapanesePathsInHeadlessChromium) {
  CHROMIUM_OR_SKIP(chromium);
  TempDir dir;
  const std::string sprite_sjis = "\x83X\x83v\x83\x89\x83" "C\x83g.bmp";  // スプライト.bmp
  dir.write("sheet.bmp", build_bmp(example_sheet_recipe()));
  dir.write("format.txt", "sheet.bmp A 0 0 16 16 \xE3\x82\xB9\xE3\x83\x86\xE3\x83\xBC\xE3\x82\xB8\n" +
                              sprite_sjis + " A 0 0 8 8 gone\n");
  ASSERT_EQ(run_tileview(dir, {"--jobs", "page"}).status, 0);
  const RunResult dom = dump_dom(chromium, dir, "file://" + (dir.path() / "page" / "index.html").string());
  ASSERT_EQ(dom.status, 0) << dom.errors;
  EXPECT_NE(dom.console.find("<td>ステージ</td>"), std::string::npos) << dom.console.substr(0, 3000);
  EXPECT_NE(dom.console.find("<td>スプライト.bmp</td>"), std::string::npos);
  EXPECT_NE(dom.console.find("スプライト.bmp not found"), std::string::npos);
}

std::string source_file(const std::string& path) {
  std::ifstream in(fs::path(TILECONV_SOURCE_DIR) / path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The README's background and sheets examples, their job lists as the
// project ships them, drawn by tileview --jobs: every picture of the page
// loads, the maps drawn back, the tileset sheets and the sources, and the
// scene of several palettes with its swatches.
TEST(JobsPage, TheBundledExamplesLoadInHeadlessChromium) {
  CHROMIUM_OR_SKIP(chromium);
  struct Case {
    std::string list;
    std::string listing;
    std::vector<std::string> pictures;  // beside sheet.bmp
    std::size_t fewest_pictures;
    bool swatches;
  };
  const std::vector<Case> cases = {
      {"backgrounds-v2.txt", "backgrounds.txt", {"palettes.png"}, 9, true},
      {"sheets-v2.txt", "sheets.txt", {"level.bmp"}, 12, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    TempDir dir;
    dir.write("sheet.bmp", build_bmp(example_sheet_recipe()));
    for (const std::string& picture : c.pictures) dir.write(picture, source_file("examples/" + picture));
    const std::string list = source_file("examples/" + c.list);
    ASSERT_FALSE(list.empty());
    dir.write(c.list, list);
    ASSERT_EQ(run_tileconv(dir, {"-f", c.list, "-o", c.listing}).status, 0);
    ASSERT_EQ(run_tileview(dir, {"--jobs", "-f", c.list, "-o", c.listing, "--scale", "4", "page"}).status, 0);
    const std::string page = to_string(dir.read("page/index.html"));
    std::size_t pictures = 0;
    for (std::size_t at = page.find("<img "); at != std::string::npos; at = page.find("<img ", at + 1)) ++pictures;
    EXPECT_GE(pictures, c.fewest_pictures) << page;
    if (c.swatches) {
      EXPECT_NE(page.find("class=\"palettes\""), std::string::npos) << "the scene's palettes as swatches";
    }
    const RunResult dom = dump_dom(chromium, dir, "file://" + (dir.path() / "page" / "index.html").string());
    ASSERT_EQ(dom.status, 0) << dom.errors;
    EXPECT_NE(dom.console.find("data-loaded=\"" + std::to_string(pictures) + "\""), std::string::npos)
        << dom.console.substr(0, 3000);
    EXPECT_NE(dom.console.find("data-broken=\"0\""), std::string::npos);
  }
}

// Every picture of backgrounds, sheets and screens that the README shows
// loads in the browser, at the size the file holds.
TEST(ReadmePictures, TheBackgroundPicturesLoadInHeadlessChromium) {
  CHROMIUM_OR_SKIP(chromium);
  const std::string readme = source_file("README.md");
  const std::regex link(R"(\]\((docs/example/(?:backgrounds|sheets)-[^)]*\.png)\))");
  std::string images;
  std::size_t pictures = 0;
  for (auto it = std::sregex_iterator(readme.begin(), readme.end(), link); it != std::sregex_iterator(); ++it) {
    images += "<img src=\"file://" + (fs::path(TILECONV_SOURCE_DIR) / (*it)[1].str()).string() + "\">\n";
    ++pictures;
  }
  EXPECT_GE(pictures, 12u) << "the source, the tileset and the map drawn back, the scene of several palettes, "
                              "the sprite sheet's tiles, the level of metatiles and the padded screen";
  TempDir dir;
  dir.write("check.html",
            "<!DOCTYPE html>\n<html><body>\n" + images +
                "<script>\nwindow.addEventListener('load', function () {\n  var loaded = 0, broken = 0;\n"
                "  for (var i = 0; i < document.images.length; ++i) {\n"
                "    if (document.images[i].complete && document.images[i].naturalWidth > 0) ++loaded; else ++broken;\n"
                "  }\n  document.body.setAttribute('data-loaded', loaded);\n"
                "  document.body.setAttribute('data-broken', broken);\n});\n</script>\n</body></html>\n");
  const RunResult dom = dump_dom(chromium, dir, "file://" + (dir.path() / "check.html").string());
  ASSERT_EQ(dom.status, 0) << dom.errors;
  EXPECT_NE(dom.console.find("data-loaded=\"" + std::to_string(pictures) + "\""), std::string::npos)
      << dom.console.substr(0, 3000);
  EXPECT_NE(dom.console.find("data-broken=\"0\""), std::string::npos);
}

}  // namespace
}  // namespace tileconv::test
