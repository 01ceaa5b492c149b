// The listing as C that C and C++ compile: --c-style=const, --header, the
// names a target may give C, and gcc and g++ on what the run wrote.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>

#include "expected.h"
#include "run_tool.h"

namespace tileconv::test {
namespace {

namespace fs = std::filesystem;

// The lines of the example's listing in the original style: the palette's
// declaration, its two rows, its end, the tiles' declaration, the two tiles,
// their end.
std::vector<std::string> example_lines(const std::string& target) {
  std::vector<std::string> lines;
  std::istringstream text(example_listing(target));
  for (std::string line; std::getline(text, line);) lines.push_back(line + "\n");
  return lines;
}

std::string const_palette(const std::string& target) {
  const std::vector<std::string> lines = example_lines(target);
  return "const unsigned short pal_" + target + "[16] = {\r\n" + lines[1] + lines[2] + lines[3];
}

// The const-style arrays of the example's region (0, 0, 16, 8), or with
// `second_tile_only` of (8, 0, 8, 8).
std::string const_listing(const std::string& target, bool second_tile_only = false) {
  const std::vector<std::string> lines = example_lines(target);
  if (second_tile_only) {
    return const_palette(target) + "const unsigned short " + target + "[16] = {\r\n" + lines[6] + lines[7];
  }
  return const_palette(target) + "const unsigned short " + target + "[32] = {\r\n" + lines[5] + lines[6] + lines[7];
}

Bytes one_bit_bmp() {
  BmpRecipe recipe;
  recipe.depth = 1;
  recipe.table_entries = 2;
  return build_bmp(recipe);
}

RunResult run_tool(const TempDir& dir, const std::vector<std::string>& words) {
  return run_command(dir.path(), words, in_locale(""));
}

// " は C の配列名に使えません", the Shift_JIS text of every name refused.
const char* const kNameUnusable = "20 82 CD 20 43 20 82 CC 94 7A 97 F1 96 BC 82 C9 8E 67 82 A6 82 DC 82 B9 82 F1 0D 0A";

// A listing record of the example's region for each target, in order.
std::string job_list_of(const std::vector<std::string>& targets) {
  std::string job_list;
  for (const std::string& target : targets) job_list += "pic.bmp A 0 0 16 8 " + target + "\n";
  return job_list;
}

// The file that --header names among `options`; "" without one.
std::string header_named(const std::vector<std::string>& options) {
  const std::string option = "--header=";
  for (const std::string& word : options) {
    if (word.compare(0, option.size(), option) == 0) return word.substr(option.size());
  }
  return "";
}

const char* const kJobList = "pic.bmp A 0 0 16 8 chr\n"
                             "pic.bmp B 0 0 16 8 chr.fr\n"
                             "pic.bmp A 0 0 0 0 none\n"
                             "mono.bmp A 0 0 8 8 mono\n"
                             "pic.bmp A 8 0 8 8 second\n";

const char* const kHeader =
    "/* The arrays of the listing tileconv wrote, and their lengths. */\r\n"
    "#ifndef SPRITES_H\r\n#define SPRITES_H\r\n\r\n"
    "#ifdef __cplusplus\r\nextern \"C\" {\r\n#endif\r\n"
    "\r\n#define chr_TILES 2\r\n#define chr_WORDS 32\r\n"
    "extern const unsigned short pal_chr[16];\r\nextern const unsigned short chr[32];\r\n"
    "\r\n#define none_TILES 0\r\n#define none_WORDS 0\r\n"
    "\r\n#define mono_TILES 0\r\n#define mono_WORDS 0\r\n"
    "\r\n#define second_TILES 1\r\n#define second_WORDS 16\r\n"
    "extern const unsigned short pal_second[16];\r\nextern const unsigned short second[16];\r\n"
    "\r\n#ifdef __cplusplus\r\n}\r\n#endif\r\n\r\n#endif\r\n";

// Checks the arrays against the FR file of the same region: every palette
// word and every tile word, the lengths, and the arrays of no tiles absent.
const char* const kCheckProgram = R"(#include <stdio.h>
#include "sprites.h"

static unsigned short word_at(const unsigned char* bytes, size_t offset) {
  return (unsigned short)(bytes[offset] | bytes[offset + 1] << 8);
}

int main(void) {
  unsigned char fr[176];
  size_t i;
  FILE* file = fopen("chr.fr", "rb");
  if (file == NULL || fread(fr, 1, sizeof fr, file) != sizeof fr) return 2;
  fclose(file);
  if (chr_TILES != 2 || chr_WORDS != 32 || sizeof chr / sizeof chr[0] != chr_WORDS) return 3;
  if (second_TILES != 1 || second_WORDS != 16 || none_TILES != 0 || none_WORDS != 0 || mono_TILES != 0) return 4;
  for (i = 0; i < 16; ++i) {
    if (pal_chr[i] != word_at(fr, 16 + 2 * i) || pal_second[i] != pal_chr[i]) return 5;
  }
  for (i = 0; i < chr_WORDS; ++i) {
    if (chr[i] != word_at(fr, 48 + 2 * i)) return 6;
  }
  if (second[0] != chr[16] || second[15] != chr[31]) return 7;
  puts("arrays match");
  return 0;
}
)";

// A listing and header of both modes, records of no tiles among them: the
// exact text, then compiled as C99 and as C++17 with every warning an error,
// and as C linked into C++, each program checking the arrays against the FR
// file. Under Wine the same bytes, compiled by the Linux compilers.
TEST(COutput, ConstListingAndHeaderCompileAsCAndCppAndMatchTheFrFile) {
  TempDir dir;
  dir.write("pic.bmp", example_bmp());
  dir.write("mono.bmp", one_bit_bmp());
  dir.write("format.txt", std::string(kJobList));
  const RunResult result = run_tileconv(dir, {"--c-style=const", "--header=sprites.h"});
  ASSERT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(result.console, "");
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(dir.read("chr.fr"), example_fr());
  EXPECT_EQ(to_string(dir.read("output.txt")), const_listing("chr") + const_listing("second", true));
  EXPECT_EQ(to_string(dir.read("sprites.h")), kHeader);

  dir.write("data.c", std::string("#include \"sprites.h\"\n#include \"output.txt\"\n"));
  dir.write("data.cpp", to_string(dir.read("data.c")));
  dir.write("main.c", std::string(kCheckProgram));
  dir.write("main.cpp", std::string(kCheckProgram));
  const std::vector<std::string> strict = {"-Wall", "-Wextra", "-pedantic", "-Werror"};
  const auto compile = [&](std::vector<std::string> words, const std::vector<std::string>& files) {
    words.insert(words.end(), strict.begin(), strict.end());
    words.insert(words.end(), files.begin(), files.end());
    const RunResult compiled = run_tool(dir, words);
    EXPECT_EQ(compiled.status, 0) << words[0] << ": " << compiled.errors;
    EXPECT_EQ(compiled.errors, "") << words[0];
  };
  compile({"gcc", "-std=c99"}, {"main.c", "data.c", "-o", "check_c"});
  compile({"g++", "-std=c++17"}, {"main.cpp", "data.cpp", "-o", "check_cpp"});
  compile({"gcc", "-std=c99", "-c"}, {"data.c", "-o", "data.o"});
  compile({"g++", "-std=c++17"}, {"main.cpp", "data.o", "-o", "check_mixed"});
  for (const std::string program : {"./check_c", "./check_cpp", "./check_mixed"}) {
    const RunResult checked = run_tool(dir, {program});
    EXPECT_EQ(checked.status, 0) << program;
    EXPECT_EQ(checked.console, "arrays match\n") << program;
  }
}

// Without --c-style, or with --c-style=short, the listing is the original
// program's text, any name and records of no tiles included; a header
// declares its arrays in the same style.
TEST(COutput, TheShortStyleIsTheOriginalText) {
  TempDir dir;
  dir.write("pic.bmp", example_bmp());
  dir.write("mono.bmp", one_bit_bmp());
  dir.write("format.txt", std::string("pic.bmp A 0 0 16 8 my-sprite\npic.bmp A 0 0 16 8 int\n"
                                      "pic.bmp A 0 0 0 0 int\nmono.bmp A 0 0 8 8 m\n"));
  const std::string original = example_listing("my-sprite") + example_listing("int") +
                               "short pal_int[]={\r\n" + example_lines("x")[1] + example_lines("x")[2] +
                               "};\r\nshort int[]={\r\n};\r\n};\r\n";
  for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--c-style=short"}}) {
    const RunResult result = run_tileconv(dir, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, "");
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(to_string(dir.read("output.txt")), original);
  }
  dir.write("format.txt", std::string("pic.bmp A 0 0 16 8 chr\npic.bmp A 0 0 0 0 none\n"));
  const RunResult result = run_tileconv(dir, {"--header=inc-2.h"});
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(to_string(dir.read("output.txt")),
            example_listing() + "short pal_none[]={\r\n" + example_lines("x")[1] + example_lines("x")[2] +
                "};\r\nshort none[]={\r\n};\r\n");
  EXPECT_EQ(to_string(dir.read("inc-2.h")),
            "/* The arrays of the listing tileconv wrote, and their lengths. */\r\n"
            "#ifndef INC_2_H\r\n#define INC_2_H\r\n\r\n"
            "#ifdef __cplusplus\r\nextern \"C\" {\r\n#endif\r\n"
            "\r\n#define chr_TILES 2\r\n#define chr_WORDS 32\r\n"
            "extern short pal_chr[];\r\nextern short chr[];\r\n"
            "\r\n#define none_TILES 0\r\n#define none_WORDS 0\r\n"
            "\r\n#ifdef __cplusplus\r\n}\r\n#endif\r\n\r\n#endif\r\n");
}

