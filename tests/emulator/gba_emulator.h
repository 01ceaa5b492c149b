// The GBA emulator check from a test: a ROM of the background program
// (gba/) built with one background's data, and run in mGBA by gba_run,
// which compares the screen with a picture. Every path is relative to the
// test's directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "run_tool.h"

namespace tileconv::test {

// The data a ROM shows. Either the three raw binary files (as tileconv's
// machine=gba kind=binary writes them: TARGET, TARGET.map, TARGET.pal) or
// a C file defining the arrays (a listing: TARGET, map_TARGET,
// pal_TARGET), with a header declaring them if there is one.
struct GbaRomData {
  unsigned tile_bits = 4;  // 4 or 8
  unsigned map_width = 0;  // in cells
  std::string tiles, map, palettes;
  std::string arrays, arrays_header;
  std::string tiles_array = "bg", map_array = "map_bg", palettes_array = "pal_bg";
  // How the program loads each: "raw", or a BIOS stream that it
  // decompresses, "vram" straight into video memory, "wram" into work RAM
  // then copied (gba_rom.cmake's TILES_LOAD, MAP_LOAD, PALETTES_LOAD).
  std::string tiles_load = "raw", map_load = "raw", palettes_load = "raw";
};

// The raw binary files of the target `target`, as tileconv names them.
GbaRomData gba_binary_files(const std::string& target, unsigned tile_bits, unsigned map_width);

// The arrays of the listing record `target` in `listing`, as tileconv
// names them.
GbaRomData gba_listing_arrays(const std::string& listing, const std::string& target, unsigned tile_bits,
                              unsigned map_width);

// Builds the ROM `rom` (and rom.elf) through tests/emulator/gba_rom.cmake:
// status 0, or the compiler's messages in `errors`.
RunResult build_gba_rom(const TempDir& dir, const std::string& rom, const GbaRomData& data);

// Runs `rom` in mGBA and compares its screen with the PNG `picture`:
// status 0 when every pixel is equal at 15-bit colour, 1 (the first
// differing pixel in `errors`) when one is not, 2 when the program showed
// nothing. `screen`, if given, is where the screen is written as a PNG.
RunResult run_gba_rom(const TempDir& dir, const std::string& rom, const std::string& picture,
                      const std::string& screen = "");

// What this build lacks of the ARM toolchain and libmgba, or "".
std::string missing_gba_tools();

}  // namespace tileconv::test

// Skips a test that needs the emulator check where the machine lacks its
// tools, or fails it where TILECONV_REQUIRE_EMULATOR is set (CI).
#define GBA_EMULATOR_OR_SKIP()                                                                         \
  if (const std::string missing = ::tileconv::test::missing_gba_tools(); !missing.empty()) {         \
    if (std::getenv("TILECONV_REQUIRE_EMULATOR") != nullptr) FAIL() << "the GBA check lacks " << missing; \
    GTEST_SKIP() << "the GBA check lacks " << missing;                                                \
  }
