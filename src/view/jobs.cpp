#include "view/jobs.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "encoding.h"
#include "messages.h"
#include "output/c_names.h"
#include "output/fr_layout.h"
#include "platform.h"
#include "records/outputs.h"
#include "records/output_clashes.h"
#include "records/output_plan.h"
#include "records/process_record.h"
#include "records/record_strict.h"
#include "records/readings.h"
#include "records/record_options.h"
#include "records/record.h"
#include "records/run_setup.h"
#include "text.h"
#include "view/failure_text.h"
#include "view/sheets_drawn.h"
#include "view/tile_data.h"

namespace tileconv::view {
namespace {

// What the page says of one record.
struct RecordView {
  long number = 0;
  JobRecord record;
  std::string status;   // why there is no drawing, or what else to know
  std::string drawing;  // file names in the output directory, or empty
  std::string source;
  std::int64_t drawn_width = 0;  // of the drawing and of the source picture, in pixels
  std::int64_t source_width = 0;
  std::string tileset;  // a background record's tileset drawn as a sheet, 16 tiles a row
  std::int64_t tileset_width = 0;
  bool converted = false;  // the run converted it: there is something to draw
  std::vector<std::vector<ColourEntry>> palettes;  // tiles of several palettes: theirs, shown as swatches
};

// A run's records as the job list gives them.
struct JobListRecords {
  JobListRecords() = default;
  JobListRecords(const JobListRecords&) = delete;  // its parts name its own setup
  JobListRecords& operator=(const JobListRecords&) = delete;

  RunSetup setup;  // as tileconv's run made it
  // The setup's parts, by the names the drawing knows them.
  const JobList& list = setup.job_list;
  const RecordPalettes& palettes = setup.record_palettes;  // the palette files its records name
  const SourceUses& uses = setup.uses;  // the sources tileconv's run kept from one record to the next
  SharedTilesets tilesets;  // as planned before the first record
  // Per FR record, the last record that wrote its target before the run
  // ended (the record itself where none did after it).
  std::vector<std::uint32_t> last_writer;
};

bool before(const platform::FileIdentity& a, const platform::FileIdentity& b) {
  return a.volume != b.volume ? a.volume < b.volume : a.index < b.index;
}

// The last writer of every FR record's target among the records before
// `end`, where the run ended: the FR records in the order of their targets,
// so that a long job list costs a sort and no table of names.
void find_last_writers(JobListRecords& records, std::size_t end) {
  const RecordStore& store = records.list.records;
  std::vector<std::uint32_t> fr_records;
  for (std::size_t i = 0; i < store.size(); ++i) {
    if (may_write_files(store.opened_target(i))) fr_records.push_back(static_cast<std::uint32_t>(i));
  }
  std::stable_sort(fr_records.begin(), fr_records.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return store.opened_target(a) < store.opened_target(b); });
  records.last_writer.assign(store.size(), 0);
  for (std::size_t at = 0; at < fr_records.size();) {
    std::size_t group_end = at + 1;
    while (group_end < fr_records.size() && store.opened_target(fr_records[group_end]) == store.opened_target(fr_records[at])) {
      ++group_end;
    }
    std::uint32_t last = fr_records[at];
    for (std::size_t k = at; k < group_end; ++k) {
      if (fr_records[k] < end) last = fr_records[k];
    }
    for (std::size_t k = at; k < group_end; ++k) records.last_writer[fr_records[k]] = std::max(last, fr_records[k]);
    at = group_end;
  }
}

// The files an FR record writes, which its drawing reads: its FR target,
// its map and its palettes file.
void add_fr_files(const JobListRecords& records, const RecordSettings& run, std::size_t index,
                  std::vector<std::string>& paths) {
  const JobRecord record = records.list.records[index];
  // An FR target is the run's whatever the record wrote of it, as ever.
  if (may_write_files(opened_target(record))) paths.push_back(opened_target(record));
  const BackgroundSettings background = settings_of_record(run, records.list, index, records.palettes).background;
  for (std::string& path : record_file_paths(plan_outputs(record, background))) paths.push_back(std::move(path));
}

// Every file the run read or wrote: the job list, the listing, every source
// and FR file (a record's FR target, map and palettes file, a shared
// tileset's FR file or binary files), sorted. No file that tileview writes may replace one of them.
std::vector<platform::FileIdentity> inputs_of(const JobListRecords& records, const std::string& listing,
                                              const RecordSettings& run) {
  std::vector<platform::FileIdentity> inputs = records.uses.identities;
  if (records.list.identity_known) inputs.push_back(records.list.identity);
  for (const PaletteFile& file : records.palettes.files) {
    if (file.identity_known) inputs.push_back(file.identity);
  }
  std::vector<std::string> paths = {listing};
  const RecordStore& store = records.list.records;
  const bool by_key = kinds_by_key_possible(run.background, records.list);
  for (std::size_t i = 0; i < store.size(); ++i) {
    if (may_write_files(store.opened_target(i), by_key)) add_fr_files(records, run, i, paths);
  }
  for (const SharedTileset& tileset : records.tilesets.sets) {
    for (std::string& path : tileset_file_paths(tileset)) paths.push_back(std::move(path));
  }
  for (const std::string& path : paths) {
    const platform::PathInfo info = platform::path_info(path);
    if (info.kind == platform::PathKind::Regular) inputs.push_back(info.identity);
  }
  std::sort(inputs.begin(), inputs.end(), before);
  return inputs;
}

// The files tileconv's run would not replace with an FR file, as it knew
// them: the setup's, and the listing it wrote.
Inputs inputs_of_run(const JobListRecords& records, const std::string& listing) {
  Inputs inputs = run_inputs(records.setup);
  const platform::PathInfo listing_info = platform::path_info(listing);
  inputs.listing_known = listing_info.kind == platform::PathKind::Regular;
  inputs.listing = listing_info.identity;
  return inputs;
}

bool is_input(const std::vector<platform::FileIdentity>& inputs, const std::string& path) {
  const platform::PathInfo info = platform::path_info(path);
  return info.kind == platform::PathKind::Regular && std::binary_search(inputs.begin(), inputs.end(), info.identity, before);
}

// A file name made of the record's number and target: anything but ASCII
// letters, digits, '.', '-' and '_' becomes '_'.
std::string picture_name(long number, const std::string& target, const std::string& suffix) {
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "%04ld-", number);
  std::string name = prefix;
  for (const char c : target) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '-' || c == '_';
    name += plain ? c : '_';
  }
  return name + suffix + ".png";
}

