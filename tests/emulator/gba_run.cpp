// gba_run: runs a GBA ROM headless in mGBA (libmgba, with its own BIOS in
// place of Nintendo's) until the background program says that its
// background is shown (gba/gba_status.h), then compares the screen with a
// picture at the GBA's 15-bit colour.
//
//   gba_run ROM PICTURE.png [--frames N] [--screen SCREEN.png]
//
// Each of the picture's 8-bit channels counts by its top 5 bits, as the
// GBA's colour words hold them (GBATEK, "LCD Color Palettes"); its alpha does
// not count. The picture lies at the screen's top left, at most 240 x 160.
// Exit status: 0 every pixel equal, 1 a pixel differs (the first is named),
// 2 the run could not be made or the program did not show its background.
#include <mgba/flags.h>  // first: the build's settings, color_t's size among them
#include <mgba/core/core.h>
#include <mgba/core/log.h>
#include <mgba/gba/interface.h>
#include <mgba-util/vfs.h>
#include <spng.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "gba/gba_status.h"

namespace {

constexpr unsigned kScreenWidth = GBA_VIDEO_HORIZONTAL_PIXELS;
constexpr unsigned kScreenHeight = GBA_VIDEO_VERTICAL_PIXELS;
constexpr int kStatusMismatch = 1;
constexpr int kStatusFailed = 2;
// Frames drawn after the program has said its background is shown: the
// frame in which it said so began before, the next is whole; one more
// costs nothing.
constexpr unsigned kFramesAfterShown = 2;

static_assert(sizeof(color_t) == 4, "mGBA built for 32-bit colour");

struct Options {
  std::string rom, picture, screen_out;
  unsigned frames = 60;  // the most frames to wait for the program
};

struct Picture {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // 4 bytes a pixel, rows from the top
};

// A colour as the GBA holds it: 5 bits each of red, green and blue.
struct Colour15 {
  unsigned red, green, blue;
  bool operator==(const Colour15&) const = default;
};

// mGBA's messages: none reaches standard error; its errors are kept, to
// be shown when the run fails.
std::vector<std::string> mgba_errors;  // mGBA's logger takes no context of ours

void keep_errors(mLogger*, int category, mLogLevel level, const char* format, va_list args) {
  constexpr unsigned kErrors = mLOG_FATAL | mLOG_ERROR | mLOG_GAME_ERROR;
  if ((level & kErrors) == 0 || mgba_errors.size() >= 20) return;
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  mgba_errors.push_back(std::string(mLogCategoryName(category)) + ": " + text);
}

void print_errors() {
  for (const std::string& error : mgba_errors) std::fprintf(stderr, "gba_run: mGBA said: %s\n", error.c_str());
}

std::optional<Options> options_of(int argc, char** argv) {
  Options options;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--frames" && i + 1 < argc) {
      options.frames = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else if (word == "--screen" && i + 1 < argc) {
      options.screen_out = argv[++i];
    } else {
      files.push_back(word);
    }
  }
  if (files.size() != 2 || options.frames == 0) return std::nullopt;
  options.rom = files[0];
  options.picture = files[1];
  return options;
}

std::optional<std::vector<std::uint8_t>> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<Picture> read_png(const std::string& path) {
  const auto png = file_bytes(path);
  if (!png) return std::nullopt;
  Picture picture;
  spng_ctx* ctx = spng_ctx_new(0);
  spng_ihdr ihdr{};
  std::size_t size = 0;
  bool read = ctx != nullptr && spng_set_png_buffer(ctx, png->data(), png->size()) == 0 &&
              spng_get_ihdr(ctx, &ihdr) == 0 && spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0;
  if (read) {
    picture.rgba.resize(size);
    read = spng_decode_image(ctx, picture.rgba.data(), size, SPNG_FMT_RGBA8, 0) == 0;
  }
  spng_ctx_free(ctx);
  if (!read) return std::nullopt;
  picture.width = ihdr.width;
  picture.height = ihdr.height;
  return picture;
}

