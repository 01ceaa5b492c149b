// A record's machine format as its levels give it: the command line below
// the set lines below the record's own keys, each level's machine= below
// that level's own keys whatever their order, and an FR record's own
// format whatever the defaults give; and the faults of formats that do
// not go together, where they stand in the list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "job_options.h"
#include "records/job_list.h"
#include "records/record_formats.h"
#include "records/record_options.h"
#include "run_tool.h"

namespace tileconv {
namespace {

int command_line_id(const std::string& name) {
  for (const KnownOption& known : shared_command_options()) {
    if (known.long_name != nullptr && name == known.long_name) return known.id;
  }
  return -1;
}

// The command line's --KEY=VALUE options, as both programs take them.
BackgroundSettings command_line_of(const std::vector<std::string>& options) {
  RecordOptions keys;
  for (const std::string& option : options) {
    const std::size_t equals = option.find('=');
    std::string error;
    EXPECT_TRUE(take_background_option(keys, {command_line_id(option.substr(2, equals - 2)), option.substr(equals + 1)},
                                       error))
        << option << ": " << error;
  }
  return command_line_background(keys);
}

// A list of format 2: the mark, then `lines`.
JobList list_of(const std::string& lines) {
  test::TempDir dir;
  dir.write("format.txt", "#tileconv format=2\n" + lines);
  JobList list;
  EXPECT_TRUE(read_job_list((dir.path() / "format.txt").string(), list, FormatMarks::Honoured));
  EXPECT_TRUE(list.faults.empty());
  return list;
}

BackgroundSettings last_record_of(const std::vector<std::string>& command_line, const std::string& lines) {
  RecordSettings run;
  run.background = command_line_of(command_line);
  const JobList list = list_of(lines);
  return settings_of_record(run, list, list.records.size() - 1, RecordPalettes{}).background;
}

// What a case expects of the record's format, each fact as its key writes
// it; a colour word of "" is none written, an attribute entry of "" none.
struct Expected {
  std::string tiles;
  std::string colours;
  std::string entry;
  std::string attr;
  bool big_endian = false;
  int align = 0;
  bool entry_of_machine = false;
  bool fr_kept = false;
};

void expect_format(const BackgroundSettings& b, const Expected& e) {
  std::string error;
  EXPECT_EQ(tile_format_text(b.format.tiles), e.tiles);
  EXPECT_EQ(b.format.writes_colours, !e.colours.empty());
  ColourFormat colours;
  if (!e.colours.empty()) {
    ASSERT_TRUE(parse_colour_format(e.colours, colours, error)) << error;
  }
  EXPECT_EQ(b.format.colours, colours) << "colour-format=" << e.colours;
  MapEntryLayout entry;
  ASSERT_TRUE(parse_map_entry(e.entry, entry, error)) << error;
  EXPECT_EQ(b.entry, entry) << "map-entry=" << e.entry;
  std::optional<MapEntryLayout> attr;
  if (!e.attr.empty()) {
    attr.emplace();
    ASSERT_TRUE(parse_attr_entry(e.attr, *attr, error)) << error;
  }
  EXPECT_EQ(b.format.attr_entry, attr) << "attr-entry=" << e.attr;
  EXPECT_EQ(b.format.c_big_endian, e.big_endian);
  EXPECT_EQ(b.format.c_align, e.align);
  EXPECT_EQ(b.entry_of_machine, e.entry_of_machine);
  EXPECT_EQ(b.fr_kept_its_format, e.fr_kept);
}

const std::string kDesignTiles = "4:packed-msb";
const std::string kDesignColours = "16le,r:8-11,g:4-7,b:0-3";
const std::string kDesignEntry = "16le,tile:0-10,hflip:11,vflip:12,palette:13-15";
const std::string kBgr15 = "16le,r:0-4,g:5-9,b:10-14";
const std::string kGbaEntry = "16le,tile:0-9,hflip:10,vflip:11,palette:12-15";
const std::string kMdColours = "16be,r:1-3,g:5-7,b:9-11";
const std::string kMdEntry = "16be,tile:0-10,hflip:11,vflip:12,palette:13-14,bits:15-15=0";
const std::string kSnesEntry = "16le,tile:0-9,palette:10-12,bits:13-13=0,hflip:14,vflip:15";
const std::string kGbcAttr = "8,palette:0-2,tile:3-3,hflip:5,vflip:6";
const std::string kRecord = "a.bmp A 0 0 8 8 ";

TEST(MachinePrecedence, EachLevelsMachineGivesWayToItsOwnKeysAndToAMoreSpecificLevel) {
  struct Case {
    const char* what;
    std::vector<std::string> command_line;
    std::string lines;
    Expected expected;
  };
  const Expected gba = {"4:packed-lsb", kBgr15, kGbaEntry, "", false, 4, true, false};
  const Expected md = {kDesignTiles, kMdColours, kMdEntry, "", true, 0, true, false};
  const Expected snes = {"4:planar-pairs", kBgr15, kSnesEntry, "", false, 0, true, false};
  const std::vector<Case> cases = {
      {"none: the design's", {}, kRecord + "t\n", {kDesignTiles, kDesignColours, kDesignEntry, "", false, 0, false}},
      {"the record's machine", {}, kRecord + "t machine=gba\n", gba},
      {"its own key over it", {}, kRecord + "t machine=gba tile-format=8:packed-lsb\n",
       {"8:packed-lsb", kBgr15, kGbaEntry, "", false, 4, true}},
      {"whatever their order", {}, kRecord + "t tile-format=8:packed-lsb machine=gba\n",
       {"8:packed-lsb", kBgr15, kGbaEntry, "", false, 4, true}},
      {"a set line's machine below the record's key", {},
       "set machine=gba\n" + kRecord + "t tile-format=2:planar-pairs c-align=16\n",
       {"2:planar-pairs", kBgr15, kGbaEntry, "", false, 16, true}},
      {"the record's machine over a set line's key", {},
       "set tile-format=8:packed-lsb c-align=16 map-entry=8,tile:0-7\n" + kRecord + "t machine=gba\n", gba},
      {"the set lines one level, whatever their order", {},
       "set c-order=little\nset machine=md\n" + kRecord + "t\n",
       {kDesignTiles, kMdColours, kMdEntry, "", false, 0, true}},
      {"the set lines one level, the other order", {}, "set machine=md\nset c-order=little\n" + kRecord + "t\n",
       {kDesignTiles, kMdColours, kMdEntry, "", false, 0, true}},
      {"a later set line's machine over an earlier one's", {}, "set machine=md\nset machine=snes\n" + kRecord + "t\n",
       snes},
      {"the command line's machine", {"--machine=md"}, kRecord + "t\n", md},
      {"the command line's key over its machine, whatever the order", {"--c-order=little", "--machine=md"},
       kRecord + "t\n", {kDesignTiles, kMdColours, kMdEntry, "", false, 0, true}},
      {"the command line's key over its machine, the other order", {"--machine=md", "--c-order=little"},
       kRecord + "t\n", {kDesignTiles, kMdColours, kMdEntry, "", false, 0, true}},
      {"a set line's machine over the command line's key", {"--tile-format=1:planar-tiles", "--machine=md"},
       "set machine=snes\n" + kRecord + "t\n", snes},
      {"the record's key over the command line's machine", {"--machine=md"}, kRecord + "t c-order=little\n",
       {kDesignTiles, kMdColours, kMdEntry, "", false, 0, true}},
      {"a machine of one map takes the attribute map away", {"--machine=gbc"}, kRecord + "t machine=gba\n", gba},
      {"the attribute entry of gbc", {}, kRecord + "t machine=gbc\n",
       {"2:planar-pairs", kBgr15, "8,tile:0-7", kGbcAttr, false, 0, true}},
      {"gb writes no colour words", {}, kRecord + "t machine=gb\n",
       {"2:planar-pairs", "", "8,tile:0-7", "", false, 0, true}},
      {"a colour format given to gb writes its words", {"--machine=gb"}, kRecord + "t colour-format=" + kBgr15 + "\n",
       {"2:planar-pairs", kBgr15, "8,tile:0-7", "", false, 0, true}},
      {"map-entry= over a set line's machine: not the machine's", {}, "set machine=gba\n" + kRecord +
       "t map-entry=8,tile:0-7\n", {"4:packed-lsb", kBgr15, "8,tile:0-7", "", false, 4, false}},
      {"attr-entry= over the machine's", {}, kRecord + "t machine=gbc attr-entry=8,palette:0-2\n",
       {"2:planar-pairs", kBgr15, "8,tile:0-7", "8,palette:0-2", false, 0, true}},
      // An FR record: the defaults' tiles, colour words and attribute entry
      // set aside (the map entry stays the defaults'), its own taken.
      {"an FR record keeps its format", {"--machine=gba"}, kRecord + "t.fr\n",
       {kDesignTiles, kDesignColours, kGbaEntry, "", false, 4, true, true}},
      {"an FR record keeps it from a set line too", {}, "set machine=gbc\n" + kRecord + "t.fr\n",
       {kDesignTiles, kDesignColours, "8,tile:0-7", "", false, 0, true, true}},
      {"kind=fr makes an FR record of any target", {"--machine=gba"}, kRecord + "t kind=fr\n",
       {kDesignTiles, kDesignColours, kGbaEntry, "", false, 4, true, true}},
      {"kind=binary makes none of a .fr target", {"--machine=gba"}, kRecord + "t.fr kind=binary\n", gba},
      {"an FR record's own keys are its own", {"--machine=gba"}, kRecord + "t.fr machine=md\n", md},
      {"an FR record of the FR file's format by its own keys", {"--tile-format=8:packed-lsb"},
       kRecord + "t.fr tile-format=4:packed-msb\n", {kDesignTiles, kDesignColours, kDesignEntry, "", false, 0, false}},
      {"a record of an FR tileset keeps its format", {"--machine=gba"}, kRecord + "t tiles=unique tileset=s.fr\n",
       {kDesignTiles, kDesignColours, kGbaEntry, "", false, 4, true, true}},
      {"a record of a listing's tileset takes the defaults'", {"--machine=gba"},
       kRecord + "t tiles=unique tileset=s\n", gba},
      {"an FR record of no format from the defaults", {"--c-unit=8", "--map-entry=8,tile:0-7"}, kRecord + "t.fr\n",
       {kDesignTiles, kDesignColours, "8,tile:0-7", "", false, 0, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expect_format(last_record_of(c.command_line, c.lines), c.expected);
  }
}

// A list of today's format takes the command line's settings, an FR
// record's format kept as in format 2.
TEST(MachinePrecedence, TodaysListTakesTheCommandLinesMachineButForFrRecords) {
  test::TempDir dir;
  dir.write("format.txt", kRecord + "t\n" + kRecord + "t.fr\n");
  JobList list;
  ASSERT_TRUE(read_job_list((dir.path() / "format.txt").string(), list, FormatMarks::Honoured));
  RecordSettings run;
  run.background = command_line_of({"--machine=gba"});
  expect_format(settings_of_record(run, list, 0, RecordPalettes{}).background,
                {"4:packed-lsb", kBgr15, kGbaEntry, "", false, 4, true, false});
  expect_format(settings_of_record(run, list, 1, RecordPalettes{}).background,
                {kDesignTiles, kDesignColours, kGbaEntry, "", false, 4, true, true});
}

// palettes-out= and attr-map= are found as map= is: a path of another
// system's list as its reading finds it.
TEST(MachineFormatKeys, FilesAreFoundAsTheMapIs) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.path() / "sub");
  for (const char* name : {"sub/m.map", "sub/p.pal", "sub/a.attr"}) dir.write(name, std::string("x"));
  const std::string at = dir.path().string() + "/sub\\";
  const JobList list =
      list_of(kRecord + "t.bin kind=binary map=\"" + at + "m.map\" palettes-out=\"" + at + "p.pal\" attr-map=\"" + at +
              "a.attr\"\n");
  const BackgroundSettings b = settings_of_record(RecordSettings{}, list, 0, RecordPalettes{}).background;
  EXPECT_EQ(b.format.palettes_out, at + "p.pal");
  EXPECT_EQ(b.format.attr_map, at + "a.attr");
#ifndef _WIN32
  EXPECT_EQ(b.map_opened, dir.path().string() + "/sub/m.map");
  EXPECT_EQ(b.format.palettes_out_opened, dir.path().string() + "/sub/p.pal");
  EXPECT_EQ(b.format.attr_map_opened, dir.path().string() + "/sub/a.attr");
#endif
  EXPECT_EQ(b.format.kind, OutputChoice::Binary);
}

// The column where the value of `key` stands on line `line` of a list
// whose mark is line 1.
std::uint32_t value_column(const std::string& lines, std::uint32_t line, const std::string& key) {
  std::size_t start = 0;
  for (std::uint32_t at = 2; at < line; ++at) start = lines.find('\n', start) + 1;
  const std::string text = lines.substr(start, lines.find('\n', start) - start);
  const std::size_t found = text.find(" " + key + "=");
  EXPECT_NE(found, std::string::npos) << key << " on " << text;
  return static_cast<std::uint32_t>(found + key.size() + 3);
}

// The faults, where they stand: at the last of the options that make them
// (a set line's where it is the last), once for the records that share it.
TEST(RecordFormatFaults, StandAtTheLastOptionThatMakesThem) {
  // A fault expected: where it stands, the line and the key whose value
  // it stands at, and its word.
  struct Fault {
    Failure failure;
    std::uint32_t line;
    std::string key;
    std::string word;
  };
  struct Case {
    std::vector<std::string> command_line;
    std::string lines;
    std::vector<Fault> faults;
  };
  using F = Failure;
  const std::vector<Case> cases = {
      {{}, kRecord + "t machine=gba-8bpp palettes=2\n", {{F::JobListPalettesOf8BitTiles, 2, "palettes", "palettes=2"}}},
      {{}, kRecord + "t palettes=2 machine=gba-8bpp\n", {{F::JobListPalettesOf8BitTiles, 2, "machine", "palettes=2"}}},
      {{"--palettes=3"}, kRecord + "t machine=nds-8bpp\n", {{F::JobListPalettesOf8BitTiles, 2, "machine", "palettes=3"}}},
      {{"--machine=gba-8bpp"}, "set palettes=4\n" + kRecord + "a\n" + kRecord + "b\n",
       {{F::JobListPalettesOf8BitTiles, 2, "palettes", "palettes=4"}}},
      {{}, "set palettes=4 tile-format=8:packed-lsb\n" + kRecord + "a\n" + kRecord + "b tiles=unique\n",
       {{F::JobListPalettesOf8BitTiles, 2, "tile-format", "palettes=4"}}},
      {{}, "set palettes=4\n" + kRecord + "a tile-format=8:planar-pairs\n" + kRecord + "b tile-format=8:packed-lsb\n",
       {{F::JobListPalettesOf8BitTiles, 3, "tile-format", "palettes=4"},
        {F::JobListPalettesOf8BitTiles, 4, "tile-format", "palettes=4"}}},
      // A machine more specific than the 8-bit tiles: none.
      {{}, "set palettes=4 tile-format=8:packed-lsb\n" + kRecord + "a machine=gba\n", {}},
      // An FR record keeps its 4-bit tiles.
      {{"--tile-format=8:packed-lsb"}, kRecord + "a.fr palettes=4\n", {}},
      {{}, kRecord + "t machine=pce tiles=unique-h\n", {{F::JobListFlipWithoutField, 2, "tiles", "tiles=unique-h"}}},
      {{"--tiles=unique-v"}, kRecord + "t machine=gb\n", {{F::JobListFlipWithoutField, 2, "machine", "tiles=unique-v"}}},
      {{"--machine=gba-affine"}, "set tiles=unique-hv\n" + kRecord + "t\n" + kRecord + "u.fr\n",
       {{F::JobListFlipWithoutField, 2, "tiles", "tiles=unique-hv"}}},
      // The attribute entry holds gbc's flips.
      {{}, kRecord + "t machine=gbc tiles=unique-hv\n", {}},
      // A map entry of map-entry='s own keeps its rule of before machines.
      {{}, kRecord + "t machine=pce map-entry=16le,tile:0-9,hflip:10 tiles=unique-h\n", {}},
      {{}, kRecord + "t machine=pce map-entry=16le,tile:0-9 tiles=unique-hv\n", {}},
      {{}, kRecord + "t machine=gbc attr-entry=8,palette:0-2,hflip:5 tiles=unique-h\n", {}},
      {{}, kRecord + "t machine=gbc attr-entry=8,palette:0-2,hflip:5 tiles=unique-hv\n",
       {{F::JobListFlipWithoutField, 2, "tiles", "tiles=unique-hv"}}},
      {{}, kRecord + "t map-entry=8,tile:0-7 attr-entry=8,palette:0-2 tiles=unique-h\n",
       {{F::JobListFlipWithoutField, 2, "tiles", "tiles=unique-h"}}},
      {{}, kRecord + "t map-entry=8,tile:0-7 attr-entry=8,palette:0-2,hflip:3 tiles=unique-h\n", {}},
      // map-entry= alone drops a flip it has no bit for, as before machines.
      {{}, kRecord + "t map-entry=8,tile:0-7 tiles=unique-hv\n", {}},
      {{}, kRecord + "t.fr machine=gba\n", {{F::JobListFormatOfFrFile, 2, "machine", "machine"}}},
      {{}, kRecord + "t.fr tile-format=2:planar-tiles\n", {{F::JobListFormatOfFrFile, 2, "tile-format", "tile-format"}}},
      {{}, kRecord + "t.fr colour-format=" + kBgr15 + " palettes=2\n",
       {{F::JobListFormatOfFrFile, 2, "colour-format", "colour-format"}}},
      {{}, kRecord + "t.fr attr-entry=8,palette:0-2\n", {{F::JobListFormatOfFrFile, 2, "attr-entry", "attr-entry"}}},
      {{}, kRecord + "t tiles=unique tileset=s.fr machine=md\n", {{F::JobListFormatOfFrFile, 2, "machine", "machine"}}},
      {{}, kRecord + "t tiles=unique tileset=s machine=md\n", {}},
      {{}, kRecord + "t kind=fr c-unit=8 tile-format=1:packed-lsb\n",
       {{F::JobListFormatOfFrFile, 2, "tile-format", "tile-format"}}},
      // The first of the record's keys that asks for another format.
      {{}, kRecord + "t.fr colour-format=" + kBgr15 + " machine=gba\n",
       {{F::JobListFormatOfFrFile, 2, "colour-format", "colour-format"}}},
      // The FR file's own format by the record's keys, its map entry by a
      // machine's: no fault.
      {{}, kRecord + "t.fr machine=md colour-format=" + kDesignColours + "\n", {}},
      {{}, kRecord + "t.fr tile-format=4:packed-msb map-entry=8,tile:0-7 palettes-out=p.pal\n", {}},
      {{}, kRecord + "t.fr kind=listing machine=gba\n", {}},
      {{"--machine=gba"}, "set machine=snes\n" + kRecord + "t.fr\n", {}},
      // An FR file holds its data raw: its record's own compression keys are
      // a fault, the first that asks for one named; a set line's or the
      // command line's leave it raw, and none asks for nothing.
      {{}, kRecord + "t.fr compress=lz77\n",
       {{F::JobListKeysApart, 2, "compress",
         "compress=lz77 and an FR file, which holds its data raw (kind=binary writes compressed files),"}}},
      {{}, kRecord + "t kind=fr compress-palettes=rle\n",
       {{F::JobListKeysApart, 2, "compress-palettes",
         "compress-palettes=rle and an FR file, which holds its data raw (kind=binary writes compressed files),"}}},
      {{}, kRecord + "t.fr compress-map=lz4 compress-tiles=huffman8\n",
       {{F::JobListKeysApart, 2, "compress-tiles",
         "compress-tiles=huffman8 and an FR file, which holds its data raw (kind=binary writes compressed files),"}}},
      {{}, kRecord + "t tiles=unique tileset=s.fr compress=lz11\n",
       {{F::JobListKeysApart, 2, "compress",
         "compress=lz11 and an FR file, which holds its data raw (kind=binary writes compressed files),"}}},
      {{}, kRecord + "t.fr compress=none compress-tiles=none\n", {}},
      {{"--compress=lz77"}, "set compress-tiles=rle\n" + kRecord + "t.fr\n", {}},
      {{}, kRecord + "t.fr kind=binary compress=lz77\n", {}},
      {{}, kRecord + "t.fr kind=listing compress=huffman4\n", {}},
      // Sheet and screen keys that do not go together: at the last of the
      // keys that make the first pair found.
      {{}, kRecord + "t frame-size=16x16 metatiles=2x2 tiles=unique\n",
       {{F::JobListKeysApart, 2, "metatiles", "frame-size=16x16 and metatiles=2x2"}}},
      {{}, kRecord + "t map-size=32x32 frame-size=16x16 tiles=unique\n",
       {{F::JobListKeysApart, 2, "frame-size", "frame-size=16x16 and map-size=32x32"}}},
      {{"--frame-size=8x8"}, kRecord + "t tiles=unique map-size=32x32\n",
       {{F::JobListKeysApart, 2, "map-size", "frame-size=8x8 and map-size=32x32"}}},
      {{}, "set frame-size=32x16\n" + kRecord + "t frame-layout=2d:3\n",
       {{F::JobListKeysApart, 3, "frame-layout", "frame-size=32x16 and frame-layout=2d:3"}}},
      {{}, "set frame-layout=2d:3\n" + kRecord + "t frame-size=32x16\n",
       {{F::JobListKeysApart, 3, "frame-size", "frame-size=32x16 and frame-layout=2d:3"}}},
      {{}, kRecord + "t frame-size=32x16 frame-layout=2d:4\n", {}},
      {{}, kRecord + "t frame-size=16x16 frame-layout=2d:4 tiles=unique-h\n",
       {{F::JobListKeysApart, 2, "tiles", "frame-layout=2d:4 and tiles=unique-h"}}},
      {{}, kRecord + "t frame-size=16x16 tiles=unique-h\n", {}},
      {{}, kRecord + "t frame-size=16x16 frame-layout=1d tiles=unique\n", {}},
      {{}, kRecord + "t metatiles=2x2\n", {{F::JobListKeysApart, 2, "metatiles", "metatiles=2x2 and tiles=every"}}},
      {{"--tiles=unique"}, kRecord + "t metatiles=2x2 tiles=every\n",
       {{F::JobListKeysApart, 2, "tiles", "metatiles=2x2 and tiles=every"}}},
      {{"--tiles=unique"}, kRecord + "t metatiles=2x2\n", {}},
      {{}, kRecord + "t map-size=32x32\n", {{F::JobListKeysApart, 2, "map-size", "map-size=32x32 and tiles=every"}}},
      {{}, kRecord + "t tiles=unique metatiles=2x2 machine=gbc\n",
       {{F::JobListKeysApart, 2, "machine", "metatiles=2x2 and an attribute map (attr-entry=)"}}},
      {{}, kRecord + "t machine=gbc tiles=unique metatiles=2x2\n",
       {{F::JobListKeysApart, 2, "metatiles", "metatiles=2x2 and an attribute map (attr-entry=)"}}},
      {{}, kRecord + "t tiles=unique metatiles=2x2 machine=gba\n", {}},
      {{}, kRecord + "t palette-banks=yes palettes=2\n",
       {{F::JobListKeysApart, 2, "palettes", "palette-banks=yes and palettes=2"}}},
      {{"--palettes=4"}, kRecord + "t palette-banks=yes\n",
       {{F::JobListKeysApart, 2, "palette-banks", "palette-banks=yes and palettes=4"}}},
      // A palette file turns the record away once it runs, as a true-colour
      // picture does.
      {{}, kRecord + "t palette-banks=yes palette=p.bmp\n", {}},
      {{}, kRecord + "t share-tiles=yes palette-banks=yes\n",
       {{F::JobListKeysApart, 2, "palette-banks", "palette-banks=yes and share-tiles=yes"}}},
      {{}, kRecord + "t palette-banks=yes palettes=1 tiles=unique\n", {}},
      {{}, kRecord + "t tiles=unique map-size=8x8 map-fill=65536\n",
       {{F::JobListKeysApart, 2, "map-fill", "map-fill=65536 and a map entry of 16 bits"}}},
      {{}, kRecord + "t tiles=unique map-size=8x8 map-fill=65535\n", {}},
      {{}, kRecord + "t tiles=unique map-size=8x8 map-fill=256 map-entry=8,tile:0-7\n",
       {{F::JobListKeysApart, 2, "map-entry", "map-fill=256 and a map entry of 8 bits"}}},
      {{}, kRecord + "t tiles=unique map-size=8x8 map-fill=4294967295 map-entry=32le,tile:0-15\n", {}},
      // The fill of a metatile map is a metatile entry's.
      {{}, kRecord + "t tiles=unique metatiles=2x2 map-size=8x8 map-fill=300 metatile-entry=8,tile:0-7\n",
       {{F::JobListKeysApart, 2, "metatile-entry", "map-fill=300 and a map entry of 8 bits"}}},
      {{}, kRecord + "t tiles=unique metatiles=2x2 map-size=8x8 map-fill=300 map-entry=8,tile:0-7\n", {}},
      {{}, kRecord + "t tiles=unique metatiles=2x2 metatiles-flip=yes\n",
       {{F::JobListKeysApart, 2, "metatiles-flip", "metatiles-flip=yes and a metatile entry without flips"}}},
      {{}, kRecord + "t tiles=unique metatiles-flip=yes metatiles=2x2 metatile-entry=16le,tile:0-14\n",
       {{F::JobListKeysApart, 2, "metatile-entry", "metatiles-flip=yes and a metatile entry without flips"}}},
      {{}, kRecord + "t tiles=unique metatiles=2x2 metatiles-flip=yes metatile-entry=16le,tile:0-14,vflip:15\n", {}},
      // Once where several records share the key it stands at.
      {{}, "set frame-size=16x16 map-size=8x8 tiles=unique\n" + kRecord + "a\n" + kRecord + "b\n",
       {{F::JobListKeysApart, 2, "map-size", "frame-size=16x16 and map-size=8x8"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    JobList list = list_of(c.lines);
    add_record_format_faults(command_line_of(c.command_line), list);
    ASSERT_EQ(list.faults.size(), c.faults.size());
    for (std::size_t i = 0; i < c.faults.size(); ++i) {
      const Fault& expected = c.faults[i];
      const JobListFault& fault = list.faults[i];
      EXPECT_EQ(fault.failure, expected.failure);
      EXPECT_EQ(fault.line, expected.line);
      EXPECT_EQ(fault.column, value_column(c.lines, expected.line, expected.key));
      EXPECT_EQ(fault.detail, expected.word);
    }
  }
}

TEST(RecordFormatFaults, TheCommandLinesOwnKeysThatDoNotGoTogether) {
  struct Case {
    std::vector<std::string> options;
    std::string error;  // empty for none
  };
  const std::string kPalettes = " does not go with 8-bit tiles, which take one palette of 256 colours";
  const std::string kFlips =
      " finds flipped tiles, but neither the map entry nor the attribute entry has a field for that flip "
      "(tiles=unique finds none)";
  const std::vector<Case> cases = {
      {{"--palettes=2", "--tile-format=8:packed-lsb"}, "--palettes=2" + kPalettes},
      {{"--machine=snes-8bpp", "--palettes=16"}, "--palettes=16" + kPalettes},
      {{"--palettes=16", "--machine=snes-8bpp", "--tile-format=4:planar-pairs"}, ""},
      {{"--machine=snes-8bpp", "--palettes=1"}, ""},
      {{"--machine=gb", "--tiles=unique-h"}, "--tiles=unique-h" + kFlips},
      {{"--tiles=unique-hv", "--attr-entry=8,palette:0-2,hflip:5", "--machine=gbc"}, "--tiles=unique-hv" + kFlips},
      {{"--tiles=unique-h", "--attr-entry=8,palette:0-2,hflip:5", "--machine=gbc"}, ""},
      {{"--tiles=unique-hv", "--machine=pce", "--map-entry=16le,tile:0-9"}, ""},
      {{"--attr-entry=8,palette:0-2", "--tiles=unique-v", "--map-entry=8,tile:0-7"}, "--tiles=unique-v" + kFlips},
      {{"--machine=gbc", "--tiles=unique-hv"}, ""},
      {{"--map-entry=8,tile:0-7", "--tiles=unique-hv"}, ""},
      {{"--machine=gba", "--kind=fr"}, ""},  // an FR record keeps its own format, whatever the defaults
      {{"--frame-size=16x16", "--map-size=32x32", "--tiles=unique"},
       "--frame-size=16x16 and --map-size=32x32 do not go together"},
      {{"--metatiles=2x1", "--frame-size=8x24"}, "--frame-size=8x24 and --metatiles=2x1 do not go together"},
      {{"--frame-size=24x8", "--frame-layout=2d:2"}, "--frame-size=24x8 and --frame-layout=2d:2 do not go together"},
      {{"--frame-size=16x8", "--frame-layout=2d:2"}, ""},
      {{"--frame-size=16x8", "--frame-layout=2d:2", "--tiles=unique"},
       "--frame-layout=2d:2 and --tiles=unique do not go together"},
      {{"--map-size=64x64"}, "--map-size=64x64 and --tiles=every do not go together"},
      {{"--machine=gbc", "--tiles=unique", "--metatiles=2x2"},
       "--metatiles=2x2 and an attribute map (attr-entry=) do not go together"},
      {{"--palette-banks=yes", "--palettes=2"}, "--palette-banks=yes and --palettes=2 do not go together"},
      {{"--palette-banks=yes", "--share-tiles=yes"}, "--palette-banks=yes and --share-tiles=yes do not go together"},
      {{"--palette-banks=yes", "--tiles=unique-hv"}, ""},
      {{"--tiles=unique", "--map-size=4x4", "--map-fill=65536"},
       "--map-fill=65536 and a map entry of 16 bits do not go together"},
      {{"--tiles=unique", "--metatiles=2x2", "--metatiles-flip=yes"},
       "--metatiles-flip=yes and a metatile entry without flips do not go together"},
      {{"--tiles=unique", "--metatiles=2x2", "--metatiles-flip=yes", "--metatile-entry=16le,tile:0-13,hflip:14"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.front());
    EXPECT_EQ(command_line_format_error(command_line_of(c.options)), c.error);
  }
}

}  // namespace
}  // namespace tileconv
