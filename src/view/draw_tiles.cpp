#include "view/tile_data.h"

#include <algorithm>

#include "view/failure_text.h"

namespace tileconv::view {
namespace {

std::uint8_t pixel_of(const TileData& data, std::int64_t tile, int row, int column) {
  if (tile * 16 >= static_cast<std::int64_t>(data.tile_words.size())) return 0;
  const std::uint16_t word = data.tile_words[static_cast<std::size_t>(tile * 16 + row * 2 + column / 4)];
  const std::uint8_t pixel = pixels_of_tile_word(word)[static_cast<std::size_t>(column % 4)];
  const auto k = static_cast<std::size_t>(tile);
  if (k >= data.palette_of_tile.size()) return pixel;
  return static_cast<std::uint8_t>(data.palette_of_tile[k] * 16 + pixel);
}

// A machine's tiles are decoded a tile at a time, and a row of the
// picture crosses each tile in turn: the last one decoded is kept.
struct DecodedTile {
  std::int64_t tile = -1;
  std::uint8_t pixels[64] = {};
};

std::uint8_t machine_pixel_of(const TileData& data, std::int64_t tile, int row, int column, DecodedTile& decoded) {
  if (tile < 0 || static_cast<std::size_t>(tile) >= tile_count(data)) return 0;
  if (decoded.tile != tile) {
    const auto at = static_cast<std::size_t>(tile) * static_cast<std::size_t>(tile_bytes(data.format));
    decode_tile(data.format, data.machine_tiles.data() + at, decoded.pixels);
    decoded.tile = tile;
  }
  const std::uint8_t pixel = decoded.pixels[row * 8 + column];
  const auto k = static_cast<std::size_t>(tile);
  if (k >= data.palette_of_tile.size()) return pixel;
  return static_cast<std::uint8_t>(data.palette_of_tile[k] * tile_colours(data.format) + pixel);
}

// The 16 words of tile `tile` of `set`, flipped.
void put_flipped_tile(const TileData& set, std::size_t tile, bool hflip, bool vflip, std::vector<std::uint16_t>& out) {
  for (int row = 0; row < 8; ++row) {
    const int from_row = vflip ? 7 - row : row;
    std::uint8_t pixels[8];
    for (int k = 0; k < 2; ++k) {
      const auto four = pixels_of_tile_word(set.tile_words[tile * 16 + static_cast<std::size_t>(from_row * 2 + k)]);
      for (int i = 0; i < 4; ++i) pixels[4 * k + i] = four[static_cast<std::size_t>(i)];
    }
    if (hflip) std::reverse(pixels, pixels + 8);
    out.push_back(tile_word_of(pixels[0], pixels[1], pixels[2], pixels[3]));
    out.push_back(tile_word_of(pixels[4], pixels[5], pixels[6], pixels[7]));
  }
}

// The same for a machine's tiles, in their format.
void put_flipped_machine_tile(const TileData& set, std::size_t tile, bool hflip, bool vflip,
                              std::vector<unsigned char>& out) {
  const auto size = static_cast<std::size_t>(tile_bytes(set.format));
  std::uint8_t pixels[64];
  decode_tile(set.format, set.machine_tiles.data() + tile * size, pixels);
  std::uint8_t flipped[64];
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 8; ++column) {
      flipped[row * 8 + column] = pixels[(vflip ? 7 - row : row) * 8 + (hflip ? 7 - column : column)];
    }
  }
  const std::size_t end = out.size();
  out.resize(end + size);
  encode_tile(set.format, flipped, out.data() + end);
}

// The drawing's colours, palette after palette.
std::vector<ColourEntry> colours_of(const TileData& data) {
  if (data.machine_form) return data.machine_colours;
  std::vector<ColourEntry> colours;
  if (data.palettes.empty()) {
    for (const std::uint16_t word : data.palette.words) colours.push_back(colour_of_palette_word(word));
  }
  for (const Palette& palette : data.palettes) {
    for (const std::uint16_t word : palette.words) colours.push_back(colour_of_palette_word(word));
  }
  return colours;
}

}  // namespace

std::vector<std::uint32_t> entries_of(const ListingArray& array) {
  if (array.entries_array) return array.entries;
  return {array.words.begin(), array.words.end()};
}

