#include "output/c_names.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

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

// The macros C17 and C23 (6.10.8, 6.10.10) and C++20 ([cpp.predefined])
// predefine, those an implementation may define included, and the names
// #ifdef takes as defined (__has_include and its kin). Every one is a
// reserved name too; the list lets the message say what it is.
constexpr std::string_view kStandardMacros[] = {
    "__DATE__", "__FILE__", "__LINE__", "__STDC__", "__STDC_HOSTED__", "__STDC_VERSION__", "__TIME__",
    "__STDC_ISO_10646__", "__STDC_MB_MIGHT_NEQ_WC__", "__STDC_UTF_16__", "__STDC_UTF_32__",
    "__STDC_ANALYZABLE__", "__STDC_IEC_559__", "__STDC_IEC_559_COMPLEX__", "__STDC_LIB_EXT1__",
    "__STDC_NO_ATOMICS__", "__STDC_NO_COMPLEX__", "__STDC_NO_THREADS__", "__STDC_NO_VLA__",
    "__STDC_EMBED_NOT_FOUND__", "__STDC_EMBED_FOUND__", "__STDC_EMBED_EMPTY__", "__STDC_IEC_60559_BFP__",
    "__STDC_IEC_60559_DFP__", "__STDC_IEC_60559_COMPLEX__", "__STDC_IEC_60559_TYPES__", "__has_include",
    "__has_embed", "__has_c_attribute", "__cplusplus", "__STDCPP_DEFAULT_NEW_ALIGNMENT__",
    "__STDCPP_STRICT_POINTER_SAFETY__", "__STDCPP_THREADS__", "__has_cpp_attribute",
    "__cpp_aggregate_bases", "__cpp_aggregate_nsdmi", "__cpp_aggregate_paren_init", "__cpp_alias_templates",
    "__cpp_aligned_new", "__cpp_attributes", "__cpp_binary_literals", "__cpp_capture_star_this",
    "__cpp_char8_t", "__cpp_concepts", "__cpp_conditional_explicit", "__cpp_constexpr",
    "__cpp_constexpr_dynamic_alloc", "__cpp_constexpr_in_decltype", "__cpp_consteval", "__cpp_constinit",
    "__cpp_decltype", "__cpp_decltype_auto", "__cpp_deduction_guides", "__cpp_delegating_constructors",
    "__cpp_designated_initializers", "__cpp_enumerator_attributes", "__cpp_fold_expressions",
    "__cpp_generic_lambdas", "__cpp_guaranteed_copy_elision", "__cpp_hex_float", "__cpp_if_constexpr",
    "__cpp_impl_coroutine", "__cpp_impl_destroying_delete", "__cpp_impl_three_way_comparison",
    "__cpp_inheriting_constructors", "__cpp_init_captures", "__cpp_initializer_lists",
    "__cpp_inline_variables", "__cpp_lambdas", "__cpp_modules", "__cpp_namespace_attributes",
    "__cpp_noexcept_function_type", "__cpp_nontype_template_args", "__cpp_nontype_template_parameter_auto",
    "__cpp_nsdmi", "__cpp_range_based_for", "__cpp_raw_strings", "__cpp_ref_qualifiers",
    "__cpp_return_type_deduction", "__cpp_rvalue_references", "__cpp_sized_deallocation",
    "__cpp_static_assert", "__cpp_structured_bindings", "__cpp_template_template_args",
    "__cpp_threadsafe_static_init", "__cpp_unicode_characters", "__cpp_unicode_literals",
    "__cpp_user_defined_literals", "__cpp_using_enum", "__cpp_variable_templates", "__cpp_variadic_templates",
    "__cpp_variadic_using"};

