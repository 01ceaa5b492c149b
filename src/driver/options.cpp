#include "driver/options.h"

namespace tileconv {
namespace {

struct Parser {
  explicit Parser(const std::vector<std::string>& all) : arguments(all) {}

  const std::vector<std::string>& arguments;
  std::size_t next = 0;
  ParsedOptions result;

  bool failed() const { return !result.error.empty(); }
  void fail(const std::string& error) {
    if (!failed()) result.error = error;
  }
};

bool set_form(Parser& parser, const std::string& value) {
  Options& options = parser.result.options;
  if (value == "sjis") {
    options.form = MessageForm::ShiftJis;
  } else if (value == "utf8") {
    options.form = MessageForm::Utf8;
  } else if (value == "en") {
    options.form = MessageForm::English;
  } else {
    parser.fail("unknown message form '" + value + "' (sjis, utf8 or en)");
    return false;
  }
  return true;
}

// Stores the value of an option that takes one: -C, -f, --messages.
void set_value(Parser& parser, const std::string& name, const std::string& value) {
  Options& options = parser.result.options;
  if (name == "C" || name == "directory") {
    options.directories.push_back(value);
  } else if (name == "f" || name == "file") {
    options.job_list = value;
  } else {
    set_form(parser, value);
  }
}

// The value written after the option in the next argument.
bool take_value(Parser& parser, const std::string& spelled, std::string& value) {
  if (parser.next >= parser.arguments.size()) {
    parser.fail("option '" + spelled + "' needs a value");
    return false;
  }
  value = parser.arguments[parser.next++];
  return true;
}

void set_flag(Parser& parser, const std::string& name) {
  Options& options = parser.result.options;
  if (name == "h" || name == "help") options.help = true;
  if (name == "v" || name == "verbose") options.verbose = true;
  if (name == "strict") options.strict = true;
  if (name == "version") options.version = true;
}

void long_option(Parser& parser, const std::string& argument) {
  const std::size_t equals = argument.find('=');
  const std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
  const std::string spelled = "--" + name;
  if (name == "directory" || name == "file" || name == "messages") {
    std::string value;
    if (equals != std::string::npos) {
      set_value(parser, name, argument.substr(equals + 1));
    } else if (take_value(parser, spelled, value)) {
      set_value(parser, name, value);
    }
  } else if (name == "help" || name == "verbose" || name == "strict" || name == "version") {
    if (equals != std::string::npos) parser.fail("option '" + spelled + "' takes no value");
    set_flag(parser, name);
  } else {
    parser.fail("unknown option '" + spelled + "'");
  }
}

// A group of short options, "-vh" or "-C DIR" or "-CDIR".
void short_options(Parser& parser, const std::string& argument) {
  for (std::size_t i = 1; i < argument.size() && !parser.failed(); ++i) {
    const std::string name(1, argument[i]);
    if (name == "C" || name == "f") {
      std::string value = argument.substr(i + 1);
      if (!value.empty() || take_value(parser, "-" + name, value)) set_value(parser, name, value);
      return;
    }
    if (name == "h" || name == "v") {
      set_flag(parser, name);
    } else {
      parser.fail("unknown option '-" + name + "'");
    }
  }
}

}  // namespace

ParsedOptions parse_options(const std::vector<std::string>& arguments) {
  Parser parser(arguments);
  while (parser.next < arguments.size() && !parser.failed()) {
    const std::string& argument = arguments[parser.next++];
    if (argument == "--") {  // the end of the options; no other arguments follow
      if (parser.next < arguments.size()) parser.fail("unexpected argument '" + arguments[parser.next] + "'");
      break;
    }
    if (argument.size() > 2 && argument.compare(0, 2, "--") == 0) {
      long_option(parser, argument);
    } else if (argument.size() > 1 && argument[0] == '-') {
      short_options(parser, argument);
    } else {
      parser.fail("unexpected argument '" + argument + "'");
    }
  }
  parser.result.ok = !parser.failed();
  return parser.result;
}

std::string usage_text() {
  return "usage: tileconv [OPTION]...\n"
         "\n"
         "Converts the regions that the job list (format.txt) names into 8x8 tiles\n"
         "of 4 bits per pixel and a palette of 16 colours: C arrays appended to\n"
         "output.txt, or an FR file per record. Without options it reads format.txt\n"
         "in the current directory and prints its messages in Shift_JIS.\n"
         "\n"
         "options:\n"
         "  -C, --directory=DIR  run in DIR, as if started there (before anything else)\n"
         "  -f, --file=FILE      read the job list from FILE instead of format.txt\n"
         "      --messages=FORM  messages as sjis (Shift_JIS, the default), utf8 (the\n"
         "                       same Japanese text in UTF-8) or en (English)\n"
         "  -v, --verbose        one line per record on standard error\n"
         "      --strict         exit status 1 when a record was turned away, was a\n"
         "                       1-bit picture or held pixel indices of 16 and more\n"
         "  -h, --help           show this text and exit\n"
         "      --version        show the version and exit\n"
         "\n"
         "exit status: 0 after a complete run; 1 with --strict as above; 2 for a bad\n"
         "command line; 27 without a job list; 255 (-1) when a source is missing, a\n"
         "record is incomplete or an output file cannot be created or written.\n";
}

}  // namespace tileconv
