// Compressed records drawn back: every kind of compress= (and each of
// compress-tiles=, compress-map= and compress-palettes= alone), as binary
// files and as the listing's arrays, of a background and of every tile in
// two palettes, drawn by tileview --jobs and by its single-picture forms as
// their source; and the streams a run wrote, damaged, each refused with
// the array or file and the byte where it goes wrong, never drawn.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "drawn_back.h"
#include "png_builder.h"
#include "run_tool.h"

namespace tileconv::test {
namespace {

struct Kind {
  const char* name;
  int header;  // the stream's first byte (-1: an LZ4 stream, whose header is its size)
};

// GBATEK, "BIOS Decompression Functions": LZ77 10h, Huffman 20h plus the
// symbol size, run-length 30h; its "LZ Decompression Functions": 11h.
constexpr Kind kKinds[] = {
    {"lz77", 0x10}, {"lz77-vram", 0x10}, {"lz11", 0x11}, {"rle", 0x30},
    {"huffman4", 0x24}, {"huffman8", 0x28}, {"lz4", -1},
};

constexpr const char* kKeys[] = {"compress", "compress-tiles", "compress-map", "compress-palettes"};

// Six cells of three colours each besides the backdrop, no two alike (19
// colours, two palettes' worth), in the top row; the lower row the same
// cells flipped, across and down in turn, so that tiles=unique-hv finds
// each twice. Channels are 0x00, 0x55, 0xAA or 0xFF, which 5 bits keep.
Colour cell_colour(int x, int y) {
  const int cell = x / 8;
  int px = x % 8;
  int py = y % 8;
  if (y >= 8 && cell % 2 == 0) px = 7 - px;
  if (y >= 8 && cell % 2 == 1) py = 7 - py;
  const int shade = (px * 3 + py * 5 + cell) % 4;
  const int digits = shade == 0 ? 6 : 7 + 2 * (3 * cell + shade - 1);
  const auto channel = [](int digit) { return static_cast<std::uint8_t>(digit * 0x55); };
  return {channel(digits % 4), channel(digits / 4 % 4), channel(digits / 16), 0};
}

Bytes picture() {
  PngRecipe recipe;
  recipe.width = 48;
  recipe.height = 16;
  recipe.colour_type = 2;
  recipe.colour = cell_colour;
  return build_png(recipe);
}

// The records: a background and every tile in two palettes (whose palette
// map is pal_map_NAME, or NAME.map), in the listing and as binary files,
// with `keys`; and the same raw, as binary files, to hold the compressed
// files against.
std::string job_list(const std::string& keys) {
  const std::string region = "pic.png A 0 0 48 16 ";
  const std::string gba = " machine=gba palettes=2 ";
  return "#tileconv format=2\n" + region + "bg tiles=unique-hv" + gba + keys + "\n" + region + "ev tiles=every" + gba +
         keys + "\n" + region + "bgbin kind=binary tiles=unique-hv" + gba + keys + "\n" + region +
         "evbin kind=binary tiles=every" + gba + keys + "\n" + region + "bgraw kind=binary tiles=unique-hv" + gba +
         "\n" + region + "evraw kind=binary tiles=every" + gba + "\n";
}

const std::vector<std::string> kDrawings = {"0001-bg", "0002-ev", "0003-bgbin", "0004-evbin"};

std::uint32_t little_endian_at(const Bytes& bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int k = count - 1; k >= 0; --k) value = value << 8 | bytes.at(at + static_cast<std::size_t>(k));
  return value;
}

// A binary file that the record compressed: the stream's header names the
// kind and the size of the raw file beside it, and it is padded to 4.
void expect_compressed_file(const TempDir& dir, const std::string& name, const std::string& raw, const Kind& kind) {
  SCOPED_TRACE(name);
  const Bytes stream = dir.read(name);
  const Bytes bytes = dir.read(raw);
  ASSERT_GE(stream.size(), 4u);
  EXPECT_EQ(stream.size() % 4, 0u);
  if (kind.header < 0) {
    EXPECT_EQ(little_endian_at(stream, 0, 4), bytes.size());
  } else {
    EXPECT_EQ(stream[0], kind.header);
    EXPECT_EQ(little_endian_at(stream, 1, 3), bytes.size());
  }
}

// The array `name` of the listing is its stream's bytes, first the header's.
void expect_compressed_array(const std::string& listing, const std::string& name, const Kind& kind) {
  const std::string declaration = "TILECONV_ALIGN(4) unsigned char " + name + "[]={\r\n\t";
  const std::size_t at = listing.find(declaration);
  ASSERT_NE(at, std::string::npos) << name << "\n" << listing;
  if (kind.header < 0) return;
  char first[16];
  std::snprintf(first, sizeof first, "0x%02X,", static_cast<unsigned>(kind.header & 0xFF));
  EXPECT_EQ(listing.substr(at + declaration.size(), 5), first) << name;
}

// Which of a record's outputs `key` compresses, by the listing's array and
// the binary file's suffix.
struct Compressed {
  bool tiles, map, palettes;
};

Compressed compressed_by(const std::string& key) {
  return {key == "compress" || key == "compress-tiles", key == "compress" || key == "compress-map",
          key == "compress" || key == "compress-palettes"};
}

void expect_outputs_compressed(const TempDir& dir, const std::string& key, const Kind& kind) {
  const Compressed which = compressed_by(key);
  const std::string listing = to_string(dir.read("output.txt"));
  const auto check = [&](bool compressed, const std::string& array, const std::string& file, const std::string& raw) {
    if (compressed) {
      expect_compressed_array(listing, array, kind);
      expect_compressed_file(dir, file, raw, kind);
    } else {
      EXPECT_EQ(dir.read(file), dir.read(raw)) << file << " is written raw";
      EXPECT_EQ(listing.find("unsigned char " + array + "[]"), std::string::npos) << array << " is written raw";
    }
  };
  check(which.tiles, "bg", "bgbin", "bgraw");
  check(which.tiles, "ev", "evbin", "evraw");
  check(which.palettes, "pal_bg", "bgbin.pal", "bgraw.pal");
  check(which.palettes, "pal_ev", "evbin.pal", "evraw.pal");
  check(which.map, "map_bg", "bgbin.map", "bgraw.map");
  if (which.map) {
    expect_compressed_array(listing, "pal_map_ev", kind);
    expect_compressed_file(dir, "evbin.map", "evraw.map", kind);
  }
}

TEST(TileviewCompressed, EveryKindAndKeyDrawsItsRecordsAsTheirSource) {
  for (const Kind& kind : kKinds) {
    for (const char* key : kKeys) {
      SCOPED_TRACE(std::string(key) + "=" + kind.name);
      const TempDir dir;
      dir.write("pic.png", picture());
      dir.write("format.txt", job_list(std::string(key) + "=" + kind.name));
      const RunResult run = run_tileconv(dir);
      ASSERT_EQ(run.status, 0) << run.errors;
      expect_outputs_compressed(dir, key, kind);
      const RunResult drawn = run_tileview(dir, {"--jobs", "pages"});
      ASSERT_EQ(drawn.status, 0) << drawn.errors;
      for (const std::string& name : kDrawings) {
        SCOPED_TRACE(name);
        expect_drawn_in_kept_bits(dir, name, 5);
      }
      const std::string page = to_string(dir.read("pages/index.html"));
      EXPECT_EQ(page.find("damaged"), std::string::npos) << page;
    }
  }
}

// The arrays of c-unit= elements in c-order hold the same streams, read
// back in the same order.
TEST(TileviewCompressed, ArraysOfWiderElementsInEitherOrderDrawTheirSource) {
  struct Case {
    const char* keys;
    const char* array;  // one the keys compress
    const char* c_type;
  };
  constexpr Case kCases[] = {
      {"compress=lz77 c-unit=32 c-order=big", "map_bg", "unsigned long"},
      {"compress=rle c-unit=16", "pal_bg", "unsigned short"},
      {"compress-map=lz4 compress-tiles=huffman8 c-unit=16 c-order=big", "map_bg", "unsigned short"},
      {"compress-palettes=lz11 c-unit=32", "pal_ev", "unsigned long"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.keys);
    const TempDir dir;
    dir.write("pic.png", picture());
    dir.write("format.txt", job_list(c.keys));
    const RunResult run = run_tileconv(dir);
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::string listing = to_string(dir.read("output.txt"));
    EXPECT_NE(listing.find("TILECONV_ALIGN(4) " + std::string(c.c_type) + " " + c.array + "[]={"), std::string::npos)
        << listing;
    EXPECT_EQ(listing.find("unsigned char "), listing.find("unsigned char pal_map_ev"))
        << "no array of bytes but an uncompressed palette map";
    const RunResult drawn = run_tileview(dir, {"--jobs", "pages"});
    ASSERT_EQ(drawn.status, 0) << drawn.errors;
    for (const std::string& name : kDrawings) {
      SCOPED_TRACE(name);
      expect_drawn_in_kept_bits(dir, name, 5);
    }
  }
}

// Records of one shared tileset, its tiles and palettes compressed as the
// records' maps are, in the listing and as binary files.
TEST(TileviewCompressed, SharedTilesetsDrawTheirRecords) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const TempDir dir;
    dir.write("pic.png", picture());
    const std::string keys = std::string(" machine=gba tiles=unique-hv palettes=2 compress=") + kind.name;
    dir.write("format.txt", "#tileconv format=2\n"
                            "pic.png A 0 0 48 8 top kind=binary" + keys + " tileset=set.bin\n"
                            "pic.png A 0 0 48 16 whole kind=binary" + keys + " tileset=set.bin\n"
                            "pic.png A 0 0 48 8 top_arrays" + keys + " tileset=set_arrays\n"
                            "pic.png A 0 0 48 16 whole_arrays" + keys + " tileset=set_arrays\n");
    const RunResult run = run_tileconv(dir);
    ASSERT_EQ(run.status, 0) << run.errors;
    if (kind.header >= 0) {
      EXPECT_EQ(dir.read("set.bin").at(0), kind.header);
    }
    const RunResult drawn = run_tileview(dir, {"--jobs", "pages"});
    ASSERT_EQ(drawn.status, 0) << drawn.errors;
    for (const char* name : {"0001-top", "0002-whole", "0003-top_arrays", "0004-whole_arrays"}) {
      SCOPED_TRACE(name);
      expect_drawn_in_kept_bits(dir, name, 5);
    }
  }
}