// The file `name` in the directory `dir`, with "/" between, which every
// system reads, so that messages name it alike everywhere.
std::string inside(const std::string& dir, const std::string& name) {
  const bool separated = !dir.empty() && (dir.back() == '/' || dir.back() == '\\');
  return dir + (separated ? "" : "/") + name;
}

void add_status(RecordView& view, const std::string& status) {
  view.status += (view.status.empty() ? "" : "; ") + status;
}

// The region of the source in the source's own colours, each pixel `scale`
// x `scale`, a band at a time: the rows must be asked for top-down.
struct SourceRows {
  Source* source = nullptr;
  std::int64_t width = 0;  // of the region
  int scale = 1;
  std::vector<std::uint8_t> band;  // the region's current eight rows
  std::int64_t band_row = -8;      // the region row of band[0]
  std::vector<std::uint8_t> unpacked_piece;

  void fill_band(std::int64_t row) {
    band.assign(static_cast<std::size_t>(8 * width), 0);
    band_row = row;
    for (std::int64_t column = 0; column < width;) {
      Band packed;
      if (!next_band(*source, packed)) return;
      const Band piece = unpack_band(packed, unpacked_piece);
      for (int k = 0; k < 8; ++k) {
        std::copy(piece.top_left + k * piece.row_step, piece.top_left + k * piece.row_step + piece.width,
                  band.begin() + static_cast<std::ptrdiff_t>(k * width + column));
      }
      column += piece.width;
    }
  }

  void draw(std::int64_t y, std::uint8_t* row) {
    const std::int64_t source_row = y / scale;
    if (source_row >= band_row + 8) fill_band(source_row / 8 * 8);
    const std::uint8_t* from = band.data() + (source_row - band_row) * width;
    for (std::int64_t x = 0; x < width * scale; ++x) row[x] = from[x / scale];
  }
};

struct Drawer {
  std::string out_dir;
  int scale = 1;
  std::vector<platform::FileIdentity> inputs;
  ColourRules rules;
  std::string error;

  // Writes the drawing of `data` for `view`, or says in its status why not.
  void draw(RecordView& view, const TileData& data, const std::string& suffix, std::string& file,
            std::int64_t& width) {
    const int across = view.record.width >= 8 ? view.record.width / 8 : 16;
    draw_across(view, data, across, suffix, file, width);
  }

  void draw_across(RecordView& view, const TileData& data, int across, const std::string& suffix,
                   std::string& file, std::int64_t& width) {
    const DrawResult drawn = draw_tiles(data, across, scale);
    if (!drawn.ok) return add_status(view, drawn.error);
    if (several_palettes(data) > 0) view.palettes = palette_colours(data);
    write(view, drawn.picture, suffix, file, width);
  }

  // A tileset as a sheet of 16 tiles a row, as an FR tileset's grid lies.
  void draw_sheet(RecordView& view, const TileData& tileset) {
    draw_across(view, tileset, 16, "-tileset", view.tileset, view.tileset_width);
  }

  void draw_region(RecordView& view, Source& source, const Region& region) {
    const std::int64_t width = std::int64_t{region.width} * scale;
    const std::int64_t height = std::int64_t{region.height} * scale;
    if (width * height > kMaxPicturePixels) {
      FailureDetail detail;
      detail.picture_width = width;
      detail.picture_height = height;
      return add_status(view, failure_text(Failure::ViewRegionTooLarge, "", detail));
    }
    auto rows = std::make_shared<SourceRows>();
    rows->source = &source;
    rows->width = region.width;
    rows->scale = scale;
    PictureRows picture{width, height, {source.picture.colours.begin(), source.picture.colours.end()},
                        [rows](std::int64_t y, std::uint8_t* row) { rows->draw(y, row); }};
    // All 256 colours, so that every index the region holds has its colour.
    write(view, picture, "-source", view.source, view.source_width);
  }

  void write(RecordView& view, const PictureRows& picture, const std::string& suffix, std::string& file,
             std::int64_t& width) {
    const std::string name = picture_name(view.number, view.record.target, suffix);
    const std::string path = inside(out_dir, name);
    if (is_input(inputs, path)) return add_status(view, failure_text(Failure::ViewDrawingReplacesInput, name));
    std::string why;
    if (!write_picture(path, picture, why)) {
      if (error.empty()) error = why;
      return;
    }
    file = name;
    width = picture.width;
  }
};

// The listing's arrays, read as the listing records take them.
struct ListingArrays {
  std::string path;
  ListingStream stream;
  std::string error;  // why there are none
  // The pair read last, kept for a later record where it is not this one's:
  // a record may have none (no tiles in the const style, or a name that
  // style turned away).
  bool pending = false;
  ListingArray palette, tiles;
};

// The next pair of arrays, pal_NAME and NAME, of the listing, where they are
// this record's, read in its format; NAME alone where the machine writes no
// colours.
bool next_arrays(ListingArrays& listing, const std::string& name, ReadResult& data,
                 const MachineFormat& format = {}) {
  if (!listing.pending) {
    std::string error;
    if ((format.writes_colours && !next_listing_array(listing.stream, listing.palette, error)) ||
        !next_listing_array(listing.stream, listing.tiles, error)) {
      data.error = error.empty() ? "" : listing.path + ": " + error;
      return false;
    }
    if (!format.writes_colours) listing.palette = ListingArray{"pal_" + name, {}, false, {}};
    listing.pending = true;
  }
  if (listing.palette.name != "pal_" + name || listing.tiles.name != name) return false;
  listing.pending = false;
  data = tile_data_in(listing.palette, listing.tiles, format);
  return data.ok;
}

