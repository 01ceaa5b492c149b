// The BIOS compressions against decoders of the tests' own, written from
// GBATEK ("BIOS Decompression Functions"; "LZ Decompression Functions" for
// LZ11) and not from the encoder; the program's own decoder (which tileview
// uses) against the same streams and against damaged ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "example_sheet.h"
#include "output/compression.h"

namespace tileconv {
namespace {

using test::Bytes;

// What a decoder of the tests found: the data, and where its stream ended.
struct Decoded {
  Bytes data;
  std::size_t end = 0;
};

std::size_t header_size(const Bytes& s) { return s.at(1) | s.at(2) << 8 | s.at(3) << 16; }

// GBATEK's LZ77 (type 10h): flags MSB first; a reference is N+3 bytes from
// Dest-Disp-1, N in bits 4-7 of its first byte, Disp in the rest. LZ11
// (11h): a first nibble above 1 is Len-1, 0 adds a byte (Len-11h), 1 adds
// two (Len-111h). `vram` refuses Disp 0, which the VRAM call reads wrong.
Decoded gbatek_lz(const Bytes& s, bool lz11, bool vram = false) {
  if (s.at(0) != (lz11 ? 0x11 : 0x10)) throw std::runtime_error("type");
  const std::size_t size = header_size(s);
  Decoded d;
  std::size_t src = 4;
  while (d.data.size() < size) {
    const unsigned flags = s.at(src++);
    for (int bit = 7; bit >= 0 && d.data.size() < size; --bit) {
      if (!(flags >> bit & 1)) {
        d.data.push_back(s.at(src++));
        continue;
      }
      std::size_t len = 3;
      if (lz11) {
        const unsigned first = s.at(src) >> 4;
        len = 1;
        if (first == 0) len = 0x11 + (s.at(src) & 0xF) * 0x10, ++src;
        if (first == 1) len = 0x111 + (s.at(src) & 0xF) * 0x1000 + s.at(src + 1) * 0x10, src += 2;
      }
      len += s.at(src) >> 4;
      const std::size_t disp = (s.at(src) & 0xF) * 0x100 + s.at(src + 1);
      src += 2;
      if (vram && disp == 0) throw std::runtime_error("disp 0 under the VRAM call");
      if (disp + 1 > d.data.size()) throw std::runtime_error("before the start");
      for (std::size_t i = 0; i < len; ++i) d.data.push_back(d.data.at(d.data.size() - disp - 1));
    }
  }
  d.end = src;
  return d;
}

// GBATEK's RLUnComp (30h): bit 7 of a flag says compressed; bits 0-6 are
// N-3 (one byte N times) or N-1 (N bytes).
Decoded gbatek_rle(const Bytes& s) {
  if (s.at(0) != 0x30) throw std::runtime_error("type");
  Decoded d;
  std::size_t src = 4;
  while (d.data.size() < header_size(s)) {
    const unsigned flag = s.at(src++);
    if (flag & 0x80) {
      d.data.insert(d.data.end(), (flag & 0x7F) + 3, s.at(src++));
    } else {
      for (unsigned i = 0; i <= (flag & 0x7F); ++i) d.data.push_back(s.at(src++));
    }
  }
  d.end = src;
  return d;
}

// GBATEK's HuffUnComp (2xh): the tree from byte 4 (its size/2-1), the root
// at 5, children at (address AND NOT 1) + offset*2 + 2 (+1 for node1),
// bits 7 and 6 marking data; codes in 32-bit words, bit 31 first; 4-bit
// data fill each byte from the low half.
Decoded gbatek_huffman(const Bytes& s) {
  const unsigned bits = s.at(0) & 0xF;
  if ((s.at(0) & 0xF0) != 0x20) throw std::runtime_error("type");
  const std::size_t size = header_size(s);
  std::size_t src = 4 + (s.at(4) + 1) * 2;
  if (src % 4 != 0) throw std::runtime_error("codes not word-aligned");
  Decoded d;
  std::vector<unsigned> halves;
  std::size_t node = 5;
  while (d.data.size() < size) {
    const std::uint32_t word = s.at(src) | s.at(src + 1) << 8 | s.at(src + 2) << 16 | std::uint32_t{s.at(src + 3)} << 24;
    src += 4;
    for (int bit = 31; bit >= 0 && d.data.size() < size; --bit) {
      const unsigned b = word >> bit & 1;
      const std::size_t child = (node & ~std::size_t{1}) + (s.at(node) & 0x3F) * 2 + 2 + b;
      if (child >= 4 + (std::size_t{s.at(4)} + 1) * 2) throw std::runtime_error("outside the tree");
      if (!(s.at(node) & (b ? 0x40 : 0x80))) {
        node = child;
        continue;
      }
      node = 5;
      if (bits == 8) {
        d.data.push_back(s.at(child));
        continue;
      }
      halves.push_back(s.at(child));
      if (halves.size() == 2) d.data.push_back(static_cast<std::uint8_t>(halves[0] | halves[1] << 4)), halves.clear();
    }
  }
  d.end = src;
  return d;
}

Decoded gbatek_decode(Compression kind, const Bytes& s) {
  switch (kind) {
    case Compression::lz77: return gbatek_lz(s, false);
    case Compression::lz77_vram: return gbatek_lz(s, false, true);
    case Compression::lz11: return gbatek_lz(s, true);
    case Compression::rle: return gbatek_rle(s);
    default: return gbatek_huffman(s);
  }
}

Bytes compressed(Compression kind, const Bytes& data) {
  Bytes out;
  std::string error;
  EXPECT_TRUE(bios_compress(kind, data, out, error)) << error;
  return out;
}

constexpr Compression kBiosKinds[] = {Compression::lz77,     Compression::lz77_vram, Compression::lz11,
                                      Compression::rle,      Compression::huffman4,  Compression::huffman8};

// ---- data -------------------------------------------------------------

Bytes pseudo_random(std::size_t n, unsigned alphabet, std::uint32_t seed) {
  Bytes out(n);
  for (std::uint8_t& byte : out) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>((seed >> 16) % alphabet);
  }
  return out;
}

// Each of the first 16 symbols half as often as the one before, then 240
// that come once: a deep tree with a wide one at its bottom, the hardest
// to lay out within the nodes' 6-bit offsets.
Bytes lopsided() {
  Bytes out;
  for (unsigned k = 0; k < 256; ++k) {
    out.insert(out.end(), k < 16 ? (std::size_t{1} << (15 - k)) / 8 + 1 : 1, static_cast<std::uint8_t>(k));
  }
  return out;
}

// A picture's 8 x 8 tiles as the GBA holds 4-bit tiles (GBATEK, "LCD VRAM
// Character Data"): rows of 4 bytes, the left pixel of each pair in the
// low half.
Bytes gba_tiles(const test::BmpRecipe& picture) {
  Bytes out;
  for (int ty = 0; ty < picture.height / 8; ++ty) {
    for (int tx = 0; tx < picture.width / 8; ++tx) {
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; x += 2) {
          out.push_back(static_cast<std::uint8_t>(picture.pixel(tx * 8 + x, ty * 8 + y) |
                                                  picture.pixel(tx * 8 + x + 1, ty * 8 + y) << 4));
        }
      }
    }
  }
  return out;
}

