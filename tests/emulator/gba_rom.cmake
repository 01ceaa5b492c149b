# tileconv_gba_rom: builds the background program (tests/emulator/gba) into
# a GBA ROM that shows one background, from its raw binary files or from C
# arrays, with the ARM toolchain (arm-none-eabi-gcc and -objcopy) and no
# other kit. It runs the tools when it is called; as a script it takes the
# same arguments as -D variables:
#
#   cmake -DOUTPUT=bg.gba -DTILE_BITS=4 -DMAP_WIDTH=30
#         -DTILES=bg -DMAP=bg.map -DPALETTES=bg.pal
#         -P tests/emulator/gba_rom.cmake
#   cmake -DOUTPUT=bg.gba -DTILE_BITS=4 -DMAP_WIDTH=30 -DARRAYS=output.txt
#         [-DARRAYS_HEADER=bg.h] [-DTILES_ARRAY=bg -DMAP_ARRAY=map_bg -DPALETTES_ARRAY=pal_bg]
#         -P tests/emulator/gba_rom.cmake
#   cmake -DOUTPUT=bg.gba -DTILE_BITS=4 -DMAP_WIDTH=32 -DTILES=bg -DMAP=bg.map -DPALETTES=bg.pal
#         -DTILES_LOAD=vram -DMAP_LOAD=vram -DPALETTES_LOAD=vram -P tests/emulator/gba_rom.cmake
#
# OUTPUT    the ROM to write (OUTPUT.elf beside it is the linked program)
# TILE_BITS 4 (16 palettes of 16 colours) or 8 (one palette of 256)
# MAP_WIDTH the map's width in cells, 1 to 32 (a map file holds none)
# TILES, MAP, PALETTES  the three files, each the bytes the GBA reads: the
#           tiles as VRAM holds them, 16-bit little-endian map entries,
#           15-bit colours in 16-bit little-endian words
# ARRAYS    a C file (a listing) defining the three arrays, by default named
#           bg, map_bg and pal_bg, of any element type; ARRAYS_HEADER a
#           header declaring them, included first
# TILES_LOAD, MAP_LOAD, PALETTES_LOAD  how each part is loaded: raw (the
#           default: the bytes as they are), vram (an LZ77 or run-length
#           stream of the BIOS, decompressed by its Vram call straight into
#           video memory; a map so loaded must be 32 cells wide, as the
#           screen block is) or wram (an LZ77, run-length or Huffman stream,
#           decompressed by the BIOS into work RAM, then copied)
# ARM_GCC, ARM_OBJCOPY  the tools (default: arm-none-eabi-gcc and
#           arm-none-eabi-objcopy on PATH)
#
# Relative paths are taken from the current directory. A path may not hold
# a double quote or a backslash, since each goes to the compiler inside a
# C string.

set(TILECONV_GBA_SOURCES "${CMAKE_CURRENT_LIST_DIR}/gba")
set(TILECONV_GBA_ROM_KEYWORDS OUTPUT TILE_BITS MAP_WIDTH TILES MAP PALETTES ARRAYS ARRAYS_HEADER TILES_ARRAY MAP_ARRAY
                               PALETTES_ARRAY TILES_LOAD MAP_LOAD PALETTES_LOAD ARM_GCC ARM_OBJCOPY)

function(tileconv_gba_absolute_path variable)
  get_filename_component(path "${${variable}}" ABSOLUTE)
  if(path MATCHES "[\"\\\\]")
    message(FATAL_ERROR "tileconv_gba_rom: ${path} holds a double quote or a backslash")
  endif()
  set(${variable} "${path}" PARENT_SCOPE)
endfunction()

# The compiler's definitions and sources for the data of ROM_*: the binary
# files through binary_data.S, or the arrays through array_background.c.
function(tileconv_gba_data_sources definitions_variable sources_variable)
  set(source "${TILECONV_GBA_SOURCES}")
  if(DEFINED ROM_ARRAYS)
    tileconv_gba_absolute_path(ROM_ARRAYS)
    set(definitions "-DGBA_ARRAYS_FILE=\"${ROM_ARRAYS}\""
        "-DGBA_TILES_ARRAY=${ROM_TILES_ARRAY}" "-DGBA_MAP_ARRAY=${ROM_MAP_ARRAY}"
        "-DGBA_PALETTES_ARRAY=${ROM_PALETTES_ARRAY}")
    if(DEFINED ROM_ARRAYS_HEADER)
      tileconv_gba_absolute_path(ROM_ARRAYS_HEADER)
      list(APPEND definitions "-DGBA_ARRAYS_HEADER=\"${ROM_ARRAYS_HEADER}\"")
    endif()
    set(sources "${source}/array_background.c")
  else()
    foreach(file IN ITEMS TILES MAP PALETTES)
      if(NOT DEFINED ROM_${file})
        message(FATAL_ERROR "tileconv_gba_rom: give TILES, MAP and PALETTES, or ARRAYS")
      endif()
      tileconv_gba_absolute_path(ROM_${file})
    endforeach()
    set(definitions "-DGBA_TILES_FILE=\"${ROM_TILES}\"" "-DGBA_MAP_FILE=\"${ROM_MAP}\""
        "-DGBA_PALETTES_FILE=\"${ROM_PALETTES}\"")
    set(sources "${source}/binary_background.c" "${source}/binary_data.S")
  endif()
  set(${definitions_variable} ${definitions} PARENT_SCOPE)
  set(${sources_variable} ${sources} PARENT_SCOPE)
