#include "gba_emulator.h"

#include <vector>

namespace tileconv::test {
namespace {

// The tools as CMake found them; empty where it found none.
constexpr const char* kCmake = TILECONV_CMAKE;
constexpr const char* kRomScript = TILECONV_GBA_ROM_SCRIPT;
constexpr const char* kArmGcc = TILECONV_ARM_GCC;
constexpr const char* kArmObjcopy = TILECONV_ARM_OBJCOPY;
constexpr const char* kGbaRun = TILECONV_GBA_RUN;

// The compiler and CMake speak English here, whatever the tests' locale.
RunLimits plain_environment() {
  RunLimits limits;
  limits.environment = {"LC_ALL=C"};
  return limits;
}

void add_definition(std::vector<std::string>& words, const std::string& name, const std::string& value) {
  if (!value.empty()) words.push_back("-D" + name + "=" + value);
}

}  // namespace

GbaRomData gba_binary_files(const std::string& target, unsigned tile_bits, unsigned map_width) {
  GbaRomData data;
  data.tile_bits = tile_bits;
  data.map_width = map_width;
  data.tiles = target;
  data.map = target + ".map";
  data.palettes = target + ".pal";
  return data;
}

GbaRomData gba_listing_arrays(const std::string& listing, const std::string& target, unsigned tile_bits,
                              unsigned map_width) {
  GbaRomData data;
  data.tile_bits = tile_bits;
  data.map_width = map_width;
  data.arrays = listing;
  data.tiles_array = target;
  data.map_array = "map_" + target;
  data.palettes_array = "pal_" + target;
  return data;
}

RunResult build_gba_rom(const TempDir& dir, const std::string& rom, const GbaRomData& data) {
  std::vector<std::string> words = {kCmake};
  add_definition(words, "OUTPUT", rom);
  add_definition(words, "TILE_BITS", std::to_string(data.tile_bits));
  add_definition(words, "MAP_WIDTH", std::to_string(data.map_width));
  add_definition(words, "TILES", data.tiles);
  add_definition(words, "MAP", data.map);
  add_definition(words, "PALETTES", data.palettes);
  add_definition(words, "ARRAYS", data.arrays);
  add_definition(words, "ARRAYS_HEADER", data.arrays_header);
  if (!data.arrays.empty()) {
    add_definition(words, "TILES_ARRAY", data.tiles_array);
    add_definition(words, "MAP_ARRAY", data.map_array);
    add_definition(words, "PALETTES_ARRAY", data.palettes_array);
  }
  add_definition(words, "TILES_LOAD", data.tiles_load);
  add_definition(words, "MAP_LOAD", data.map_load);
  add_definition(words, "PALETTES_LOAD", data.palettes_load);
  add_definition(words, "ARM_GCC", kArmGcc);
  add_definition(words, "ARM_OBJCOPY", kArmObjcopy);
  words.insert(words.end(), {"-P", kRomScript});
  return run_command(dir.path(), words, plain_environment());
}

RunResult run_gba_rom(const TempDir& dir, const std::string& rom, const std::string& picture,
                      const std::string& screen) {
  std::vector<std::string> words = {kGbaRun, rom, picture};
  if (!screen.empty()) words.insert(words.end(), {"--screen", screen});
  return run_command(dir.path(), words, plain_environment());
}

std::string missing_gba_tools() {
  std::string missing;
  auto lacks = [&missing](const char* tool, const char* what) {
    if (*tool == '\0') missing += std::string(missing.empty() ? "" : ", ") + what;
  };
  lacks(kArmGcc, "arm-none-eabi-gcc (gcc-arm-none-eabi)");
  lacks(kArmObjcopy, "arm-none-eabi-objcopy (binutils-arm-none-eabi)");
  lacks(kGbaRun, "gba_run, which needs libmgba (libmgba-dev)");
  return missing;
}

}  // namespace tileconv::test