struct DataCase {
  std::string name;
  Bytes data;
};

std::vector<DataCase> data_cases() {
  Bytes no_repeats(256);
  for (std::size_t i = 0; i < no_repeats.size(); ++i) no_repeats[i] = static_cast<std::uint8_t>(i * 7);
  Bytes map;  // a map of 16-bit entries, tile numbers counting up with rows repeating
  for (unsigned cell = 0; cell < 32 * 32; ++cell) {
    const unsigned entry = (cell % 32 + (cell / 64) * 3) | (cell % 5 == 0 ? 0x400 : 0);
    map.push_back(static_cast<std::uint8_t>(entry));
    map.push_back(static_cast<std::uint8_t>(entry >> 8));
  }
  return {{"empty", {}},
          {"one byte", {0x5A}},
          {"two bytes", {0x12, 0x34}},
          // Longer than the longest reference of each kind (LZ11's 65,808).
          {"a long run", Bytes(70000, 0xA5)},
          {"no repeats", no_repeats},
          {"random bytes", pseudo_random(5000, 256, 1)},
          {"random nibbles", pseudo_random(3000, 16, 2)},
          {"lopsided symbols", lopsided()},
          {"one distinct nibble", Bytes(40, 0x33)},
          {"the example sheet's tiles", gba_tiles(test::example_sheet_recipe())},
          {"the example level's tiles", gba_tiles(test::example_level_recipe())},
          {"a map", map}};
}

