/* Where the background program says how it went, for the emulator's runner
 * to read: one 32-bit word at the end of the on-board work RAM
 * (02000000-0203FFFF, GBATEK "GBA Memory Map"), which the linker script
 * keeps out of the program's own memory. C and C++ both read this file. */
#ifndef GBA_STATUS_H
#define GBA_STATUS_H

#define GBA_STATUS_ADDRESS 0x0203FFFCu

/* The background is in video memory and shown: the next whole frame draws
 * it. */
#define GBA_STATUS_SHOWN 0x53484F57u /* "SHOW" */

/* The program refused its data, and shows nothing: GBA_STATUS_FAULT plus
 * one of the faults below. */
#define GBA_STATUS_FAULT 0xFA170000u
#define GBA_FAULT_TILE_BITS 1u    /* tiles of neither 4 nor 8 bits */
#define GBA_FAULT_TILES 2u        /* the tiles are no whole tiles, or fill the VRAM below the map */
#define GBA_FAULT_MAP_WIDTH 3u    /* a map width of 0 or more than 32 cells */
#define GBA_FAULT_MAP_ROWS 4u     /* the map is no whole number of rows, or more than 32 of them */
#define GBA_FAULT_PALETTES 5u     /* the palettes are no whole colours, or more than 256 */
#define GBA_FAULT_STREAM 6u       /* a compressed part's header is of no kind its BIOS call reads */
#define GBA_FAULT_STREAM_ALIGN 7u /* a compressed part does not start on a 4-byte boundary */
#define GBA_FAULT_MAP_STRAIGHT 8u /* a map decompressed straight into its screen block is not 32 cells wide */

#endif
