// The options of a job list's run, which tileconv and tileview --jobs both
// take: where the run is, what it reads and writes, and what changes the
// verdict on a record. Their table and the checks of their values are here;
// each program words the errors in its own way.
#pragma once

#include <string>
#include <vector>

#include "command_line.h"
#include "listing_style.h"

namespace tileconv {

// The most keys of a record that the command line gives as --KEY=VALUE
// (records/option_keys.h, which checks that its keys fit).
constexpr int kMostKeyOptions = 64;

// The ids of the options below; a program numbers its own from
// kFirstProgramOption on.
enum JobOptionId {
  kDirectoryOption, kFileOption, kListingOption, kPaletteOption, kStrictOption, kCStyleOption, kHeaderOption,
  kSourcesFromOption,
  // A key of a record's background given as --KEY=VALUE: this and the
  // key's number.
  kFirstKeyOption,
  kFirstProgramOption = kFirstKeyOption + kMostKeyOptions
};

// -C/--directory, -f/--file, -o/--listing, --palette, --strict, --c-style,
// --header and --sources-from. Both programs take the keys of a record's
// background besides (--tiles and the rest), which the records' layer
// names and reads (records/record_options.h).
extern const std::vector<KnownOption> kJobOptions;

bool is_job_option(int id);

// The options of a background record, whose values the records' layer
// reads (take_background_option).
bool is_background_option(int id);

struct JobOptions {
  std::vector<std::string> directories;  // -C, each relative to the one before
  std::string job_list = "format.txt";   // -f; "-" for standard input
  bool job_list_chosen = false;
  std::string listing = "output.txt";    // -o
  bool listing_chosen = false;
  std::string palette;                   // --palette: empty for none
  bool strict = false;
  ListingStyle listing_style = ListingStyle::Short;  // --c-style
  std::string header;                    // --header: empty for none
  // --sources-from: the directory the job list's sources and its records'
  // palette files are read from; empty for the working directory.
  std::string sources_from;
};

enum class ValueProblem { None, NoFile, NoDirectory, UnknownCStyle };

// A value an option cannot take: `option` as the messages name it ("-o",
// "--header"), whichever of its names was given.
struct ValueError {
  ValueProblem problem = ValueProblem::None;
  std::string option;
  std::string value;
};

// Takes one of kJobOptions into `options`; false, with `error`, for a value
// it cannot take: an empty file name for -o, --palette or --header (an
// empty -f is a job list that is not found), an empty directory for
// --sources-from, or a C style other than short and const.
bool take_job_option(JobOptions& options, const ParsedOption& option, ValueError& error);

// The error for an empty file name, for the programs' other file options.
ValueError no_file(const std::string& option);

// tileconv "option '-o' needs a file", tileview "-o needs a file".
std::string value_error_text(const ValueError& error, Quoting quoting);

}  // namespace tileconv
