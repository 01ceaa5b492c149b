#include "command_line.h"

namespace tileconv {
namespace {

struct Parser {
  const std::vector<std::string>& arguments;
  const std::vector<KnownOption>& known_options;
  std::size_t next = 0;
  ArgumentList list;

  bool failed() const { return list.error != ArgumentError::None; }
  void fail(ArgumentError error, const std::string& spelled) {
    if (failed()) return;
    list.error = error;
    list.spelled = spelled;
  }
};

const KnownOption* find_short(const std::vector<KnownOption>& known_options, char name) {
  for (const KnownOption& known : known_options) {
    if (known.short_name != 0 && known.short_name == name) return &known;
  }
  return nullptr;
}

const KnownOption* find_long(const std::vector<KnownOption>& known_options, const std::string& name) {
  for (const KnownOption& known : known_options) {
    if (known.long_name != nullptr && name == known.long_name) return &known;
  }
  return nullptr;
}

// The value written after the option in the next argument.
void take_next_value(Parser& parser, const KnownOption& known, const std::string& spelled) {
  if (parser.next >= parser.arguments.size()) return parser.fail(ArgumentError::MissingValue, spelled);
  parser.list.options.push_back({known.id, parser.arguments[parser.next++]});
}

void long_option(Parser& parser, const std::string& argument) {
  const std::size_t equals = argument.find('=');
  const std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
  const std::string spelled = "--" + name;
  const KnownOption* known = find_long(parser.known_options, name);
  if (known == nullptr) return parser.fail(ArgumentError::UnknownOption, spelled);
  if (!known->takes_value) {
    if (equals != std::string::npos) return parser.fail(ArgumentError::UnexpectedValue, spelled);
    parser.list.options.push_back({known->id, {}});
  } else if (equals != std::string::npos) {
    parser.list.options.push_back({known->id, argument.substr(equals + 1)});
  } else {
    take_next_value(parser, *known, spelled);
  }
}

// A group of short options, "-vh" or "-C DIR" or "-CDIR".
void short_options(Parser& parser, const std::string& argument) {
  for (std::size_t i = 1; i < argument.size() && !parser.failed(); ++i) {
    const std::string spelled = {'-', argument[i]};
    const KnownOption* known = find_short(parser.known_options, argument[i]);
    if (known == nullptr) return parser.fail(ArgumentError::UnknownOption, spelled);
    if (!known->takes_value) {
      parser.list.options.push_back({known->id, {}});
    } else if (i + 1 < argument.size()) {
      parser.list.options.push_back({known->id, argument.substr(i + 1)});
      return;
    } else {
      return take_next_value(parser, *known, spelled);
    }
  }
}

// "-8": a negative number, never a group of short options.
bool is_negative_number(const std::string& argument) {
  return argument.size() > 1 && argument[0] == '-' && argument[1] >= '0' && argument[1] <= '9';
}

void positional_argument(Parser& parser, Positional positional, const std::string& argument) {
  if (positional == Positional::Refused) return parser.fail(ArgumentError::UnexpectedArgument, argument);
  parser.list.positional.push_back(argument);
}

}  // namespace

ArgumentList parse_arguments(const std::vector<std::string>& arguments, const std::vector<KnownOption>& known_options,
                             Positional positional) {
  Parser parser{arguments, known_options, 0, {}};
  while (parser.next < arguments.size() && !parser.failed()) {
    const std::string& argument = arguments[parser.next++];
    if (argument == "--") {  // the end of the options
      while (parser.next < arguments.size() && !parser.failed()) {
        positional_argument(parser, positional, arguments[parser.next++]);
      }
    } else if (positional == Positional::Fields && is_negative_number(argument)) {
      positional_argument(parser, positional, argument);
    } else if (argument.size() > 2 && argument.compare(0, 2, "--") == 0) {
      long_option(parser, argument);
    } else if (argument.size() > 1 && argument[0] == '-') {
      short_options(parser, argument);
    } else {
      positional_argument(parser, positional, argument);
    }
  }
  return parser.list;
}

std::string quoted(const std::string& text, Quoting quoting) {
  // An empty value is shown as '' even bare: a message cannot show nothing.
  return quoting == Quoting::Quoted || text.empty() ? "'" + text + "'" : text;
}

std::string option_named(const std::string& option, Quoting quoting) {
  return quoting == Quoting::Quoted ? "option '" + option + "'" : option;
}

std::string argument_error_text(const ArgumentList& list, Quoting quoting) {
  switch (list.error) {
    case ArgumentError::UnknownOption:
      return "unknown option " + quoted(list.spelled, quoting);
    case ArgumentError::MissingValue:
      return option_named(list.spelled, quoting) + " needs a value";
    case ArgumentError::UnexpectedValue:
      return option_named(list.spelled, quoting) + " takes no value";
    case ArgumentError::UnexpectedArgument:
    case ArgumentError::None:
      break;
  }
  return "";
}

}  // namespace tileconv
