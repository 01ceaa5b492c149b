// Builds PCX files in memory for the tests, as ZSoft's PCX Technical
// Reference Manual describes them: a 128-byte header, run-length coded scan
// lines of every plane in turn, and an 8-bit picture's 256 colours after
// the byte 12 at the end.
#pragma once

#include <functional>
#include <vector>

#include "bmp_builder.h"

namespace tileconv::test {

struct PcxRecipe {
  int width = 24;
  int height = 16;
  int x_min = 0;  // the window's corner; the picture is the same wherever it lies
  int y_min = 0;
  int bits = 8;    // per plane
  int planes = 1;  // 8 bits and 1 plane, or 1 bit and 4 planes
  int bytes_per_line = 0;  // of each plane; 0 for what the width needs, made even
  std::uint8_t padding = 0xAB;  // what fills the bytes past the width
  // Runs of a byte repeated go on across planes and lines, as one stream of
  // the lines' bytes; otherwise each line is coded alone.
  bool runs_across_lines = false;
  std::vector<Colour> colours;  // 256 (8 bits) or 16 (the header's) colours; the rest black
  std::function<std::uint8_t(int k, int r)> pixel = [](int k, int r) {
    return static_cast<std::uint8_t>((k + 2 * r) % 16);
  };
};

// The scan lines' bytes, every plane of each line, before run-length coding.
Bytes pcx_lines(const PcxRecipe& recipe);

// Run-length codes `bytes`: runs of up to 63, and any byte of the two top
// bits set as a run of one.
Bytes pcx_runs(const Bytes& bytes);

Bytes build_pcx(const PcxRecipe& recipe);

}  // namespace tileconv::test
