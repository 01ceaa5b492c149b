#include "driver/depfile.h"

namespace tileconv {

std::string make_escaped(const std::string& path) {
  std::string out;
  std::size_t backslashes = 0;  // right before the current byte
  for (const char c : path) {
    if (c == ' ' || c == '\t') {
      out.append(backslashes + 1, '\\');  // each one before a space doubled, then the space's own
    } else if (c == '#') {
      out += '\\';
    } else if (c == '$') {
      out += '$';
    }
    out += c;
    backslashes = c == '\\' ? backslashes + 1 : 0;
  }
  return out;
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