// What gcc and g++ predefine in their default (GNU) modes that is no
// reserved name, so that `gcc -std=c99` takes it and plain `gcc` does not
// (`gcc -dM -E - </dev/null` lists them): GNU/Linux and the other Unix systems, 32-bit x86, Solaris and SPARC,
// 32-bit PowerPC, MIPS, and MinGW.
constexpr std::string_view kCompilerMacros[] = {
    "unix", "linux", "i386", "sun", "sparc", "PPC", "powerpc", "mips", "MIPSEB", "MIPSEL", "R3000", "R4000",
    "LANGUAGE_C", "WIN32", "WIN64", "WINNT", "_cdecl", "_fastcall", "_stdcall", "_thiscall"};

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

template <std::size_t N>
bool is_among(const std::string& name, const std::string_view (&names)[N]) {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

}  // namespace

bool is_c_identifier(const std::string& name) {
  if (name.empty() || !is_letter(name[0])) return false;
  return std::all_of(name.begin(), name.end(), [](char c) { return is_letter(c) || (c >= '0' && c <= '9'); });
}

bool is_c_or_cpp_keyword(const std::string& name) { return is_among(name, kKeywords); }

bool is_predefined_macro(const std::string& name) {
  return is_among(name, kStandardMacros) || is_among(name, kCompilerMacros);
}

bool is_reserved_name(const std::string& name) {
  if (name.find("__") != std::string::npos) return true;
  return name.size() >= 2 && name[0] == '_' && name[1] >= 'A' && name[1] <= 'Z';
}

std::string include_guard_of(const std::string& header_path) {
  const std::size_t slash = header_path.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? header_path : header_path.substr(slash + 1);
  std::string guard;
  for (const char c : name) {
    if (c >= 'a' && c <= 'z') {
      guard += static_cast<char>(c - 'a' + 'A');
    } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      guard += c;
    } else {
      guard += '_';
    }
  }
  if (guard.empty() || !(guard[0] >= 'A' && guard[0] <= 'Z')) guard = "TILES_" + guard;
  return guard;
}

ArrayNames::ArrayNames(std::string header_guard) : header_(true), header_guard_(std::move(header_guard)) {}

std::vector<std::string> ArrayNames::names_of(const std::string& target) const {
  std::vector<std::string> names = {target, "pal_" + target};
  if (header_) {
    names.push_back(target + "_TILES");
    names.push_back(target + "_WORDS");
  }
  return names;
}

std::optional<NameProblem> ArrayNames::problem_of(const std::string& name) const {
  if (header_ && name == header_guard_) return NameProblem::IncludeGuard;
  if (is_predefined_macro(name)) return NameProblem::PredefinedMacro;
  if (is_reserved_name(name)) return NameProblem::Reserved;
  if (taken_.count(name) != 0) return NameProblem::Taken;
  return std::nullopt;
}

// The joins make names of their own: `_x` gives pal__x, and with a header
// `x_` gives x__TILES, both reserved in C++.
std::optional<NameProblem> ArrayNames::check(const std::string& target, std::string& name) const {
  if (!is_c_identifier(target)) return NameProblem::NotIdentifier;
  if (is_c_or_cpp_keyword(target)) return NameProblem::Keyword;
  for (const std::string& given : names_of(target)) {
    const std::optional<NameProblem> problem = problem_of(given);
    if (!problem) continue;
    if (*problem == NameProblem::Taken || given != target) name = given;
    return problem;
  }
  return std::nullopt;
}

std::optional<NameProblem> ArrayNames::check_name(const std::string& array, std::string& name) const {
  if (!is_c_identifier(array)) return NameProblem::NotIdentifier;
  if (is_c_or_cpp_keyword(array)) return NameProblem::Keyword;
  const std::optional<NameProblem> problem = problem_of(array);
  if (problem == NameProblem::Taken) name = array;
  return problem;
}

void ArrayNames::take_name(const std::string& array) { taken_.insert(array); }

void ArrayNames::take(const std::string& target) {
  for (std::string& name : names_of(target)) taken_.insert(std::move(name));
}

}  // namespace tileconv