// Why the listing's next array is not the record's array `name`: the
// listing's fault where it has one.
std::string no_array_status(const ListingArrays& listing, const std::string& name, const std::string& error) {
  return error.empty() ? failure_text(Failure::ViewNoListingArray, name) : listing.path + ": " + error;
}

// A background record's maps as the run wrote them: its map's entries,
// its attribute map's where they were read, and how the map was written
// (its shape as a sheet's, its metatile table).
struct RecordMaps {
  std::vector<std::uint32_t> entries;
  std::optional<std::vector<std::uint32_t>> attributes;
  WrittenMap written;
};

// How a sheet record's map was written, as the run wrote it: the shape
// its record gives it (none for one of the region's cells).
RecordMaps maps_of(const RecordVerdict& verdict) {
  RecordMaps maps;
  maps.written.shape = {verdict.map_across, verdict.map_down};
  return maps;
}

CellsShape region_cells(const JobRecord& record) { return {record.width / 8, record.height / 8}; }

// Why the map's entries are not those its record wrote: one a cell of the
// region, or as many as the shape it was written in; "" where they are.
std::string map_length_fault(const RecordMaps& maps, CellsShape region) {
  const CellsShape shape = map_shape(maps.written, region);
  if (maps.entries.size() == static_cast<std::size_t>(shape.across * shape.down)) return "";
  FailureDetail detail;
  detail.entries = static_cast<std::int64_t>(maps.entries.size());
  detail.needed = shape.across * shape.down;
  const bool sheet = maps.written.shape.across > 0;
  return failure_text(sheet ? Failure::ViewMapNotOfItsSize : Failure::ViewMapNotOnePerCell, "", detail);
}

// What the page says of a map padded to the screen, as it is drawn.
std::string padded_map_text(const BackgroundSettings& background, const DrawnMap& drawn) {
  const std::string size = std::to_string(background.map_size.across) + "x" + std::to_string(background.map_size.down);
  if (drawn.cropped) return "map-size=" + size + ": its fill names what the output lacks, and the region alone is drawn";
  return "map-size=" + size + ": drawn whole, the region at its top left";
}

// A background record's map drawn from its tileset, as the region it came
// from (a map padded to the screen, whole).
void draw_background(RecordView& view, Drawer& drawer, const TileData& tileset, const RecordMaps& maps,
                     const BackgroundSettings& background, const std::string& tileset_text, bool sheet = true) {
  const CellsShape region = region_cells(view.record);
  if (const std::string fault = map_length_fault(maps, region); !fault.empty()) return add_status(view, fault);
  AttributeMap attribute_map;
  if (maps.attributes && background.format.attr_entry) {
    if (maps.attributes->size() != maps.entries.size()) {
      FailureDetail detail;
      detail.entries = static_cast<std::int64_t>(maps.attributes->size());
      detail.needed = static_cast<std::int64_t>(maps.entries.size());
      return add_status(view, failure_text(Failure::ViewAttrMapNotOnePerEntry, "the attribute map", detail));
    }
    attribute_map = {&*background.format.attr_entry, &*maps.attributes};
  }
  const bool metatiled = background.metatiles.across > 0;
  const MapEntryLayout& layout = metatiled ? background.metatile_entry : background.entry;
  const std::vector<UnpackedEntry> cells = map_cells(maps.entries, layout, attribute_map);
  DrawnMap drawn;
  std::string error;
  if (!draw_record_map(tileset, cells, maps.written, background, region, drawn, error)) return add_status(view, error);
  drawer.draw_across(view, drawn.tiles, static_cast<int>(drawn.across), "", view.drawing, view.drawn_width);
  if (sheet) drawer.draw_sheet(view, tileset);
  add_status(view, tileset_text);
  if (background.map_size.across > 0) add_status(view, padded_map_text(background, drawn));
}

// A record's own tiles where it writes every tile: as the region, a
// sheet's frames put back where they were, and beside them the tiles as
// its tile memory holds them (a 2d layout's grid as wide as it is).
void draw_every_tile(RecordView& view, Drawer& drawer, const TileData& data, const BackgroundSettings& background) {
  if (background.frame.across == 0) return drawer.draw(view, data, "", view.drawing, view.drawn_width);
  TileData drawn;
  std::string error;
  if (!frames_in_region(data, background, region_cells(view.record), drawn, error)) return add_status(view, error);
  drawer.draw(view, drawn, "", view.drawing, view.drawn_width);
  const std::int64_t grid = background.frame_layout.grid_across;
  drawer.draw_across(view, data, grid > 0 ? static_cast<int>(grid) : 16, "-tileset", view.tileset,
                     view.tileset_width);
}

std::string own_tileset_text(std::int64_t tiles) { return "tileset of " + std::to_string(tiles) + " tiles"; }

// The listing's next array, which must be `name`; why not where it is not.
bool next_named_array(ListingArrays& listing, const std::string& name, ListingArray& array, RecordView& view) {
  std::string error;
  if (next_listing_array(listing.stream, array, error) && array.name == name) return true;
  add_status(view, no_array_status(listing, name, error));
  return false;
}

// The listing's next array, which must be `name`, decompressed where the
// record's compress-map= asks, into `layout`'s entries.
bool next_map_array(ListingArrays& listing, const std::string& name, const MachineFormat& format,
                    const MapEntryLayout& layout, ListingArray& array, RecordView& view) {
  if (!next_named_array(listing, name, array, view)) return false;
  std::string error;
  if (decompress_array(array, format.compress_map, format, layout.bits, layout.little_endian, error)) return true;
  add_status(view, error);
  return false;
}

// The listing's next array where the plan has an output of `kind`, which
// must be it: its entries, of `layout`, into `entries`. True where the plan
// has none.
bool next_planned_entries(ListingArrays& listing, const OutputPlan& plan, OutputKind kind, const MachineFormat& format,
                          const MapEntryLayout& layout, std::vector<std::uint32_t>& entries, RecordView& view) {
  const PlannedOutput* output = find_output(plan, kind);
  if (output == nullptr) return true;
  ListingArray array;
  if (!next_map_array(listing, output->shown, format, layout, array, view)) return false;
  entries = entries_of(array);
  return true;
}

