// tileview: draws an FR file, or a pair of arrays of a tileconv listing,
// back into a picture; or, with --jobs, every record of a job list.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "encoding.h"
#include "job_options.h"
#include "output/output_modes.h"
#include "records/option_keys.h"
#include "records/record_formats.h"
#include "records/record_options.h"
#include "records/run_setup.h"
#include "platform.h"
#include "source/source_file.h"
#include "view/failure_text.h"
#include "view/jobs.h"
#include "view/picture.h"
#include "view/tile_data.h"

#ifndef TILECONV_VERSION
#define TILECONV_VERSION "unknown"
#endif

namespace {

using tileconv::Failure;
using tileconv::FailureDetail;
using tileconv::view::failure_text;

constexpr const char* kUsage =
    "usage: tileview [options] IN.fr OUT\n"
    "       tileview [options] output.txt NAME OUT\n"
    "       tileview [options] --map=FILE --map-width=N IN.fr|output.txt [NAME] OUT\n"
    "       tileview --machine=NAME [--map=FILE --map-width=N] [--palettes-out=FILE]\n"
    "                [--attr-map=FILE] TILES OUT\n"
    "       tileview --jobs [-C DIR] [-f FILE] [-o FILE] [--palette=FILE] [--strict]\n"
    "                [--c-style=STYLE] [--header=FILE] [--sources-from=DIR]\n"
    "                [--scale K] OUT_DIR\n"
    "\n"
    "Draws the tiles of an FR file, or of the arrays pal_NAME and NAME of a\n"
    "listing (the last ones of that name), into a picture, tiles laid out row\n"
    "by row: an indexed PNG when OUT ends in .png, an 8-bit BMP when it ends\n"
    "in .bmp.\n"
    "\n"
    "With --jobs, reads the job list (format.txt, or FILE) as tileconv does\n"
    "and draws every record from what the run wrote, at the record's own\n"
    "width, beside its source cut to the region, into OUT_DIR: a PNG per\n"
    "record and index.html, a page that shows them all. Give it the options\n"
    "of the run that change what becomes of a record (--palette, --strict,\n"
    "--c-style, --header) and where it read its sources (--sources-from) as\n"
    "the run had them, and each record is shown as the run judged it.\n"
    "\n"
    "A background record (tiles=unique...) is drawn as its map drawn back\n"
    "from its tileset, beside the tileset as a sheet of 16 tiles a row; the\n"
    "records of a shared tileset (tileset=NAME) each draw their own map.\n"
    "Tiles of several palettes (palettes=N) are drawn each in its own, taken\n"
    "from the map entries, a listing's pal_map_NAME or --palette-map, and\n"
    "the page shows each record's palettes as swatches.\n"
    "\n"
    "With --machine=NAME, or a format given by --tile-format=, --colour-format=,\n"
    "--attr-entry= (or --kind=binary), the keys of a record of that machine,\n"
    "TILES is a binary record's tiles file, drawn in the palettes of\n"
    "--palettes-out=FILE (else TILES.pal where there is one; else greys, white\n"
    "first, as a gb record's four shades) and, with --map, each cell's\n"
    "attributes from --attr-map=FILE (else TILES.attr) where the machine keeps\n"
    "them apart; a listing's arrays are read in the format (--c-unit=, --c-order=).\n"
    "Files and arrays that a record wrote compressed are decompressed as\n"
    "--compress=KIND, --compress-tiles=, --compress-map= and --compress-palettes=\n"
    "say, in any form.\n"
    "\n"
    "options:\n"
    "      --across N           tiles per row (default: the FR header's tile\n"
    "                           count across where it is not 0, else 16)\n"
    "      --scale K            draw each pixel as K x K pixels (default 1)\n"
    "      --jobs               draw every record of a job list (see above)\n"
    "  -C, --directory=DIR      with --jobs: run in DIR, as if started there\n"
    "  -f, --file=FILE          with --jobs: read the job list from FILE\n"
    "  -o, --listing=FILE       with --jobs: the listing the run wrote (tileconv -o),\n"
    "                           instead of output.txt\n"
    "      --palette=FILE       with --jobs: map the sources to FILE's colours, as\n"
    "                           tileconv --palette does\n"
    "      --strict             with --jobs: the run was tileconv --strict\n"
    "      --c-style=STYLE      with --jobs: the run's tileconv --c-style, short\n"
    "                           (the default) or const\n"
    "      --header=FILE        with --jobs: the run's tileconv --header\n"
    "      --sources-from=DIR   with --jobs: the run's tileconv --sources-from, the\n"
    "                           directory of the job list's sources\n"
    "      --map=FILE           draw the binary map FILE (an FR record's TARGET.map)\n"
    "                           from the tiles read, instead of the tiles in rows\n"
    "      --map-width=N        with --map: the map's cells across, which the file\n"
    "                           does not hold\n"
    "      --palette-map=FILE   each tile's palette from FILE, a byte a tile (an FR\n"
    "                           record's TARGET.map where its tiles take several\n"
    "                           palettes and it writes every tile); an FR file's\n"
    "                           palettes are read from IN.fr.pal beside it\n"
    "      --tiles=WHICH, --blank=first|none, --map-entry=LAYOUT, --tile-base=N,\n"
    "      --palette-base=N, --map-order=ORDER, --tileset=NAME, --palettes=N,\n"
    "      --colour0=#RRGGBB, --tile-format=BPP:LAYOUT, --colour-format=LAYOUT,\n"
    "      --attr-entry=LAYOUT, --machine=NAME, --kind=KIND, --c-unit=BITS,\n"
    "      --c-order=ORDER, --c-align=N, --compress=KIND, --compress-tiles=KIND,\n"
    "      --compress-map=KIND, --compress-palettes=KIND\n"
    "                           with --jobs: the run's tileconv options of the\n"
    "                           same names; with --map, the layout of its entries\n"
    "      --frame-size=WxH, --frame-layout=1d|2d:N, --metatiles=WxH,\n"
    "      --metatile-entry=LAYOUT, --metatiles-flip=yes|no, --map-size=WxH,\n"
    "      --map-fill=N, --palette-banks=yes|no, --share-tiles=yes|no,\n"
    "      --compress=KIND, --compress-tiles=KIND, --compress-map=KIND,\n"
    "      --compress-palettes=KIND\n"
    "                           with --jobs: the run's tileconv options of the\n"
    "                           same names, frames, metatiles, maps padded to a\n"
    "                           size, palette banks, tiles shared by palettes\n"
    "                           and compressed data\n"
    "  -h, --help               show this text and exit\n"
    "      --version            show the version and exit\n"
    "\n"
    "exit status: 0 when everything was drawn; 1 when an input cannot be read\n"
    "or drawn or an output cannot be written; 2 for a bad command line, such as\n"
    "an OUT that is one of the files it is drawn from (the input, the map, the\n"
    "palette map or the palettes beside an FR file; by another name or through\n"
    "a link).\n";

constexpr int kStatusFailed = 1;
constexpr int kStatusUsage = 2;

// A message names paths of the command line or the job list, which may hold
// any control byte but NUL: they are shown as \xNN, never handed to the
// terminal.
int fail(const std::string& message, int status = kStatusFailed) {
  std::fprintf(stderr, "tileview: %s\n", tileconv::escaped_control_bytes(message).c_str());
  return status;
}

// A whole number from 1 to 4096.
bool parse_count(const std::string& text, int& value) {
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  value = std::stoi(text);
  return value >= 1 && value <= 4096;
}

struct Arguments {
  std::vector<std::string> files;
  int across = 0;
  int scale = 1;
  bool help = false;
  bool version = false;
  bool jobs = false;
  tileconv::JobOptions job_options;
  tileconv::RecordOptions background_keys;  // --tiles and the rest, as given
  tileconv::BackgroundSettings background;  // what they give
  bool background_given = false;
  bool map_options_given = false;  // those of the background's map: --tiles and the rest
  std::string map;      // --map: a binary map drawn from the tiles
  std::string palette_map;  // --palette-map: each tile's palette, a byte a tile
  std::string palettes_out;  // --palettes-out: a binary record's palettes
  std::string attr_map;      // --attr-map: a binary record's attribute map
  int map_width = 0;    // --map-width: its cells across
  bool run_options_given = false;      // -C, -f, -o, --palette
  bool sources_from_given = false;     // --sources-from
  bool verdict_options_given = false;  // --strict, --c-style, --header
  std::string error;
};

enum OptionId {
  kAcross = tileconv::kFirstProgramOption,
  kScale,
  kJobs,
  kHelp,
  kVersion,
  kMap,
  kMapWidth,
  kPaletteMap,
  kPalettesOut,
  kAttrMap
};

std::vector<tileconv::KnownOption> known_options() {
  std::vector<tileconv::KnownOption> known = tileconv::shared_command_options();
  known.insert(known.end(), {
                                {kAcross, 0, "across", true},
                                {kScale, 0, "scale", true},
                                {kJobs, 0, "jobs", false},
                                {kHelp, 'h', "help", false},
                                {kVersion, 0, "version", false},
                                {kMap, 0, "map", true},
                                {kMapWidth, 0, "map-width", true},
                                {kPaletteMap, 0, "palette-map", true},
                                // A binary record's files, which tileconv's command
                                // line, naming every record's, does not take.
                                {kPalettesOut, 0, "palettes-out", true},
                                {kAttrMap, 0, "attr-map", true},
                            });
  return known;
}

// A background option's key, by its number in the table of keys.
int option_key_number(int id) { return id - tileconv::kFirstKeyOption; }

bool is_verdict_option(int id) {
  return id == tileconv::kStrictOption || id == tileconv::kCStyleOption || id == tileconv::kHeaderOption;
}

// The keys that say how a record's files are laid out for its machine,
// where its palettes and attribute map are, and what they are compressed
// in: they go with any form, the rest of the background's keys with --map
// or --jobs.
bool is_format_key(int id) {
  static constexpr std::string_view kFormatKeys[] = {
      "machine", "tile-format", "colour-format", "attr-entry",     "kind",           "palettes-out",
      "attr-map", "c-unit",     "c-order",       "c-align",        "compress",       "compress-tiles",
      "compress-map",           "compress-palettes"};
  const auto key = static_cast<tileconv::RecordOptionKey>(option_key_number(id));
  const std::string_view name = tileconv::option_key(key).name;
  for (const std::string_view format_key : kFormatKeys) {
    if (name == format_key) return true;
  }
  return false;
}

bool set_job_option(Arguments& args, const tileconv::ParsedOption& option) {
  if (tileconv::is_background_option(option.id)) {
    args.background_given = true;
    if (!is_format_key(option.id)) args.map_options_given = true;
    return tileconv::take_background_option(args.background_keys, option, args.error);
  }
  if (is_verdict_option(option.id)) {
    args.verdict_options_given = true;
  } else if (option.id == tileconv::kSourcesFromOption) {
    args.sources_from_given = true;
  } else {
    args.run_options_given = true;
  }
  tileconv::ValueError error;
  if (tileconv::take_job_option(args.job_options, option, error)) return true;
  args.error = tileconv::value_error_text(error, tileconv::Quoting::Bare);
  return false;
}

bool set_option(Arguments& args, const tileconv::ParsedOption& option) {
  if (tileconv::is_job_option(option.id)) return set_job_option(args, option);
  switch (option.id) {
    case kAcross:
    case kScale:
      if (!parse_count(option.value, option.id == kAcross ? args.across : args.scale)) {
        args.error = failure_text(Failure::ViewOptionNeedsCount, option.id == kAcross ? "--across" : "--scale");
        return false;
      }
      break;
    case kJobs:
      args.jobs = true;
      break;
    case kMap:
      args.map = option.value;
      if (option.value.empty()) {
        args.error = failure_text(Failure::ViewOptionNeedsFile, "--map");
        return false;
      }
      break;
    case kPaletteMap:
      args.palette_map = option.value;
      if (option.value.empty()) {
        args.error = failure_text(Failure::ViewOptionNeedsFile, "--palette-map");
        return false;
      }
      break;
    case kPalettesOut:
    case kAttrMap:
      (option.id == kPalettesOut ? args.palettes_out : args.attr_map) = option.value;
      if (option.value.empty()) {
        args.error = failure_text(Failure::ViewOptionNeedsFile, option.id == kPalettesOut ? "--palettes-out" : "--attr-map");
        return false;
      }
      break;
    case kMapWidth:
      if (!parse_count(option.value, args.map_width)) {
        args.error = failure_text(Failure::ViewOptionNeedsCount, "--map-width");
        return false;
      }
      break;
    case kHelp:
      args.help = true;
      break;
    case kVersion:
      args.version = true;
      break;
  }
  return true;
}

std::string error_text(const tileconv::ArgumentList& list) {
  if (list.error == tileconv::ArgumentError::MissingValue && (list.spelled == "--across" || list.spelled == "--scale")) {
    return failure_text(Failure::ViewOptionNeedsCount, list.spelled);
  }
  return tileconv::argument_error_text(list, tileconv::Quoting::Bare);
}

// What the positional arguments must be for the form chosen.
std::optional<Failure> form_failure(const Arguments& args) {
  if (args.jobs && args.files.size() != 1) return Failure::ViewJobsArguments;
  if (args.jobs && (!args.map.empty() || args.map_width != 0)) return Failure::ViewMapWithJobs;
  if (args.jobs) return std::nullopt;
  if (args.run_options_given) return Failure::ViewRunOptionsWithoutJobs;
  if (args.verdict_options_given) return Failure::ViewVerdictOptionsWithoutJobs;
  if (args.sources_from_given) return Failure::ViewSourcesFromWithoutJobs;
  if (!args.map.empty() && args.map_width == 0) return Failure::ViewMapWithoutWidth;
  if (args.map.empty() && (args.map_options_given || args.map_width != 0)) return Failure::ViewMapOptionsAlone;
  if (args.map.empty() && !args.background.format.attr_map.empty()) return Failure::ViewAttrMapWithoutMap;
  if (args.files.size() != 2 && args.files.size() != 3) return Failure::ViewPictureArguments;
  if (args.files.size() == 3 && !args.background.format.palettes_out.empty()) {
    return Failure::ViewPalettesOutWithListing;
  }
  if (tileconv::view::picture_format_of(args.files.back()) == tileconv::view::PictureFormat::Unknown) {
    return Failure::ViewPictureNameUnknown;
  }
  return std::nullopt;
}

std::string form_error(const Arguments& args) {
  const std::optional<Failure> failure = form_failure(args);
  return failure ? failure_text(*failure, args.files.empty() ? "" : args.files.back()) : "";
}

// A base that no entry of the map's layout can hold: tileconv never writes
// such a map, and every entry would seem to name a tile or palette the
// tileset lacks.
std::string base_error(const Arguments& args) {
  const tileconv::BackgroundSettings& map = args.background;
  const auto beyond = [](Failure failure, std::uint32_t base, const tileconv::EntryField& field) {
    if (base <= field.limit()) return std::string();
    FailureDetail detail;
    detail.base = base;
    detail.field_limit = static_cast<std::int64_t>(field.limit());
    return failure_text(failure, "", detail);
  };
  const std::string tile = beyond(Failure::ViewTileBaseBeyondField, map.tile_base, map.entry.tile);
  return !tile.empty() ? tile : beyond(Failure::ViewPaletteBaseBeyondField, map.palette_base, map.entry.palette);
}

Arguments parse_arguments(const std::vector<std::string>& arguments) {
  Arguments args;
  const tileconv::ArgumentList list =
      tileconv::parse_arguments(arguments, known_options(), tileconv::Positional::Anywhere);
  for (const tileconv::ParsedOption& option : list.options) {
    if (!set_option(args, option)) return args;
  }
  args.background = tileconv::command_line_background(args.background_keys);
  tileconv::MachineFormat& files = args.background.format;
  files.palettes_out = files.palettes_out_opened = args.palettes_out;
  files.attr_map = files.attr_map_opened = args.attr_map;
  args.error = error_text(list);
  if (!args.error.empty() || args.help || args.version) return args;
  args.files = list.positional;
  args.error = form_error(args);
  if (args.error.empty() && !args.map.empty()) args.error = base_error(args);
  if (args.error.empty()) args.error = tileconv::command_line_format_error(args.background);
  return args;
}

// The picture would be written over the file it is drawn from: by the same
// name, another name of it (a hard link, "dir/.."), or a symbolic link to
// it, since a picture is written through a link to the file it names.
bool replaces_the_input(const std::string& picture, const std::string& input) {
  const tileconv::platform::PathInfo input_info = tileconv::platform::path_info(input);
  if (input_info.kind != tileconv::platform::PathKind::Regular) return false;
  const tileconv::platform::PathInfo picture_info = tileconv::platform::path_info(picture);
  return picture_info.kind == tileconv::platform::PathKind::Regular && picture_info.identity == input_info.identity;
}

// A binary record's tiles file: the single picture's input read in the
// machine's format, not as an FR file. kind=binary says so, and so does any
// format other than the design's or any compression, which an FR file
// never holds.
bool draws_binary(const Arguments& args) {
  const tileconv::MachineFormat& format = args.background.format;
  return args.files.size() == 2 && (format.kind == tileconv::OutputChoice::Binary ||
                                    !tileconv::is_design_format(format) || tileconv::compresses(format));
}

// A file the command line names, as the run opens it.
const std::string& opened(const std::string& given, const std::string& opened_as) {
  return opened_as.empty() ? given : opened_as;
}

// The attribute map a map is drawn with: --attr-map, else, where the
// format keeps one, TARGET.attr beside the tiles, as the record wrote it;
// "" for none.
std::string attribute_map_of(const Arguments& args) {
  const tileconv::MachineFormat& format = args.background.format;
  const std::string& given = opened(format.attr_map, format.attr_map_opened);
  if (!given.empty() || args.map.empty() || !format.attr_entry || args.files.size() != 2) return given;
  return args.files[0] + ".attr";
}

// The entries of the attribute map at `path`, one for each of the map's.
int read_attributes(const Arguments& args, const std::string& path, std::size_t map_entries,
                    std::vector<std::uint32_t>& attributes) {
  std::string error;
  const tileconv::MapEntryLayout& layout = *args.background.format.attr_entry;
  if (!tileconv::view::read_map_file(path, layout, attributes, error, Failure::ViewNoAttrMapFile,
                                     args.background.format.compress_map)) {
    return fail(error);
  }
  if (attributes.size() != map_entries) {
    FailureDetail detail;
    detail.entries = static_cast<std::int64_t>(attributes.size());
    detail.needed = static_cast<std::int64_t>(map_entries);
    return fail(failure_text(Failure::ViewAttrMapNotOnePerEntry, path, detail));
  }
  return 0;
}

// The picture a map file draws from the tiles read, as tileconv's record
// had its region, with the attribute map where the machine keeps one.
int draw_map_file(const Arguments& args, const tileconv::view::TileData& tiles) {
  std::vector<std::uint32_t> entries;
  std::string error;
  if (!tileconv::view::read_map_file(args.map, args.background.entry, entries, error, Failure::ViewNoMapFile,
                                     args.background.format.compress_map)) {
    return fail(error);
  }
  if (entries.empty() || entries.size() % static_cast<std::size_t>(args.map_width) != 0) {
    FailureDetail detail;
    detail.entries = static_cast<std::int64_t>(entries.size());
    detail.map_width = args.map_width;
    return fail(failure_text(Failure::ViewMapNotWholeRows, args.map, detail));
  }
  std::vector<std::uint32_t> attributes;
  tileconv::view::AttributeMap attribute_map;
  if (const std::string path = attribute_map_of(args); !path.empty() && args.background.format.attr_entry) {
    if (const int status = read_attributes(args, path, entries.size(), attributes); status != 0) return status;
    attribute_map = {&*args.background.format.attr_entry, &attributes};
  }
  tileconv::view::TileData drawn;
  const tileconv::BackgroundSettings& map = args.background;
  const std::vector<tileconv::UnpackedEntry> cells = tileconv::view::map_cells(entries, map.entry, attribute_map);
  if (!tileconv::view::draw_map_cells(tiles, cells, args.map_width, map.order, map.tile_base, drawn, error,
                                      map.palette_base)) {
    return fail(args.map + ": " + error);
  }
  const tileconv::view::DrawResult picture = tileconv::view::draw_tiles(drawn, args.map_width, args.scale);
  if (!picture.ok) return fail(args.map + ": " + picture.error);
  if (!tileconv::view::write_picture(args.files.back(), picture.picture, error)) return fail(error);
  return 0;
}

// The palettes file read beside an FR file or a binary record's tiles,
// where it is one (--palettes-out, else TARGET.pal): "" for a listing,
// whose palettes are its own arrays, and for a machine that writes none.
std::string palettes_beside(const Arguments& args) {
  const tileconv::MachineFormat& format = args.background.format;
  if (args.files.size() != 2 || (draws_binary(args) && !format.writes_colours)) return "";
  const std::string& given = opened(format.palettes_out, format.palettes_out_opened);
  return !given.empty() ? given : tileconv::fr_palettes_path(args.files[0]);
}

// Every file a single picture is drawn from, the FR file or listing first.
std::vector<std::string> inputs_read(const Arguments& args) {
  std::vector<std::string> inputs = {args.files[0]};
  for (const std::string& input : {args.map, args.palette_map, palettes_beside(args), attribute_map_of(args)}) {
    if (!input.empty()) inputs.push_back(input);
  }
  return inputs;
}

// The palettes file beside the tiles, where there is one (a file that
// --palettes-out names must be), and where the tiles have no map,
// --palette-map's palette map. A binary record's tiles drawn without their
// palettes show the format's shades.
int take_palettes(const Arguments& args, tileconv::view::TileData& data) {
  std::string error;
  const std::string palettes = palettes_beside(args);
  const bool named = !args.background.format.palettes_out.empty();
  if (!palettes.empty() &&
      (named || tileconv::platform::path_info(palettes).kind == tileconv::platform::PathKind::Regular)) {
    const bool read = data.machine_form
                          ? tileconv::view::read_colour_words_file(palettes, args.background.format, data, error)
                          : tileconv::view::read_palettes_file(palettes, data, error);
    if (!read) return fail(error);
  }
  if (!args.palette_map.empty() &&
      !tileconv::view::read_palette_map_file(args.palette_map, data, error, args.background.format.compress_map)) {
    return fail(error);
  }
  return 0;
}

// The tiles of the single picture: a binary record's tiles file, an FR
// file, or a listing's arrays.
tileconv::view::ReadResult read_tiles(const Arguments& args) {
  const std::string& in = args.files[0];
  const tileconv::MachineFormat& format = args.background.format;
  if (draws_binary(args)) return tileconv::view::read_tiles_file(in, format.tiles, format.compress_tiles);
  tileconv::view::ReadResult read;
  tileconv::view::Input input;
  if (read.error = tileconv::view::open_input(in, input); !read.error.empty()) return read;
  const bool listing = args.files.size() == 3;
  read = listing ? tileconv::view::read_listing(input, args.files[1], format)
                 : tileconv::view::read_fr_file(input);
  if (!read.ok) read.error = in + ": " + read.error;
  return read;
}

int draw_one(const Arguments& args) {
  const std::string& in = args.files[0];
  const std::string& out = args.files.back();
  for (const std::string& read : inputs_read(args)) {
    if (replaces_the_input(out, read)) {
      FailureDetail detail;
      detail.input = read;
      return fail(failure_text(Failure::ViewPictureReplacesInput, out, detail), kStatusUsage);
    }
  }
  tileconv::view::ReadResult read = read_tiles(args);
  if (!read.ok) return fail(read.error);
  if (const int status = take_palettes(args, read.data); status != 0) return status;
  if (!read.data.warning.empty()) {
    std::fprintf(stderr, "tileview: warning: %s\n", tileconv::escaped_control_bytes(in + ": " + read.data.warning).c_str());
  }
  if (!args.map.empty()) return draw_map_file(args, read.data);
  const int across = args.across != 0 ? args.across : read.data.tiles_across != 0 ? read.data.tiles_across : 16;
  const tileconv::view::DrawResult drawn = tileconv::view::draw_tiles(read.data, across, args.scale);
  if (!drawn.ok) return fail(in + ": " + drawn.error);
  std::string error;
  if (!tileconv::view::write_picture(out, drawn.picture, error)) return fail(error);
  return 0;
}

int run(const std::vector<std::string>& arguments) {
  const Arguments args = parse_arguments(arguments);
  if (!args.error.empty()) return fail(args.error, kStatusUsage);
  if (args.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (args.version) {
    std::fputs("tileview " TILECONV_VERSION "\n", stdout);
    return 0;
  }
  if (!args.jobs) return draw_one(args);
  const tileconv::JobOptions& job_options = args.job_options;
  tileconv::PaletteFile palette;
  if (const std::optional<tileconv::StartFailure> failure =
          tileconv::start_run(job_options.directories, job_options.palette, palette)) {
    if (failure->directory_failed) {
      return fail(failure_text(Failure::DirectoryNotEntered, failure->directory), kStatusUsage);
    }
    return fail(failure->palette_error, kStatusUsage);
  }
  std::string error;
  tileconv::view::JobsSettings settings;
  settings.job_list = job_options.job_list;
  settings.listing = job_options.listing;
  settings.out_dir = args.files[0];
  settings.scale = args.scale;
  settings.palette = job_options.palette.empty() ? nullptr : &palette;
  settings.strict = job_options.strict;
  settings.listing_style = job_options.listing_style;
  settings.header = job_options.header;
  settings.sources_from = job_options.sources_from;
  settings.background = args.background;
  if (!tileconv::view::draw_jobs(settings, error)) {
    // The faults of a refused job list come a line each.
    for (std::size_t end = error.find('\n'); end != std::string::npos; end = error.find('\n')) {
      fail(error.substr(0, end));
      error.erase(0, end + 1);
    }
    return fail(error);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Binary standard streams: the same bytes on every system.
  tileconv::platform::init_console();
  try {
    return run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::bad_alloc&) {
    // What was being written goes with the memory: no temporary file stays.
    tileconv::platform::remove_temporaries();
    return fail(failure_text(Failure::ViewOutOfMemory));
  } catch (const std::exception& error) {
    FailureDetail detail;
    detail.description = error.what();
    return fail(failure_text(Failure::Unexpected, "", detail));
  }
}