bool write_png(const std::string& path, const std::vector<color_t>& screen) {
  std::vector<std::uint8_t> rgb;
  for (color_t pixel : screen) {
    rgb.insert(rgb.end(), {static_cast<std::uint8_t>(pixel), static_cast<std::uint8_t>(pixel >> 8),
                           static_cast<std::uint8_t>(pixel >> 16)});
  }
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  spng_ihdr ihdr{kScreenWidth, kScreenHeight, 8, SPNG_COLOR_TYPE_TRUECOLOR, 0, 0, 0};
  std::size_t size = 0;
  int error = 0;
  bool made = ctx != nullptr && spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1) == 0 && spng_set_ihdr(ctx, &ihdr) == 0 &&
              spng_encode_image(ctx, rgb.data(), rgb.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) == 0;
  void* png = made ? spng_get_png_buffer(ctx, &size, &error) : nullptr;
  spng_ctx_free(ctx);
  if (png == nullptr) return false;
  std::ofstream out(path, std::ios::binary);
  out.write(static_cast<const char*>(png), static_cast<std::streamsize>(size));
  std::free(png);
  return static_cast<bool>(out);
}

Colour15 picture_colour(const Picture& picture, std::uint32_t x, std::uint32_t y) {
  const unsigned char* pixel = &picture.rgba[(std::size_t{y} * picture.width + x) * 4];
  return {unsigned{pixel[0]} >> 3, unsigned{pixel[1]} >> 3, unsigned{pixel[2]} >> 3};
}

// mGBA's 32-bit colour (mColorFrom555, mgba/core/interface.h): red in the
// lowest byte, then green, then blue, each 5-bit value v widened to 8 bits
// as v << 3 | v >> 2, so that its top 5 bits are v again.
Colour15 screen_colour(const std::vector<color_t>& screen, std::uint32_t x, std::uint32_t y) {
  const color_t pixel = screen[std::size_t{y} * kScreenWidth + x];
  return {(pixel & 0xFFu) >> 3, (pixel >> 8 & 0xFFu) >> 3, (pixel >> 16 & 0xFFu) >> 3};
}

int compare(const Picture& picture, const std::vector<color_t>& screen) {
  std::size_t differing = 0;
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const Colour15 expected = picture_colour(picture, x, y), shown = screen_colour(screen, x, y);
      if (expected == shown) continue;
      if (differing++ == 0) {
        std::fprintf(stderr, "gba_run: the first pixel that differs is (%u, %u): the picture's colour is %u,%u,%u "
                     "in 5-bit red,green,blue, the screen shows %u,%u,%u\n", x, y, expected.red, expected.green,
                     expected.blue, shown.red, shown.green, shown.blue);
      }
    }
  }
  if (differing == 0) return 0;
  std::fprintf(stderr, "gba_run: %zu of the picture's %u x %u pixels differ\n", differing, picture.width,
               picture.height);
  return kStatusMismatch;
}

const char* fault_name(std::uint32_t fault) {
  switch (fault) {
    case GBA_FAULT_TILE_BITS: return "tiles of neither 4 nor 8 bits";
    case GBA_FAULT_TILES: return "no whole number of tiles, or more than VRAM holds below the map";
    case GBA_FAULT_MAP_WIDTH: return "a map width of 0 or more than 32 cells";
    case GBA_FAULT_MAP_ROWS: return "a map of no whole number of rows, or more than 32 rows";
    case GBA_FAULT_PALETTES: return "palettes of no whole number of colours, or more than 256";
    case GBA_FAULT_STREAM: return "a compressed part whose header is of no kind its BIOS call reads";
    case GBA_FAULT_STREAM_ALIGN: return "a compressed part that does not start on a 4-byte boundary";
    case GBA_FAULT_MAP_STRAIGHT: return "a map decompressed straight into the screen block that is not 32 cells wide";
    default: return "an unknown fault";
  }
}