endfunction()

# The compiler's definitions of how each part is loaded (gba/background.h).
function(tileconv_gba_load_definitions variable)
  set(definitions)
  foreach(part IN ITEMS TILES MAP PALETTES)
    if(NOT DEFINED ROM_${part}_LOAD OR ROM_${part}_LOAD STREQUAL "")
      set(ROM_${part}_LOAD raw)
    endif()
    if(NOT ROM_${part}_LOAD MATCHES "^(raw|vram|wram)$")
      message(FATAL_ERROR "tileconv_gba_rom: ${part}_LOAD is raw, vram or wram, not ${ROM_${part}_LOAD}")
    endif()
    string(TOUPPER "${ROM_${part}_LOAD}" load)
    list(APPEND definitions "-DGBA_${part}_LOAD=GBA_LOAD_${load}")
  endforeach()
  set(${variable} ${definitions} PARENT_SCOPE)
endfunction()

function(tileconv_gba_run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "tileconv_gba_rom: ${what} failed (${status}):\n${output}")
  endif()
endfunction()

function(tileconv_gba_rom)
  cmake_parse_arguments(PARSE_ARGV 0 ROM "" "${TILECONV_GBA_ROM_KEYWORDS}" "")
  if(NOT ROM_OUTPUT OR NOT ROM_TILE_BITS MATCHES "^[48]$" OR NOT ROM_MAP_WIDTH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "tileconv_gba_rom: give OUTPUT, TILE_BITS (4 or 8) and MAP_WIDTH (in cells)")
  endif()
  # The names a listing gives the arrays of the target bg.
  foreach(default IN ITEMS "TILES;bg" "MAP;map_bg" "PALETTES;pal_bg")
    list(GET default 0 array)
    if(NOT DEFINED ROM_${array}_ARRAY)
      list(GET default 1 ROM_${array}_ARRAY)
    endif()
  endforeach()
  foreach(tool IN ITEMS GCC OBJCOPY)
    if(NOT ROM_ARM_${tool})
      string(TOLOWER "${tool}" name)
      find_program(ROM_ARM_${tool} arm-none-eabi-${name})
      if(NOT ROM_ARM_${tool})
        message(FATAL_ERROR "tileconv_gba_rom: arm-none-eabi-${name} not found (apt-get install gcc-arm-none-eabi)")
      endif()
    endif()
  endforeach()
  tileconv_gba_absolute_path(ROM_OUTPUT)
  tileconv_gba_data_sources(definitions data_sources)
  tileconv_gba_load_definitions(load_definitions)
  set(source "${TILECONV_GBA_SOURCES}")
  # ARM code for the GBA's ARM7TDMI; no C library and no start-up files but
  # the program's own (crt0.s, gba.ld); libgcc for what the compiler calls.
  tileconv_gba_run("compiling ${ROM_OUTPUT}"
    "${ROM_ARM_GCC}" -mcpu=arm7tdmi -marm -O2 -std=c11 -Wall -Wextra -ffreestanding -nostdlib
    "-T${source}/gba.ld" "-I${source}" "-DGBA_TILE_BITS=${ROM_TILE_BITS}" "-DGBA_MAP_WIDTH=${ROM_MAP_WIDTH}"
    ${definitions} ${load_definitions} -o "${ROM_OUTPUT}.elf" "${source}/crt0.s" "${source}/show_background.c" ${data_sources} -lgcc)
  tileconv_gba_run("objcopy of ${ROM_OUTPUT}" "${ROM_ARM_OBJCOPY}" -O binary "${ROM_OUTPUT}.elf" "${ROM_OUTPUT}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  set(arguments)
  foreach(name IN LISTS TILECONV_GBA_ROM_KEYWORDS)
    if(DEFINED ${name})
      list(APPEND arguments ${name} "${${name}}")
    endif()
  endforeach()
  tileconv_gba_rom(${arguments})
endif()
