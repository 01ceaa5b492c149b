// The dependency file of --depfile, in the form make reads (and Ninja, and
// gcc -MD -MP writes): one rule, every output depending on every input, then
// an empty rule for each input, so that a source deleted since does not stop
// make.
#pragma once

#include <string>
#include <vector>

namespace tileconv {

// A path as make and Ninja read it in a rule: a space (and the backslashes
// before it) and '#' escaped with a backslash, '$' doubled.
std::string make_escaped(const std::string& path);

// The rules, lines ending in LF; no first rule where there is no output.
std::string dependency_rules(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs);

}  // namespace tileconv
