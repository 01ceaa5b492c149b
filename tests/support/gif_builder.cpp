#include "gif_builder.h"

#include <gif_lib.h>

#include <memory>
#include <stdexcept>

namespace tileconv::test {
namespace {

int write_to(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + length);
  return length;
}

struct MapFree {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

std::unique_ptr<ColorMapObject, MapFree> map_of(const std::vector<Colour>& colours) {
  if (colours.empty()) return nullptr;
  int size = 2;
  while (size < static_cast<int>(colours.size())) size *= 2;
  std::vector<GifColorType> entries(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
  for (std::size_t i = 0; i < colours.size(); ++i) entries[i] = {colours[i][2], colours[i][1], colours[i][0]};
  return std::unique_ptr<ColorMapObject, MapFree>(GifMakeMapObject(size, entries.data()));
}

// The rows of an image in the order the file holds them.
std::vector<int> row_order(int height, bool interlaced) {
  std::vector<int> rows;
  if (!interlaced) {
    for (int r = 0; r < height; ++r) rows.push_back(r);
    return rows;
  }
  const int first[4] = {0, 4, 2, 1};
  const int step[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int r = first[pass]; r < height; r += step[pass]) rows.push_back(r);
  }
  return rows;
}

bool put_image(GifFileType* gif, const GifImage& image) {
  if (image.transparent >= 0) {
    const GifByteType control[4] = {1, 0, 0, static_cast<GifByteType>(image.transparent)};
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) != GIF_OK) return false;
  }
  const auto local = map_of(image.local);
  if (EGifPutImageDesc(gif, image.left, image.top, image.width, image.height, image.interlaced, local.get()) !=
      GIF_OK) {
    return false;
  }
  std::vector<GifPixelType> line(static_cast<std::size_t>(image.width));
  for (const int r : row_order(image.height, image.interlaced)) {
    for (int k = 0; k < image.width; ++k) line[static_cast<std::size_t>(k)] = image.pixel(k, r);
    if (EGifPutLine(gif, line.data(), image.width) != GIF_OK) return false;
  }
  return true;
}

}  // namespace

Bytes build_gif(const GifRecipe& recipe) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, write_to, &error);
  if (gif == nullptr) throw std::runtime_error("EGifOpen failed");
  EGifSetGifVersion(gif, true);
  const auto global = map_of(recipe.global);
  bool ok = EGifPutScreenDesc(gif, recipe.screen_width, recipe.screen_height, 8, 0, global.get()) == GIF_OK;
  for (const GifImage& image : recipe.images) ok = ok && put_image(gif, image);
  if (EGifCloseFile(gif, &error) != GIF_OK || !ok) throw std::runtime_error("cannot encode the GIF");
  return out;
}

}  // namespace tileconv::test
