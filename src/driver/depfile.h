// The dependency file of --depfile, in the form make reads (and Ninja, and
// gcc -MD -MP writes): one rule, every output depending on every input, then
// an empty rule for each input, so that a source deleted since does not stop
// make.
#pragma once

#include <string>
#include <vector>

#include "failure.h"

namespace tileconv {

// A path as make and Ninja read it in a rule: a space or a tab (and the
// backslashes before it) and '#' escaped with a backslash, '$' doubled, as
// gcc writes them, and ':' escaped with a backslash, which both read (but
// for the colon of a drive letter on Windows, which gcc leaves as it is).
std::string make_escaped(const std::string& path);

// Why a path, escaped so, would not be read back as written by make 4.3 or
// Ninja 1.11, and the character it is about; DepfileProblem::None for a
// path that is.
struct PathProblem {
  DepfileProblem problem = DepfileProblem::None;
  char character = '\0';
};
PathProblem depfile_problem(const std::string& path);

// The rules, lines ending in LF; no first rule where there is no output.
std::string dependency_rules(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs);

}  // namespace tileconv
