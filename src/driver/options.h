// The command line: `tileconv [OPTION]... [SOURCE MODE X Y W H TARGET |
// SOURCE TARGET]`. Without options the program does what it always did: the
// job list format.txt in the current directory, the listing output.txt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "messages.h"
#include "output/output_modes.h"
#include "records/background_settings.h"
#include "records/cache_budget.h"

namespace tileconv {

struct Options {
  std::vector<std::string> directories;  // -C, each relative to the one before
  std::string job_list = "format.txt";   // -f; "-" for standard input
  bool job_list_chosen = false;
  std::string listing = "output.txt";    // -o
  bool listing_chosen = false;
  std::string depfile;                   // --depfile: empty for none
  ListingStyle listing_style = ListingStyle::Short;  // --c-style
  std::string header;                    // --header: empty for none
  // A record on the command line instead of a job list: its seven fields, or
  // its source and target.
  std::vector<std::string> record;
  std::string palette;                   // --palette: empty for none
  // --sources-from: where the job list's sources and palette files are
  // read from; empty for the working directory.
  std::string sources_from;
  std::int64_t cache_bytes = kDefaultCacheBytes;  // --cache-size, in bytes
  MessageForm form = MessageForm::ShiftJis;
  bool form_chosen = false;  // by --messages; else the system's form is taken
  bool verbose = false;
  bool strict = false;
  BackgroundSettings background;  // --tiles, --blank, --map-entry, --tile-base, --palette-base
  // --list-outputs: print the files the run would write, one a line, and
  // write none, so that a build tool can learn them before any run.
  bool list_outputs = false;
  bool help = false;
  bool version = false;
};

struct ParsedOptions {
  bool ok = false;
  Options options;
  std::string error;  // one line, without its end, when not ok
};

// The arguments after the program's name.
ParsedOptions parse_options(const std::vector<std::string>& arguments);

// The usage text of --help, in ASCII, lines ending in "\n".
std::string usage_text();

}  // namespace tileconv