// A background record's map, the listing's next array (after its metatile
// table where it has one), and after it, where its format has one, its
// attribute map.
bool next_map_arrays(ListingArrays& listing, const OutputPlan& plan, const BackgroundSettings& background,
                     RecordMaps& maps, RecordView& view) {
  const MachineFormat& format = background.format;
  const MapEntryLayout& layout = background.metatiles.across > 0 ? background.metatile_entry : background.entry;
  if (!next_planned_entries(listing, plan, OutputKind::MetatilesArray, format, background.entry,
                            maps.written.metatiles, view) ||
      !next_planned_entries(listing, plan, OutputKind::MapArray, format, layout, maps.entries, view)) {
    return false;
  }
  if (find_output(plan, OutputKind::AttrMapArray) == nullptr) return true;
  maps.attributes.emplace();
  const MapEntryLayout& attributes = format.attr_entry ? *format.attr_entry : background.entry;
  return next_planned_entries(listing, plan, OutputKind::AttrMapArray, format, attributes, *maps.attributes, view);
}

// A binary or FR record's map file (after its metatile table where it has
// one, in the map entry's bytes), and beside it, where its format has one,
// its attribute map file.
bool read_map_files(const OutputPlan& plan, const BackgroundSettings& background, RecordMaps& maps,
                    std::string& error) {
  const Compression compression = background.format.compress_map;
  if (const PlannedOutput* metatiles = find_output(plan, OutputKind::MetatilesFile)) {
    if (!read_map_file(metatiles->opened, background.entry, maps.written.metatiles, error, Failure::ViewNoMapFile,
                       compression)) {
      return false;
    }
  }
  const MapEntryLayout& layout = background.metatiles.across > 0 ? background.metatile_entry : background.entry;
  if (!read_map_file(find_output(plan, OutputKind::MapFile)->opened, layout, maps.entries, error,
                     Failure::ViewNoMapFile, compression)) {
    return false;
  }
  const PlannedOutput* attribute_map = find_output(plan, OutputKind::AttrMapFile);
  if (attribute_map == nullptr || !background.format.attr_entry) return true;
  maps.attributes.emplace();
  return read_map_file(attribute_map->opened, *background.format.attr_entry, *maps.attributes, error,
                       Failure::ViewNoAttrMapFile, compression);
}

// The arrays that follow a record's tiles, where its tiles could not be
// read (a damaged stream, an array of no whole tiles): passed over, so
// that the next record reads its own.
void pass_map_arrays(ListingArrays& listing, const OutputPlan& plan) {
  for (const OutputKind kind :
       {OutputKind::MetatilesArray, OutputKind::MapArray, OutputKind::AttrMapArray, OutputKind::PaletteMapArray}) {
    ListingArray passed;
    std::string error;
    if (find_output(plan, kind) != nullptr && !next_listing_array(listing.stream, passed, error)) return;
  }
}

// `tiles`: the record's region has tiles; one that has none has no arrays
// in the const style. A background record has its map after them, a
// record of several palettes and every tile its palette map.
void draw_listing_record(RecordView& view, ListingArrays& listing, Drawer& drawer, bool tiles,
                         const BackgroundSettings& background, const OutputPlan& plan, const RecordVerdict& verdict) {
  ReadResult data;
  const PlannedOutput* map_output = find_output(plan, OutputKind::MapArray);
  const PlannedOutput* palette_map_output = find_output(plan, OutputKind::PaletteMapArray);
  if (!listing.error.empty()) {
    add_status(view, listing.error);
  } else if (!next_arrays(listing, view.record.target, data, background.format)) {
    if (!data.error.empty()) {
      if (tiles && !listing.pending) pass_map_arrays(listing, plan);
      return add_status(view, data.error);
    }
    add_status(view, failure_text(tiles ? Failure::ViewNoArraysForRecord : Failure::ViewNoTilesToDraw));
  } else if (tiles && map_output != nullptr) {
    RecordMaps maps = maps_of(verdict);
    if (!next_map_arrays(listing, plan, background, maps, view)) return;
    draw_background(view, drawer, data.data, maps, background, own_tileset_text(verdict.tiles));
  } else if (tiles && palette_map_output != nullptr) {
    ListingArray map;
    std::string error;
    MapEntryLayout bytes;
    bytes.bits = 8;
    if (!next_map_array(listing, palette_map_output->shown, background.format, bytes, map, view)) return;
    if (!take_palette_map(map, data.data, error)) return add_status(view, error);
    draw_every_tile(view, drawer, data.data, background);
  } else {
    draw_every_tile(view, drawer, data.data, background);
  }
}

// A sheet's FR file holds its tiles as a tileset's grid, its last row
// padded with all-zero tiles that no cell has, and so its palette map
// gives none of them a palette: the record's `tiles` alone are kept.
void drop_grid_padding(TileData& data, std::int64_t tiles) {
  if (data.machine_form || tiles < 0 || tile_count(data) <= static_cast<std::size_t>(tiles)) return;
  data.tile_words.resize(static_cast<std::size_t>(tiles) * 16);
}

