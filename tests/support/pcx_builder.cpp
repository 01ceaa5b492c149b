#include "pcx_builder.h"

namespace tileconv::test {
namespace {

int bytes_per_line_of(const PcxRecipe& recipe) {
  if (recipe.bytes_per_line != 0) return recipe.bytes_per_line;
  const int needed = (recipe.width * recipe.bits + 7) / 8;
  return needed + needed % 2;
}

// One plane of line `r`: its bits of each pixel's index, the rest padding.
void put_plane(const PcxRecipe& recipe, int r, int plane, int bytes_per_line, Bytes& out) {
  const std::size_t start = out.size();
  out.resize(start + static_cast<std::size_t>(bytes_per_line), recipe.padding);
  if (recipe.bits == 8) {
    for (int k = 0; k < recipe.width; ++k) out[start + static_cast<std::size_t>(k)] = recipe.pixel(k, r);
    return;
  }
  for (int k = 0; k < recipe.width; ++k) {
    std::uint8_t& byte = out[start + static_cast<std::size_t>(k / 8)];
    const int mask = 0x80 >> (k % 8);
    const bool set = ((recipe.pixel(k, r) >> plane) & 1) != 0;
    byte = static_cast<std::uint8_t>(set ? (byte | mask) : (byte & ~mask));
  }
}

}  // namespace

Bytes pcx_lines(const PcxRecipe& recipe) {
  Bytes lines;
  for (int r = 0; r < recipe.height; ++r) {
    for (int plane = 0; plane < recipe.planes; ++plane) put_plane(recipe, r, plane, bytes_per_line_of(recipe), lines);
  }
  return lines;
}

Bytes pcx_runs(const Bytes& bytes) {
  Bytes out;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t count = 1;
    while (count < 63 && at + count < bytes.size() && bytes[at + count] == bytes[at]) ++count;
    if (count > 1 || (bytes[at] & 0xC0) == 0xC0) out.push_back(static_cast<std::uint8_t>(0xC0 | count));
    out.push_back(bytes[at]);
    at += count;
  }
  return out;
}

Bytes build_pcx(const PcxRecipe& recipe) {
  const int bytes_per_line = bytes_per_line_of(recipe);
  Bytes file(128, 0);
  file[0] = 10;
  file[1] = 5;
  file[2] = 1;
  file[3] = static_cast<std::uint8_t>(recipe.bits);
  put_u16(file, 4, static_cast<std::uint32_t>(recipe.x_min));
  put_u16(file, 6, static_cast<std::uint32_t>(recipe.y_min));
  put_u16(file, 8, static_cast<std::uint32_t>(recipe.x_min + recipe.width - 1));
  put_u16(file, 10, static_cast<std::uint32_t>(recipe.y_min + recipe.height - 1));
  file[65] = static_cast<std::uint8_t>(recipe.planes);
  put_u16(file, 66, static_cast<std::uint32_t>(bytes_per_line));
  put_u16(file, 68, 1);
  if (recipe.bits != 8) {
    for (std::size_t i = 0; i < recipe.colours.size() && i < 16; ++i) {
      for (int c = 0; c < 3; ++c) file[16 + 3 * i + static_cast<std::size_t>(c)] = recipe.colours[i][2 - c];
    }
  }
  const Bytes lines = pcx_lines(recipe);
  const std::size_t line_bytes = static_cast<std::size_t>(bytes_per_line * recipe.planes);
  for (std::size_t at = 0; at < lines.size(); at += recipe.runs_across_lines ? lines.size() : line_bytes) {
    const std::size_t end = recipe.runs_across_lines ? lines.size() : at + line_bytes;
    const Bytes coded = pcx_runs(Bytes(lines.begin() + static_cast<std::ptrdiff_t>(at),
                                       lines.begin() + static_cast<std::ptrdiff_t>(end)));
    file.insert(file.end(), coded.begin(), coded.end());
  }
  if (recipe.bits == 8) {
    file.push_back(12);
    for (std::size_t i = 0; i < 256; ++i) {
      const Colour colour = i < recipe.colours.size() ? recipe.colours[i] : Colour{};
      file.insert(file.end(), {colour[2], colour[1], colour[0]});
    }
  }
  return file;
}

}  // namespace tileconv::test
