// The keys of a record, read one way wherever they are given, and the one
// reader of the program's numbers.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "job_options.h"
#include "records/job_list.h"
#include "records/record_options.h"
#include "run_tool.h"
#include "text.h"

namespace tileconv {
namespace {

TEST(Numbers, OneReaderForEveryForm) {
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
  const NumberForm field = kFieldNumber;
  const NumberForm base = {false, 10, 0, 0xFFFFFFFF};
  const NumberForm count = {false, 2, 1, 16};
  const NumberForm whole = {true, std::numeric_limits<std::size_t>::max(), kLeast, kMost};
  const NumberForm below = {true, 4, -20, -10};
  struct Case {
    const char* text;
    NumberForm form;
    NumberRead read;
    std::int64_t number;
  };
  const Case cases[] = {
      {"0", field, NumberRead::Stored, 0},
      {"-0", field, NumberRead::Stored, 0},
      {"+17", field, NumberRead::Stored, 17},
      {"2147483647", field, NumberRead::Stored, 2147483647},
      {"-2147483648", field, NumberRead::Stored, -2147483648LL},
      {"2147483648", field, NumberRead::OutOfRange, 0},
      {"-2147483649", field, NumberRead::OutOfRange, 0},
      {"000000000000000000000000000000000000000042", field, NumberRead::Stored, 42},
      {"99999999999999999999999999999999999999999", field, NumberRead::OutOfRange, 0},
      // A fault of its text wins over its range, wherever it stands.
      {"99999999999999999999999x", field, NumberRead::NotANumber, 0},
      {"", field, NumberRead::NotANumber, 0},
      {"-", field, NumberRead::NotANumber, 0},
      {"+-1", field, NumberRead::NotANumber, 0},
      {" 1", field, NumberRead::NotANumber, 0},
      {"1 ", field, NumberRead::NotANumber, 0},
      {"0x10", field, NumberRead::NotANumber, 0},
      // Without a sign, a sign is no digit.
      {"+1", base, NumberRead::NotANumber, 0},
      {"4294967295", base, NumberRead::Stored, 4294967295LL},
      {"4294967296", base, NumberRead::OutOfRange, 0},
      {"0000000007", base, NumberRead::Stored, 7},
      {"00000000007", base, NumberRead::NotANumber, 0},
      {"0", count, NumberRead::OutOfRange, 0},
      {"16", count, NumberRead::Stored, 16},
      {"17", count, NumberRead::OutOfRange, 0},
      {"100", count, NumberRead::NotANumber, 0},
      // The ends of 64 bits, which the digits never overflow on the way to.
      {"9223372036854775807", whole, NumberRead::Stored, kMost},
      {"-9223372036854775808", whole, NumberRead::Stored, kLeast},
      {"9223372036854775808", whole, NumberRead::OutOfRange, 0},
      {"-9223372036854775809", whole, NumberRead::OutOfRange, 0},
      {"18446744073709551616", whole, NumberRead::OutOfRange, 0},
      // A range that lies below zero.
      {"-15", below, NumberRead::Stored, -15},
      {"-9", below, NumberRead::OutOfRange, 0},
      {"15", below, NumberRead::OutOfRange, 0},
      {"-21", below, NumberRead::OutOfRange, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::int64_t number = 0;
    EXPECT_EQ(read_number(c.text, c.form, number), c.read);
    EXPECT_EQ(number, c.number);
  }
}

// A word's layout as text: its size, its fields and its constants.
std::string layout_text(int bits, bool little_endian, std::initializer_list<EntryField> fields,
                        const std::vector<EntryConstant>& constants) {
  std::string text = std::to_string(bits) + (little_endian ? "le" : "be");
  for (const EntryField& f : fields) text += "," + std::to_string(f.low) + "+" + std::to_string(f.width);
  for (const EntryConstant& c : constants) {
    text += ",bits" + std::to_string(c.bits.low) + "+" + std::to_string(c.bits.width) + "=" + std::to_string(c.value);
  }
  return text;
}

std::string entry_text(const MapEntryLayout& e) {
  return layout_text(e.bits, e.little_endian, {e.tile, e.hflip, e.vflip, e.palette}, e.constants);
}

// A record's machine format as text.
std::string format_text(const MachineFormat& f) {
  const ColourFormat& c = f.colours;
  std::string text = " tile-format=" + tile_format_text(f.tiles);
  text += " colours=" + layout_text(c.bits, c.little_endian, {c.red, c.green, c.blue}, c.constants);
  if (!f.writes_colours) text += " unwritten";
  text += " attr=" + (f.attr_entry ? entry_text(*f.attr_entry) : std::string("none"));
  text += " kind=" + std::to_string(static_cast<int>(f.kind)) + " c-unit=" + std::to_string(f.c_unit);
  text += std::string(" c-order=") + (f.c_big_endian ? "big" : "little") + " c-align=" + std::to_string(f.c_align);
  text += " palettes-out=" + f.palettes_out + "|" + f.palettes_out_opened + " attr-map=" + f.attr_map + "|" +
          f.attr_map_opened;
  return text;
}

// A record's settings of its background, as text, to compare whole.
std::string background_text(const BackgroundSettings& b) {
  std::string text = "tiles=" + std::string(tile_choice_name(b.tiles)) + (b.blank_first ? " blank" : "");
  text += " entry=" + entry_text(b.entry) + (b.entry_of_machine ? " (the machine's)" : "");
  text += " bases=" + std::to_string(b.tile_base) + "," + std::to_string(b.palette_base);
  text += " order=" + std::to_string(b.order.block_width) + "x" + std::to_string(b.order.block_height);
  text += " map=" + b.map_name + "|" + b.map_opened + " tileset=" + b.tileset_name + "|" + b.tileset_opened;
  text += " palettes=" + std::to_string(b.palettes);
  if (b.colour0_given) text += " colour0=" + std::to_string(b.colour0);
  text += format_text(b.format);
  if (b.fr_kept_its_format) text += " (an FR file's own format)";
  text += " frame=" + std::to_string(b.frame.across) + "x" + std::to_string(b.frame.down) + "/" +
          std::to_string(b.frame_layout.grid_across);
  text += " metatiles=" + std::to_string(b.metatiles.across) + "x" + std::to_string(b.metatiles.down) + " " +
          entry_text(b.metatile_entry) + (b.metatiles_flip ? " flip" : "") + " meta=" + b.meta_name + "|" +
          b.meta_opened;
  text += " map-size=" + std::to_string(b.map_size.across) + "x" + std::to_string(b.map_size.down);
  if (b.map_fill_given) text += " fill=" + std::to_string(b.map_fill);
  if (b.palette_banks) text += " banks";
  if (b.share_tiles) text += " share";
  text += " compress=" + std::string(compression_name(b.format.compress_tiles)) + "," +
          std::string(compression_name(b.format.compress_map)) + "," +
          std::string(compression_name(b.format.compress_palettes));
  if (b.format.c_unit_given) text += " (c-unit given)";
  return text;
}

// A list of one record that has `options`.
JobList list_of_options(const std::string& options) {
  test::TempDir dir;
  dir.write("format.txt", "#tileconv format=2\na.bmp A 0 0 8 8 t " + options + "\n");
  JobList list;
  EXPECT_TRUE(read_job_list((dir.path() / "format.txt").string(), list, FormatMarks::Honoured));
  return list;
}

int command_line_id(const std::string& name) {
  for (const KnownOption& known : shared_command_options()) {
    if (known.long_name != nullptr && name == known.long_name) return known.id;
  }
  return -1;
}

// Every key the command line takes as --KEY=VALUE reads a value as the
// list's KEY=VALUE does, into the same setting, and refuses one alike.
TEST(RecordOptionKeys, TheCommandLineAndTheListReadAKeyAlike) {
  struct Values {
    std::string good;
    std::function<void(BackgroundSettings&)> sets;  // what the good value sets
    std::string bad;  // empty for a key that takes any value
  };
  const std::map<std::string, Values> values = {
      {"tiles", {"unique-hv", [](BackgroundSettings& b) { b.tiles = TileChoice::UniqueHV; }, "Unique"}},
      {"blank", {"first", [](BackgroundSettings& b) { b.blank_first = true; }, "yes"}},
      {"map-entry",
       {"32be,tile:4-20,vflip:0,palette:24-27,bits:28-31=9",
        [](BackgroundSettings& b) {
          b.entry = {32, false, {4, 17}, {}, {0, 1}, {24, 4}, {{{28, 4}, 9}}};
        },
        "16le,tile:0-16"}},
      {"tile-base", {"4294967295", [](BackgroundSettings& b) { b.tile_base = 4294967295u; }, "4294967296"}},
      {"palette-base", {"00000007", [](BackgroundSettings& b) { b.palette_base = 7; }, "-1"}},
      {"map-order", {"blocks:4x1024", [](BackgroundSettings& b) { b.order = {4, 1024}; }, "blocks:0x2"}},
      {"tileset",
       {"set.fr", [](BackgroundSettings& b) { b.tileset_name = b.tileset_opened = "set.fr"; }, ""}},
      {"palettes", {"16", [](BackgroundSettings& b) { b.palettes = 16; }, "01"}},
      {"colour0",
       {"#A0b1C2",
        [](BackgroundSettings& b) {
          b.colour0_given = true;
          b.colour0 = 0xA0B1C2;
        },
        "A0B1C2"}},
      {"tile-format", {"2:planar-tiles", [](BackgroundSettings& b) { b.format.tiles = {2, TileLayout::PlanarTiles}; },
                       "3:planar-tiles"}},
      {"colour-format",
       {"32be,b:0-7,bits:8-15=170,g:16-23,r:24-31",
        [](BackgroundSettings& b) {
          b.format.colours = {32, false, {24, 8}, {16, 8}, {0, 8}, {{{8, 8}, 170}}};
        },
        "16le,r:0-4,g:5-9"}},
      {"attr-entry",
       {"8,palette:0-2,tile:3-3,hflip:5,vflip:6",
        [](BackgroundSettings& b) {
          b.format.attr_entry = MapEntryLayout{8, true, {3, 1}, {5, 1}, {6, 1}, {0, 3}, {}};
        },
        "8,palette:0-2,tile:3-4,hflip:4"}},
      {"machine",
       {"md",
        [](BackgroundSettings& b) {
          b.format.tiles = {4, TileLayout::PackedMsb};
          b.format.colours = {16, false, {1, 3}, {5, 3}, {9, 3}, {}};
          b.entry = {16, false, {0, 11}, {11, 1}, {12, 1}, {13, 2}, {{{15, 1}, 0}}};
          b.entry_of_machine = true;
          b.format.c_big_endian = true;
        },
        "genesis"}},
      {"kind", {"binary", [](BackgroundSettings& b) { b.format.kind = OutputChoice::Binary; }, "raw"}},
      {"c-unit",
       {"32",
        [](BackgroundSettings& b) {
          b.format.c_unit = 32;
          b.format.c_unit_given = true;
        },
        "64"}},
      {"c-order", {"big", [](BackgroundSettings& b) { b.format.c_big_endian = true; }, "network"}},
      {"c-align", {"4096", [](BackgroundSettings& b) { b.format.c_align = 4096; }, "24"}},
      {"frame-size", {"32x64", [](BackgroundSettings& b) { b.frame = {4, 8}; }, "12x16"}},
      {"frame-layout", {"2d:32", [](BackgroundSettings& b) { b.frame_layout = {32}; }, "2d:0"}},
      {"metatiles", {"2x4", [](BackgroundSettings& b) { b.metatiles = {2, 4}; }, "0x2"}},
      {"metatile-entry",
       {"8,tile:0-6,hflip:7", [](BackgroundSettings& b) { b.metatile_entry = {8, true, {0, 7}, {7, 1}, {}, {}, {}}; },
        "8,tile:0-8"}},
      {"metatiles-flip", {"yes", [](BackgroundSettings& b) { b.metatiles_flip = true; }, "true"}},
      {"map-size", {"64x32", [](BackgroundSettings& b) { b.map_size = {64, 32}; }, "64x0"}},
      {"map-fill",
       {"4096",
        [](BackgroundSettings& b) {
          b.map_fill_given = true;
          b.map_fill = 4096;
        },
        "0x10"}},
      {"palette-banks", {"yes", [](BackgroundSettings& b) { b.palette_banks = true; }, "on"}},
      {"share-tiles", {"yes", [](BackgroundSettings& b) { b.share_tiles = true; }, "1"}},
      {"compress",
       {"lz77-vram",
        [](BackgroundSettings& b) {
          b.format.compress_tiles = b.format.compress_map = b.format.compress_palettes = Compression::lz77_vram;
        },
        "lz77vram"}},
      {"compress-tiles", {"huffman4", [](BackgroundSettings& b) { b.format.compress_tiles = Compression::huffman4; },
                          "huffman"}},
      {"compress-map", {"lz4", [](BackgroundSettings& b) { b.format.compress_map = Compression::lz4; }, "LZ4"}},
      {"compress-palettes", {"rle", [](BackgroundSettings& b) { b.format.compress_palettes = Compression::rle; },
                             "rle8"}},
  };
  std::size_t keys = 0;
  for (const OptionKey& key : option_keys()) {
    if (key.command_line != OnCommandLine::AsKey) continue;
    ++keys;
    SCOPED_TRACE(key.name);
    ASSERT_EQ(values.count(key.name), 1u) << "a case for every key";
    const Values& v = values.at(key.name);
    const int id = command_line_id(key.name);
    ASSERT_TRUE(is_background_option(id));
    RecordOptions keys;
    std::string error;
    ASSERT_TRUE(take_background_option(keys, {id, v.good}, error)) << error;
    const BackgroundSettings given = command_line_background(keys);

    const JobList list = list_of_options(key.name + ("=" + v.good));
    ASSERT_TRUE(list.faults.empty());
    const RecordSettings settings = settings_of_record(RecordSettings{}, list, 0, RecordPalettes{});
    BackgroundSettings expected;
    v.sets(expected);
    EXPECT_EQ(background_text(given), background_text(expected));
    EXPECT_EQ(background_text(settings.background), background_text(expected));

    if (v.bad.empty()) continue;  // a path: any value is one
    RecordOptions refused;
    EXPECT_FALSE(take_background_option(refused, {id, v.bad}, error));
    const JobList bad = list_of_options(key.name + ("=" + v.bad));
    ASSERT_EQ(bad.faults.size(), 1u);
    EXPECT_EQ(bad.faults[0].failure, Failure::JobListBadOptionValue);
  }
  EXPECT_EQ(keys, values.size());
}

}  // namespace
}  // namespace tileconv
