// Writes the bundled example sprite sheet: draw_example PATH
#include <cstdio>
#include <fstream>

#include "example_sheet.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw_example PATH\n");
    return 2;
  }
  const tileconv::test::Bytes bmp = tileconv::test::build_bmp(tileconv::test::example_sheet_recipe());
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
  return out ? 0 : 1;
}
