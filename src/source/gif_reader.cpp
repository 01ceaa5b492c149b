#include "source/gif_reader.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

namespace tileconv {
namespace {

constexpr int kGraphicControl = 0xF9;

// giflib reads the file through this callback; a read past the end gives
// fewer bytes, which giflib takes for a file cut short.
int read_gif_input(GifFileType* gif, GifByteType* destination, int length) {
  GifInput& input = *static_cast<GifInput*>(gif->UserData);
  const std::size_t count = std::min(static_cast<std::size_t>(std::max(length, 0)), input.size - input.offset);
  std::memcpy(destination, input.bytes + input.offset, count);
  input.offset += count;
  return static_cast<int>(count);
}

// The transparent index of a graphic control extension's data.
int transparent_index_of(const GifByteType* data) {
  if (data == nullptr || data[0] < 4 || (data[1] & 1) == 0) return -1;
  return data[4];
}

// Skips an extension's blocks, noting a graphic control extension's
// transparent index; false for damage.
bool read_extension(GifFileType* gif, int& transparent_index) {
  int code = 0;
  GifByteType* data = nullptr;
  if (DGifGetExtension(gif, &code, &data) != GIF_OK) return false;
  if (code == kGraphicControl) transparent_index = transparent_index_of(data);
  while (data != nullptr) {
    if (DGifGetExtensionNext(gif, &data) != GIF_OK) return false;
  }
  return true;
}

// giflib's description of an error.
const char* gif_error_text(int error) {
  const char* text = GifErrorString(error);
  return text != nullptr ? text : "unknown error";
}

// A decoder over the loaded file, at the first image's pixels; no GIF, and
// giflib's error, when the file ends before them or is damaged.
GifDecoder open_decoder(const SourceFile& file, int& transparent_index) {
  GifDecoder decoder;
  decoder.input.reset(new (std::nothrow) GifInput{file.bytes.get(), static_cast<std::size_t>(file.length), 0});
  decoder.error = D_GIF_ERR_NOT_ENOUGH_MEM;
  if (decoder.input == nullptr) return decoder;
  decoder.gif.reset(DGifOpen(decoder.input.get(), read_gif_input, &decoder.error));
  GifFileType* gif = decoder.gif.get();
  while (gif != nullptr) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    bool ok = DGifGetRecordType(gif, &type) == GIF_OK;
    if (ok && type == TERMINATE_RECORD_TYPE) {
      gif->Error = D_GIF_ERR_NO_IMAG_DSCR;  // no image before the end
      ok = false;
    }
    if (ok && type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) == GIF_OK) return decoder;
      ok = false;
    }
    if (ok && type == EXTENSION_RECORD_TYPE) ok = read_extension(gif, transparent_index);
    if (!ok) {
      decoder.error = gif->Error;
      decoder.gif.reset();
      gif = nullptr;
    }
  }
  return decoder;
}

// The picture row of the image's `line`-th line: interlaced images come in
// four passes, every eighth row from 0, from 4, every fourth from 2, every
// second from 1.
std::int64_t row_of_line(std::int64_t line, std::int64_t height, bool interlaced) {
  if (!interlaced) return line;
  constexpr int kFirst[4] = {0, 4, 2, 1};
  constexpr int kStep[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    const std::int64_t lines = height > kFirst[pass] ? (height - kFirst[pass] + kStep[pass] - 1) / kStep[pass] : 0;
    if (line < lines) return kFirst[pass] + line * kStep[pass];
    line -= lines;
  }
  return -1;
}

// Where a decoded line's row goes: a place of its own, or null for a
// scratch row.
using PlaceOfRow = std::function<std::uint8_t*(std::int64_t row)>;

// The image's lines from `first_line` on, each to the place of its row;
// false, with giflib's error, for damage.
bool decode_lines(const GifReader& reader, std::int64_t first_line, const PlaceOfRow& place, int& error) {
  if (reader.width == 0) return true;  // no pixels to decode
  GifFileType* gif = reader.header.gif.get();
  std::vector<GifPixelType> scratch(static_cast<std::size_t>(reader.width));
  for (std::int64_t line = first_line; line < reader.height; ++line) {
    GifPixelType* out = place(row_of_line(line, reader.height, reader.interlaced));
    if (DGifGetLine(gif, out != nullptr ? out : scratch.data(), static_cast<int>(reader.width)) != GIF_OK) {
      error = gif->Error;
      return false;
    }
  }
  return true;
}

Failure gif_damage(FailureDetail* detail, int error) {
  if (error == D_GIF_ERR_NOT_ENOUGH_MEM) return Failure::OutOfMemory;  // no damage of the file
  return damaged(detail, DamagedData::Gif, -1, gif_error_text(error));
}

