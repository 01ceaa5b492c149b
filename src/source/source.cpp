#include "source/source.h"

#include <cstring>
#include <type_traits>

namespace tileconv {
namespace {

// Indexed pictures under --palette: each index mapped by its colour.
void map_by_index(Source& source) {
  ColourMapping& mapping = source.mapping;
  mapping.table_colours = source.picture.colour_count;
  for (std::size_t i = 0; i < 256; ++i) {
    mapping.source_colours[i] = static_cast<int>(i) < source.picture.colour_count ? source.picture.colours[i]
                                                                                  : ColourEntry{};
    mapping.source_alpha[i] = source.picture.alpha[i];
  }
}

// The palette the record's pixels go to becomes the picture's colours.
void use_palette(Source& source, const std::vector<ColourEntry>& entries, const std::string& file, int first_entry) {
  ColourMapping& mapping = source.mapping;
  mapping.active = true;
  mapping.true_colour = source.picture.true_colour;
  mapping.entries = entries;
  mapping.file = file;
  mapping.first_entry = first_entry;
  source.picture.colours = {};
  source.picture.colour_count = static_cast<int>(std::min<std::size_t>(entries.size(), 256));
  for (int i = 0; i < source.picture.colour_count; ++i) source.picture.colours[static_cast<std::size_t>(i)] = entries[static_cast<std::size_t>(i)];
}

std::uint32_t argb_at(const std::uint8_t* rgba) {
  return (std::uint32_t{rgba[3]} << 24) | (std::uint32_t{rgba[0]} << 16) | (std::uint32_t{rgba[1]} << 8) | rgba[2];
}

// A band of the reader's, its pixels mapped to the palette's indices.
Band map_band(Source& source, const Band& read) {
  ColourMapping& mapping = source.mapping;
  const Band band = widened(read, source.widened);
  const std::int64_t width = band.width;
  source.mapped.resize(static_cast<std::size_t>(8 * width));
  const std::int64_t y = std::int64_t{source.region.y} + source.cursor.next_row;
  const std::int64_t x = std::int64_t{source.region.x} + source.cursor.next_column;
  for (int k = 0; k < 8; ++k) {
    const std::uint8_t* in = band.top_left + k * band.row_step;
    std::uint8_t* out = source.mapped.data() + k * width;
    for (std::int64_t i = 0; i < width; ++i) {
      std::uint32_t argb = 0;
      if (band.bits == 32) {
        argb = argb_at(in + 4 * i);
      } else {
        const std::uint8_t index = in[i];
        if (index >= mapping.table_colours) {
          note_index_beyond_table(mapping, index, x + i, y + k);
          out[i] = 0;
          continue;
        }
        argb = (std::uint32_t{mapping.source_alpha[index]} << 24) | rgb_of(mapping.source_colours[index]);
      }
      out[i] = map_pixel(mapping, argb, x + i, y + k);
    }
  }
  return {source.mapped.data(), width, width};
}

bool starts_with(const SourceBitmap& bitmap, std::int64_t at, const char* bytes, std::int64_t count) {
  return bitmap.length >= at + count && std::memcmp(bitmap.bytes.get() + at, bytes, static_cast<std::size_t>(count)) == 0;
}

// What a file that is no picture the program reads shows itself to be by
// its first bytes; for a BMP, the size its header claims into `header_size`.
FileKind kind_of_file(const SourceBitmap& bitmap, std::int64_t& header_size) {
  if (bitmap.file_length == 0) return FileKind::Empty;
  if (starts_with(bitmap, 0, "\xFF\xD8\xFF", 3)) return FileKind::Jpeg;
  if (starts_with(bitmap, 0, "II*\0", 4) || starts_with(bitmap, 0, "MM\0*", 4)) return FileKind::Tiff;
  if (starts_with(bitmap, 0, "RIFF", 4) && starts_with(bitmap, 8, "WEBP", 4)) return FileKind::WebP;
  if (starts_with(bitmap, 0, "qoif", 4)) return FileKind::Qoi;
  if (starts_with(bitmap, 0, "BM", 2)) {
    if (bitmap.length < 18) return FileKind::BmpCutShort;
    const std::uint8_t* size = bitmap.bytes.get() + 14;
    header_size = size[0] | (size[1] << 8) | (size[2] << 16) | (std::int64_t{size[3]} << 24);
    return is_known_header_size(static_cast<std::uint32_t>(header_size)) ? FileKind::BmpCutShort : FileKind::Bmp;
  }
  return FileKind::Unknown;
}

}  // namespace

std::optional<Failure> open_source(SourceBitmap& bitmap, Source& source) {
  if (is_png(bitmap)) {
    source.reader = PngReader{};
    return open_png(bitmap, std::get<PngReader>(source.reader), source.picture, &source.detail);
  }
  if (is_gif(bitmap)) {
    source.reader = GifReader{};
    return open_gif(bitmap, std::get<GifReader>(source.reader), source.picture, &source.detail);
  }
  const std::optional<BmpHeader> header = read_bmp_header(bitmap);
  if (!header) {
    source.detail.kind = kind_of_file(bitmap, source.detail.count);
    return Failure::NotABmp;
  }
  if (const std::optional<Failure> failure = depth_failure(*header)) {
    source.detail.count = header->depth;
    return failure;
  }
  source.picture = facts_of(*header);
  if (is_rle(*header)) {
    source.reader = rle_reader(*header);
  } else {
    source.reader = bmp_rows_reader(*header);
  }
  return std::nullopt;
}

std::optional<Failure> layout_failure(const Source& source) {
  return std::visit([](const auto& reader) { return layout_failure(reader); }, source.reader);
}

std::optional<Failure> start_bands(Source& source, SourceBitmap& bitmap, const Region& region,
                                   const ColourRules& rules) {
  PictureFacts& picture = source.picture;
  source.region = region;
  source.cursor = cursor_of(region);
  std::optional<ColourCollector> collector;
  if (picture.converts && picture.true_colour && rules.palette == nullptr) collector.emplace(picture.width);
  const StartNeeds needs{collector ? &*collector : nullptr, rules.palette != nullptr ? 256 : rules.table_entries,
                         &source.detail};
  const std::optional<Failure> failure =
      std::visit([&](auto& reader) { return start_bands(reader, bitmap, region, picture, needs); }, source.reader);
  if (failure || !picture.converts) return failure;
  const auto* decoded = std::get_if<DecodedReader>(&source.reader);
  if (decoded != nullptr && decoded->picture->from_true_colour && rules.palette == nullptr) {
    // A true-colour picture decoded as indices of its colours: mapped to the
    // palette its colours make.
    const DecodedPicture& own = *decoded->picture;
    if (own.own_failure) {
      source.detail = own.own_detail;
      return own.own_failure;
    }
    map_by_index(source);
    use_palette(source, own.own_palette, "", own.own_first_entry);
  } else if (collector) {
    std::vector<ColourEntry> own;
    if (const std::optional<Failure> refused = collector->palette(own, source.detail)) return refused;
    use_palette(source, own, "", collector->has_transparency() ? 1 : 0);
  } else if (rules.palette != nullptr) {
    if (!picture.true_colour) map_by_index(source);
    use_palette(source, rules.palette->entries, rules.palette->file, 0);
  }
  return std::nullopt;
}

bool next_band(Source& source, Band& band) {
  if (!std::visit([&](auto& reader) { return next_band(reader, band); }, source.reader)) return false;
  if (source.mapping.active) band = map_band(source, band);
  advance(source.cursor, band.width);
  return true;
}

std::optional<Failure> finish_bands(Source& source, FailureDetail& detail) {
  const std::optional<Failure> read =
      std::visit([&](auto& reader) { return finish_bands(reader, detail); }, source.reader);
  if (read) return read;
  if (source.mapping.failed) {
    detail = source.mapping.detail;
    return source.mapping.failure;
  }
  return std::nullopt;
}

bool colour_table_of(SourceBitmap& bitmap, Source& source, std::vector<ColourEntry>& entries) {
  if (open_source(bitmap, source) || source.picture.true_colour) return false;
  if (auto* png = std::get_if<PngReader>(&source.reader)) return png_palette(*png, entries);
  if (const auto* gif = std::get_if<GifReader>(&source.reader)) return gif_palette(*gif, entries);
  const BmpHeader& header = std::holds_alternative<RleReader>(source.reader)
                                ? std::get<RleReader>(source.reader).header
                                : std::get<BmpRowsReader>(source.reader).header;
  PictureFacts picture;
  read_colours(bitmap, header, picture);
  entries.assign(picture.colours.begin(), picture.colours.begin() + picture.colour_count);
  return true;
}

bool decode_picture(Source& source, SourceBitmap& bitmap, std::int64_t budget, DecodedPicture& decoded) {
  return std::visit(
      [&](auto& reader) {
        if constexpr (std::is_same_v<std::decay_t<decltype(reader)>, DecodedReader>) {
          return false;
        } else {
          return decode_picture(reader, bitmap, budget, decoded);
        }
      },
      source.reader);
}

Source decoded_source(std::shared_ptr<const DecodedPicture> picture, std::optional<Failure> layout) {
  Source source;
  source.picture = picture->facts;
  source.reader = DecodedReader{std::move(picture), layout, {}, {}, {}};
  return source;
}

}  // namespace tileconv
