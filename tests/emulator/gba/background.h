/* A background as the GBA reads it, and where its bytes lie: the one thing
 * the program needs from the data it is built with. Each form of data
 * (binary files, C arrays) gives one, raw or compressed as the BIOS
 * decompresses it. */
#ifndef BACKGROUND_H
#define BACKGROUND_H

#include <stdint.h>

/* Bytes from `start` up to `end`, not included. */
struct gba_bytes {
  const uint8_t* start;
  const uint8_t* end;
};

/* How a part's bytes reach video memory (gba_rom.cmake's TILES_LOAD,
 * MAP_LOAD and PALETTES_LOAD: raw, vram, wram). A compressed part is one
 * whole BIOS stream: its 32-bit header (the type byte, then the size of the
 * data decompressed), the data, padding to a multiple of 4; it must start
 * on a 4-byte boundary (GBATEK, "BIOS Decompression Functions"). */
enum gba_load {
  GBA_LOAD_RAW = 0,  /* the bytes as they are, copied */
  GBA_LOAD_VRAM = 1, /* LZ77 or run-length, decompressed by the BIOS's Vram call straight into video memory */
  GBA_LOAD_WRAM = 2, /* LZ77, run-length or Huffman, decompressed by the BIOS into work RAM, then copied */
};

#ifndef GBA_TILES_LOAD
#define GBA_TILES_LOAD GBA_LOAD_RAW
#endif
#ifndef GBA_MAP_LOAD
#define GBA_MAP_LOAD GBA_LOAD_RAW
#endif
#ifndef GBA_PALETTES_LOAD
#define GBA_PALETTES_LOAD GBA_LOAD_RAW
#endif

struct gba_loads {
  uint32_t tiles, map, palettes; /* each an enum gba_load */
};

#define GBA_LOADS {GBA_TILES_LOAD, GBA_MAP_LOAD, GBA_PALETTES_LOAD}

struct gba_background {
  uint32_t tile_bits;        /* 4: 16 palettes of 16 colours; 8: one palette of 256 */
  uint32_t map_width;        /* in cells; the map holds no width of its own */
  struct gba_bytes tiles;    /* 32 bytes a 4-bit tile, 64 an 8-bit one, as VRAM holds them */
  struct gba_bytes map;      /* 16-bit little-endian entries, rows from the top */
  struct gba_bytes palettes; /* 15-bit BGR colours, 16-bit little-endian words */
  struct gba_loads loads;    /* how each of the three is loaded */
};

extern const struct gba_background gba_background;

#endif