// tileview's own forms take the keys as tileconv's command line does: a
// binary record's files (its map, or its palette map) and a listing's
// arrays decompressed draw the same picture as the raw files do.
TEST(TileviewCompressed, SinglePictureFormsDecompressAsTheKeysSay) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const TempDir dir;
    dir.write("pic.png", picture());
    dir.write("format.txt", job_list(std::string("compress=") + kind.name));
    ASSERT_EQ(run_tileconv(dir).status, 0);
    const std::string compress = std::string("--compress=") + kind.name;
    struct Form {
      std::vector<std::string> compressed, raw;
    };
    const Form forms[] = {
        {{"--machine=gba", compress, "--map=bgbin.map", "--map-width=6", "bgbin", "a.png"},
         {"--machine=gba", "--map=bgraw.map", "--map-width=6", "bgraw", "b.png"}},
        {{"--machine=gba", compress, "--palette-map=evbin.map", "evbin", "a.png"},
         {"--machine=gba", "--palette-map=evraw.map", "evraw", "b.png"}},
        {{"--machine=gba", compress, "output.txt", "ev", "a.png"},
         {"--machine=gba", "--palette-map=evraw.map", "evraw", "b.png"}},
        {{"--machine=gba", "--compress-tiles=" + std::string(kind.name), "--compress-palettes=" + std::string(kind.name),
          "output.txt", "bg", "a.png"},
         {"--machine=gba", "bgraw", "b.png"}},
    };
    for (const Form& form : forms) {
      SCOPED_TRACE(form.compressed[form.compressed.size() - 2]);
      const RunResult compressed = run_tileview(dir, form.compressed);
      ASSERT_EQ(compressed.status, 0) << compressed.errors;
      const RunResult raw = run_tileview(dir, form.raw);
      ASSERT_EQ(raw.status, 0) << raw.errors;
      EXPECT_EQ(dir.read("a.png"), dir.read("b.png"));
    }
  }
}

