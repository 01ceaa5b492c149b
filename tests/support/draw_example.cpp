// Writes the bundled example pictures: draw_example [--level] PATH, the
// sprite sheet (examples/sheet.bmp), or with --level the level built of
// its blocks (examples/level.bmp).
#include <cstdio>
#include <fstream>
#include <string>

#include "example_sheet.h"

int main(int argc, char** argv) {
  const bool level = argc == 3 && std::string(argv[1]) == "--level";
  if (argc != 2 && !level) {
    std::fprintf(stderr, "usage: draw_example [--level] PATH\n");
    return 2;
  }
  const tileconv::test::BmpRecipe recipe =
      level ? tileconv::test::example_level_recipe() : tileconv::test::example_sheet_recipe();
  const tileconv::test::Bytes bmp = tileconv::test::build_bmp(recipe);
  std::ofstream out(argv[argc - 1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
  return out ? 0 : 1;
}
