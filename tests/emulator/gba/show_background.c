/* Shows one background on BG0 in BG mode 0 and says so through the status
 * word: its palettes into the BG palette RAM, its tiles into character
 * block 0, its map row by row into screen block 31. Raw data are read a
 * byte at a time, so that they may lie at any address and in any C type
 * (an array of bytes, of 16-bit or of 32-bit words holds the same bytes on
 * this little-endian machine, GBATEK "GBA Memory Map", "Data Format"), and
 * written as 16-bit words, the narrowest write that video memory takes.
 * Compressed data are the BIOS's to decompress: straight into video memory
 * by its Vram calls, or into work RAM and copied from there as raw data
 * are. */
#include <stdint.h>

#include "background.h"
#include "gba_registers.h"
#include "gba_status.h"

/* The map's screen block is the last of the 32 (0600F800h); the tiles may
 * fill everything below it. */
#define MAP_SCREEN_BLOCK 31u
#define TILE_ROOM_BYTES (MAP_SCREEN_BLOCK * GBA_SCREEN_BLOCK_BYTES)

#define STATUS (*(volatile uint32_t*)GBA_STATUS_ADDRESS)

/* GBATEK, "BIOS Function Summary": the numbers of the decompression calls.
 * Each takes the stream's address in r0 and the destination's in r1
 * ("BIOS Decompression Functions"); the Wram calls write 8 bits at a time,
 * the Vram calls 16, HuffUnComp 32. */
#define SWI_LZ77_UNCOMP_WRAM 0x11u
#define SWI_LZ77_UNCOMP_VRAM 0x12u
#define SWI_HUFF_UNCOMP 0x13u
#define SWI_RL_UNCOMP_WRAM 0x14u
#define SWI_RL_UNCOMP_VRAM 0x15u

/* The header's type byte of each stream ("BIOS Decompression Functions"):
 * LZ77 10h, run-length 30h, Huffman 20h plus the symbols' bits (4 or 8). */
#define STREAM_LZ77 0x10u
#define STREAM_RUN_LENGTH 0x30u
#define STREAM_HUFFMAN_4 0x24u
#define STREAM_HUFFMAN_8 0x28u

/* Where the Wram calls decompress a part before it is copied: as large as
 * the largest part, the tiles; 4-aligned, as HuffUnComp's destination must
 * be. */
static uint8_t work_ram[TILE_ROOM_BYTES] __attribute__((aligned(4)));

/* A BIOS call from ARM code: the number in bits 16-23 of the SWI's comment
 * field (GBATEK, "BIOS Function Summary", "SWI nn0000h" in ARM state). The
 * BIOS may change r0-r3 and r12; it writes memory that the compiler does
 * not see. */
#define BIOS_CALL(number, source, destination)                                                  \
  do {                                                                                          \
    register const uint8_t* r0 __asm__("r0") = (source);                                        \
    register volatile void* r1 __asm__("r1") = (destination);                                   \
    __asm__ volatile("swi %2" : "+r"(r0), "+r"(r1) : "i"((number) << 16) : "r2", "r3", "r12", "memory"); \
  } while (0)

static uint32_t size_of(struct gba_bytes bytes) { return (uint32_t)(bytes.end - bytes.start); }

static uint16_t halfword_at(const uint8_t* bytes, uint32_t offset) {
  return (uint16_t)(bytes[offset] | bytes[offset + 1] << 8);
}

static uint32_t word_at(const uint8_t* bytes) {
  return (uint32_t)bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16 | (uint32_t)bytes[3] << 24;
}

/* The call that decompresses a stream of the header type `type` loaded as
 * `load`; 0 for none: no Vram call reads Huffman. */
static uint32_t call_for(uint32_t type, uint32_t load) {
  const int vram = load == GBA_LOAD_VRAM;
  if (type == STREAM_LZ77) return vram ? SWI_LZ77_UNCOMP_VRAM : SWI_LZ77_UNCOMP_WRAM;
  if (type == STREAM_RUN_LENGTH) return vram ? SWI_RL_UNCOMP_VRAM : SWI_RL_UNCOMP_WRAM;
  if (type == STREAM_HUFFMAN_4 || type == STREAM_HUFFMAN_8) return vram ? 0 : SWI_HUFF_UNCOMP;
  return 0;
}

static void decompress(struct gba_bytes stream, uint32_t load, volatile void* to) {
  switch (call_for(stream.start[0], load)) {
    case SWI_LZ77_UNCOMP_WRAM: BIOS_CALL(SWI_LZ77_UNCOMP_WRAM, stream.start, to); break;
    case SWI_LZ77_UNCOMP_VRAM: BIOS_CALL(SWI_LZ77_UNCOMP_VRAM, stream.start, to); break;
    case SWI_HUFF_UNCOMP: BIOS_CALL(SWI_HUFF_UNCOMP, stream.start, to); break;
    case SWI_RL_UNCOMP_WRAM: BIOS_CALL(SWI_RL_UNCOMP_WRAM, stream.start, to); break;
    case SWI_RL_UNCOMP_VRAM: BIOS_CALL(SWI_RL_UNCOMP_VRAM, stream.start, to); break;
    default: break;
  }
}

/* A compressed part's fault as a stream, before its header is believed. */
static uint32_t stream_fault(struct gba_bytes bytes, uint32_t load) {
  if (load == GBA_LOAD_RAW) return 0;
  if (load != GBA_LOAD_VRAM && load != GBA_LOAD_WRAM) return GBA_FAULT_STREAM;
  if (((uintptr_t)bytes.start & 3u) != 0) return GBA_FAULT_STREAM_ALIGN;
  if (size_of(bytes) < 4 || call_for(bytes.start[0], load) == 0) return GBA_FAULT_STREAM;
  return 0;
}