// ---- round trips --------------------------------------------------------

TEST(BiosCompression, EveryKindRoundTripsThroughTheFormatsDecoder) {
  for (const DataCase& data : data_cases()) {
    for (const Compression kind : kBiosKinds) {
      SCOPED_TRACE(data.name + ", " + std::string(compression_name(kind)));
      const Bytes stream = compressed(kind, data.data);
      EXPECT_EQ(stream.size() % 4, 0u);
      EXPECT_EQ(header_size(stream), data.data.size());
      Decoded decoded;
      try {
        decoded = gbatek_decode(kind, stream);
      } catch (const std::exception& fault) {
        ADD_FAILURE() << fault.what();
        continue;
      }
      EXPECT_TRUE(decoded.data == data.data);
      // Nothing but zeros after the data: the padding to a word.
      EXPECT_LE(stream.size() - decoded.end, 3u);
      EXPECT_TRUE(std::all_of(stream.begin() + static_cast<std::ptrdiff_t>(decoded.end), stream.end(),
                              [](std::uint8_t b) { return b == 0; }));
      Bytes back;
      std::string error;
      EXPECT_TRUE(bios_decompress(kind, stream, back, error)) << error;
      EXPECT_TRUE(back == data.data);
    }
  }
}

TEST(BiosCompression, OnlyTheBiosKindsAndSizesAHeaderHolds) {
  Bytes out;
  std::string error;
  EXPECT_FALSE(bios_compress(Compression::lz4, Bytes{1, 2}, out, error));
  EXPECT_FALSE(bios_compress(Compression::none, Bytes{1, 2}, out, error));
  EXPECT_FALSE(bios_compress(Compression::lz77, Bytes(kBiosMostBytes + 1, 0), out, error));
  EXPECT_EQ(error, "16777216 bytes are more than a header's 24-bit size holds (16777215)");
}

TEST(BiosCompression, NamesOfTheKinds) {
  for (const char* name : {"none", "lz77", "lz77-vram", "lz11", "rle", "huffman4", "huffman8", "lz4"}) {
    Compression kind = Compression::none;
    EXPECT_TRUE(compression_named(name, kind)) << name;
    EXPECT_EQ(compression_name(kind), name);
  }
  Compression kind = Compression::none;
  EXPECT_FALSE(compression_named("lz10", kind));
  EXPECT_FALSE(compression_named("LZ77", kind));
}

// ---- sizes ---------------------------------------------------------------

std::size_t padded(std::size_t bytes) { return (bytes + 3) / 4 * 4; }

// The longest match at `i`, distances `nearest` to 4,096, at most `longest`.
std::size_t brute_match(const Bytes& data, std::size_t i, std::size_t nearest, std::size_t longest) {
  std::size_t best = 0;
  for (std::size_t d = nearest; d <= std::min<std::size_t>(4096, i); ++d) {
    std::size_t l = 0;
    while (l < longest && i + l < data.size() && data[i + l] == data[i + l - d]) ++l;
    best = std::max(best, l);
  }
  return best;
}

// LZ77 taken greedily, as the usual encoders do: the longest match
// wherever there is one of 3 bytes.
std::size_t greedy_lz77_bytes(const Bytes& data, std::size_t nearest) {
  std::size_t bytes = 4;
  std::size_t blocks = 0;
  for (std::size_t i = 0; i < data.size(); ++blocks) {
    const std::size_t match = brute_match(data, i, nearest, 18);
    bytes += match >= 3 ? 2 : 1;
    i += match >= 3 ? match : 1;
  }
  return padded(bytes + (blocks + 7) / 8);
}

// The fewest bytes an LZ stream of `data` takes, every length tried at
// every position, the flag bytes counted exactly.
std::size_t fewest_lz_bytes(const Bytes& data, bool lz11, std::size_t nearest) {
  const std::size_t n = data.size();
  std::vector<std::size_t> cost((n + 1) * 8, 0);
  for (std::size_t i = n; i-- > 0;) {
    const std::size_t match = brute_match(data, i, nearest, lz11 ? 65808 : 18);
    for (std::size_t state = 0; state < 8; ++state) {
      const std::size_t next = (state + 1) % 8;
      std::size_t best = 1 + cost[(i + 1) * 8 + next];
      for (std::size_t l = 3; l <= match; ++l) {
        const std::size_t size = !lz11 || l <= 16 ? 2 : l <= 272 ? 3 : 4;
        best = std::min(best, size + cost[(i + l) * 8 + next]);
      }
      cost[i * 8 + state] = (state == 0) + best;
    }
  }
  return 4 + cost[0];
}