// The image's colour table, and its transparent index as that index's alpha.
void read_colours(const GifReader& reader, PictureFacts& picture) {
  picture.colour_count = static_cast<int>(reader.colours.size());
  std::copy(reader.colours.begin(), reader.colours.end(), picture.colours.begin());
  if (reader.transparent_index >= 0) picture.alpha[static_cast<std::size_t>(reader.transparent_index)] = 0;
}

// The next line of an image read in one pass, for its bands.
RowDecoded decode_next_line(const GifReader& reader, std::uint8_t* out) {
  GifFileType* gif = reader.header.gif.get();
  if (DGifGetLine(gif, out, static_cast<int>(reader.width)) == GIF_OK) return {};
  return {false, true, gif->Error};
}

}  // namespace

void GifCloser::operator()(GifFileType* gif) const {
  int error = 0;
  DGifCloseFile(gif, &error);
}

bool is_gif(const SourceFile& file) {
  return file.length >= 6 && (std::memcmp(file.bytes.get(), "GIF87a", 6) == 0 ||
                                std::memcmp(file.bytes.get(), "GIF89a", 6) == 0);
}

std::optional<Failure> open_gif(SourceFile& file, GifReader& reader, PictureFacts& picture,
                                FailureDetail* detail) {
  const LoadResult loaded = load_whole(file);
  if (loaded == LoadResult::OutOfMemory) return Failure::OutOfMemory;
  if (loaded != LoadResult::Loaded) return Failure::CannotRead;
  reader.header = open_decoder(file, reader.transparent_index);
  GifFileType* gif = reader.header.gif.get();
  if (gif == nullptr) return gif_damage(detail, reader.header.error);
  const ColorMapObject* map = gif->Image.ColorMap != nullptr ? gif->Image.ColorMap : gif->SColorMap;
  if (map == nullptr) return gif_damage(detail, D_GIF_ERR_NO_COLOR_MAP);
  if (gif->Image.Width < 0 || gif->Image.Height < 0) return gif_damage(detail, D_GIF_ERR_WRONG_RECORD);
  for (int i = 0; i < std::min(map->ColorCount, 256); ++i) {
    const GifColorType& colour = map->Colors[i];
    reader.colours.push_back({colour.Blue, colour.Green, colour.Red, 0});
  }
  reader.width = gif->Image.Width;
  reader.height = gif->Image.Height;
  reader.interlaced = gif->Image.Interlace;
  picture.width = reader.width;
  picture.height = reader.height;
  picture.converts = true;
  return std::nullopt;
}

std::optional<Failure> start_bands(GifReader& reader, SourceFile&, const Region& region, PictureFacts& picture,
                                   const StartNeeds& needs) {
  reader.cursor = cursor_of(region);
  reader.rows = streamed_rows_of(reader.width, region, reader.interlaced);
  StreamedRows& rows = reader.rows;
  if (reader.interlaced) {
    if (const std::optional<Failure> failure = keep_region_rows(rows, kGifMaxInterlacedBytes)) return failure;
    const PlaceOfRow place = [&](std::int64_t row) { return kept_row(rows, row); };
    if (!decode_lines(reader, 0, place, rows.error)) return gif_damage(needs.detail, rows.error);
  } else {
    // One pass: the bands are decoded as they are handed out, and the rest
    // of the image when they are finished.
    start_band_rows(rows, true);
  }
  read_colours(reader, picture);
  return std::nullopt;
}

bool next_band(GifReader& reader, Band& band) {
  return next_byte_band(reader.cursor, reader.rows, reader.width,
                        [&](std::uint8_t* out) { return decode_next_line(reader, out); }, band);
}

std::optional<Failure> finish_bands(GifReader& reader, FailureDetail& detail) {
  const std::optional<int> error = finish_streamed_rows(reader.rows, [&](bool) {
    int line_error = 0;
    const bool whole = decode_lines(reader, reader.rows.next_row, [](std::int64_t) { return nullptr; }, line_error);
    return RowDecoded{false, !whole, line_error};
  });
  if (!error) return std::nullopt;
  return gif_damage(&detail, *error);
}

bool decode_picture(GifReader& reader, SourceFile&, std::int64_t budget, DecodedPicture& decoded) {
  if (reader.width <= 0 || reader.height <= 0 || reader.width > budget / reader.height) return false;
  if (!allocate_rows(decoded, reader.width, reader.height)) return false;
  decoded.facts.width = reader.width;
  decoded.facts.height = reader.height;
  int error = 0;
  const PlaceOfRow place = [&](std::int64_t row) { return decoded.rows.get() + row * reader.width; };
  if (!decode_lines(reader, 0, place, error)) decoded.failure = gif_damage(&decoded.detail, error);
  if (decoded.failure == Failure::OutOfMemory) return false;  // memory may be had later: no verdict kept
  read_colours(reader, decoded.facts);
  return true;
}

bool colour_table(const GifReader& reader, SourceFile&, std::vector<ColourEntry>& entries) {
  entries = reader.colours;
  return true;
}

}  // namespace tileconv
