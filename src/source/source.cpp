#include "source/source.h"

#include <cstring>
#include <type_traits>

namespace tileconv {
namespace {

bool starts_with(const SourceFile& file, std::int64_t at, const char* bytes, std::int64_t count) {
  return file.length >= at + count && std::memcmp(file.bytes.get() + at, bytes, static_cast<std::size_t>(count)) == 0;
}

// What a file that is no picture the program reads shows itself to be by
// its first bytes; for a BMP, the size its header claims into `header_size`.
FileKind kind_of_file(const SourceFile& file, std::int64_t& header_size) {
  if (file.file_length == 0) return FileKind::Empty;
  if (starts_with(file, 0, "\xFF\xD8\xFF", 3)) return FileKind::Jpeg;
  if (starts_with(file, 0, "II*\0", 4) || starts_with(file, 0, "MM\0*", 4)) return FileKind::Tiff;
  if (starts_with(file, 0, "RIFF", 4) && starts_with(file, 8, "WEBP", 4)) return FileKind::WebP;
  if (starts_with(file, 0, "qoif", 4)) return FileKind::Qoi;
  if (has_bmp_signature(file)) {
    const std::optional<std::uint32_t> size = bmp_header_size(file);
    if (!size) return FileKind::BmpCutShort;
    header_size = *size;
    return is_known_header_size(*size) ? FileKind::BmpCutShort : FileKind::Bmp;
  }
  return FileKind::Unknown;
}

std::optional<Failure> not_a_picture(const SourceFile& file, Source& source) {
  source.detail.kind = kind_of_file(file, source.detail.header_size);
  return Failure::NotAPicture;
}

std::optional<Failure> open_png_source(SourceFile& file, Source& source) {
  source.reader = PngReader{};
  return open_png(file, std::get<PngReader>(source.reader), source.picture, &source.detail);
}

std::optional<Failure> open_gif_source(SourceFile& file, Source& source) {
  source.reader = GifReader{};
  return open_gif(file, std::get<GifReader>(source.reader), source.picture, &source.detail);
}

std::optional<Failure> open_pcx_source(SourceFile& file, Source& source) {
  source.reader = PcxReader{};
  return open_pcx(file, std::get<PcxReader>(source.reader), source.picture, &source.detail);
}

// Uncompressed rows or RLE, by the header's compression.
std::optional<Failure> open_bmp_source(SourceFile& file, Source& source) {
  const std::optional<BmpHeader> header = read_bmp_header(file);
  if (!header) return not_a_picture(file, source);
  if (const std::optional<Failure> failure = depth_failure(*header)) {
    source.detail.depth = header->depth;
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

// The kinds of source, each by its first bytes, in the order they are tried.
struct SourceKind {
  bool (*recognises)(const SourceFile&);
  std::optional<Failure> (*open)(SourceFile&, Source&);
};

constexpr SourceKind kSourceKinds[] = {
    {is_png, open_png_source},
    {is_gif, open_gif_source},
    {has_bmp_signature, open_bmp_source},
    {is_pcx, open_pcx_source},
};

}  // namespace

std::optional<Failure> open_source(SourceFile& file, Source& source) {
  for (const SourceKind& kind : kSourceKinds) {
    if (kind.recognises(file)) return kind.open(file, source);
  }
  return not_a_picture(file, source);
}

bool is_picture(const SourceFile& file) {
  for (const SourceKind& kind : kSourceKinds) {
    if (kind.recognises(file)) return true;
  }
  return false;
}

std::optional<Failure> layout_failure(const Source& source) {
  return std::visit([](const auto& reader) { return layout_failure(reader); }, source.reader);
}

std::optional<Failure> start_bands(Source& source, SourceFile& file, const Region& region,
                                   const ColourRules& rules, const KnownFacts& known) {
  PictureFacts& picture = source.picture;
  source.region = region;
  source.cursor = cursor_of(region);
  const bool own_known = known.own != nullptr && rules.palette == nullptr;
  const StartNeeds needs{own_known ? nullptr : colour_collector(source.colours, picture, rules),
                         rules.palette != nullptr ? 256 : rules.table_entries, &source.detail, known.file_whole,
                         known.keep, known.kept};
  const std::optional<Failure> failure =
      std::visit([&](auto& reader) { return start_bands(reader, file, region, picture, needs); }, source.reader);
  if (failure || !picture.converts) return failure;
  const auto* decoded = std::get_if<DecodedReader>(&source.reader);
  const OwnPalette* decoded_own = decoded != nullptr && decoded->picture->own ? &*decoded->picture->own : nullptr;
  if (own_known && picture.true_colour) decoded_own = known.own;
  return start_mapping(source.colours, picture, rules, decoded_own, source.detail);
}

std::optional<OwnPalette> collected_palette(const Source& source) { return source.colours.own; }

bool next_band(Source& source, Band& band) {
  if (!std::visit([&](auto& reader) { return next_band(reader, band); }, source.reader)) return false;
  const std::int64_t y = std::int64_t{source.region.y} + source.cursor.next_row;
  const std::int64_t x = std::int64_t{source.region.x} + source.cursor.next_column;
  band = map_band(source.colours, band, x, y);
  advance(source.cursor, band.width);
  return true;
}

std::optional<Failure> finish_bands(Source& source, FailureDetail& detail) {
  const std::optional<Failure> read =
      std::visit([&](auto& reader) { return finish_bands(reader, detail); }, source.reader);
  if (read) return read;
  return mapping_failure(source.colours, detail);
}

bool colour_table_of(SourceFile& file, Source& source, std::vector<ColourEntry>& entries) {
  if (open_source(file, source) || source.picture.true_colour) return false;
  return std::visit([&](auto& reader) { return colour_table(reader, file, entries); }, source.reader);
}

bool reads_rows_in_place(const Source& source) {
  return std::visit([](const auto& reader) { return reads_rows_in_place(reader); }, source.reader);
}

bool decode_picture(Source& source, SourceFile& file, std::int64_t budget, DecodedPicture& decoded) {
  return std::visit([&](auto& reader) { return decode_picture(reader, file, budget, decoded); }, source.reader);
}

Source decoded_source(std::shared_ptr<const DecodedPicture> picture, std::optional<Failure> layout) {
  Source source;
  source.picture = picture->facts;
  source.reader = DecodedReader{std::move(picture), layout, {}, {}, {}};
  return source;
}

}  // namespace tileconv
