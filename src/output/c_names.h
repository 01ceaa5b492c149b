// The names a listing gives C: each listing record's arrays, pal_NAME and
// NAME, and with a header NAME_TILES and NAME_WORDS. In the const style or
// with a header every one must be a C identifier that is no C or C++
// keyword, no macro the compilers predefine, no name they keep for
// themselves and, with a header, not its include guard; and none may be
// taken twice in a run.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "failure.h"

namespace tileconv {

bool is_c_identifier(const std::string& name);
bool is_c_or_cpp_keyword(const std::string& name);

// A macro that C17, C23 or C++20 predefines, conditional ones included, or
// one that gcc or g++ predefines in its default mode on some system.
bool is_predefined_macro(const std::string& name);

// Two underscores anywhere (C++), or an underscore and a capital first (C
// and C++): the implementation's, for any use.
bool is_reserved_name(const std::string& name);

// "sprites.h" gives SPRITES_H: the file's name, letters and digits in upper
// case, everything else '_', after a letter.
std::string include_guard_of(const std::string& header_path);

class ArrayNames {
 public:
  ArrayNames() = default;
  // With a header: its guard is refused too, and the lengths' names are given.
  explicit ArrayNames(std::string header_guard);

  // Why `target` cannot name its arrays (and defines, with a header), with
  // in `name` the name taken before, or another of the target's names
  // that is refused (left alone where the target itself is); nothing where
  // it can.
  std::optional<NameProblem> check(const std::string& target, std::string& name) const;


  // Takes those names.
  void take(const std::string& target);

  // The same of one array's name alone (a background's map), which gives
  // no other names.
  std::optional<NameProblem> check_name(const std::string& array, std::string& name) const;
  void take_name(const std::string& array);

 private:
  std::vector<std::string> names_of(const std::string& target) const;
  std::optional<NameProblem> problem_of(const std::string& name) const;

  bool header_ = false;
  std::string header_guard_;
  std::set<std::string> taken_;
};

}  // namespace tileconv