/* The bytes a part puts in video memory: its own raw, as its header says
 * compressed. */
static uint32_t loaded_size(struct gba_bytes bytes, uint32_t load) {
  return load == GBA_LOAD_RAW ? size_of(bytes) : word_at(bytes.start) >> 8;
}

static void copy_halfwords(volatile uint16_t* to, struct gba_bytes from) {
  const uint32_t size = size_of(from);
  for (uint32_t offset = 0; offset + 1 < size; offset += 2) to[offset / 2] = halfword_at(from.start, offset);
}

/* LCD VRAM Character Data: a 4-bit tile is 32 bytes, an 8-bit one 64. */
static uint32_t tile_bytes(uint32_t tile_bits) { return tile_bits * 8u; }

static uint32_t stream_faults(const struct gba_background* bg) {
  const struct gba_loads* loads = &bg->loads;
  uint32_t fault = stream_fault(bg->tiles, loads->tiles);
  if (fault == 0) fault = stream_fault(bg->map, loads->map);
  if (fault == 0) fault = stream_fault(bg->palettes, loads->palettes);
  if (fault == 0 && loads->map == GBA_LOAD_VRAM && bg->map_width != GBA_SCREEN_BLOCK_CELLS) {
    fault = GBA_FAULT_MAP_STRAIGHT;
  }
  return fault;
}

/* Each part checked for size as it will lie in video memory, so that no
 * copy and no BIOS call writes past the room it has. */
static uint32_t fault_of(const struct gba_background* bg) {
  if (bg->tile_bits != 4 && bg->tile_bits != 8) return GBA_FAULT_TILE_BITS;
  const uint32_t streams = stream_faults(bg);
  if (streams != 0) return streams;
  const uint32_t tiles = loaded_size(bg->tiles, bg->loads.tiles);
  if (tiles % tile_bytes(bg->tile_bits) != 0 || tiles > TILE_ROOM_BYTES) return GBA_FAULT_TILES;
  if (bg->map_width == 0 || bg->map_width > GBA_SCREEN_BLOCK_CELLS) return GBA_FAULT_MAP_WIDTH;
  const uint32_t map = loaded_size(bg->map, bg->loads.map), row_bytes = 2 * bg->map_width;
  if (map % row_bytes != 0 || map / row_bytes > GBA_SCREEN_BLOCK_CELLS) return GBA_FAULT_MAP_ROWS;
  const uint32_t palettes = loaded_size(bg->palettes, bg->loads.palettes);
  if (palettes % 2 != 0 || palettes > GBA_BG_PALETTE_BYTES) return GBA_FAULT_PALETTES;
  return 0;
}

/* A part as raw bytes: itself, or decompressed by a Wram call into work
 * RAM (which the next part's call reuses). */
static struct gba_bytes raw_bytes_of(struct gba_bytes bytes, uint32_t load) {
  if (load != GBA_LOAD_WRAM) return bytes;
  decompress(bytes, load, work_ram);
  const struct gba_bytes raw = {work_ram, work_ram + loaded_size(bytes, load)};
  return raw;
}

static void load_part(volatile uint16_t* to, struct gba_bytes bytes, uint32_t load) {
  if (load == GBA_LOAD_VRAM) {
    decompress(bytes, load, to);
  } else {
    copy_halfwords(to, raw_bytes_of(bytes, load));
  }
}

/* The screen block is 32 entries wide whatever the map's width: each map
 * row starts a screen block row, and the cells the map leaves are entry 0. */
static void copy_map(volatile uint16_t* block, struct gba_bytes map, uint32_t map_width) {
  const uint32_t rows = size_of(map) / (2 * map_width);
  for (uint32_t row = 0; row < rows; ++row) {
    for (uint32_t column = 0; column < map_width; ++column) {
      block[row * GBA_SCREEN_BLOCK_CELLS + column] = halfword_at(map.start, 2 * (row * map_width + column));
    }
  }
}

/* A map decompressed straight into the block is 32 cells wide (fault_of),
 * as the block's rows are. */
static void load_map(volatile uint16_t* block, const struct gba_background* bg) {
  for (uint32_t cell = 0; cell < GBA_SCREEN_BLOCK_CELLS * GBA_SCREEN_BLOCK_CELLS; ++cell) block[cell] = 0;
  if (bg->loads.map == GBA_LOAD_VRAM) {
    decompress(bg->map, bg->loads.map, block);
  } else {
    copy_map(block, raw_bytes_of(bg->map, bg->loads.map), bg->map_width);
  }
}

static void show(const struct gba_background* bg) {
  GBA_DISPCNT = GBA_DISPCNT_FORCED_BLANK;
  load_part(GBA_BG_PALETTE, bg->palettes, bg->loads.palettes);
  load_part(GBA_VRAM, bg->tiles, bg->loads.tiles);
  load_map(GBA_VRAM + MAP_SCREEN_BLOCK * GBA_SCREEN_BLOCK_BYTES / 2, bg);
  GBA_BG0HOFS = 0;
  GBA_BG0VOFS = 0;
  GBA_BG0CNT = (uint16_t)(GBA_BGCNT_CHAR_BASE(0) | GBA_BGCNT_SCREEN_BASE(MAP_SCREEN_BLOCK) |
                          (bg->tile_bits == 8 ? GBA_BGCNT_256_COLOURS : 0));
  GBA_DISPCNT = GBA_DISPCNT_MODE_0 | GBA_DISPCNT_BG0_ON;
}

int main(void) {
  const uint32_t fault = fault_of(&gba_background);
  if (fault != 0) {
    STATUS = GBA_STATUS_FAULT | fault;
  } else {
    show(&gba_background);
    STATUS = GBA_STATUS_SHOWN;
  }
  for (;;) {
  }
}
