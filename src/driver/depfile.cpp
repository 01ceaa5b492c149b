#include "driver/depfile.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform.h"

namespace tileconv {
namespace {

// Ninja ends a path at each of these, make takes ';' for a recipe, '=' for a
// variable, '%' for a pattern, '*' and '?' for a wildcard and '|' for
// order-only prerequisites; no escape makes both read them as written.
constexpr std::string_view kMisreadCharacters = "\"&'*;<=>?^`|%";

// The escapes after which a backslash of the path's own is read otherwise:
// make reads "\\#" as a backslash and a comment and "\\:" as a backslash and
// the rule's colon, Ninja "\$$" as two paths.
constexpr std::string_view kEscapedAfterBackslash = "#:$";

// make's directives: a first output named so, with more outputs after it,
// is read as the directive ("include t.fr: ..." includes t.fr), and
// "define:" and "undefine:" begin a definition.
constexpr std::array<std::string_view, 16> kDirectives = {
    "define", "undefine", "ifdef", "ifndef",  "ifeq",     "ifneq", "else",  "endif",
    "include", "-include", "sinclude", "load", "-load", "export", "unexport", "vpath",
};

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

// The first character that is read otherwise wherever it stands: a control
// byte, one of kMisreadCharacters, a '[' that a ']' follows (make's
// wildcard), or one that follows a backslash of the path.
PathProblem misread_character(const std::string& path) {
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    if (is_control(static_cast<unsigned char>(c)) || kMisreadCharacters.find(c) != std::string_view::npos ||
        (c == '[' && path.find(']', i + 1) != std::string::npos)) {
      return {DepfileProblem::Character, c};
    }
    if (c == '\\' && i + 1 < path.size() && kEscapedAfterBackslash.find(path[i + 1]) != std::string_view::npos) {
      return {DepfileProblem::BackslashBefore, path[i + 1]};
    }
  }
  return {};
}

// The path as make names the file: without a leading "./" (and the slashes
// after it), which make drops.
std::string_view as_make_names_it(std::string_view path) {
  while (path.size() > 2 && path.substr(0, 2) == "./") {
    path.remove_prefix(2);
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  }
  return path;
}

// The colon of a drive letter, "C:\\" or "C:/", stays as gcc writes it on
// Windows, where make and Ninja read it so and CMake's own reader of
// depfiles takes "\\:" for "/:".
bool is_drive_colon(const std::string& path, std::size_t i) {
  if (!platform::kDriveLetters || i != 1 || path.size() < 3 || (path[2] != '\\' && path[2] != '/')) return false;
  const char letter = path[0];
  return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
}

}  // namespace

std::string make_escaped(const std::string& path) {
  std::string out;
  std::size_t backslashes = 0;  // right before the current byte
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    if (c == ' ' || c == '\t') {
      out.append(backslashes + 1, '\\');  // each one before a space doubled, then the space's own
    } else if (c == '#' || (c == ':' && !is_drive_colon(path, i))) {
      out += '\\';
    } else if (c == '$') {
      out += '$';
    }
    out += c;
    backslashes = c == '\\' ? backslashes + 1 : 0;
  }
  return out;
}

PathProblem depfile_problem(const std::string& path) {
  if (path.find_first_of("\n\r") != std::string::npos) return {DepfileProblem::LineEnd, '\0'};
  const PathProblem character = misread_character(path);
  if (character.problem != DepfileProblem::None) return character;
  if (path.empty()) return {};
  // make drops a final space however escaped; Ninja reads "\:" before a
  // space or a line end as a backslash and the end of a target; a ')' ends
  // one of make's archive members, also one whose '(' is in an earlier path.
  const char last = path.back();
  if (last == '\\') return {DepfileProblem::FinalBackslash, last};
  if (last == ' ' || last == ':' || last == ')') return {DepfileProblem::FinalCharacter, last};
  const std::string_view name = as_make_names_it(path);
  if (name.empty()) return {};
  if (name.front() == '~') return {DepfileProblem::LeadingTilde, '~'};
  // Whatever suffixes the makefile declares: ".c" is one of make's own.
  if (name.front() == '.' && name.find('/') == std::string_view::npos) return {DepfileProblem::DotName, '.'};
  if (std::find(kDirectives.begin(), kDirectives.end(), name) != kDirectives.end()) {
    return {DepfileProblem::Directive, '\0'};
  }
  return {};
}

std::string dependency_rules(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs) {
  std::string rules;
  if (!outputs.empty()) {
    for (std::size_t i = 0; i < outputs.size(); ++i) {
      if (i != 0) rules += ' ';
      rules += make_escaped(outputs[i]);
    }
    rules += ':';
    for (const std::string& input : inputs) {
      rules += ' ';
      rules += make_escaped(input);
    }
    rules += '\n';
  }
  for (const std::string& input : inputs) {
    rules += make_escaped(input);
    rules += ":\n";
  }
  return rules;
}

}  // namespace tileconv