// An FR record's drawing, from the files its plan lists: its FR file, and
// its palettes file with its palette map, or its map.
void draw_fr_record(RecordView& view, Drawer& drawer, const BackgroundSettings& background, const OutputPlan& plan,
                    bool tiles, const RecordVerdict& verdict) {
  const std::string& target = find_output(plan, OutputKind::FrFile)->opened;
  Input input;
  const std::string error = open_input(target, input);
  if (input.file == nullptr) return add_status(view, failure_text(Failure::ViewNoFrFile, target));
  if (!error.empty()) return add_status(view, error);
  if (input.length == 0) return add_status(view, failure_text(Failure::ViewFrFileEmpty));
  ReadResult data = read_fr_file(input);
  input = Input{};
  if (!data.ok) return add_status(view, target + ": " + data.error);
  std::string files_error;
  if (const PlannedOutput* palettes = find_output(plan, OutputKind::PalettesFile)) {
    if (!read_palettes_file(palettes->opened, data.data, files_error)) return add_status(view, files_error);
  }
  if (const PlannedOutput* palette_map = find_output(plan, OutputKind::PaletteMapFile)) {
    drop_grid_padding(data.data, verdict.tiles);
    if (!read_palette_map_file(palette_map->opened, data.data, files_error)) return add_status(view, files_error);
    return draw_every_tile(view, drawer, data.data, background);
  }
  if (find_output(plan, OutputKind::MapFile) == nullptr || !tiles) {
    return draw_every_tile(view, drawer, data.data, background);
  }
  RecordMaps maps = maps_of(verdict);
  if (!read_map_files(plan, background, maps, files_error)) return add_status(view, files_error);
  draw_background(view, drawer, data.data, maps, background, own_tileset_text(verdict.tiles));
}

// A binary record's drawing, from the files its plan lists: its tiles
// file, its palettes where the format writes colours, and its map with
// its attribute map where it has them, or where it writes every tile in
// several palettes, its palette map.
void draw_binary_record(RecordView& view, Drawer& drawer, const BackgroundSettings& background,
                        const OutputPlan& plan, bool tiles, const RecordVerdict& verdict) {
  const MachineFormat& format = background.format;
  const PlannedOutput* tiles_file = find_output(plan, OutputKind::TilesFile);
  if (tiles_file == nullptr) return;
  ReadResult data = read_tiles_file(tiles_file->opened, format.tiles, format.compress_tiles);
  if (!data.ok) return add_status(view, data.error);
  std::string error;
  if (const PlannedOutput* palettes = find_output(plan, OutputKind::PalettesFile)) {
    if (!read_colour_words_file(palettes->opened, format, data.data, error)) return add_status(view, error);
  }
  if (const PlannedOutput* palette_map = find_output(plan, OutputKind::PaletteMapFile)) {
    if (!read_palette_map_file(palette_map->opened, data.data, error, format.compress_map)) {
      return add_status(view, error);
    }
    return draw_every_tile(view, drawer, data.data, background);
  }
  if (find_output(plan, OutputKind::MapFile) == nullptr || !tiles) {
    return draw_every_tile(view, drawer, data.data, background);
  }
  RecordMaps maps = maps_of(verdict);
  if (!read_map_files(plan, background, maps, error)) return add_status(view, error);
  draw_background(view, drawer, data.data, maps, background, own_tileset_text(verdict.tiles));
}

// A binary tileset's tiles file, and beside it its palettes where its
// format writes colours, as write_shared_tileset wrote them.
ReadResult read_binary_tileset(const SharedTileset& tileset) {
  ReadResult data = read_tiles_file(tileset.opened, tileset.format.tiles, tileset.format.compress_tiles);
  if (!data.ok || !tileset.format.writes_colours) return data;
  if (!read_colour_words_file(tileset_palettes_opened(tileset), tileset.format, data.data, data.error)) data.ok = false;
  return data;
}

// A listing tileset's arrays pal_NAME and NAME (NAME alone where its format
// writes no colours), found by a look of their own through the listing,
// since they follow the tileset's last map.
ReadResult read_listing_tileset(const SharedTileset& tileset, const std::string& listing_path) {
  ListingStream stream;
  open_listing_stream(listing_path, stream);
  const MachineFormat& format = tileset.format;
  ListingArray palette, tiles;
  std::string error;
  while (next_listing_array(stream, tiles, error)) {
    if (tiles.name == tileset.name && (!format.writes_colours || palette.name == "pal_" + tileset.name)) {
      return tile_data_in(palette, tiles, format);
    }
    palette = std::move(tiles);
    tiles = ListingArray{};
  }
  ReadResult data;
  data.error = failure_text(Failure::ViewNoListingTileset, tileset.name);
  return data;
}

// A shared tileset's tiles as the run wrote them, in its format: its FR
// file, its binary files, or the listing's arrays.
ReadResult read_shared_tileset(const SharedTileset& tileset, const std::string& listing_path) {
  if (tileset.binary) return read_binary_tileset(tileset);
  if (!tileset.fr) return read_listing_tileset(tileset, listing_path);
  ReadResult data;
  Input input;
  const std::string error = open_input(tileset.opened, input);
  if (input.file == nullptr) data.error = failure_text(Failure::ViewNoFrFile, tileset.opened);
  else if (!error.empty()) data.error = error;
  else if (input.length == 0) data.error = failure_text(Failure::ViewTilesetEmpty, tileset.opened);
  else data = read_fr_file(input);
  return data;
}

// What the page says of a shared tileset at one of its records: the sheet
// is drawn beside its last.
std::string shared_tileset_text(const SharedTileset& tileset, std::size_t index) {
  const std::string tiles = std::to_string(tileset_tile_count(tileset)) + " tiles";
  if (tileset.last_record == index) return "the shared tileset " + tileset.name + " of " + tiles;
  return "the shared tileset " + tileset.name + ", " + tiles + " with this record's, drawn beside record " +
         std::to_string(tileset.last_record + 1);
}

// The listing as the records read it, one pair of arrays after another.
void open_listing_arrays(const std::string& listing_path, ListingArrays& listing) {
  listing.path = listing_path;
  const std::string listing_error = open_listing_stream(listing_path, listing.stream);
  if (listing.stream.input.file == nullptr) {
    listing.error = failure_text(Failure::ViewNoListing, listing_path);
  } else if (!listing_error.empty()) {
    listing.error = listing_error;
  }
}