TEST(BiosCompression, LzTakesTheFewestBytesTheFormatAllows) {
  std::vector<DataCase> cases = {{"random letters of four", pseudo_random(1500, 4, 7)},
                                 {"random letters of two", pseudo_random(700, 2, 8)},
                                 {"the example sheet's tiles", gba_tiles(test::example_sheet_recipe())}};
  Bytes runs = pseudo_random(400, 3, 9);  // runs beyond 272 and 16 among short matches
  runs.insert(runs.begin() + 100, 600, 0x11);
  runs.insert(runs.begin() + 50, 20, 0x22);
  cases.push_back({"runs of every LZ11 length", runs});
  for (const DataCase& data : cases) {
    for (const Compression kind : {Compression::lz77, Compression::lz77_vram, Compression::lz11}) {
      SCOPED_TRACE(data.name + ", " + std::string(compression_name(kind)));
      const bool lz11 = kind == Compression::lz11;
      const Decoded decoded = gbatek_decode(kind, compressed(kind, data.data));
      EXPECT_EQ(decoded.end, fewest_lz_bytes(data.data, lz11, kind == Compression::lz77_vram ? 2 : 1));
    }
  }
}

TEST(BiosCompression, LzIsNoLargerThanAGreedyParse) {
  for (const DataCase& data : data_cases()) {
    if (data.data.size() > 20000) continue;  // the greedy parse of the tests is slow
    for (const Compression kind : {Compression::lz77, Compression::lz77_vram}) {
      SCOPED_TRACE(data.name + ", " + std::string(compression_name(kind)));
      EXPECT_LE(compressed(kind, data.data).size(), greedy_lz77_bytes(data.data, kind == Compression::lz77 ? 1 : 2));
    }
  }
}

// grit 0.9.2 on examples/sheet.bmp (grit sheet.bmp -gt -gB4 -gzl -p! -m!
// -ftb, and -gzr, -gzh): 412, 764 and 1,016 bytes of its 1,024.
TEST(BiosCompression, TheExampleSheetIsNoLargerThanGritMakesIt) {
  const Bytes tiles = gba_tiles(test::example_sheet_recipe());
  ASSERT_EQ(tiles.size(), 1024u);
  EXPECT_LE(compressed(Compression::lz77, tiles).size(), 412u);
  EXPECT_LE(compressed(Compression::lz77_vram, tiles).size(), 412u);
  EXPECT_LE(compressed(Compression::rle, tiles).size(), 764u);
  EXPECT_LE(std::min(compressed(Compression::huffman4, tiles).size(), compressed(Compression::huffman8, tiles).size()),
            1016u);
}

// Trees of all 256 symbols still get Huffman's codes, not the fallback's
// long ones: a code a byte takes at most about 8 bits on random bytes.
TEST(BiosCompression, WideTreesAreLaidOutWithinReach) {
  const Bytes random = pseudo_random(20000, 256, 3);
  EXPECT_LE(compressed(Compression::huffman8, random).size(), 20000u + 4 + 512 + 200);
  const Bytes skewed = lopsided();
  EXPECT_LE(compressed(Compression::huffman8, skewed).size(), skewed.size() / 2);
}

TEST(BiosCompression, RunsAndLiteralsAtTheirLongest) {
  // 130 equal bytes are one run of two bytes; 131 a run and a literal.
  EXPECT_EQ(compressed(Compression::rle, Bytes(130, 7)), (Bytes{0x30, 130, 0, 0, 0xFF, 7, 0, 0}));
  EXPECT_EQ(compressed(Compression::rle, Bytes(131, 7)).size(), 8u);
  // A distance of 1 for lz77, of 2 for lz77-vram, which starts with two literals.
  EXPECT_EQ(compressed(Compression::lz77, Bytes(19, 0)), (Bytes{0x10, 19, 0, 0, 0x40, 0, 0xF0, 0x00}));
  EXPECT_EQ(compressed(Compression::lz77_vram, Bytes(20, 0)), (Bytes{0x10, 20, 0, 0, 0x20, 0, 0, 0xF0, 0x01, 0, 0, 0}));
}