// With the const style or a header, a target that cannot name C arrays, or
// whose names an earlier listing record of the run took, turns its record
// away; the records before and after it are written.
TEST(COutput, TargetsThatCannotNameCArraysTurnTheirRecordAway) {
  struct Case {
    std::vector<std::string> targets;  // of records of the example's region, in order
    std::vector<std::string> options;
    std::vector<std::string> written;  // the targets whose arrays the listing holds
    std::string errors;                // English, "\n" line ends
  };
  const std::vector<std::string> kConst = {"--c-style=const"};
  const std::vector<std::string> kHeaderOnly = {"--header=t.h"};
  const std::vector<Case> cases = {
      {{"a", "my-sprite", "b"}, kConst, {"a", "b"}, "format.txt:2: pic.bmp -> my-sprite: the array name my-sprite is not a C identifier\n"},
      {{"foo.FR"}, kConst, {}, "format.txt:1: pic.bmp -> foo.FR: the array name foo.FR is not a C identifier\n"},
      {{"1abc"}, kHeaderOnly, {}, "format.txt:1: pic.bmp -> 1abc: the array name 1abc is not a C identifier\n"},
      {{"int"}, kConst, {}, "format.txt:1: pic.bmp -> int: the array name int is a C or C++ keyword\n"},
      {{"class", "_Bool", "and"},
       kConst,
       {},
       "format.txt:1: pic.bmp -> class: the array name class is a C or C++ keyword\n"
       "format.txt:2: pic.bmp -> _Bool: the array name _Bool is a C or C++ keyword\n"
       "format.txt:3: pic.bmp -> and: the array name and is a C or C++ keyword\n"},
      {{"a", "a"}, kConst, {"a"}, "format.txt:2: pic.bmp -> a: the array name a clashes with the name a of an earlier record\n"},
      {{"a", "pal_a"},
       kConst,
       {"a"},
       "format.txt:2: pic.bmp -> pal_a: the array name pal_a clashes with the name pal_a of an earlier record\n"},
      {{"pal_a", "a"},
       kConst,
       {"pal_a"},
       "format.txt:2: pic.bmp -> a: the array name a clashes with the name pal_a of an earlier record\n"},
      {{"a", "a_TILES"},
       kHeaderOnly,
       {"a"},
       "format.txt:2: pic.bmp -> a_TILES: the array name a_TILES clashes with the name a_TILES of an earlier record\n"},
      // Without a header the lengths' names are not given: no clash. But
      // pal__x1 is reserved in C++.
      {{"a", "a_TILES", "_x1"},
       kConst,
       {"a", "a_TILES"},
       "format.txt:3: pic.bmp -> _x1: the array name _x1 gives pal__x1, which is reserved for the compiler\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.targets[0] + " " + c.options[0]);
    TempDir dir;
    dir.write("pic.bmp", example_bmp());
    std::string job_list;
    for (const std::string& target : c.targets) job_list += "pic.bmp A 0 0 16 8 " + target + "\n";
    dir.write("format.txt", job_list);
    std::vector<std::string> options = c.options;
    options.push_back("--messages=en");
    const RunResult result = run_tileconv(dir, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, "");
    EXPECT_EQ(result.errors, system_lines(c.errors));
    std::string listing;
    for (const std::string& target : c.written) {
      listing += c.options == kConst ? const_listing(target) : example_listing(target);
    }
    EXPECT_EQ(to_string(dir.read("output.txt")), listing);
  }
}

// Under --strict the short style, which writes any name, flags a listing
// record whose names the const style would refuse: not an identifier, a
// keyword, a predefined macro, a reserved name, a name given twice. The
// listing is written as without --strict.
TEST(COutput, StrictFlagsShortStyleNamesTheConstStyleRefuses) {
  // The reasons after the name, in English, in Japanese and in Shift_JIS.
  struct Reason {
    std::string english, japanese, shift_jis;
  };
  const Reason not_identifier = {" is not a C identifier", " は C の識別子ではないので配列名に使えません",
                                 " \x82\xCD C \x82\xCC\x8E\xAF\x95\xCA\x8Eq\x82\xC5\x82\xCD\x82\xC8\x82\xA2\x82\xCC\x82"
                                 "\xC5\x94z\x97\xF1\x96\xBC\x82\xC9\x8Eg\x82\xA6\x82\xDC\x82\xB9\x82\xF1"};
  const Reason keyword = {" is a C or C++ keyword", " は C か C++ のキーワードなので配列名に使えません",
                          " \x82\xCD C \x82\xA9 C++ \x82\xCC\x83L\x81[\x83\x8F\x81[\x83h\x82\xC8\x82\xCC\x82\xC5\x94z\x97"
                          "\xF1\x96\xBC\x82\xC9\x8Eg\x82\xA6\x82\xDC\x82\xB9\x82\xF1"};
  const Reason macro = {" is a macro C or C++ predefines", " は C か C++ があらかじめ定義するマクロなので配列名に使えません",
                        " \x82\xCD C \x82\xA9 C++ \x82\xAA\x82\xA0\x82\xE7\x82\xA9\x82\xB6\x82\xDF\x92\xE8\x8B`\x82\xB7"
                        "\x82\xE9\x83}\x83N\x83\x8D\x82\xC8\x82\xCC\x82\xC5\x94z\x97\xF1\x96\xBC\x82\xC9\x8Eg\x82\xA6\x82"
                        "\xDC\x82\xB9\x82\xF1"};
  const auto taken = [](const std::string& name) {
    return Reason{" clashes with the name " + name + " of an earlier record",
                  " は前のレコードの名前 " + name + " と重なるので配列名に使えません",
                  " \x82\xCD\x91O\x82\xCC\x83\x8C\x83R\x81[\x83h\x82\xCC\x96\xBC\x91O " + name +
                      " \x82\xC6\x8F" "d\x82\xC8\x82\xE9\x82\xCC\x82\xC5\x94z\x97\xF1\x96\xBC\x82\xC9\x8Eg\x82\xA6\x82"
                      "\xDC\x82\xB9\x82\xF1"};
  };
  const Reason reserved = {" is reserved for the compiler", " はコンパイラのために予約された名前なので配列名に使えません",
                           " \x82\xCD\x83R\x83\x93\x83p\x83" "C\x83\x89\x82\xCC\x82\xBD\x82\xDF\x82\xC9\x97\x5C\x96\xF1\x82"
                           "\xB3\x82\xEA\x82\xBD\x96\xBC\x91O\x82\xC8\x82\xCC\x82\xC5\x94z\x97\xF1\x96\xBC\x82\xC9\x8Eg\x82"
                           "\xA6\x82\xDC\x82\xB9\x82\xF1"};
  const auto gives_reserved = [](const std::string& name) {
    return Reason{" gives " + name + ", which is reserved for the compiler",
                  " から作られる名前 " + name + " はコンパイラのために予約された名前なので配列名に使えません",
                  " \x82\xA9\x82\xE7\x8D\xEC\x82\xE7\x82\xEA\x82\xE9\x96\xBC\x91O " + name +
                      " \x82\xCD\x83R\x83\x93\x83p\x83" "C\x83\x89\x82\xCC\x82\xBD\x82\xDF\x82\xC9\x97\x5C\x96\xF1\x82"
                      "\xB3\x82\xEA\x82\xBD\x96\xBC\x91O\x82\xC8\x82\xCC\x82\xC5\x94z\x97\xF1\x96\xBC\x82\xC9\x8Eg"
                      "\x82\xA6\x82\xDC\x82\xB9\x82\xF1"};
  };
  const Reason lower_case = {"; FR files need '.fr' in lower case", "; FR ファイルにするには小文字の .fr が要ります",
                             "; FR \x83t\x83@\x83" "C\x83\x8B\x82\xC9\x82\xB7\x82\xE9\x82\xC9\x82\xCD\x8F\xAC\x95\xB6\x8E"
                             "\x9A\x82\xCC .fr \x82\xAA\x97v\x82\xE8\x82\xDC\x82\xB7"};
  const Reason none = {};
  const std::string tiles_ja = "タイル 2 個を書き込みました";
  const std::string tiles_sjis = "\x83^\x83" "C\x83\x8B 2 \x8C\xC2\x82\xF0\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x82\xDC\x82\xB5\x82\xBD";
  struct Case {
    std::vector<std::string> targets;  // of records of the example's region, in order
    int flagged;                       // the record flagged, counting from 1; 0 for none
    Reason reason;
    Reason hint;
  };
  const std::vector<Case> cases = {
      {{"my-sprite"}, 1, not_identifier, none},
      {{"1abc"}, 1, not_identifier, none},
      {{"HERO.FR"}, 1, not_identifier, lower_case},
      {{"hero.Fr"}, 1, not_identifier, lower_case},
      {{"int"}, 1, keyword, none},
      {{"class"}, 1, keyword, none},
      {{"linux"}, 1, macro, none},
      {{"__FILE__"}, 1, macro, none},
      {{"a", "a"}, 2, taken("a"), none},
      {{"pal_a", "a"}, 2, taken("pal_a"), none},
      {{"a", "pal_a"}, 2, taken("pal_a"), none},
      // Reserved names compile with gcc, but the const style refuses them too.
      {{"x__y"}, 1, reserved, none},
      {{"_Foo"}, 1, reserved, none},
      {{"_x"}, 1, gives_reserved("pal__x"), none},
      {{"good", "hero_2"}, 0, none, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.targets.back());
    std::string job_list, listing;
    for (const std::string& target : c.targets) {
      job_list += "pic.bmp A 0 0 16 8 " + target + "\n";
      listing += example_listing(target);
    }
    const std::string flagged = c.flagged == 0 ? "" : c.targets[static_cast<std::size_t>(c.flagged - 1)];
    const std::string prefix = "format.txt:" + std::to_string(c.flagged) + ": pic.bmp -> " + flagged + ": ";
    struct Form {
      std::vector<std::string> options;
      RunLimits limits;
      std::string errors;
    };
    const auto line = [&](const std::string& tiles, const std::string& name, const std::string& reason,
                          const std::string& hint) { return prefix + tiles + "; " + name + reason + hint; };
    const std::vector<Form> forms = {
        {{"--strict", "--messages=en"}, {},
         system_lines(line("tiles written: 2", "the array name " + flagged, c.reason.english, c.hint.english) + "\n")},
        {{"--strict", "--messages=utf8"}, {},
         system_lines(line(tiles_ja, flagged, c.reason.japanese, c.hint.japanese) + "\n")},
        {{"--strict"}, {}, line(tiles_sjis, flagged, c.reason.shift_jis, c.hint.shift_jis) + "\r\n"},
    };
    for (const Form& form : forms) {
      SCOPED_TRACE(form.options.back());
      TempDir dir;
      dir.write("pic.bmp", example_bmp());
      dir.write("format.txt", job_list);
      const RunResult result = run_tileconv(dir, form.options, form.limits);
      EXPECT_EQ(result.status, c.flagged == 0 ? 0 : 1);
      EXPECT_EQ(result.console, "");
      EXPECT_EQ(result.errors, c.flagged == 0 ? "" : form.errors);
      EXPECT_EQ(to_string(dir.read("output.txt")), listing);
    }
    // Without --strict nothing is said, in any form, and the status is 0.
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--messages=en"}}) {
      TempDir dir;
      dir.write("pic.bmp", example_bmp());
      dir.write("format.txt", job_list);
      const RunResult result = run_tileconv(dir, options);
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.console, "");
      EXPECT_EQ(result.errors, "");
      EXPECT_EQ(to_string(dir.read("output.txt")), listing);
    }
  }
}

