// What a record is taken with and what it comes to: the run's settings
// and what one record leaves to the next, on the way in; its verdict, on
// the way out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "convert/convert.h"
#include "convert/tile_set.h"
#include "failure.h"
#include "messages.h"
#include "output/c_header.h"
#include "output/c_names.h"
#include "output/out_stream.h"
#include "output/output_modes.h"
#include "records/background_settings.h"
#include "records/job_list.h"
#include "records/output_plan.h"
#include "records/outputs.h"
#include "records/record.h"
#include "records/shared_tileset.h"
#include "records/source_cache.h"
#include "source/colours.h"

namespace tileconv {

// The options of the run that change what becomes of a record.
struct RecordSettings {
  bool strict = false;                               // --strict
  ListingStyle listing_style = ListingStyle::Short;  // --c-style
  bool header = false;                               // --header: the listing's names must be C's
  const TargetPalette* palette = nullptr;            // --palette, or the record's own: null for none
  BackgroundSettings background;
};

// What one record leaves to the next.
struct CarriedState {
  ArrayNames array_names;  // the names the listing has given C, and the header's guard
  std::vector<HeaderRecord> header_records;  // with --header, the arrays it declares
  Palette palette;         // the last converted record's
  SharedTilesets tilesets;
};

// The run a record is part of.
struct RecordContext {
  RecordSettings settings;
  const ColourRules& rules;  // the run's; its palette is the settings'
  SourceCache& cache;
  bool source_named_again = false;  // the record's source is one the cache keeps
  CarriedState& carried;
  // An output of the record that an earlier output of the run is, as the
  // messages name it: it cannot be created. Null for none.
  const std::string* refused_output = nullptr;
};

// How a record's way ended.
enum class RecordEnd {
  Accepted,
  TurnedAway,    // by a check, or by what its bands showed late
  NameRefused,   // const style or --header: its target cannot name C's arrays
  CannotCreate,  // its FR target
  CannotWrite,   // its FR file or the listing
  SourceMissing  // ends the run
};

// What happened on the way, in the order the messages tell it: a failure of
// the record, or a look at the listing, which may have failed to be written.
struct RecordEvent {
  bool listing_checked = false;  // else `failure` is the record's
  FailureReport failure;
};

// What --strict flags of a record its checks let through.
struct StrictFlags {
  bool mode_letter = false;  // an FR record's letter other than A and B
  bool wide_region = false;  // an FR region whose tile counts wrap in the header
  bool no_tiles = false;
  // The short style writes any name: the const style's refusal of one, and
  // whether the target names an FR file in other case ("HERO.FR").
  std::optional<FailureReport> name;
  bool fr_in_other_case = false;
};

struct RecordVerdict {
  RecordPlan plan;
  OutputPlan outputs;  // what it writes
  RecordEnd end = RecordEnd::Accepted;
  FailureReport failure;  // why, for every end but Accepted
  bool converted = false;  // false for an accepted 1-bit picture
  bool written = true;     // false: a Listing record without a listing
  std::int64_t tiles = 0;
  bool high_indices = false;  // the region holds pixel indices of 16 and more
  HighIndex first_high;       // the first pixel that has one
  int palettes = 0;           // where its tiles take several palettes: how many they took
  // A record laid out as a sheet or a screen: its map as written (entries
  // across and down; 0 for one of the region's cells), its metatiles, its
  // frames and the tiles of each.
  std::int64_t map_across = 0;
  std::int64_t map_down = 0;
  std::int64_t metatiles = 0;
  std::int64_t frames = 0;
  std::int64_t frame_tiles = 0;
  // The bytes of each array it wrote compressed into the listing (0 for raw).
  CompressedSizes compressed;
  Colour0Unused colour0_unused = Colour0Unused::No;  // colour0= of one palette that its palette does not take, and why
  bool suspect = false;       // --strict counts it
  StrictFlags flags;
  bool target_removed = false;  // --strict took its FR target away
  std::vector<RecordEvent> events;
};

}  // namespace tileconv