// What the page says of a record that the run turned away or wrote
// nothing for, and of the options of the run that flagged it.
std::string verdict_status(const JobRecord& record, const RecordVerdict& verdict) {
  const FailureReport& failure = verdict.failure;
  switch (verdict.end) {
    case RecordEnd::SourceMissing:
      return record.source_path + " not found: the run ended here";
    case RecordEnd::NameRefused:
    case RecordEnd::TurnedAway:
      return "turned away: " + message_text(failure, MessageForm::English);
    case RecordEnd::CannotCreate:
      return "not written: tileconv " + message_text(failure, MessageForm::English) +
             " (it would replace a file the run reads, or it cannot be replaced), and no FR output is drawn";
    case RecordEnd::CannotWrite:
      return "not written: tileconv " + message_text(failure, MessageForm::English);
    case RecordEnd::Accepted:
      break;
  }
  return verdict.converted ? "" : "1-bit picture: no tiles";
}

// What the page says of a record's frames and metatiles, where it has them.
void add_sheet_status(RecordView& view, const RecordVerdict& verdict) {
  if (verdict.frames > 0) {
    add_status(view, std::to_string(verdict.frames) + " frames of " + std::to_string(verdict.frame_tiles) + " tiles");
  }
  if (verdict.metatiles > 0) add_status(view, std::to_string(verdict.metatiles) + " metatiles");
}

// --strict: what it flagged of the record, and the target it took away.
void add_strict_status(RecordView& view, const RecordVerdict& verdict) {
  const std::string flags = strict_flags_text(view.record, verdict.flags, MessageForm::English, view.record.target);
  if (!flags.empty()) add_status(view, "--strict flags" + flags.substr(1));
  if (verdict.target_removed) {
    add_status(view, "--strict: " + note_text(RecordNote::Removed, MessageForm::English, view.record.target));
  }
}

// What one record came to in the run, and its drawings.
struct RecordDrawer {
  const JobListRecords& records;
  Drawer& drawer;
  RecordSettings settings;
  ListingArrays listing;
  SourceCache cache;  // as tileconv's run keeps the sources that several records name
  CarriedState carried;   // what each record left to the next in the run
  RecordOutputs outputs;  // tileview's look at the run's outputs, which creates nothing
  std::size_t ended;  // the record where the run ended (the number of records while it has not)
  std::map<std::string, ReadResult> shared_tilesets;  // each read once, by the list's name
  // In a list of today's format, the records whose output another output
  // of the run is: it could not be created.
  std::unordered_map<std::size_t, std::string> refused_outputs;

  const ReadResult& shared_tileset_data(const SharedTileset& tileset) {
    const auto found = shared_tilesets.find(tileset.name);
    if (found != shared_tilesets.end()) return found->second;
    return shared_tilesets.emplace(tileset.name, read_shared_tileset(tileset, listing.path)).first->second;
  }

  // A record of a shared tileset: its map and attribute map (the listing's
  // next arrays, or their files) drawn from the tileset the run wrote after
  // its last record.
  void draw_shared_record(RecordView& view, const BackgroundSettings& background, const RecordVerdict& verdict) {
    const std::size_t index = static_cast<std::size_t>(view.number - 1);
    const SharedTileset& tileset = *carried.tilesets.find(background.tileset_name);
    RecordMaps maps = maps_of(verdict);
    if (find_output(verdict.outputs, OutputKind::MapArray) != nullptr) {
      if (!listing.error.empty()) return add_status(view, listing.error);
      if (!next_map_arrays(listing, verdict.outputs, background, maps, view)) return;
    } else {
      if (verdict.target_removed) return;
      std::string error;
      if (!read_map_files(verdict.outputs, background, maps, error)) return add_status(view, error);
    }
    const ReadResult& data = shared_tileset_data(tileset);
    if (!data.ok) return add_status(view, data.error);
    draw_background(view, drawer, data.data, maps, background, shared_tileset_text(tileset, index),
                    tileset.last_record == index);
  }

  // A listing tileset's arrays follow its last map: the next record's
  // arrays come after them.
  void pass_listing_tileset(std::size_t index) {
    for (const SharedTileset& tileset : carried.tilesets.sets) {
      if (has_own_file(tileset) || tileset.last_record != index || tileset.maps == 0 || !listing.error.empty()) continue;
      ReadResult skipped;
      next_arrays(listing, tileset.name, skipped, tileset.format);
    }
  }

  // Takes the record the way the run took it, and draws what it wrote.
  void draw(RecordView& view) {
    const JobRecord& record = view.record;
    const std::size_t index = static_cast<std::size_t>(view.number - 1);
    if (index > ended) {
      view.status = "never run: the run had ended";
      return;
    }
    const RecordSettings record_settings = settings_of_record(settings, records.list, index, records.palettes);
    RecordContext context{record_settings, drawer.rules, cache, records.uses.named_again[index], carried};
    const auto refused = refused_outputs.find(index);
    if (refused != refused_outputs.end()) context.refused_output = &refused->second;
    const RecordVerdict verdict = process_record(record, context, outputs);
    draw_verdict(view, record_settings, rules_of(context), verdict);
    pass_listing_tileset(index);
  }

  void draw_verdict(RecordView& view, const RecordSettings& record_settings, const ColourRules& rules,
                    const RecordVerdict& verdict) {
    const JobRecord& record = view.record;
    const std::size_t index = static_cast<std::size_t>(view.number - 1);
    view.status = verdict_status(record, verdict);
    add_strict_status(view, verdict);
    if (verdict.end == RecordEnd::SourceMissing) ended = index;
    if (verdict.end != RecordEnd::Accepted || !verdict.converted) return;
    view.converted = true;
    draw_source(view, verdict.plan, rules);
    add_sheet_status(view, verdict);
    const RecordPlan& plan = verdict.plan;
    const OutputPlan& outputs = verdict.outputs;
    const BackgroundSettings& background = record_settings.background;
    const bool tiles = has_tiles(plan.region);
    if (find_output(outputs, OutputKind::SharedTiles) != nullptr) {
      if (tiles) draw_shared_record(view, background, verdict);
      return;
    }
    if (outputs.into_listing) return draw_listing_record(view, listing, drawer, tiles, background, outputs, verdict);
    if (outputs.binary) {
      if (verdict.target_removed) return;
      return draw_binary_record(view, drawer, background, outputs, tiles, verdict);
    }
    const std::uint32_t last = records.last_writer[index];
    if (last != index) {
      view.status = "overwritten by record " + std::to_string(last + 1);
      return;
    }
    if (verdict.target_removed) return;
    draw_fr_record(view, drawer, background, outputs, tiles, verdict);
  }

