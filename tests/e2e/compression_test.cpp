// Compressed outputs end to end: every kind in the listing and in binary
// files, each stream decoded here by a decoder of its own written from the
// format's description (GBATEK, "BIOS Decompression Functions" for the BIOS
// kinds and "LZ Decompression Functions" for 11h; liblz4's own decoder for
// LZ4 blocks) and compared with the same record written raw; the header's
// ARRAY_BYTES, the keys at each level, and FR records left raw.
#include <gtest/gtest.h>
#include <lz4.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "example_sheet.h"
#include "run_tool.h"

namespace tileconv::test {
namespace {

const std::string kMark = "#tileconv format=2\n";

// ---- Decoders -------------------------------------------------------------

struct Decoded {
  bool ok = false;
  std::string error;
  Bytes bytes;
  std::size_t end = 0;  // where the data stopped: the rest is padding
};

Decoded failed(const std::string& why, std::size_t at) {
  Decoded d;
  d.error = why + " at byte " + std::to_string(at);
  return d;
}

// The 32-bit header of every BIOS stream: the type in the low byte, the
// decompressed size in the upper 24 bits.
std::size_t header_size(const Bytes& s) { return s[1] | s[2] << 8 | std::size_t{s[3]} << 16; }

// GBATEK, LZ77UnComp (10h): flag bytes, MSB first, each for eight blocks; a
// block of flag 1 is N+3 bytes (N in bits 4-7 of its first byte) from
// Dest-Disp-1, Disp's top 4 bits in the first byte's low half, its low 8 in
// the second. LZ11 (11h), the same flags, its first nibble 2-15 a length of
// nibble+1 in 2 bytes, 0 a length of 11h plus 8 bits in 3, 1 one of 111h
// plus 16 bits in 4, the distance in the last 12 bits. The Vram call writes
// 16 bits at a time, so that a Disp of 0 reads a byte not yet written.
Decoded decode_lz(const Bytes& s, bool lz11, bool vram) {
  const std::size_t size = header_size(s);
  Decoded d;
  std::size_t at = 4;
  while (d.bytes.size() < size) {
    if (at >= s.size()) return failed("no flag byte", at);
    const unsigned flags = s[at++];
    for (int bit = 7; bit >= 0 && d.bytes.size() < size; --bit) {
      if ((flags >> bit & 1) == 0) {
        if (at >= s.size()) return failed("no literal", at);
        d.bytes.push_back(s[at++]);
        continue;
      }
      const unsigned nibble = at < s.size() ? s[at] >> 4 : 0;
      const std::size_t need = lz11 && nibble == 0 ? 3 : lz11 && nibble == 1 ? 4 : 2;
      if (s.size() - at < need) return failed("a reference cut short", at);
      const unsigned char* b = &s[at];
      std::size_t length = nibble + 3;
      if (lz11) length = nibble >= 2 ? nibble + 1 : nibble == 0 ? ((b[0] & 15u) << 4 | b[1] >> 4) + 0x11
                                                                 : ((b[0] & 15u) << 12 | b[1] << 4 | b[2] >> 4) + 0x111;
      const std::size_t distance = ((b[need - 2] & 15u) << 8 | b[need - 1]) + 1;
      if (distance > d.bytes.size()) return failed("a reference before the start", at);
      if (vram && distance == 1) return failed("a distance of 1 for the Vram call", at);
      if (length > size - d.bytes.size()) return failed("a reference past the size", at);
      at += need;
      for (std::size_t i = 0; i < length; ++i) d.bytes.push_back(d.bytes[d.bytes.size() - distance]);
    }
  }
  d.ok = true;
  d.end = at;
  return d;
}

// GBATEK, RLUnComp (30h): a flag byte, bit 7 set for a run of (bits 0-6)+3
// of the one byte after it, clear for (bits 0-6)+1 bytes as they are.
Decoded decode_rle(const Bytes& s) {
  const std::size_t size = header_size(s);
  Decoded d;
  std::size_t at = 4;
  while (d.bytes.size() < size) {
    if (at >= s.size()) return failed("no flag byte", at);
    const unsigned flag = s[at++];
    const bool run = (flag & 0x80) != 0;
    const std::size_t length = (flag & 0x7F) + (run ? 3 : 1);
    if (length > size - d.bytes.size()) return failed("a block past the size", at - 1);
    if (s.size() - at < (run ? 1 : length)) return failed("a block cut short", at);
    for (std::size_t i = 0; i < length; ++i) d.bytes.push_back(run ? s[at] : s[at + i]);
    at += run ? 1 : length;
  }
  d.ok = true;
  d.end = at;
  return d;
}

// GBATEK, HuffUnComp (20h, data size 4 or 8 in the header's low nibble):
// the tree's size byte at 4, (size+1)*2 bytes of tree from there, the root
// node after it; a node's bits 0-5 the offset to its children, node0 at
// (address AND NOT 1)+offset*2+2 and node1 after it, bit 7 set where node0
// is data and bit 6 where node1 is. Then 32-bit words, their bits from the
// most significant: 0 for node0, 1 for node1. 4-bit data fill each byte
// from its low nibble.
Decoded decode_huffman(const Bytes& s, unsigned bits) {
  const std::size_t size = header_size(s);
  if (s.size() < 5) return failed("no tree", 4);
  const std::size_t tree_end = 4 + (std::size_t{s[4]} + 1) * 2;
  if (tree_end > s.size()) return failed("a tree past the stream", 4);
  Decoded d;
  std::size_t node = 5;
  std::size_t at = tree_end;
  unsigned nibbles = 0;
  unsigned pending = 0;
  while (d.bytes.size() < size) {
    if (s.size() - at < 4) return failed("no data word", at);
    const std::uint32_t word = s[at] | s[at + 1] << 8 | s[at + 2] << 16 | std::uint32_t{s[at + 3]} << 24;
    at += 4;
    for (int bit = 31; bit >= 0 && d.bytes.size() < size; --bit) {
      const unsigned one = word >> bit & 1;
      const std::size_t child = (node & ~std::size_t{1}) + (s[node] & 0x3Fu) * 2 + 2 + one;
      if (child >= tree_end) return failed("a node outside the tree", node);
      if ((s[node] & (one ? 0x40 : 0x80)) == 0) {
        node = child;
        continue;
      }
      node = 5;
      if (bits == 8) {
        d.bytes.push_back(s[child]);
      } else {
        pending |= (s[child] & 15u) << (4 * nibbles);
        if (++nibbles == 2) {
          d.bytes.push_back(static_cast<std::uint8_t>(pending));
          nibbles = pending = 0;
        }
      }
    }
  }
  d.ok = true;
  d.end = at;
  return d;
}

// A 4-byte little-endian size, then the LZ4 block, through liblz4's own
// decoder, the block's end taken where up to three zeros of padding leave it.
Decoded decode_lz4(const Bytes& s) {
  const std::size_t size = s[0] | s[1] << 8 | s[2] << 16 | std::size_t{s[3]} << 24;
  Decoded d;
  d.bytes.resize(size);
  for (std::size_t pad = 0; pad < 4 && pad + 4 <= s.size(); ++pad) {
    if (pad > 0 && s[s.size() - pad] != 0) break;
    const int got = LZ4_decompress_safe(reinterpret_cast<const char*>(s.data() + 4),
                                        reinterpret_cast<char*>(d.bytes.data()),
                                        static_cast<int>(s.size() - 4 - pad), static_cast<int>(size));
    if (got >= 0 && static_cast<std::size_t>(got) == size) {
      d.ok = true;
      d.end = s.size() - pad;
      return d;
    }
  }
  return failed("liblz4 refuses the block", 4);
}

struct Kind {
  std::string name;
  int header;  // the stream's first byte; -1 for lz4
};

const std::vector<Kind> kKinds = {{"lz77", 0x10},     {"lz77-vram", 0x10}, {"lz11", 0x11}, {"rle", 0x30},
                                  {"huffman4", 0x24}, {"huffman8", 0x28},  {"lz4", -1}};

Decoded decode(const std::string& kind, const Bytes& s) {
  if (s.size() < 4) return failed("no header", 0);
  if (kind == "lz4") return decode_lz4(s);
  const int header = kind == "lz11" ? 0x11 : kind == "rle" ? 0x30 : kind == "huffman4" ? 0x24
                   : kind == "huffman8" ? 0x28 : 0x10;
  if (s[0] != header) return failed("a header of another kind", 0);
  if (kind == "rle") return decode_rle(s);
  if (kind == "huffman4" || kind == "huffman8") return decode_huffman(s, header & 15);
  return decode_lz(s, kind == "lz11", kind == "lz77-vram");
}

// `stream` is `raw` as `kind`, padded with zeros to a multiple of 4 bytes.
void expect_stream_of(const std::string& kind, const Bytes& stream, const Bytes& raw, const std::string& what) {
  SCOPED_TRACE(what + " as " + kind);
  const Decoded d = decode(kind, stream);
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.bytes, raw);
  EXPECT_EQ(stream.size() % 4, 0u);
  ASSERT_LE(d.end, stream.size());
  EXPECT_LT(stream.size() - d.end, 4u) << "padding beyond a multiple of 4";
  for (std::size_t i = d.end; i < stream.size(); ++i) EXPECT_EQ(stream[i], 0) << "padding at " << i;
}

// ---- Pictures and runs ----------------------------------------------------

// A picture of 64 x 16 whose left half takes one palette and right half
// another: colour 0 and 15 colours of its own on each side.
Bytes two_palette_bmp() {
  BmpRecipe recipe;
  recipe.width = 64;
  recipe.height = 16;
  for (int i = 0; i < 32; ++i) {
    recipe.colours.push_back({static_cast<std::uint8_t>(i * 8), static_cast<std::uint8_t>(255 - i * 8),
                              static_cast<std::uint8_t>(i * 5 + 3), 0});
  }
  recipe.pixel = [](int k, int r) {
    const int right = (k + 2 * r) % 16;
    return static_cast<std::uint8_t>(k < 32 ? (k / 8 + r / 8) % 16 : right == 0 ? 0 : 16 + right);
  };
  return build_bmp(recipe);
}

// A picture of 4 colours for gbc's 2-bit tiles, its tiles repeated.
Bytes four_colour_bmp() {
  BmpRecipe recipe;
  recipe.width = 64;
  recipe.height = 32;
  recipe.colours = example_colours();
  recipe.pixel = [](int k, int r) { return static_cast<std::uint8_t>((k / 8 + r / 8 + (k + r) % 2) % 4); };
  return build_bmp(recipe);
}

void write_pictures(const TempDir& dir) {
  dir.write("sheet.bmp", build_bmp(example_sheet_recipe()));
  dir.write("four.bmp", four_colour_bmp());
  dir.write("level.bmp", build_bmp(example_level_recipe()));
  dir.write("two.bmp", two_palette_bmp());
}

RunResult run_list(const TempDir& dir, const std::string& records, std::vector<std::string> arguments = {}) {
  dir.write("format.txt", kMark + records);
  arguments.insert(arguments.begin(), "--messages=en");
  return run_tileconv(dir, arguments);
}

// Each record of the binary table: a line, and the files it writes.
struct BinaryRecord {
  std::string line;
  std::vector<std::string> files;
};

// Every file a binary record writes: tiles, map, palettes; the attribute
// map of gbc; the metatile table; the palette map of a record that writes
// every tile in several palettes; a tileset two records share.
const std::vector<BinaryRecord> kBinaryRecords = {
    {"sheet.bmp A 0 0 64 32 bg machine=gba tiles=unique-hv", {"bg", "bg.map", "bg.pal"}},
    {"two.bmp A 0 0 64 16 two machine=gba tiles=unique palettes=2", {"two", "two.map", "two.pal"}},
    {"four.bmp A 0 0 64 32 gbc machine=gbc tiles=unique-hv", {"gbc", "gbc.map", "gbc.attr", "gbc.pal"}},
    {"level.bmp A 0 0 128 64 lv machine=gba tiles=unique-hv metatiles=2x2", {"lv", "lv.map", "lv.meta", "lv.pal"}},
    {"two.bmp A 0 0 64 16 every machine=gba tiles=every palettes=2", {"every", "every.map", "every.pal"}},
    {"sheet.bmp A 0 0 32 32 left machine=gba tiles=unique tileset=shared", {"left.map"}},
    {"sheet.bmp A 32 0 32 32 right machine=gba tiles=unique tileset=shared", {"right.map", "shared", "shared.pal"}},
};

std::string binary_records(const std::string& keys) {
  std::string text;
  for (const BinaryRecord& r : kBinaryRecords) text += r.line + " kind=binary" + keys + "\n";
  return text;
}

std::vector<std::string> binary_files() {
  std::vector<std::string> files;
  for (const BinaryRecord& r : kBinaryRecords) files.insert(files.end(), r.files.begin(), r.files.end());
  return files;
}

// The records' files written raw, by name.
std::vector<Bytes> raw_binary_files(const std::string& keys = "") {
  TempDir dir;
  write_pictures(dir);
  const RunResult run = run_list(dir, binary_records(keys));
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  std::vector<Bytes> files;
  for (const std::string& file : binary_files()) files.push_back(dir.read(file));
  return files;
}

TEST(Compression, BinaryFilesHoldEachFileAsTheStreamOfItsRawBytes) {
  const std::vector<Bytes> raw = raw_binary_files();
  const std::vector<std::string> files = binary_files();
  for (const Kind& kind : kKinds) {
    TempDir dir;
    write_pictures(dir);
    const RunResult run = run_list(dir, binary_records(" compress=" + kind.name));
    ASSERT_EQ(run.status, 0) << kind.name << ": " << run.errors;
    EXPECT_EQ(run.errors, "") << kind.name;
    for (std::size_t i = 0; i < files.size(); ++i) {
      ASSERT_FALSE(raw[i].empty()) << files[i];
      expect_stream_of(kind.name, dir.read(files[i]), raw[i], files[i]);
    }
  }
}

// compress=none is no compression at all: today's bytes.
TEST(Compression, NoneWritesTheRawBytes) {
  EXPECT_EQ(raw_binary_files(" compress=none"), raw_binary_files());
  for (const std::string style : {"--c-style=short", "--c-style=const"}) {
    TempDir plain;
    TempDir none;
    write_pictures(plain);
    write_pictures(none);
    const std::string records = "sheet.bmp A 0 0 64 32 bg machine=gba tiles=unique-hv\n"
                                "sheet.bmp A 0 0 16 8 hero\n";
    ASSERT_EQ(run_list(plain, records, {style, "--header=h.h"}).status, 0);
    ASSERT_EQ(run_list(none, records, {style, "--header=h.h", "--compress=none"}).status, 0);
    EXPECT_EQ(none.read("output.txt"), plain.read("output.txt")) << style;
    EXPECT_EQ(none.read("h.h"), plain.read("h.h")) << style;
  }
}

// ---- The listing ----------------------------------------------------------

const std::string kAlignMacro =
    "#ifndef TILECONV_ALIGN\r\n"
    "#if defined(__cplusplus) && __cplusplus >= 201103L\r\n"
    "#define TILECONV_ALIGN(n) alignas(n)\r\n"
    "#elif !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L\r\n"
    "#define TILECONV_ALIGN(n) _Alignas(n)\r\n"
    "#elif defined(__GNUC__)\r\n"
    "#define TILECONV_ALIGN(n) __attribute__((aligned(n)))\r\n"
    "#elif defined(_MSC_VER)\r\n"
    "#define TILECONV_ALIGN(n) __declspec(align(n))\r\n"
    "#else\r\n"
    "#error \"no way known to align the arrays of this listing with this compiler\"\r\n"
    "#endif\r\n"
    "#endif\r\n";

// The array `name` of `stream` as the listing writes it: elements of
// `unit` bits composed little or big end first, 16 bytes a line.
std::string array_text(const std::string& name, const Bytes& stream, int unit, bool big, bool const_style) {
  const std::size_t size = static_cast<std::size_t>(unit / 8);
  const std::string type = unit == 8 ? "unsigned char" : unit == 16 ? "unsigned short" : "unsigned long";
  std::string text = "TILECONV_ALIGN(4) ";
  text += const_style ? "const " + type + " " + name + "[" + std::to_string(stream.size() / size) + "] = {\r\n"
                      : type + " " + name + "[]={\r\n";
  for (std::size_t line = 0; line < stream.size(); line += 16) {
    text += "\t";
    for (std::size_t at = line; at < stream.size() && at < line + 16; at += size) {
      std::uint32_t element = 0;
      for (std::size_t i = 0; i < size; ++i) element |= std::uint32_t{stream[at + i]} << (8 * (big ? size - 1 - i : i));
      char digits[16];
      std::snprintf(digits, sizeof digits, "0x%0*X, ", static_cast<int>(2 * size), element);
      text += digits;
    }
    text += "\r\n";
  }
  return text + "};\r\n";
}

struct ListingCase {
  std::string keys;  // after compress=KIND
  int unit;
  bool big;
  std::string style;
};

// The small case byte for byte: the palettes and tiles of the bundled
// sheet's hero, their streams as the same record's binary files hold them
// (each decoded back to the raw files), in each element size and order.
TEST(Compression, TheListingHoldsEachStreamAsItsArray) {
  const std::vector<ListingCase> cases = {
      {"", 8, false, "--c-style=short"},
      {"", 8, false, "--c-style=const"},
      {" c-unit=16 c-order=big", 16, true, "--c-style=const"},
      {" c-unit=32 c-order=big", 32, true, "--c-style=short"},
      {" c-unit=32", 32, false, "--c-style=const"},
  };
  TempDir raw_dir;
  write_pictures(raw_dir);
  ASSERT_EQ(run_list(raw_dir, "sheet.bmp A 0 0 16 16 hero machine=gba kind=binary\n").status, 0);
  for (const Kind& kind : kKinds) {
    for (const ListingCase& c : cases) {
      SCOPED_TRACE(kind.name + c.keys + " " + c.style);
      TempDir dir;
      write_pictures(dir);
      const std::string keys = " machine=gba compress=" + kind.name + c.keys;
      const RunResult run = run_list(
          dir, "sheet.bmp A 0 0 16 16 hero" + keys + "\nsheet.bmp A 0 0 16 16 bin kind=binary" + keys + "\n",
          {c.style});
      ASSERT_EQ(run.status, 0) << run.errors;
      const Bytes palettes = dir.read("bin.pal");
      const Bytes tiles = dir.read("bin");
      expect_stream_of(kind.name, palettes, raw_dir.read("hero.pal"), "palettes");
      expect_stream_of(kind.name, tiles, raw_dir.read("hero"), "tiles");
      const bool const_style = c.style == "--c-style=const";
      EXPECT_EQ(to_string(dir.read("output.txt")),
                kAlignMacro + array_text("pal_hero", palettes, c.unit, c.big, const_style) +
                    array_text("hero", tiles, c.unit, c.big, const_style));
    }
  }
}

// Every array of a record that compresses anything is aligned to 4, its
// raw ones too, whatever c-align= says; a record that compresses nothing
// keeps its c-align=.
TEST(Compression, EveryArrayOfACompressingRecordIsAligned) {
  TempDir dir;
  write_pictures(dir);
  ASSERT_EQ(run_list(dir, "sheet.bmp A 0 0 64 32 bg machine=gba tiles=unique-hv compress-tiles=lz77 c-align=1\n"
                          "sheet.bmp A 0 0 16 16 plain machine=gba tiles=unique c-align=1\n",
                     {"--c-style=const"})
                .status,
            0);
  const std::string listing = to_string(dir.read("output.txt"));
  for (const std::string array : {"const unsigned short pal_bg[", "const unsigned char bg[",
                                  "const unsigned short map_bg["}) {
    EXPECT_NE(listing.find("\r\nTILECONV_ALIGN(4) " + array), std::string::npos) << array << " in " << listing;
  }
  for (const std::string array : {"pal_plain[", "unsigned short plain[", "map_plain["}) {
    EXPECT_NE(listing.find("\r\nTILECONV_ALIGN(1) const unsigned short " + array.substr(array.rfind(' ') + 1)),
              std::string::npos)
        << array << " in " << listing;
  }
}

// ---- The header ------------------------------------------------------------

// ARRAY_BYTES before each compressed array's declaration, of its elements;
// the tile and word counts as ever. Then C and C++ compile the listing and
// the header and find each length right.
TEST(Compression, TheHeaderGivesEachStreamsBytesAndCompiles) {
  TempDir dir;
  write_pictures(dir);
  const RunResult run = run_list(dir,
                                 "sheet.bmp A 0 0 64 32 bg machine=gba tiles=unique-hv compress=lz77\n"
                                 "sheet.bmp A 0 0 64 32 wide machine=gba tiles=unique-hv compress-map=rle c-unit=16\n"
                                 "two.bmp A 0 0 64 16 every machine=gba tiles=every palettes=2 compress=huffman8\n",
                                 {"--c-style=const", "--header=data.h"});
  ASSERT_EQ(run.status, 0) << run.errors;
  const std::string header = to_string(dir.read("data.h"));
  const std::string listing = to_string(dir.read("output.txt"));
  struct Array {
    std::string name;
    std::string type;
    int unit;
  };
  const std::vector<Array> compressed = {{"pal_bg", "unsigned char", 1},  {"bg", "unsigned char", 1},
                                         {"map_bg", "unsigned char", 1},  {"map_wide", "unsigned short", 2},
                                         {"pal_every", "unsigned char", 1}, {"every", "unsigned char", 1},
                                         {"pal_map_every", "unsigned char", 1}};
  std::string checks;
  for (const Array& a : compressed) {
    const std::size_t open = listing.find(" " + a.name + "[");
    ASSERT_NE(open, std::string::npos) << a.name;
    const std::size_t elements = std::stoul(listing.substr(open + a.name.size() + 2));
    const std::string bytes = std::to_string(elements * static_cast<std::size_t>(a.unit));
    EXPECT_NE(header.find("#define " + a.name + "_BYTES " + bytes + "\r\nextern const " + a.type + " " + a.name +
                          "[" + std::to_string(elements) + "];\r\n"),
              std::string::npos)
        << a.name << " in " << header;
    checks += "  if (sizeof " + a.name + " != " + a.name + "_BYTES) return 1;\n";
  }
  EXPECT_NE(header.find("#define wide_WORDS "), std::string::npos);
  EXPECT_NE(header.find("#define bg_TILES "), std::string::npos);
  EXPECT_EQ(header.find("pal_wide_BYTES"), std::string::npos) << "palettes raw";
  EXPECT_EQ(header.find("#define wide_BYTES"), std::string::npos) << "tiles raw";
  const std::string main_text = "#include \"data.h\"\nint main(void) {\n" + checks + "  return 0;\n}\n";
  dir.write("main.c", main_text);
  dir.write("main.cpp", main_text);
  dir.write("data.c", std::string("#include \"data.h\"\n#include \"output.txt\"\n"));
  dir.write("data.cpp", std::string("#include \"data.h\"\n#include \"output.txt\"\n"));
  const std::vector<std::vector<std::string>> builds = {
      {"gcc", "-std=c99", "main.c", "data.c", "-o", "check_c"},
      {"gcc", "-std=c11", "main.c", "data.c", "-o", "check_c11"},
      {"g++", "-std=c++17", "main.cpp", "data.cpp", "-o", "check_cpp"}};
  for (std::vector<std::string> words : builds) {
    const std::string program = words.back();
    words.insert(words.begin() + 2, {"-Wall", "-Wextra", "-pedantic", "-Werror"});
    const RunResult compiled = run_command(dir.path(), words, in_locale(""));
    EXPECT_EQ(compiled.status, 0) << words[0] << ": " << compiled.errors;
    EXPECT_EQ(compiled.errors, "") << words[0];
    if (compiled.status == 0) {
      EXPECT_EQ(run_command(dir.path(), {"./" + program}, in_locale("")).status, 0) << program;
    }
  }
}

// ---- The keys at each level ----------------------------------------------

// The compressed files of a run: for each of a binary record's files, the
// kind its stream is in ("none" where raw).
std::vector<std::string> kinds_written(const std::string& records, const std::vector<std::string>& arguments) {
  TempDir raw_dir;
  TempDir dir;
  write_pictures(raw_dir);
  write_pictures(dir);
  const std::string base = "four.bmp A 0 0 64 32 bg machine=gbc kind=binary tiles=unique-hv";
  std::string raw_records;
  for (std::size_t at = 0; at < records.size();) {
    const std::size_t end = records.find('\n', at);
    const std::string line = records.substr(at, end - at);
    raw_records += line.rfind("set ", 0) == 0 ? "\n" : base + "\n";
    at = end + 1;
  }
  EXPECT_EQ(run_list(raw_dir, raw_records).status, 0);
  const RunResult run = run_list(dir, records, arguments);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  std::vector<std::string> kinds;
  for (const std::string file : {"bg", "bg.map", "bg.attr", "bg.pal"}) {
    const Bytes written = dir.read(file);
    std::string found = written == raw_dir.read(file) ? "none" : "?";
    for (const Kind& kind : kKinds) {
      const Decoded d = decode(kind.name, written);
      if (found == "?" && d.ok && d.bytes == raw_dir.read(file) && kind.name != "lz77-vram") found = kind.name;
    }
    kinds.push_back(found);
  }
  return kinds;
}

struct KeysCase {
  std::string what;
  std::string records;  // bg's record, "@" for its line
  std::vector<std::string> arguments;
  std::vector<std::string> kinds;  // tiles, map, attribute map, palettes
};

TEST(Compression, EachKeyAtEachLevel) {
  const std::string bg = "four.bmp A 0 0 64 32 bg machine=gbc kind=binary tiles=unique-hv";
  const std::vector<KeysCase> cases = {
      {"compress= all of it", bg + " compress=rle\n", {}, {"rle", "rle", "rle", "rle"}},
      {"compress-tiles= alone", bg + " compress-tiles=lz77\n", {}, {"lz77", "none", "none", "none"}},
      {"compress-map= the map and the attribute map", bg + " compress-map=lz11\n", {},
       {"none", "lz11", "lz11", "none"}},
      {"compress-palettes= alone", bg + " compress-palettes=huffman8\n", {}, {"none", "none", "none", "huffman8"}},
      {"compress-*= over compress= at one level, either order",
       bg + " compress-tiles=rle compress=lz77 compress-palettes=none\n", {}, {"rle", "lz77", "lz77", "none"}},
      {"a record's compress= over a set line's compress-tiles=", "set compress-tiles=rle\n" + bg + " compress=lz11\n",
       {}, {"lz11", "lz11", "lz11", "lz11"}},
      {"a set line's compress-map= over the command line's compress=", "set compress-map=none\n" + bg + "\n",
       {"--compress=lz77"}, {"lz77", "none", "none", "lz77"}},
      {"a later set line over an earlier one", "set compress=rle\nset compress-tiles=huffman4\n" + bg + "\n", {},
       {"huffman4", "rle", "rle", "rle"}},
      {"the command line's compress-*= over its compress=", bg + "\n",
       {"--compress-palettes=lz4", "--compress=lz11"}, {"lz11", "lz11", "lz11", "lz4"}},
  };
  for (const KeysCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(kinds_written(c.records, c.arguments), c.kinds);
  }
}

// --compress= on the command line writes what the key writes, in the
// listing, its header and binary files alike.
TEST(Compression, TheCommandLineGivesTheKeysBytes) {
  for (const Kind& kind : kKinds) {
    if (kind.name == "lz4") continue;  // liblz4's bytes are its own, but the same within one run's build
    TempDir by_key;
    TempDir by_option;
    write_pictures(by_key);
    write_pictures(by_option);
    const std::string records = "sheet.bmp A 0 0 64 32 bg machine=gba tiles=unique-hv\n"
                                "sheet.bmp A 0 0 64 32 bin machine=gba kind=binary tiles=unique-hv\n";
    std::string keyed;
    for (std::size_t at = 0; at < records.size();) {
      const std::size_t end = records.find('\n', at);
      keyed += records.substr(at, end - at) + " compress=" + kind.name + "\n";
      at = end + 1;
    }
    ASSERT_EQ(run_list(by_key, keyed, {"--header=h.h"}).status, 0);
    ASSERT_EQ(run_list(by_option, records, {"--header=h.h", "--compress=" + kind.name}).status, 0);
    for (const std::string file : {"output.txt", "h.h", "bin", "bin.map", "bin.pal"}) {
      EXPECT_EQ(by_option.read(file), by_key.read(file)) << kind.name << ": " << file;
    }
  }
}

// ---- FR records --------------------------------------------------------

TEST(Compression, AnFrRecordsOwnCompressionIsAFaultOfTheList) {
  struct Case {
    std::string record;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"sheet.bmp A 0 0 16 8 a.fr compress=lz77",
       "format.txt:2:36: compress=lz77 and an FR file, which holds its data raw (kind=binary writes compressed "
       "files), do not go together"},
      {"sheet.bmp A 0 0 16 8 a kind=fr compress-palettes=rle",
       "format.txt:2:50: compress-palettes=rle and an FR file, which holds its data raw (kind=binary writes "
       "compressed files), do not go together"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    TempDir dir;
    write_pictures(dir);
    const RunResult run = run_list(dir, c.record + "\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors, system_lines(c.message + "\n"));
    EXPECT_FALSE(dir.exists("a.fr"));
    EXPECT_FALSE(dir.exists("a"));
  }
}

// A set line's or the command line's compression leaves FR records raw:
// their bytes as without it, the other records compressed.
TEST(Compression, DefaultsLeaveFrRecordsRaw) {
  const std::string fr = "sheet.bmp A 0 0 64 32 level.fr tiles=unique-hv map=level.map\n";
  const std::string bin = "sheet.bmp A 0 0 64 32 bin machine=gba kind=binary tiles=unique-hv\n";
  TempDir plain;
  write_pictures(plain);
  ASSERT_EQ(run_list(plain, fr + bin).status, 0);
  const std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
      {"set compress=lz77\n" + fr + bin, {}},
      {"set compress-tiles=rle compress-map=lz11\n" + fr + bin, {}},
      {fr + bin, {"--compress=huffman4"}},
  };
  for (const auto& [records, arguments] : runs) {
    SCOPED_TRACE(records);
    TempDir dir;
    write_pictures(dir);
    const RunResult run = run_list(dir, records, arguments);
    ASSERT_EQ(run.status, 0) << run.errors;
    for (const std::string file : {"level.fr", "level.map", "level.fr.pal"}) {
      EXPECT_EQ(dir.read(file), plain.read(file)) << file;
    }
    EXPECT_NE(dir.read("bin"), plain.read("bin")) << "the binary record compressed";
  }
}

}  // namespace
}  // namespace tileconv::test