std::size_t tile_count(const TileData& data) {
  if (!data.machine_form) return data.tile_words.size() / 16;
  return data.machine_tiles.size() / static_cast<std::size_t>(tile_bytes(data.format));
}

std::size_t several_palettes(const TileData& data) {
  if (!data.machine_form) return data.palettes.size();
  const std::size_t palettes = data.machine_colours.size() / static_cast<std::size_t>(tile_colours(data.format));
  return palettes > 1 ? palettes : 0;
}

int palette_size(const TileData& data) { return data.machine_form ? tile_colours(data.format) : 16; }

std::vector<std::vector<ColourEntry>> palette_colours(const TileData& data) {
  const std::vector<ColourEntry> colours = colours_of(data);
  const auto size = static_cast<std::size_t>(palette_size(data));
  std::vector<std::vector<ColourEntry>> palettes;
  for (std::size_t at = 0; at + size <= colours.size(); at += size) {
    palettes.emplace_back(colours.begin() + static_cast<std::ptrdiff_t>(at),
                          colours.begin() + static_cast<std::ptrdiff_t>(at + size));
  }
  return palettes;
}

std::vector<ColourEntry> machine_shades(const TileFormat& format) {
  const int last = tile_colours(format) - 1;
  std::vector<ColourEntry> shades;
  for (int i = 0; i <= last; ++i) {
    const auto level = static_cast<std::uint8_t>(255 - i * 255 / last);
    shades.push_back({level, level, level, 0});
  }
  return shades;
}

std::vector<UnpackedEntry> map_cells(const std::vector<std::uint32_t>& entries, const MapEntryLayout& layout,
                                     const AttributeMap& attributes) {
  std::vector<UnpackedEntry> cells;
  cells.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    UnpackedEntry cell = unpack_map_entry(layout, entries[i]);
    if (attributes.layout != nullptr && i < attributes.entries->size()) {
      const MapEntryLayout& attr = *attributes.layout;
      const UnpackedEntry more = unpack_map_entry(attr, (*attributes.entries)[i]);
      // The map's tile field is at most 32 bits wide, the attribute's
      // bits above it fit 64.
      if (attr.tile.present()) cell.tile |= more.tile << layout.tile.width;
      if (attr.hflip.present()) cell.hflip = more.hflip;
      if (attr.vflip.present()) cell.vflip = more.vflip;
      if (attr.palette.present()) cell.palette = more.palette;
    }
    cells.push_back(cell);
  }
  return cells;
}

bool draw_map(const TileData& tileset, const std::vector<std::uint32_t>& entries, std::int64_t width,
              const MapEntryLayout& layout, const MapOrder& order, std::uint32_t tile_base, TileData& drawn,
              std::string& error, std::uint32_t palette_base) {
  return draw_map_cells(tileset, map_cells(entries, layout), width, order, tile_base, drawn, error, palette_base);
}

std::vector<UnpackedEntry> cells_in_rows(const std::vector<UnpackedEntry>& cells, std::int64_t width,
                                         const MapOrder& order) {
  // Where each cell of the map's rows stands among the entries.
  std::vector<std::uint32_t> places(cells.size());
  for (std::size_t i = 0; i < places.size(); ++i) places[i] = static_cast<std::uint32_t>(i);
  const std::vector<std::uint32_t> placed = ordered_map(places, width, order).entries;
  std::vector<UnpackedEntry> rows(cells.size());
  for (std::size_t k = 0; k < placed.size() && k < cells.size(); ++k) {
    if (placed[k] < rows.size()) rows[placed[k]] = cells[k];
  }
  return rows;
}

