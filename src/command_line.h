// The command lines of tileconv and tileview, taken apart the same way:
// short options (grouped, "-vh"; a value attached or next, "-fFILE",
// "-f FILE"), long options ("--file=FILE", "--file FILE"), and "--" for the
// end of the options. Each program says which options it has and what an
// error reads like.
#pragma once

#include <string>
#include <vector>

namespace tileconv {

struct KnownOption {
  int id = 0;
  char short_name = 0;              // 0: none
  const char* long_name = nullptr;  // null: none
  bool takes_value = false;
};

enum class ArgumentError { None, UnknownOption, MissingValue, UnexpectedValue, UnexpectedArgument };

// What to do with arguments that are not options.
enum class Positional {
  Refused,  // the first one is an error
  Anywhere,  // kept, wherever they stand among the options
  // Kept wherever they stand, as GNU getopt permutes them, and so is an
  // argument of '-' and a digit: a record's fields hold negative numbers.
  Fields,
};

struct ParsedOption {
  int id = 0;
  std::string value;
};

struct ArgumentList {
  std::vector<ParsedOption> options;  // in the order given, up to an error
  std::vector<std::string> positional;
  ArgumentError error = ArgumentError::None;
  std::string spelled;  // the option ("-x", "--name") or the argument the error is about
};

ArgumentList parse_arguments(const std::vector<std::string>& arguments, const std::vector<KnownOption>& known_options,
                             Positional positional);

// How a program names things in its messages: tileconv quotes them and says
// "option" ("unknown option '-x'", "option '-o' needs a value"), tileview
// does neither ("unknown option -x", "-o needs a value").
enum class Quoting { Quoted, Bare };

std::string quoted(const std::string& text, Quoting quoting);
std::string option_named(const std::string& option, Quoting quoting);

// The error of `list` as a line without its end; "" for none, and for an
// unexpected argument, which each program words itself.
std::string argument_error_text(const ArgumentList& list, Quoting quoting);

}  // namespace tileconv
