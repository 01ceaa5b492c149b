#include "records/process_record.h"

#include <new>

#include "records/record_files.h"
#include "records/record_names.h"
#include "records/record_strict.h"
#include "records/record_tiles.h"
#include "records/several_palettes.h"

namespace tileconv {
namespace {

RecordVerdict& ended(RecordVerdict& verdict, RecordEnd end, const FailureReport& failure, bool suspect) {
  verdict.end = end;
  verdict.failure = failure;
  verdict.suspect = suspect;
  verdict.events.push_back({false, failure});
  return verdict;
}

void check_listing(RecordVerdict& verdict) { verdict.events.push_back({true, {}}); }

// A listing record writes nothing where the run has no listing, or where
// it has no tiles and the style writes no arrays of none; its palette
// still follows it.
bool writes_nothing(const CheckedSource& view, const RecordContext& context, const RecordOutputs& outputs,
                    RecordVerdict& verdict) {
  if (!verdict.outputs.into_listing) return false;
  verdict.written = outputs.has_listing;
  const bool no_tiles = !view.source.picture.converts || !has_tiles(verdict.plan.region);
  if (outputs.has_listing && !(no_tiles && !writes_arrays_of_no_tiles(context.settings.listing_style))) return false;
  if (view.source.picture.converts) fill_palette(view.source.picture, context.carried.palette);
  return true;
}

// A record whose source passed its checks, converted into its sinks; then
// what the file holds after the region read: damage there, rows the file
// lost between the checks and the conversion, or a pixel that could not be
// mapped turn the record away after all.
void convert_record(const JobRecord& record, SourceCheck& check, RecordContext& context,
                    const std::vector<RecordFile>& files, RecordOutputs& outputs, RecordVerdict& verdict) {
  if (!check.accepted) {
    ended(verdict, RecordEnd::TurnedAway, {check.failure, record.source_path, 0, check.detail}, true);
    return;
  }
  CheckedSource& view = check.view;
  verdict.converted = view.source.picture.converts;
  verdict.colour0_unused = view.source.colours.colour0_unused;
  std::optional<FailureReport> refusal;
  if (!writes_nothing(view, context, outputs, verdict)) {
    const RecordSinks sinks = sinks_of(verdict.outputs, files, outputs, context.settings.listing_style,
                                         context.settings.background.format);
    refusal = write_record_tiles(record, view, context, sinks, verdict);
  }
  FailureDetail detail;
  if (const std::optional<Failure> failure = finish_bands(view.source, detail)) {
    ended(verdict, RecordEnd::TurnedAway, {*failure, record.source_path, 0, detail}, true);
  } else if (refusal) {
    ended(verdict, RecordEnd::TurnedAway, *refusal, true);
  }
}

// Loads and checks the record's source and converts it; false when the
// source is missing. The source is let go before the record's outputs are
// finished. Memory that cannot be had on the way turns the record away,
// all it holds given back, and the run goes on.
bool load_and_convert(const JobRecord& record, const platform::PathInfo& source_info, RecordContext& context,
                      const std::vector<RecordFile>& files, RecordOutputs& outputs, RecordVerdict& verdict) {
  try {
    SourceFile file;
    const ColourRules rules = rules_of(context);
    // The cache keeps a picture's colours as 12-bit words tell them apart.
    const bool cached = context.source_named_again && rules.colour_mask == kTwelveBitColours;
    SourceCache* cache = cached ? &context.cache : nullptr;
    RecordSource source = check_record_source(record, verdict.plan, file, rules, cache, &source_info);
    if (source.missing) return false;
    convert_record(record, source.check, context, files, outputs, verdict);
  } catch (const std::bad_alloc&) {
    ended(verdict, RecordEnd::TurnedAway, {Failure::OutOfMemory, record.source_path, 0, {}}, true);
  }
  return true;
}

// Takes back what a record turned away wrote into the listing, and the
// palette as it was; its files are dealt with by finish_files.
void roll_back(RecordOutputs& outputs, std::int64_t listing_mark, const Palette& palette, RecordContext& context,
               RecordVerdict& verdict) {
  context.carried.palette = palette;
  if (!outputs.creates) return;
  if (outputs.has_listing && !cut_back(*outputs.listing, listing_mark)) check_listing(verdict);
}

// What becomes of the record's files: gone untouched where --strict takes
// them away, new empty files where it was not accepted, else in place.
void finish_files(RecordOutputs& outputs, const std::vector<RecordFile>& files, bool strict_removes,
                  RecordVerdict& verdict) {
  const std::optional<FailureReport> failure = finish_record_files(
      outputs, files, strict_removes, verdict.end == RecordEnd::Accepted, verdict.target_removed);
  if (failure) ended(verdict, RecordEnd::CannotWrite, *failure, true);
}

// Puts a listing record's text into the file, whatever ends the run later.
void finish_listing(RecordOutputs& outputs, RecordVerdict& verdict) {
  if (!outputs.creates) return;
  flush_out_stream(*outputs.listing);
  check_listing(verdict);
  if (verdict.outputs.into_listing && outputs.has_listing && outputs.listing->failed &&
      verdict.end == RecordEnd::Accepted) {
    verdict.end = RecordEnd::CannotWrite;
    verdict.failure = {Failure::CannotWrite, outputs.listing_path};
    verdict.suspect = true;
  }
}

}  // namespace

void convert_record(const JobRecord& record, SourceCheck& check, RecordContext& context, RecordOutputs& outputs,
                    RecordVerdict& verdict) {
  convert_record(record, check, context, files_of(verdict.outputs, outputs), outputs, verdict);
}

ColourRules rules_of(const RecordContext& context) {
  ColourRules rules = context.rules;
  rules.palette = context.settings.palette;
  const BackgroundSettings& background = context.settings.background;
  const MachineFormat& format = background.format;
  if (!is_design_format(format)) {
    // The colours its words tell apart; the shades of a machine that
    // writes no colours are the picture's own colours, each one apart.
    // Pixels beyond a palette of 2^BPP entries are found in the tiles.
    rules.colour_mask = format.writes_colours ? kept_colour_bits(format.colours) : 0xFFFFFF;
    rules.own_palette_colours = tile_colours(format.tiles) > 16 ? 256 : 16;
    rules.table_entries = 256;
  }
  // Banks read the whole colour table, each index as drawn; a true-colour
  // picture reaches the record's own refusal rather than a palette's.
  if (several_palettes(background) || background.palette_banks) return rules_for_several_palettes(rules);
  if (background.colour0_given) rules.colour0 = background.colour0;
  return rules;
}

// The way of a record, top-down: its plan, the names it gives C, its files
// made, its source read and its tiles into the sinks, then its outputs
// committed together or taken back, and what it leaves to the next.
RecordVerdict process_record(const JobRecord& record, RecordContext& context, RecordOutputs& outputs) {
  RecordVerdict verdict;
  verdict.outputs = plan_outputs(record, context.settings.background);
  verdict.plan = plan_record(record, max_output_size(verdict.outputs));
  if (names_must_be_c(context.settings)) {
    if (const std::optional<FailureReport> refusal = names_refusal(record, verdict.outputs, context)) {
      return ended(verdict, RecordEnd::NameRefused, *refusal, true);
    }
  }
  // The one look at the source's file this record takes, where its source
  // is in the cache already.
  const platform::PathInfo source_info = platform::path_info(opened_source(record));
  const std::vector<RecordFile> files = files_of(verdict.outputs, outputs);
  const bool has_files = !files.empty();
  if (has_files && context.refused_output != nullptr) {
    return ended(verdict, RecordEnd::CannotCreate, {Failure::CannotCreate, *context.refused_output}, false);
  }
  if (const std::optional<FailureReport> refusal = make_record_files(files, source_info, context.cache, outputs)) {
    return ended(verdict, RecordEnd::CannotCreate, *refusal, false);
  }
  const std::int64_t listing_mark = outputs.creates ? stream_position(*outputs.listing) : 0;
  const Palette palette_before = context.carried.palette;
  mark_tileset(context, verdict.outputs);
  if (!load_and_convert(record, source_info, context, files, outputs, verdict)) {
    finish_files(outputs, files, context.settings.strict, verdict);
    return ended(verdict, RecordEnd::SourceMissing, {Failure::SourceMissing, record.source_path}, false);
  }
  if (verdict.end == RecordEnd::TurnedAway) roll_back(outputs, listing_mark, palette_before, context, verdict);
  // A record's files are judged before they are put in place, so that
  // --strict takes them away without writing through them.
  if (has_files) {
    judge_accepted(record, context, verdict);
    finish_files(outputs, files, context.settings.strict && verdict.suspect, verdict);
  }
  finish_listing(outputs, verdict);
  if (!has_files) judge_accepted(record, context, verdict);
  if (verdict.end != RecordEnd::Accepted) roll_back_tileset(context, verdict.outputs);
  note_listing_record(record, context, outputs, verdict);
  note_shared_record(record, context, verdict);
  return verdict;
}

}  // namespace tileconv
