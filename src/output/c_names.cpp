#include "output/c_names.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>

namespace tileconv {
namespace {

// The keywords of C17 and C23 and of C++20, alternative tokens included.
constexpr std::string_view kKeywords[] = {
    "_Alignas", "_Alignof", "_Atomic", "_BitInt", "_Bool", "_Complex", "_Decimal128", "_Decimal32", "_Decimal64",
    "_Generic", "_Imaginary", "_Noreturn", "_Static_assert", "_Thread_local", "alignas", "alignof", "and",
    "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch", "char", "char16_t", "char32_t",
    "char8_t", "class", "co_await", "co_return", "co_yield", "compl", "concept", "const", "const_cast", "consteval",
    "constexpr", "constinit", "continue", "decltype", "default", "delete", "do", "double", "dynamic_cast", "else",
    "enum", "explicit", "export", "extern", "false", "float", "for", "friend", "goto", "if", "inline", "int",
    "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq", "nullptr", "operator", "or", "or_eq",
    "private", "protected", "public", "register", "reinterpret_cast", "requires", "restrict", "return", "short",
    "signed", "sizeof", "static", "static_assert", "static_cast", "struct", "switch", "template", "this",
    "thread_local", "throw", "true", "try", "typedef", "typeid", "typename", "typeof", "typeof_unqual", "union",
    "unsigned", "using", "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq"};

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

}  // namespace

bool is_c_identifier(const std::string& name) {
  if (name.empty() || !is_letter(name[0])) return false;
  return std::all_of(name.begin(), name.end(), [](char c) { return is_letter(c) || (c >= '0' && c <= '9'); });
}

bool is_c_or_cpp_keyword(const std::string& name) {
  return std::find(std::begin(kKeywords), std::end(kKeywords), name) != std::end(kKeywords);
}

namespace {

std::vector<std::string> names_of(const std::string& target, bool header) {
  std::vector<std::string> names = {target, "pal_" + target};
  if (header) {
    names.push_back(target + "_TILES");
    names.push_back(target + "_WORDS");
  }
  return names;
}

}  // namespace

std::optional<NameProblem> ArrayNames::check(const std::string& target, bool header, std::string& clash) const {
  if (!is_c_identifier(target)) return NameProblem::NotIdentifier;
  if (is_c_or_cpp_keyword(target)) return NameProblem::Keyword;
  for (const std::string& name : names_of(target, header)) {
    if (taken_.count(name) != 0) {
      clash = name;
      return NameProblem::Taken;
    }
  }
  return std::nullopt;
}

void ArrayNames::take(const std::string& target, bool header) {
  for (std::string& name : names_of(target, header)) taken_.insert(std::move(name));
}

}  // namespace tileconv