// Runs frames until the program's status word is set, then a whole frame
// more; false (after saying why) when it shows nothing.
bool run_until_shown(mCore* core, unsigned most_frames) {
  std::uint32_t status = 0;
  for (unsigned frame = 0; frame < most_frames && status == 0; ++frame) {
    core->runFrame(core);
    status = core->busRead32(core, GBA_STATUS_ADDRESS);
  }
  if (status == GBA_STATUS_SHOWN) {
    for (unsigned frame = 0; frame < kFramesAfterShown; ++frame) core->runFrame(core);
    return true;
  }
  if ((status & 0xFFFF0000u) == GBA_STATUS_FAULT) {
    std::fprintf(stderr, "gba_run: the program refused its background: %s\n", fault_name(status & 0xFFFFu));
  } else if (status == 0) {
    std::fprintf(stderr, "gba_run: the program did not show its background within %u frames\n", most_frames);
  } else {
    std::fprintf(stderr, "gba_run: the status word holds 0x%08X, no status the program writes\n", status);
  }
  return false;
}

// The core, made and with the ROM loaded, drawing into `screen`; null after
// saying why. No BIOS file is loaded: mGBA's own stands in for it.
mCore* start_core(const std::string& rom_path, std::vector<color_t>& screen) {
  mCore* core = mCoreCreate(mPLATFORM_GBA);
  if (core == nullptr || !core->init(core)) {
    std::fprintf(stderr, "gba_run: mGBA could not make a GBA core\n");
    return nullptr;
  }
  mCoreInitConfig(core, nullptr);
  core->setVideoBuffer(core, screen.data(), kScreenWidth);
  VFile* rom = VFileOpen(rom_path.c_str(), O_RDONLY);
  // What mGBA asks of a file before it takes it for a GBA ROM, as its
  // frontends do.
  if (rom == nullptr || !GBAIsROM(rom) || !core->loadROM(core, rom)) {
    std::fprintf(stderr, "gba_run: mGBA could not load %s as a GBA ROM\n", rom_path.c_str());
    if (rom != nullptr) rom->close(rom);
    mCoreConfigDeinit(&core->config);
    core->deinit(core);
    return nullptr;
  }
  core->reset(core);
  return core;
}

void stop_core(mCore* core) {
  core->unloadROM(core);
  mCoreConfigDeinit(&core->config);
  core->deinit(core);
}

int run(const Options& options) {
  const std::optional<Picture> picture = read_png(options.picture);
  if (!picture) {
    std::fprintf(stderr, "gba_run: %s is no PNG file that can be read\n", options.picture.c_str());
    return kStatusFailed;
  }
  if (picture->width > kScreenWidth || picture->height > kScreenHeight) {
    std::fprintf(stderr, "gba_run: %s is %u x %u pixels, more than the screen's 240 x 160\n",
                 options.picture.c_str(), picture->width, picture->height);
    return kStatusFailed;
  }
  std::vector<color_t> screen(std::size_t{kScreenWidth} * kScreenHeight);
  mCore* core = start_core(options.rom, screen);
  if (core == nullptr) return kStatusFailed;
  const bool shown = run_until_shown(core, options.frames);
  stop_core(core);
  if (!options.screen_out.empty() && !write_png(options.screen_out, screen)) {
    std::fprintf(stderr, "gba_run: cannot write %s\n", options.screen_out.c_str());
    return kStatusFailed;
  }
  if (!shown) {
    print_errors();
    return kStatusFailed;
  }
  return compare(*picture, screen);
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = options_of(argc, argv);
  if (!options) {
    std::fprintf(stderr, "usage: gba_run ROM PICTURE.png [--frames N] [--screen SCREEN.png]\n");
    return kStatusFailed;
  }
  mLogFilter filter{};
  mLogFilterInit(&filter);
  filter.defaultLevels = mLOG_ALL;
  mLogger logger{keep_errors, &filter};
  mLogSetDefaultLogger(&logger);
  const int status = run(*options);
  mLogSetDefaultLogger(nullptr);
  mLogFilterDeinit(&filter);
  return status;
}
