// The names a listing gives C: each listing record's arrays, pal_NAME and
// NAME, and with a header NAME_TILES and NAME_WORDS. In the const style or
// with a header every one must be a C identifier that is no C or C++
// keyword, and none may be taken twice in a run.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "failure.h"

namespace tileconv {

bool is_c_identifier(const std::string& name);
bool is_c_or_cpp_keyword(const std::string& name);

class ArrayNames {
 public:
  // Why `target` cannot name its arrays (and defines, with a header), with
  // the name taken before in `clash`; nothing where it can.
  std::optional<NameProblem> check(const std::string& target, bool header, std::string& clash) const;

  // Takes those names.
  void take(const std::string& target, bool header);

 private:
  std::set<std::string> taken_;
};

}  // namespace tileconv
