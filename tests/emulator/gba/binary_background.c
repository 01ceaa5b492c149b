/* The background of raw binary files, as binary_data.S links them in. */
#include "background.h"

extern const uint8_t gba_tiles[], gba_tiles_end[];
extern const uint8_t gba_map[], gba_map_end[];
extern const uint8_t gba_palettes[], gba_palettes_end[];

const struct gba_background gba_background = {
    GBA_TILE_BITS,
    GBA_MAP_WIDTH,
    {gba_tiles, gba_tiles_end},
    {gba_map, gba_map_end},
    {gba_palettes, gba_palettes_end},
    GBA_LOADS,
};