bool draw_map_cells(const TileData& tileset, const std::vector<UnpackedEntry>& cells, std::int64_t width,
                    const MapOrder& order, std::uint32_t tile_base, TileData& drawn, std::string& error,
                    std::uint32_t palette_base) {
  const std::vector<UnpackedEntry> rows = cells_in_rows(cells, width, order);
  const std::size_t tiles = tile_count(tileset);
  const std::size_t palettes = several_palettes(tileset);
  drawn = TileData{};
  drawn.palette = tileset.palette;
  drawn.palettes = tileset.palettes;
  drawn.machine_form = tileset.machine_form;
  drawn.format = tileset.format;
  drawn.machine_colours = tileset.machine_colours;
  if (tileset.machine_form) {
    drawn.machine_tiles.reserve(rows.size() * static_cast<std::size_t>(tile_bytes(tileset.format)));
  } else {
    drawn.tile_words.reserve(rows.size() * 16);
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const UnpackedEntry& entry = rows[i];
    FailureDetail detail;
    detail.map_entry = static_cast<std::int64_t>(i);
    if (entry.tile < tile_base || entry.tile - tile_base >= tiles) {
      detail.tile_number = static_cast<std::int64_t>(entry.tile);
      detail.tiles = static_cast<std::int64_t>(tiles);
      error = failure_text(Failure::ViewMapEntryTileMissing, "", detail);
      return false;
    }
    if (palettes > 0) {
      if (entry.palette < palette_base || entry.palette - palette_base >= palettes) {
        detail.palette_number = static_cast<std::int64_t>(entry.palette);
        detail.palettes = static_cast<std::int64_t>(palettes);
        error = failure_text(Failure::ViewMapEntryPaletteMissing, "", detail);
        return false;
      }
      drawn.palette_of_tile.push_back(static_cast<std::uint8_t>(entry.palette - palette_base));
    }
    const auto tile = static_cast<std::size_t>(entry.tile - tile_base);
    if (tileset.machine_form) {
      put_flipped_machine_tile(tileset, tile, entry.hflip, entry.vflip, drawn.machine_tiles);
    } else {
      put_flipped_tile(tileset, tile, entry.hflip, entry.vflip, drawn.tile_words);
    }
  }
  return true;
}

bool take_palette_map(const ListingArray& map, TileData& data, std::string& error) {
  const std::vector<std::uint32_t> numbers = entries_of(map);
  const std::size_t palettes = std::max<std::size_t>(several_palettes(data), 1);
  FailureDetail detail;
  if (numbers.size() != tile_count(data)) {
    detail.entries = static_cast<std::int64_t>(numbers.size());
    detail.tiles = static_cast<std::int64_t>(tile_count(data));
    error = failure_text(Failure::ViewPaletteMapNotOnePerTile, map.name, detail);
    return false;
  }
  data.palette_of_tile.clear();
  for (const std::uint32_t number : numbers) {
    if (number >= palettes) {
      detail.palette_number = number;
      detail.palettes = static_cast<std::int64_t>(palettes);
      error = failure_text(Failure::ViewPaletteMapPaletteMissing, map.name, detail);
      return false;
    }
    data.palette_of_tile.push_back(static_cast<std::uint8_t>(number));
  }
  if (several_palettes(data) == 0) data.palette_of_tile.clear();
  return true;
}

DrawResult draw_tiles(const TileData& data, int across, int scale) {
  DrawResult result;
  const auto tiles = static_cast<std::int64_t>(tile_count(data));
  if (tiles == 0) {
    result.error = failure_text(Failure::ViewNoTilesToDraw);
    return result;
  }
  if (across < 1 || scale < 1) {
    result.error = failure_text(Failure::ViewAcrossOrScaleZero);
    return result;
  }
  const std::int64_t down = (tiles + across - 1) / across;
  const std::int64_t width = std::int64_t{across} * 8 * scale;
  const std::int64_t height = down * 8 * scale;
  if (width > 0x7FFFFFFF || height > 0x7FFFFFFF || ((width + 3) / 4 * 4) * height > kMaxPicturePixels) {
    FailureDetail detail;
    detail.picture_width = width;
    detail.picture_height = height;
    result.error = failure_text(Failure::ViewPictureTooLarge, "", detail);
    return result;
  }
  PictureRows& picture = result.picture;
  picture.width = width;
  picture.height = height;
  picture.colours = colours_of(data);
  picture.row = [&data, across, scale, width, decoded = DecodedTile{}](std::int64_t y, std::uint8_t* row) mutable {
    const std::int64_t tile_row = y / (8 * scale);
    for (std::int64_t x = 0; x < width; ++x) {
      const std::int64_t tile = tile_row * across + x / (8 * scale);
      const int tile_y = static_cast<int>(y / scale % 8);
      const int tile_x = static_cast<int>(x / scale % 8);
      row[x] = data.machine_form ? machine_pixel_of(data, tile, tile_y, tile_x, decoded)
                                 : pixel_of(data, tile, tile_y, tile_x);
    }
  };
  result.ok = true;
  return result;
}

}  // namespace tileconv::view