  // The region of the record's source beside its drawing, read again as the
  // record read it.
  void draw_source(RecordView& view, const RecordPlan& plan, const ColourRules& rules) {
    if (!has_tiles(plan.region)) return;
    SourceFile file;
    SourceCache* kept = records.uses.named_again[static_cast<std::size_t>(view.number - 1)] ? &cache : nullptr;
    RecordSource checked = check_record_source(view.record, plan, file, rules, kept);
    if (!checked.missing && checked.check.accepted) drawer.draw_region(view, checked.check.view.source, plan.region);
  }
};

std::string escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

// An <img> of `file` enlarged to about 256 pixels across, without smoothing.
std::string image(const std::string& file, std::int64_t width, const std::string& alt) {
  if (file.empty()) return "";
  const std::int64_t scale = std::clamp<std::int64_t>(256 / std::max<std::int64_t>(width, 1), 1, 16);
  return "<img src=\"" + file + "\" width=\"" + std::to_string(width * scale) + "\" alt=\"" + escaped(alt) + "\">";
}

// Text of the job list (its paths, and the statuses that name them) as the
// page's UTF-8, escaped: a UTF-8 job list's as it is, others converted.
std::string page_text(const std::string& bytes, const JobListText& text) {
  return escaped(paths_are_utf8(text) ? repaired_utf8(bytes) : platform::text_as_utf8(bytes));
}

std::string page_head(const std::string& job_list, const JobListText& text) {
  return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>tileview: " + page_text(job_list, text) +
         "</title>\n<style>\nbody { font-family: sans-serif; background: #f4f4f4; }\n"
         "table { border-collapse: collapse; }\ntd, th { border: 1px solid #ccc; padding: 6px; vertical-align: top; "
         "text-align: left; }\nimg { image-rendering: pixelated; image-rendering: crisp-edges; background: #fff; "
         "margin-right: 8px; }\ntd.pictures { white-space: nowrap; }\n"
         "span.swatch { display: inline-block; width: 12px; height: 12px; border: 1px solid #888; }\n</style>\n</head>\n<body>\n<h1>" +
         page_text(job_list, text) +
         "</h1>\n<table>\n<tr><th>record</th><th>line</th><th>source</th><th>region</th><th>target</th><th>drawn from the output, "
         "and the source's region</th></tr>\n";
}

// Each palette of tiles of several palettes as a row of swatches, one a
// colour.
std::string swatches(const std::vector<std::vector<ColourEntry>>& palettes) {
  if (palettes.empty()) return "";
  std::string html = "<div class=\"palettes\">";
  for (const std::vector<ColourEntry>& palette : palettes) {
    html += "<div>";
    for (const ColourEntry& colour : palette) {
      const std::uint32_t channels = (std::uint32_t{colour.red} << 16) | (std::uint32_t{colour.green} << 8) | colour.blue;
      std::string rgb = "#";
      rgb += lower(hex_digits(channels, 6));
      html += "<span class=\"swatch\" style=\"background: " + rgb + "\" title=\"" + rgb + "\"></span>";
    }
    html += "</div>";
  }
  return html + "</div>";
}

std::string page_row(const RecordView& view, const JobListText& text) {
  const JobRecord& r = view.record;
  return "<tr><td>" + std::to_string(view.number) + "</td><td>" + std::to_string(r.line) + "</td><td>" +
         page_text(r.source_path, text) + "</td><td>" +
         std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + " x " +
         std::to_string(r.height) + "</td><td>" + page_text(r.target, text) + "</td><td class=\"pictures\">" +
         image(view.drawing, view.drawn_width, "record " + std::to_string(view.number) + " drawn") +
         image(view.tileset, view.tileset_width, "record " + std::to_string(view.number) + " tileset") +
         image(view.source, view.source_width, "record " + std::to_string(view.number) + " source") +
         swatches(view.palettes) +
         (view.status.empty() ? "" : "<p>" + page_text(view.status, text) + "</p>") + "</td></tr>\n";
}

// `incomplete_record`: the number of the record cut short, 0 for none, and
// the line where it begins.
std::string page_tail(long incomplete_record, std::uint32_t incomplete_line) {
  std::string html;
  if (incomplete_record != 0) {
    html += "<tr><td>" + std::to_string(incomplete_record) + "</td><td>" + std::to_string(incomplete_line) +
            "</td><td colspan=\"4\">incomplete record: the run ended here, and nothing after it was read</td></tr>\n";
  }
  // Marks on the page whether every picture loaded, for anyone who checks.
  html += "</table>\n<script>\nwindow.addEventListener('load', function () {\n  var loaded = 0, broken = 0;\n"
          "  for (var i = 0; i < document.images.length; ++i) {\n"
          "    if (document.images[i].complete && document.images[i].naturalWidth > 0) ++loaded; else ++broken;\n"
          "  }\n  document.body.setAttribute('data-loaded', loaded);\n"
          "  document.body.setAttribute('data-broken', broken);\n});\n</script>\n</body>\n</html>\n";
  return html;
}

bool put_text(const ByteSink& out, const std::string& text) { return out(text.data(), text.size()); }