// ---- damaged streams -------------------------------------------------------

struct DamagedCase {
  std::string name;
  Compression kind;
  Bytes stream;
  std::string error;
};

TEST(BiosCompression, DamagedStreamsAreRefusedWithWhereTheyGoWrong) {
  const Bytes sheet = compressed(Compression::lz77, gba_tiles(test::example_sheet_recipe()));
  const Bytes huffman = compressed(Compression::huffman8, Bytes{1, 2, 3, 1});
  Bytes bad_node = huffman;
  bad_node[5] = 0x3F;  // the root's children 64 pairs on, past a tree of 4
  const std::vector<DamagedCase> cases = {
      {"shorter than a header", Compression::lz77, {0x10, 1}, "the stream of 2 bytes is shorter than its 4-byte header"},
      {"another kind's header", Compression::lz77, {0x30, 1, 0, 0, 0, 9}, "at byte 0: the header's type is 30h, not 10h"},
      {"a size beyond the most", Compression::rle, {0x30, 0, 0, 2, 0xFF, 0}, "at byte 1: the header's size, 131072 bytes, is beyond the 65536 allowed"},
      {"a reference before the start", Compression::lz77, {0x10, 8, 0, 0, 0x40, 1, 0x00, 0x01}, "at byte 6: a reference 2 bytes back, before the start (1 bytes written)"},
      {"a distance of 1 for the VRAM call", Compression::lz77_vram, {0x10, 8, 0, 0, 0x40, 1, 0x00, 0x00}, "at byte 6: a reference at a distance of 1, which the BIOS's VRAM call reads wrong"},
      {"a reference past the size", Compression::lz77, {0x10, 3, 0, 0, 0x40, 1, 0x00, 0x00}, "at byte 6: a reference of 3 bytes runs past the size, 3 bytes"},
      {"a stream cut inside a reference", Compression::lz11, {0x11, 80, 0, 0, 0x40, 1, 0x10, 0}, "at byte 6: the stream ends inside a reference"},
      {"a stream cut short", Compression::lz77, Bytes(sheet.begin(), sheet.begin() + 200), "at byte 200: the stream ends before its literal byte"},
      {"a run cut short", Compression::rle, {0x30, 9, 0, 0, 0x05, 1, 2}, "at byte 4: the stream ends inside a block of 6 bytes"},
      {"a run past the size", Compression::rle, {0x30, 2, 0, 0, 0x80, 1}, "at byte 4: a block of 3 bytes runs past the size, 2 bytes"},
      {"a tree past the stream", Compression::huffman8, {0x28, 4, 0, 0, 0x20, 0, 0, 0}, "at byte 4: a tree of 66 bytes runs past the stream"},
      {"a node outside its tree", Compression::huffman8, bad_node, "at byte 5: a node points at byte 132, outside its tree"},
      {"codes cut short", Compression::huffman8, Bytes(huffman.begin(), huffman.end() - 4), "at byte 12: the stream ends before its size is decoded"},
  };
  for (const DamagedCase& fault : cases) {
    SCOPED_TRACE(fault.name);
    Bytes out;
    std::string error;
    EXPECT_FALSE(bios_decompress(fault.kind, fault.stream, out, error, 65536));
    EXPECT_EQ(error, fault.error);
  }
}

// Every prefix of every kind's stream, and every byte of it changed, is
// read without a fault of memory (the sanitizer build watches) and never
// gives more than the header's size.
TEST(BiosCompression, CutAndChangedStreamsNeverReadPastTheirEnd) {
  const Bytes data = gba_tiles(test::example_sheet_recipe());
  for (const Compression kind : kBiosKinds) {
    SCOPED_TRACE(compression_name(kind));
    const Bytes stream = compressed(kind, Bytes(data.begin(), data.begin() + 256));
    for (std::size_t cut = 0; cut < stream.size(); ++cut) {
      const Bytes prefix(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut));
      Bytes out;
      std::string error;
      const bool read = bios_decompress(kind, prefix, out, error);
      EXPECT_TRUE(!read || out.size() == 256u);
      Bytes changed = stream;
      changed[cut] ^= 0x5A;
      if (bios_decompress(kind, changed, out, error)) {
        EXPECT_EQ(out.size(), header_size(changed));
      }
    }
  }
}

}  // namespace
}  // namespace tileconv
