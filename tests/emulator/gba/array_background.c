/* The background of C arrays: the file GBA_ARRAYS_FILE (a quoted path: a
 * listing, or any C that defines the arrays) is compiled here, after the
 * header GBA_ARRAYS_HEADER where one declares them, and the arrays named
 * GBA_TILES_ARRAY, GBA_MAP_ARRAY and GBA_PALETTES_ARRAY are the
 * background's, each as long as its definition makes it, whatever its
 * element type. */
#include "background.h"

#ifdef GBA_ARRAYS_HEADER
#include GBA_ARRAYS_HEADER
#endif
#include GBA_ARRAYS_FILE

#define BYTES_OF(array) {(const uint8_t*)(array), (const uint8_t*)(array) + sizeof(array)}

const struct gba_background gba_background = {
    GBA_TILE_BITS,
    GBA_MAP_WIDTH,
    BYTES_OF(GBA_TILES_ARRAY),
    BYTES_OF(GBA_MAP_ARRAY),
    BYTES_OF(GBA_PALETTES_ARRAY),
    GBA_LOADS,
};