// The Shift_JIS form of the message, and --strict's status for it; a record
// turned away for another reason takes no name.
TEST(COutput, ANameTurnedAwayInShiftJisAndUnderStrict) {
  TempDir dir;
  dir.write("pic.bmp", example_bmp());
  dir.write("format.txt", std::string("pic.bmp A 0 0 12 8 a\npic.bmp A 0 0 16 8 a\npic.bmp A 0 0 16 8 my-sprite\n"));
  RunResult result = run_tileconv(dir, {"--c-style=const"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.console, kNotMultipleOf8 + message("my-sprite", kNameUnusable));
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(to_string(dir.read("output.txt")), const_listing("a"));
  result = run_tileconv(dir, {"--c-style=const", "--strict"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(to_string(dir.read("output.txt")), const_listing("a"));
}

// With the const style or a header, a target that is, or gives, a name the
// preprocessor or the compiler owns (the header's include guard, a macro
// the standards or gcc predefine, a reserved name) turns its record away
// with the names message, in Shift_JIS and in English; the record after it
// writes the listing and the header as if the refused one were not there.
TEST(COutput, NamesThePreprocessorOwnsTurnTheirRecordAway) {
  struct Case {
    std::string target;
    std::vector<std::string> options;
    std::string english;  // the English text after "the array name TARGET "
  };
  const std::vector<std::string> kConst = {"--c-style=const"};
  const std::vector<std::string> kHeader = {"--header=sprites.h"};
  const std::vector<std::string> kBoth = {"--c-style=const", "--header=sprites.h"};
  const std::string kReserved = "is reserved for the compiler";
  const std::string kMacro = "is a macro C or C++ predefines";
  const std::vector<Case> cases = {
      // The include guard, only with a header, and what a target gives.
      {"SPRITES_H", kHeader, "is the header's include guard"},
      {"SPRITES_H", kBoth, "is the header's include guard"},
      {"FOO", {"--header=FOO_TILES"}, "gives FOO_TILES, which is the header's include guard"},
      {"FOO", {"--c-style=const", "--header=FOO_WORDS"}, "gives FOO_WORDS, which is the header's include guard"},
      {"TILES_1_H", {"--header=1.h"}, "is the header's include guard"},
      // The macros of C and C++, conditional ones too.
      {"__FILE__", kConst, kMacro},
      {"__LINE__", kConst, kMacro},
      {"__DATE__", kHeader, kMacro},
      {"__TIME__", kBoth, kMacro},
      {"__STDC__", kConst, kMacro},
      {"__STDC_VERSION__", kConst, kMacro},
      {"__STDC_HOSTED__", kConst, kMacro},
      {"__STDC_IEC_559__", kConst, kMacro},
      {"__STDC_NO_VLA__", kConst, kMacro},
      {"__STDC_EMBED_FOUND__", kConst, kMacro},
      {"__cplusplus", kHeader, kMacro},
      {"__STDCPP_THREADS__", kConst, kMacro},
      {"__cpp_constexpr", kConst, kMacro},
      {"__has_include", kConst, kMacro},
      // gcc's and g++'s in their default modes.
      {"unix", kConst, kMacro},
      {"linux", kConst, kMacro},
      {"linux", kHeader, kMacro},
      {"i386", kBoth, kMacro},
      {"WIN32", kConst, kMacro},
      {"_cdecl", kConst, kMacro},
      // Reserved: two underscores anywhere, or an underscore and a capital.
      {"__GNUC__", kConst, kReserved},
      {"__x", kConst, kReserved},
      {"a__b", kConst, kReserved},
      {"a__b", kHeader, kReserved},
      {"x__", kConst, kReserved},
      {"_Foo", kConst, kReserved},
      {"_X", kHeader, kReserved},
      // And what the joins make of a target's underscores.
      {"_x", kConst, "gives pal__x, which " + kReserved},
      {"_", kConst, "gives pal__, which " + kReserved},
      {"_1", kHeader, "gives pal__1, which " + kReserved},
      {"x_", kHeader, "gives x__TILES, which " + kReserved},
      {"pal_", kBoth, "gives pal__TILES, which " + kReserved},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target + " " + c.options.back());
    TempDir dir;
    dir.write("pic.bmp", example_bmp());
    dir.write("format.txt", job_list_of({"after"}));
    ASSERT_EQ(run_tileconv(dir, c.options).status, 0);
    const Bytes listing = dir.read("output.txt");
    const std::string header = header_named(c.options);
    const Bytes header_text = header.empty() ? Bytes{} : dir.read(header);

    dir.write("format.txt", job_list_of({c.target, "after"}));
    RunResult result = run_tileconv(dir, c.options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, message(c.target, kNameUnusable));
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(dir.read("output.txt"), listing);
    if (!header.empty()) {
      EXPECT_EQ(dir.read(header), header_text);
    }

    std::vector<std::string> options = c.options;
    options.push_back("--messages=en");
    result = run_tileconv(dir, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, "");
    EXPECT_EQ(result.errors,
              system_lines("format.txt:1: pic.bmp -> " + c.target + ": the array name " + c.target + " " + c.english + "\n"));
    EXPECT_EQ(dir.read("output.txt"), listing);
    if (!header.empty()) {
      EXPECT_EQ(dir.read(header), header_text);
    }
  }
}

// A translation unit of the header and the listing, whose typedefs hold
// only where each target's names are the arrays and lengths they look like.
std::string unit_of(const std::string& header, const std::vector<std::string>& targets) {
  std::string unit = header.empty() ? "" : "#include \"" + header + "\"\n";
  unit += "#include \"output.txt\"\n";
  for (const std::string& t : targets) {
    const std::string words = header.empty() ? "32" : t + "_WORDS";
    const std::string tiles = header.empty() ? "" : " && " + t + "_TILES == 2";
    unit += "typedef char size_of_" + t + "[sizeof " + t + " / sizeof " + t + "[0] == " + words + tiles +
            " && sizeof pal_" + t + " / sizeof pal_" + t + "[0] == 16 ? 1 : -1];\n";
  }
  return unit;
}

// Targets that look like refused ones and are not, together in one run with
// --header=sprites.h: single letters, digits, single underscores inside, the
// predefined macros in other cases or with more letters, names that hold
// the guard.
const std::vector<std::string> kNamesNearTheRefused = {
    "a", "Z", "x", "x1", "A1_b2", "x_y", "x_1", "Unix", "UNIX", "Linux", "linux1", "unix_x", "I386", "i386x",
    "win32", "Win32", "WIN32_x", "Sun", "mipsel", "r3000", "cdecl", "stdcall", "cplusplus", "STDC", "STDC_VERSION",
    "LINE", "DATE", "TIME", "pal", "pal_y", "SPRITES", "SPRITES_H1", "sprites_h", "H_SPRITES_H"};

// The targets near the refused ones keep their records: the header and the
// const listing compile as one translation unit with gcc and g++ in their
// default modes and as C99 and C++17, every warning an error.
TEST(COutput, NamesNearTheRefusedOnesCompileInEveryMode) {
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> targets;
  };
  const std::vector<Case> cases = {
      {{"--c-style=const", "--header=sprites.h"}, kNamesNearTheRefused},
      // The guard is the file's name whole: FOO's names are not FOO_TILES_H.
      {{"--c-style=const", "--header=FOO_TILES.h"}, {"FOO", "FOO_TILES_H_x", "TILES", "WORDS"}},
      // Without a header there are no lengths, and no guard.
      {{"--c-style=const"}, {"x_", "pal_", "x9_", "SPRITES_H", "FOO_TILES"}},
  };
  const std::vector<std::vector<std::string>> compilers = {
      {"gcc", "-x", "c"}, {"gcc", "-x", "c", "-std=c99"}, {"g++", "-x", "c++"}, {"g++", "-x", "c++", "-std=c++17"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.back());
    TempDir dir;
    dir.write("pic.bmp", example_bmp());
    dir.write("format.txt", job_list_of(c.targets));
    const RunResult result = run_tileconv(dir, c.options);
    ASSERT_EQ(result.status, 0);
    EXPECT_EQ(result.console, "");
    EXPECT_EQ(result.errors, "");
    std::string listing;
    for (const std::string& target : c.targets) listing += const_listing(target);
    EXPECT_EQ(to_string(dir.read("output.txt")), listing);
    dir.write("unit.txt", unit_of(header_named(c.options), c.targets));
    for (std::vector<std::string> words : compilers) {
      const std::string mode = words.size() > 3 ? words[0] + " " + words[3] : words[0];
      words.insert(words.end(), {"-Wall", "-Wextra", "-pedantic", "-Werror", "-c", "unit.txt", "-o", "unit.o"});
      const RunResult compiled = run_tool(dir, words);
      EXPECT_EQ(compiled.status, 0) << mode << ": " << compiled.errors;
      EXPECT_EQ(compiled.errors, "") << mode;
    }
  }
}

// Whatever gcc and g++ here predefine in their default modes turns its
// record away, as a predefined macro where it is no reserved name.
TEST(COutput, EveryMacroTheCompilersHereDefineIsTurnedAway) {
  TempDir dir;
  dir.write("empty.txt", std::string());
  std::set<std::string> macros;
  for (const std::vector<std::string>& words : {std::vector<std::string>{"gcc", "-dM", "-E", "-x", "c", "empty.txt"},
                                                 {"g++", "-dM", "-E", "-x", "c++", "empty.txt"}}) {
    const RunResult result = run_tool(dir, words);
    ASSERT_EQ(result.status, 0) << words[0] << ": " << result.errors;
    std::istringstream lines(result.console);
    for (std::string line; std::getline(lines, line);) {
      if (line.compare(0, 8, "#define ") != 0) continue;
      macros.insert(line.substr(8, line.find_first_of(" (", 8) - 8));
    }
  }
  ASSERT_GT(macros.size(), 100u);
  std::vector<std::string> targets(macros.begin(), macros.end());
  targets.push_back("after");
  dir.write("pic.bmp", example_bmp());
  dir.write("format.txt", job_list_of(targets));
  const RunResult result = run_tileconv(dir, {"--c-style=const", "--header=sprites.h", "--messages=en"});
  EXPECT_EQ(result.status, 0);
  std::istringstream lines(result.errors);
  std::size_t refused = 0;
  for (std::string line; std::getline(lines, line); ++refused) {
    ASSERT_LT(refused, macros.size()) << line;
    const std::string& name = targets[refused];
    const std::string start = "format.txt:" + std::to_string(refused + 1) + ": pic.bmp -> " + name +
                              ": the array name " + name + " ";
    const bool reserved = name.find("__") != std::string::npos || (name[0] == '_' && name[1] >= 'A' && name[1] <= 'Z');
    if (line.back() == '\r') line.pop_back();
    if (reserved && line == start + "is reserved for the compiler") continue;
    EXPECT_EQ(line, start + "is a macro C or C++ predefines");
  }
  EXPECT_EQ(refused, macros.size());
  EXPECT_EQ(to_string(dir.read("output.txt")), const_listing("after"));
}

// clang, where there is one, says which names it takes as reserved, in C
// (an underscore first, at file scope) and in C++ (two anywhere): none of
// the names a run accepts, header, lengths and guard included.
TEST(COutput, ClangCallsNoAcceptedNameReserved) {
  TempDir dir;
  if (run_tool(dir, {"clang", "--version"}).status != 0) GTEST_SKIP() << "no clang";
  dir.write("pic.bmp", example_bmp());
  dir.write("format.txt", job_list_of(kNamesNearTheRefused));
  ASSERT_EQ(run_tileconv(dir, {"--c-style=const", "--header=sprites.h"}).status, 0);
  dir.write("unit.txt", unit_of("sprites.h", kNamesNearTheRefused));
  for (const std::string language : {"c", "c++"}) {
    const RunResult compiled =
        run_tool(dir, {"clang", "-x", language, "-Wreserved-identifier", "-Werror", "-c", "unit.txt", "-o", "unit.o"});
    EXPECT_EQ(compiled.status, 0) << language << ": " << compiled.errors;
    EXPECT_EQ(compiled.errors, "") << language;
  }
  // The warning is there to be had: _x at file scope in C, pal__x in C++ too.
  dir.write("reserved.txt", std::string("const unsigned short _x[1] = {0};\nconst unsigned short pal__x[1] = {0};\n"));
  for (const std::string language : {"c", "c++"}) {
    const RunResult compiled =
        run_tool(dir, {"clang", "-x", language, "-Wreserved-identifier", "-Werror", "-c", "reserved.txt", "-o", "r.o"});
    EXPECT_NE(compiled.status, 0) << language;
  }
}

// The header is written whole by renaming a new file over the old one, is
// listed in the depfile, and never replaces an input or another output of
// the run (nor does the depfile).
TEST(COutput, TheHeaderIsAnOutputLikeAnyOther) {
  TempDir dir;
  dir.write("pic.bmp", example_bmp());
  dir.write("format.txt", std::string("pic.bmp A 0 0 16 8 chr\npic.bmp B 0 0 16 8 chr.fr\n"));
  RunResult result = run_tileconv(dir, {"--header=sprites.h", "--depfile=out.d"});
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(to_string(dir.read("out.d")),
            "output.txt chr.fr sprites.h: format.txt pic.bmp\nformat.txt:\npic.bmp:\n");
  const Bytes header = dir.read("sprites.h");
  const std::vector<std::vector<std::string>> refused = {
      {"--header=output.txt"}, {"--header=chr.fr"}, {"--header=format.txt"}, {"--header=pic.bmp"},
      {"--header=."},          {"--header=no/s.h"}, {"--depfile=chr.fr"},    {"--header=s.h", "--depfile=s.h"},
  };
  for (const std::vector<std::string>& options : refused) {
    SCOPED_TRACE(options.back());
    result = run_tileconv(dir, options);
    EXPECT_EQ(result.status, 255);
    const std::string path = options.back().substr(options.back().find('=') + 1);
    EXPECT_EQ(result.console, message(path, kCannotCreate));
    EXPECT_EQ(dir.read("chr.fr"), example_fr());
    EXPECT_EQ(to_string(dir.read("output.txt")), example_listing());
    EXPECT_EQ(dir.read("format.txt"), to_bytes("pic.bmp A 0 0 16 8 chr\npic.bmp B 0 0 16 8 chr.fr\n"));
    EXPECT_EQ(dir.read("pic.bmp"), example_bmp());
  }
  EXPECT_FALSE(dir.exists("no"));
  if (!runs_behind_runner()) {
    // A second name of the old header keeps the old text.
    fs::create_hard_link(dir.path() / "sprites.h", dir.path() / "old.h");
    dir.write("format.txt", std::string("pic.bmp A 0 0 16 8 other\n"));
    ASSERT_EQ(run_tileconv(dir, {"--header=sprites.h"}).status, 0);
    EXPECT_EQ(dir.read("old.h"), header);
    EXPECT_NE(to_string(dir.read("sprites.h")).find("#define other_TILES 2"), std::string::npos);
  }
}

// A header that holds its bytes already is left as it is, its date and its
// file too, so that a build compiles nothing that includes it after a
// picture changed its pixels alone; the depfile likewise. A header whose
// bytes change is written anew.
TEST(COutput, AHeaderThatHoldsItsBytesAlreadyIsLeftAlone) {
  TempDir dir;
  dir.write("pic.bmp", example_bmp());
  dir.write("format.txt", std::string("pic.bmp A 0 0 16 8 chr\npic.bmp B 0 0 16 8 chr.fr\n"));
  const std::vector<std::string> options = {"--c-style=const", "--header=sprites.h", "--depfile=out.d"};
  ASSERT_EQ(run_tileconv(dir, options).status, 0);
  const Bytes header = dir.read("sprites.h"), depfile = dir.read("out.d");
  const fs::file_time_type an_hour_ago = fs::last_write_time(dir.path() / "sprites.h") - std::chrono::hours(1);
  for (const std::string name : {"sprites.h", "out.d"}) fs::last_write_time(dir.path() / name, an_hour_ago);
  fs::create_hard_link(dir.path() / "sprites.h", dir.path() / "second name.h");
  BmpRecipe other_pixels;
  other_pixels.colours = example_colours();
  other_pixels.pixel = [](int k, int) { return static_cast<std::uint8_t>(15 - k % 16); };
  dir.write("pic.bmp", build_bmp(other_pixels));
  const std::string listing = to_string(dir.read("output.txt"));
  ASSERT_EQ(run_tileconv(dir, options).status, 0);
  EXPECT_NE(to_string(dir.read("output.txt")), listing) << "the listing is written as ever";
  EXPECT_NE(dir.read("chr.fr"), example_fr());
  for (const std::string name : {"sprites.h", "out.d"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(fs::last_write_time(dir.path() / name), an_hour_ago);
  }
  EXPECT_EQ(dir.read("sprites.h"), header);
  EXPECT_EQ(dir.read("out.d"), depfile);
  EXPECT_TRUE(fs::equivalent(dir.path() / "sprites.h", dir.path() / "second name.h")) << "not replaced";
  // An array of another length: a new header.
  dir.write("format.txt", std::string("pic.bmp A 0 0 8 8 chr\npic.bmp B 0 0 16 8 chr.fr\n"));
  ASSERT_EQ(run_tileconv(dir, options).status, 0);
  EXPECT_NE(fs::last_write_time(dir.path() / "sprites.h"), an_hour_ago);
  EXPECT_NE(to_string(dir.read("sprites.h")).find("#define chr_TILES 1"), std::string::npos);
  EXPECT_EQ(dir.read("second name.h"), header) << "the old file keeps the old text";
  EXPECT_EQ(fs::last_write_time(dir.path() / "out.d"), an_hour_ago) << "the same rule";
}

}  // namespace
}  // namespace tileconv::test
