#include "driver/options.h"

#include "command_line.h"
#include "job_options.h"
#include "records/record_formats.h"
#include "records/record_options.h"
#include "text.h"

namespace tileconv {
namespace {

enum OptionId { kDepfile = kFirstProgramOption, kMessages, kCacheSize, kVerbose, kHelp, kVersion, kListOutputs };

std::vector<KnownOption> known_options() {
  std::vector<KnownOption> known = shared_command_options();
  known.insert(known.end(), {
                                {kDepfile, 0, "depfile", true},
                                {kMessages, 0, "messages", true},
                                {kCacheSize, 0, "cache-size", true},
                                {kVerbose, 'v', "verbose", false},
                                {kHelp, 'h', "help", false},
                                {kVersion, 0, "version", false},
                                {kListOutputs, 0, "list-outputs", false},
                            });
  return known;
}

// The most --cache-size takes, in MiB (1 TiB).
constexpr std::int64_t kMostCacheMiB = std::int64_t{1} << 20;

// False, with the error, for an unknown form.
bool set_form(Options& options, const std::string& value, std::string& error) {
  if (value == "sjis") {
    options.form = MessageForm::ShiftJis;
  } else if (value == "utf8") {
    options.form = MessageForm::Utf8;
  } else if (value == "en") {
    options.form = MessageForm::English;
  } else {
    error = "unknown message form '" + value + "' (sjis, utf8 or en)";
    return false;
  }
  options.form_chosen = true;
  return true;
}

// False, with the error, for anything but a whole number of MiB in range.
bool set_cache_size(Options& options, const std::string& value, std::string& error) {
  std::int64_t mib = 0;
  if (read_number(value, {false, 8, 0, kMostCacheMiB}, mib) != NumberRead::Stored) {
    error = "option '--cache-size' needs a number of MiB from 0 to " + std::to_string(kMostCacheMiB);
    return false;
  }
  options.cache_bytes = mib << 20;
  return true;
}

bool set_option(Options& options, const ParsedOption& option, std::string& error) {
  switch (option.id) {
    case kDepfile:
      options.depfile = option.value;
      if (option.value.empty()) error = value_error_text(no_file("--depfile"), Quoting::Quoted);
      return error.empty();
    case kMessages:
      return set_form(options, option.value, error);
    case kCacheSize:
      return set_cache_size(options, option.value, error);
    case kVerbose:
      options.verbose = true;
      break;
    case kListOutputs:
      options.list_outputs = true;
      break;
    case kHelp:
      options.help = true;
      break;
    case kVersion:
      options.version = true;
      break;
  }
  return true;
}

// The options the two programs share, into tileconv's own.
void copy_job_options(const JobOptions& from, Options& to) {
  to.directories = from.directories;
  to.job_list = from.job_list;
  to.job_list_chosen = from.job_list_chosen;
  to.listing = from.listing;
  to.listing_chosen = from.listing_chosen;
  to.palette = from.palette;
  to.strict = from.strict;
  to.listing_style = from.listing_style;
  to.header = from.header;
  to.sources_from = from.sources_from;
}

// The options before an error are taken first, so that the first thing
// wrong on the command line is the one reported. False at a refused value.
// The keys of the records' background go to `keys`, which make their
// settings once all are read.
bool take_options(const ArgumentList& list, Options& options, RecordOptions& keys, std::string& error) {
  JobOptions job_options;
  ValueError value_error;
  bool ok = true;
  for (const ParsedOption& option : list.options) {
    if (is_background_option(option.id)) {
      ok = take_background_option(keys, option, error);
    } else if (is_job_option(option.id)) {
      ok = take_job_option(job_options, option, value_error);
      if (!ok) error = value_error_text(value_error, Quoting::Quoted);
    } else {
      ok = set_option(options, option, error);
    }
    if (!ok) break;
  }
  copy_job_options(job_options, options);
  return ok;
}

// --list-outputs writes a path a line: one holding a line end would read as
// two. The job list's fields never hold one; the command line's paths may.
std::string path_not_for_listing(const Options& options) {
  for (const std::string* path : {&options.listing, &options.header, &options.depfile}) {
    if (path->find_first_of("\r\n") != std::string::npos) {
      return "option '--list-outputs' cannot list the path '" + *path + "', which holds a line end";
    }
  }
  return "";
}

}  // namespace

ParsedOptions parse_options(const std::vector<std::string>& arguments) {
  ParsedOptions parsed;
  const ArgumentList list = parse_arguments(arguments, known_options(), Positional::Fields);
  RecordOptions keys;
  if (!take_options(list, parsed.options, keys, parsed.error)) return parsed;
  parsed.options.background = command_line_background(keys);
  parsed.error = argument_error_text(list, Quoting::Quoted);
  const std::size_t count = list.positional.size();
  if (parsed.error.empty() && count != 0 && count != 2 && count != 7) {
    parsed.error = "a record on the command line is SOURCE MODE X Y W H TARGET or SOURCE TARGET, not " +
                   std::to_string(count) + (count == 1 ? " argument" : " arguments");
  } else if (parsed.error.empty() && count != 0 && parsed.options.job_list_chosen) {
    parsed.error = "a record on the command line and -f do not go together";
  } else if (parsed.error.empty() && count == 7 && list.positional[1].size() != 1) {
    parsed.error = "the mode of a record is one letter, not '" + list.positional[1] + "'";
  }
  for (const std::string& field : list.positional) {
    if (parsed.error.empty() && field.empty()) parsed.error = "a field of a record on the command line is empty";
  }
  parsed.options.record = list.positional;
  if (parsed.error.empty() && parsed.options.list_outputs) parsed.error = path_not_for_listing(parsed.options);
  if (parsed.error.empty()) parsed.error = command_line_format_error(parsed.options.background);
  parsed.ok = parsed.error.empty();
  return parsed;
}

std::string usage_text() {
  return "usage: tileconv [OPTION]...\n"
         "       tileconv [OPTION]... SOURCE MODE X Y W H TARGET\n"
         "       tileconv [OPTION]... SOURCE TARGET\n"
         "\n"
         "Converts the regions that the job list (format.txt) names into 8x8 tiles\n"
         "of 4 bits per pixel and a palette of 16 colours: C arrays appended to the\n"
         "listing (output.txt), or an FR file per record (a target that contains .fr;\n"
         "the test is case-sensitive).\n"
         "Without options it reads format.txt in the current directory. A record\n"
         "may be given on the command line instead, its seven fields, or a source\n"
         "and a target for the whole picture with mode A; such a run leaves the\n"
         "listing alone unless its record writes to it or -o is given. Options may\n"
         "come before, between or after its fields; an argument of - and a digit is\n"
         "a number, not an option, and after -- every argument is a field.\n"
         "\n"
         "Messages come in the form the system's language asks for: in a Japanese\n"
         "Shift_JIS locale (LC_ALL, LC_MESSAGES or LANG, the first set) or with the\n"
         "Windows code page 932, the original Shift_JIS lines on standard output; in\n"
         "a Japanese UTF-8 locale, Japanese in UTF-8; otherwise English. In UTF-8\n"
         "and English each message is a line on standard error, a record's as\n"
         "\"JOBLIST:N: SOURCE -> TARGET: text\".\n"
         "\n"
         "options:\n"
         "  -C, --directory=DIR  run in DIR, as if started there (before anything else)\n"
         "  -f, --file=FILE      read the job list from FILE instead of format.txt\n"
         "                       (- for standard input)\n"
         "  -o, --listing=FILE   write the listing to FILE instead of output.txt\n"
         "      --depfile=FILE   when the run ends, write FILE: a make rule of every\n"
         "                       output on the job list, the sources and the palette\n"
         "                       (the sources absolute under --sources-from)\n"
         "      --c-style=STYLE  the listing's arrays as short NAME[]={ (short, the\n"
         "                       default) or const unsigned short NAME[N] = { (const),\n"
         "                       which C and C++ compile alike\n"
         "      --header=FILE    when the run ends, write FILE: a C header of the\n"
         "                       listing's arrays and their lengths, NAME_TILES and\n"
         "                       NAME_WORDS (a FILE that holds those bytes already\n"
         "                       is left as it is, its date too); with it, or the\n"
         "                       const style, a target that cannot name C arrays\n"
         "                       turns its record away\n"
         "      --messages=FORM  messages as sjis (Shift_JIS), utf8 (Japanese in UTF-8)\n"
         "                       or en (English), whatever the system's language\n"
         "      --palette=FILE   map every source's pixels to the colours of FILE (a\n"
         "                       GIMP, JASC or hex-list palette, an Adobe colour\n"
         "                       table, or an indexed picture), index for index\n"
         "      --sources-from=DIR  read the sources of the records (of the job list,\n"
         "                       or of the command line) and their palette= files\n"
         "                       from DIR, an absolute path as it is; the outputs,\n"
         "                       the job list and --palette stay relative to the\n"
         "                       current directory\n"
         "      --tiles=WHICH    the tiles a record writes: every cell's (every, the\n"
         "                       default), or each once with a map of the cells:\n"
         "                       unique, or also allowing flips: unique-h, unique-v,\n"
         "                       unique-hv\n"
         "      --blank=first    begin each tileset with an all-zero tile\n"
         "      --tileset=NAME   records that write each tile once add their tiles\n"
         "                       to the tileset NAME and write only their maps;\n"
         "                       NAME is written after the last of them (an FR file\n"
         "                       where NAME contains .fr)\n"
         "      --map-entry=LAYOUT  a map entry's size, byte order and fields\n"
         "                       (default 16le,tile:0-10,hflip:11,vflip:12,palette:13-15;\n"
         "                       a constant is bits:LOW-HIGH=VALUE)\n"
         "      --tile-base=N    added to every tile number of a map\n"
         "      --palette-base=N added to every palette number of a map\n"
         "      --map-order=ORDER  a map's entries in rows (the default), or in\n"
         "                       blocks:WxH of W x H cells, each block's rows in turn\n"
         "      --palettes=N     up to N palettes (1 to 16; default 1) a record's tiles\n"
         "                       may take, packed into as few as found, or with a\n"
         "                       palette file its palettes of 16 entries each; the map\n"
         "                       entries name them, or a palette map pal_map_TARGET\n"
         "                       (FR: TARGET.pal and the map file)\n"
         "      --colour0=#RRGGBB  entry 0 of the palette (of every palette, with\n"
         "                       --palettes), where the picture has no transparency\n"
         "                       (default: its first colour); at one palette a\n"
         "                       true-colour picture's own palette takes it, and an\n"
         "                       indexed picture or a palette file warns it is not\n"
         "                       applied\n"
         "      --tile-format=BPP:LAYOUT  a tile's bytes as the machine reads them: 1, 2,\n"
         "                       4 or 8 bits a pixel, packed-msb (the left pixel in the\n"
         "                       highest bits; 4:packed-msb, the default), packed-lsb,\n"
         "                       planar-rows, planar-pairs or planar-tiles\n"
         "      --colour-format=LAYOUT  a colour word's size, byte order and fields\n"
         "                       (default 16le,r:8-11,g:4-7,b:0-3, the 12-bit word)\n"
         "      --attr-entry=LAYOUT  a second map, of attributes, its entries laid out\n"
         "                       as --map-entry's are (none by default)\n"
         "      --machine=NAME   a machine's tile format, colour word, map entry,\n"
         "                       attribute entry, --c-order and --c-align: gba, nds,\n"
         "                       gba-8bpp, nds-8bpp, gba-affine, snes, snes-2bpp,\n"
         "                       snes-8bpp, gb, gbc, md, pce, sms or gg; the other\n"
         "                       options win over it, whatever their order. A record\n"
         "                       that writes an FR file keeps 4:packed-msb tiles and\n"
         "                       12-bit words\n"
         "      --kind=KIND      what each record writes, listing, fr or binary,\n"
         "                       whatever its target's name\n"
         "      --c-unit=BITS    the listing's tile arrays of elements of 8, 16 (the\n"
         "                       default) or 32 bits\n"
         "      --c-order=ORDER  each element made of the tile's bytes, the first the\n"
         "                       lowest (little, the default) or the highest (big)\n"
         "      --c-align=N      the listing's arrays aligned to N bytes (1, 2, 4, ...\n"
         "                       4096)\n"
         "      --frame-size=WxH cut each region into frames of W x H pixels (multiples\n"
         "                       of 8), each frame's tiles in turn, as 1D sprite memory\n"
         "                       holds them; TARGET_FRAMES and TARGET_FRAME_TILES in the\n"
         "                       listing, a frame map with --tiles=unique...\n"
         "      --frame-layout=LAYOUT  1d (the default), or 2d:N: each frame a block\n"
         "                       in a grid N tiles across, as 2D sprite memory\n"
         "      --metatiles=WxH  with --tiles=unique...: each distinct block of W x H\n"
         "                       cells once in a metatile table (metatiles_TARGET,\n"
         "                       TARGET.meta), the map naming metatiles\n"
         "      --metatile-entry=LAYOUT  the map's entries that name metatiles,\n"
         "                       laid out as --map-entry (default 16le,tile:0-15)\n"
         "      --metatiles-flip=yes  also find a block that is a metatile flipped\n"
         "      --map-size=WxH   with --tiles=unique...: the map written as W x H\n"
         "                       entries, the region's at the top left\n"
         "      --map-fill=N     the raw entry of the rest (default: the blank tile's\n"
         "                       with --blank=first and no metatiles, else 0)\n"
         "      --palette-banks=yes  an indexed picture's palettes as the artist's\n"
         "                       banks: index >> BPP the palette, the low bits the\n"
         "                       colour; nothing packed\n"
         "      --share-tiles=yes  after packing --palettes, reorder a later palette's\n"
         "                       entries 1-15 so that a pattern met under another\n"
         "                       palette is one tile, where that stores fewer tiles\n"
         "      --compress=KIND  every record's data compressed (FR records stay raw):\n"
         "                       none (the default), lz77 and lz77-vram (the GBA and\n"
         "                       NDS BIOS's SWI 11h and 12h), lz11, rle (SWI 14h,\n"
         "                       15h), huffman4, huffman8 (SWI 13h) or lz4; each\n"
         "                       stream padded to 4 bytes, the listing's arrays of\n"
         "                       bytes aligned to 4, ARRAY_BYTES in the header\n"
         "      --compress-tiles=KIND, --compress-map=KIND, --compress-palettes=KIND\n"
         "                       the tiles, the map (with the attribute map, palette\n"
         "                       map and metatile table) or the palettes alone, over\n"
         "                       --compress\n"
         "      --cache-size=MIB keep decoded pictures of up to MIB MiB in all from\n"
         "                       one record to the next (default 256; 0 keeps none)\n"
         "      --list-outputs   write no file, but print the files that the run would\n"
         "                       write, one a line (LF), as it would open them: the\n"
         "                       listing, every FR target, the header, the depfile\n"
         "  -v, --verbose        one line per record on standard error\n"
         "      --strict         exit status 1 when a record was turned away, was a\n"
         "                       1-bit picture, held pixel indices of 16 and more, did\n"
         "                       not take its --colour0, or\n"
         "                       is an FR record of a mode letter other than A and B,\n"
         "                       of 2048 pixels or more across or down, or of no\n"
         "                       tiles, or in the short style without --header a\n"
         "                       listing record whose names --c-style=const refuses; such\n"
         "                       an FR record's target is removed\n"
         "  -h, --help           show this text and exit\n"
         "      --version        show the version and exit\n"
         "\n"
         "exit status: 0 after a complete run; 1 with --strict as above; 2 for a bad\n"
         "command line; 27 without a job list; 255 (-1) when a source is missing, a\n"
         "record is incomplete or an output file cannot be created or written.\n";
}

}  // namespace tileconv