// Draws every record and writes the page as it goes, a row a record, so
// that neither the page nor the records' views are ever held whole; the
// record where the run ended goes to `ended`. False when a drawing or the
// page cannot be written.
bool write_page(const std::string& job_list, const JobListRecords& records, Drawer& drawer,
                const RecordSettings& settings, const Inputs& inputs, const std::string& listing_path,
                const std::string& header_path, std::size_t& ended, const ByteSink& out) {
  const JobList& list = records.list;
  if (!put_text(out, page_head(job_list, list.text))) return false;
  RecordDrawer record_drawer{records, drawer, settings, ListingArrays{}, SourceCache{}, CarriedState{}, RecordOutputs{},
                             list.records.size(), {}, {}};
  record_drawer.outputs.creates = false;
  record_drawer.outputs.inputs = &inputs;
  if (!header_path.empty()) record_drawer.carried.array_names = ArrayNames(include_guard_of(header_path));
  record_drawer.carried.tilesets = records.tilesets;
  const std::vector<OutputClash> clashes = find_output_clashes(
      settings, list, records.palettes, record_drawer.carried.tilesets, {listing_path, header_path, ""}, false);
  refuse_later_outputs(clashes, record_drawer.carried.tilesets, record_drawer.refused_outputs);
  open_listing_arrays(listing_path, record_drawer.listing);
  record_drawer.outputs.has_listing = record_drawer.listing.stream.input.file != nullptr;
  for (std::size_t i = 0; i < list.records.size(); ++i) {
    RecordView view;
    view.number = static_cast<long>(i + 1);
    view.record = list.records[i];
    record_drawer.draw(view);
    if (!drawer.error.empty() || !put_text(out, page_row(view, list.text))) return false;
  }
  ended = record_drawer.ended;
  const long incomplete = list.incomplete ? static_cast<long>(list.records.size() + 1) : 0;
  return put_text(out, page_tail(incomplete, list.incomplete_line));
}

// A list that its faults refuse, or a palette file its records name that
// cannot be read, draws nothing, as tileconv runs nothing: false, with
// every fault as tileconv's English messages say it, a line each. The
// setup is made as tileconv's run makes it.
bool refused_by_faults(const std::string& job_list, JobListRecords& records, const std::string& listing,
                       const std::string& header, std::string& error) {
  std::string faults;
  const auto add = [&](std::uint32_t line, std::uint32_t column, const std::string& text) {
    faults += (faults.empty() ? "" : "\n") + job_list + ":";
    if (line != 0) faults += std::to_string(line) + ":" + std::to_string(column) + ":";
    faults += " " + text;
  };
  for (const JobListFault& fault : records.list.faults) {
    add(fault.line, fault.column, message_text(report_of(fault, job_list), MessageForm::English));
  }
  if (records.list.more_faults) {
    add(0, 0, message_text(report_of({Failure::JobListMoreFaults, 0, 0, 0, ""}, job_list), MessageForm::English));
  }
  if (faults.empty()) {
    for (const PaletteFault& fault : prepare_records(records.setup, records.tilesets)) {
      add(fault.line, fault.column, fault.error);
    }
  }
  if (faults.empty() && records.list.version == 2) {
    const RunOutputPaths run_outputs{listing, header, ""};
    std::size_t said = 0;
    for (const OutputClash& clash : find_output_clashes(records.setup.settings, records.list, records.palettes,
                                                        records.tilesets, run_outputs, true)) {
      if (said++ == kMaxJobListFaults) {
        add(0, 0, message_text(report_of({Failure::JobListMoreFaults, 0, 0, 0, ""}, job_list), MessageForm::English));
        break;
      }
      add(clash.line, clash.column, clash.error);
    }
  }
  error = faults;
  return faults.empty();
}

}  // namespace

bool draw_jobs(const JobsSettings& settings, std::string& error) {
  const std::string& job_list = settings.job_list;
  const std::string& listing_named = settings.listing;
  const std::string& out_dir_named = settings.out_dir;
  const int scale = settings.scale;
  const PaletteFile* palette = settings.palette;
  JobListRecords records;
  records.setup.choices = {settings.strict,       settings.listing_style, settings.header,
                           settings.sources_from, palette,                settings.background};
  if (!read_run_job_list(job_list, records.setup)) {
    error = failure_text(Failure::CannotRead, job_list);
    return false;
  }
  if (const std::optional<Failure> failure = job_list_not_held(records.list)) {
    error = failure_text(*failure == Failure::JobListTooLarge ? *failure : Failure::ViewRecordsOutOfMemory, job_list);
    return false;
  }
  const std::string listing = command_line_path(listing_named, records.list.text);
  const std::string out_dir = command_line_path(out_dir_named, records.list.text);
  const std::string header = command_line_path(settings.header, records.list.text);
  if (!refused_by_faults(job_list, records, listing, header, error)) return false;
  const RecordSettings& record_settings = records.setup.settings;
  const Inputs inputs = inputs_of_run(records, listing);
  Drawer drawer{out_dir, scale, inputs_of(records, listing, record_settings), {}, {}};
  if (palette != nullptr) {
    drawer.rules.palette = &palette->palette;
    if (palette->identity_known) {
      drawer.inputs.push_back(palette->identity);
      std::sort(drawer.inputs.begin(), drawer.inputs.end(), before);
    }
  }
  const std::string index = inside(out_dir, "index.html");
  if (is_input(drawer.inputs, index)) {
    error = failure_text(Failure::ViewPageReplacesInput, index);
    return false;
  }
  std::error_code made;
  std::filesystem::create_directories(out_dir, made);
  if (made || !std::filesystem::is_directory(out_dir)) {
    error = failure_text(Failure::ViewDirectoryNotCreated, out_dir);
    return false;
  }
  // Which FR record drew its file last depends on where the run ended: the
  // first source that is no file, as a look at each showed. Should a source
  // fail to open elsewhere, the page is drawn again with that ending.
  std::size_t end = records.uses.first_missing;
  for (int pass = 0; pass < 2; ++pass) {
    find_last_writers(records, end);
    std::size_t ended = end;
    const bool written = write_file(index, [&](const ByteSink& out) {
      return write_page(job_list, records, drawer, record_settings, inputs, listing, header, ended, out);
    });
    if (!drawer.error.empty()) {
      error = drawer.error;
      return false;
    }
    if (!written) {
      error = failure_text(Failure::CannotWrite, index);
      return false;
    }
    if (ended == end) break;
    end = ended;
  }
  return true;
}

}  // namespace tileconv::view
