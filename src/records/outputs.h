// Opening and finishing the run's output files so that they never destroy an
// input, never write through a file someone else planted, and a killed run
// leaves nothing that looks whole but is not.
#pragma once

#include <string>
#include <vector>

#include "output/out_stream.h"
#include "platform.h"
#include "records/source_cache.h"

namespace tileconv {

// The files an output must never be: the job list, the listing, the palette
// file, and every source the run names; and the place of the source that
// names no file yet, which an output would make.
struct Inputs {
  bool job_list_known = false;
  platform::FileIdentity job_list;
  bool listing_known = false;
  platform::FileIdentity listing;
  const SourceUses* sources = nullptr;
  std::string missing_source;  // place_of that source; empty for none
  bool palette_known = false;  // the --palette file
  platform::FileIdentity palette;
  std::vector<platform::FileIdentity> record_palettes;  // of the job list's palette= options
};

// Where `path` puts a file: its directory's identity and its last part (in
// lower case where the system ignores case), or where the directory does not
// exist the path itself; two names of one place give the same text.
std::string place_of(const std::string& path);

// Two paths that name one place, by place_of.
bool same_place(const std::string& a, const std::string& b);

// `path` would be, or would make, a file the run reads.
bool is_an_input(const std::string& path, const platform::PathInfo& info, const Inputs& inputs);

// Opens output.txt without emptying it, takes an exclusive lock on it (a
// second run in the same directory waits here), and then empties it in
// place. False, with nothing emptied, when it cannot be created: it is not a
// regular file or the null device, or it is the job list or a source. On the
// null device a record's text is never cut back: it is gone already.
bool open_listing(const std::string& path, Inputs& inputs, OutStream& stream);

// One record's FR file. Its data go to a temporary file beside the target,
// which replaces the target once the record's result is known: complete,
// or emptied for a record that is taken back or ends the run. Until then
// the target keeps what it held, so that a killed run leaves the old file
// or the new one; a rename leaves other names of the old file, hard links,
// their data. The null device is written in place.
struct FrOutput {
  OutStream stream;
  std::string target;             // as the job list names it
  platform::PathInfo target_info;  // as the record found it
  std::string final_path;         // the file the target names, links followed
  std::string temporary_path;
  bool in_place = false;
};

// Takes the record's target, and what it is before the record replaces it.
void look_at_fr_target(const std::string& target, FrOutput& output);

// The target is one that open_fr_output refuses before it creates anything:
// not a regular file or the null device, read-only, the source, the listing
// or another input of the run. Looks at the disk alone, so that tileview
// finds the refusal that tileconv found.
bool fr_target_refused(const FrOutput& output, const platform::PathInfo& source, const Inputs& inputs);

// Then makes its temporary file. False, with nothing created or emptied,
// when the target cannot be created: it is not a regular file or the null
// device, it is read-only, it is an input of the run or the listing, its
// temporary file cannot be created, or it could not be replaced (another
// user's file in a sticky directory). `source` is what path_info tells of
// the record's source.
bool open_fr_output(const platform::PathInfo& source, const Inputs& inputs, FrOutput& output);

// Closes the temporary file and moves it over the target; false when a write,
// the close or the move failed, in which case the temporary file is removed
// and the target emptied. Does nothing when no FR file is open.
bool finish_fr_output(FrOutput& output);

// Removes the temporary file of a record that wrote nothing, or whose
// writing is rolled back, and empties the target.
void abandon_fr_output(FrOutput& output);

bool is_open(const FrOutput& output);

// The steps by which the files of a record that writes several (an FR file
// or tileset, its map, its palettes) replace their old ones together: each
// closed first, and only when every one is whole, each renamed in turn.

// Closes the temporary file; false when a write or the close failed. The
// target is not touched yet.
bool close_fr_output(FrOutput& output);

// Moves the closed temporary file over the target; false, with the
// temporary file removed and the target as it was, when it cannot.
bool rename_fr_output(FrOutput& output);

// Removes the temporary file and leaves the target as it was.
void discard_fr_output(FrOutput& output);

// A write that fails no longer gives up the old file first: where a record
// writes several files, its old ones stay whole until all its new ones are.
void keep_old_file_on_failure(FrOutput& output);

// Writes `bytes` as the whole file `path`, through a temporary file beside
// it that replaces it, as an FR file is written; false, with nothing
// touched, where it cannot be, or `path` is one of the inputs. A regular
// file that holds exactly `bytes` already is left as it is, its date too.
bool write_whole_file(const std::string& path, const std::string& bytes, const Inputs& inputs);

// The files a record writes, which the caller owns and passes in. tileconv
// creates them; tileview's look (`creates` false) creates, writes and
// removes nothing, but finds out from the disk what tileconv found of them.
struct RecordOutputs {
  bool creates = true;
  const Inputs* inputs = nullptr;
  bool has_listing = false;      // the run has a listing to write to
  OutStream* listing = nullptr;  // that listing, where `creates`
  std::string listing_path;      // as the messages name it
  FrOutput fr;                   // the current record's FR output
  FrOutput map;                  // an FR record's map, where it writes each tile once, or its palette map
  FrOutput palettes;             // an FR record's palettes, where its tiles take several
};

}  // namespace tileconv