// The body of the listing's array `name` (between "={" and "};") replaced
// by `elements`.
std::string with_array_body(const std::string& listing, const std::string& name, const std::string& elements) {
  const std::string head = " " + name + "[]={\r\n";
  const std::size_t start = listing.find(head);
  if (start == std::string::npos) return listing;
  const std::size_t body = start + head.size();
  const std::size_t end = listing.find("};", body);
  return listing.substr(0, body) + "\t" + elements + "\r\n" + listing.substr(end);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// A damaged stream, made by editing what a run of `keys` wrote: the page
// says what is wrong with it (the array or file, and the byte) where the
// record's drawing would be, and the single-picture form `form` fails
// with the same message.
struct Damage {
  const char* what;
  const char* keys;
  const char* file;                                   // the file edited
  std::function<Bytes(const Bytes&)> edit;            // its bytes after
  const char* message;                                // what the page and the form say
  const char* drawing;                                // the record not drawn
  std::vector<std::string> form;                      // tileview's single form, or none
};

Bytes with_byte(Bytes bytes, std::size_t at, std::uint8_t value) {
  bytes.at(at) = value;
  return bytes;
}

Bytes cut_to(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

Bytes text_edit(const Bytes& bytes, const std::function<std::string(const std::string&)>& edit) {
  const std::string text = edit(to_string(bytes));
  return Bytes(text.begin(), text.end());
}

std::vector<Damage> damages() {
  const std::vector<std::string> gba_bg = {"--machine=gba", "--map=bgbin.map", "--map-width=6", "bgbin", "a.png"};
  const auto form_with = [&](const char* compress) {
    std::vector<std::string> form = gba_bg;
    form.insert(form.begin() + 1, compress);
    return form;
  };
  return {
      {"a header that says more bytes than the stream holds", "compress-tiles=lz77", "bgbin",
       [](const Bytes& b) { return with_byte(b, 3, 0x01); },
       "bgbin: its compress=lz77 stream is damaged: at byte ", "0003-bgbin", form_with("--compress-tiles=lz77")},
      {"a reference before the start", "compress-tiles=lz77", "bgbin",
       [](const Bytes& b) { return with_byte(b, 4, 0x80); },
       "bgbin: its compress=lz77 stream is damaged: at byte 5: a reference ", "0003-bgbin",
       form_with("--compress-tiles=lz77")},
      {"a reference at a distance of 1 to the VRAM call", "compress-map=lz77-vram", "bgbin.map",
       [](const Bytes&) {
         // A literal, then a reference of 18 bytes 1 back: the map's 24 bytes
         // as the BIOS's WRAM call reads them, but not its VRAM call.
         return Bytes{0x10, 24, 0, 0, 0x40, 0x00, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
       },
       "bgbin.map: its compress=lz77-vram stream is damaged: at byte 6: a reference at a distance of 1",
       "0003-bgbin", form_with("--compress-map=lz77-vram")},
      {"an LZ11 stream cut short", "compress-palettes=lz11", "bgbin.pal",
       [](const Bytes& b) { return cut_to(b, 6); },
       "bgbin.pal: its compress=lz11 stream is damaged: at byte 6: the stream ends", "0003-bgbin",
       form_with("--compress-palettes=lz11")},
      {"a run-length stream cut inside its header", "compress-palettes=rle", "bgbin.pal",
       [](const Bytes& b) { return cut_to(b, 3); },
       "bgbin.pal: its compress=rle stream is damaged: the stream of 3 bytes is shorter than its 4-byte header",
       "0003-bgbin", form_with("--compress-palettes=rle")},
      {"a Huffman node that points outside its tree", "compress-tiles=huffman4", "bgbin",
       [](const Bytes& b) { return with_byte(b, 5, 0x3F); },
       "bgbin: its compress=huffman4 stream is damaged: at byte 5: a node points at byte ", "0003-bgbin",
       form_with("--compress-tiles=huffman4")},
      {"a Huffman stream of another kind", "compress-map=huffman8", "evbin.map",
       [](const Bytes& b) { return with_byte(b, 0, 0x24); },
       "evbin.map: its compress=huffman8 stream is damaged: at byte 0: the header's type is 24h, not 28h",
       "0004-evbin", {"--machine=gba", "--compress-map=huffman8", "--palette-map=evbin.map", "evbin", "a.png"}},
      {"an LZ4 block cut short", "compress-tiles=lz4", "bgbin",
       [](const Bytes& b) { return cut_to(b, 12); },
       "bgbin: its compress=lz4 stream is damaged: liblz4 finds the block damaged", "0003-bgbin",
       form_with("--compress-tiles=lz4")},
      {"an LZ4 header of more bytes than its block gives", "compress-map=lz4", "bgbin.map",
       [](const Bytes& b) { return with_byte(b, 0, static_cast<std::uint8_t>(b.at(0) + 4)); },
       "bgbin.map: its compress=lz4 stream is damaged: ", "0003-bgbin", form_with("--compress-map=lz4")},
      {"an array's header of another kind", "compress=lz77", "output.txt",
       [](const Bytes& b) {
         return text_edit(b, [](const std::string& t) { return replaced(t, "char bg[]={\r\n\t0x10,", "char bg[]={\r\n\t0x30,"); });
       },
       "bg: its compress=lz77 stream is damaged: at byte 0: the header's type is 30h, not 10h", "0001-bg",
       {"--machine=gba", "--compress=lz77", "output.txt", "bg", "a.png"}},
      {"an array cut after its header", "compress-palettes=rle", "output.txt",
       [](const Bytes& b) {
         return text_edit(b, [](const std::string& t) { return with_array_body(t, "pal_ev", "0x30, 0x40, 0x00, 0x00,"); });
       },
       "pal_ev: its compress=rle stream is damaged: at byte 4: the stream ends before its flag byte", "0002-ev",
       {"--machine=gba", "--compress-palettes=rle", "output.txt", "ev", "a.png"}},
      {"a map that decompresses to no whole entries", "compress-map=rle", "output.txt",
       [](const Bytes& b) {
         // A run of three zero bytes: a map entry and a half.
         return text_edit(b, [](const std::string& t) {
           return with_array_body(t, "map_bg", "0x30, 0x03, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00,");
         });
       },
       "map_bg decompresses to 3 bytes, not a whole number of entries of 2 bytes", "0001-bg", {}},
      {"an element wider than its stream's", "compress-map=lz77", "output.txt",
       [](const Bytes& b) {
         return text_edit(b, [](const std::string& t) {
           return replaced(t, "unsigned char map_bg[]={\r\n\t0x10,", "unsigned short map_bg[]={\r\n\t0x1010,");
         });
       },
       "map_bg holds 0x1010, more than its stream's elements (unsigned char) hold", "0001-bg", {}},
  };
}

TEST(TileviewCompressed, DamagedStreamsAreRefusedWithTheirByte) {
  for (const Damage& damage : damages()) {
    SCOPED_TRACE(damage.what);
    const TempDir dir;
    dir.write("pic.png", picture());
    dir.write("format.txt", job_list(damage.keys));
    ASSERT_EQ(run_tileconv(dir).status, 0);
    const Bytes before = dir.read(damage.file);
    const Bytes after = damage.edit(before);
    ASSERT_NE(after, before) << "the edit changes the file";
    dir.write(damage.file, after);
    const RunResult drawn = run_tileview(dir, {"--jobs", "pages"});
    ASSERT_EQ(drawn.status, 0) << drawn.errors;
    const std::string page = to_string(dir.read("pages/index.html"));
    EXPECT_NE(page.find("<p>" + std::string(damage.message)), std::string::npos) << page;
    EXPECT_FALSE(dir.exists("pages/" + std::string(damage.drawing) + ".png"));
    // The records after it read their own arrays and files.
    for (const std::string& name : kDrawings) {
      if (name != damage.drawing) expect_drawn_in_kept_bits(dir, name, 5);
    }
    if (damage.form.empty()) continue;
    const RunResult form = run_tileview(dir, damage.form);
    EXPECT_EQ(form.status, 1) << form.errors;
    EXPECT_NE(form.errors.find(": " + std::string(damage.message)), std::string::npos) << form.errors;
    EXPECT_FALSE(dir.exists("a.png"));
  }
}

}  // namespace
}  // namespace tileconv::test
