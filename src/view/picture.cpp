#include "view/picture.h"

#include <spng.h>

#include <cstdlib>

#include "platform.h"

namespace tileconv::view {
namespace {

void put_u32(std::vector<std::uint8_t>& out, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::vector<std::uint8_t> encode_bmp(const IndexedPicture& picture) {
  constexpr std::size_t kOffset = 14 + 40 + 256 * 4;
  const std::int64_t stride = (picture.width + 3) / 4 * 4;
  std::vector<std::uint8_t> out(kOffset + static_cast<std::size_t>(stride * picture.height), 0);
  out[0] = 'B';
  out[1] = 'M';
  put_u32(out, 2, static_cast<std::uint32_t>(out.size()));
  put_u32(out, 10, kOffset);
  put_u32(out, 14, 40);
  put_u32(out, 18, static_cast<std::uint32_t>(picture.width));
  put_u32(out, 22, static_cast<std::uint32_t>(picture.height));
  out[26] = 1;  // planes
  out[28] = 8;  // bits per pixel
  put_u32(out, 34, static_cast<std::uint32_t>(stride * picture.height));
  for (std::size_t i = 0; i < picture.colours.size() && i < 256; ++i) {
    out[54 + 4 * i] = picture.colours[i].blue;
    out[55 + 4 * i] = picture.colours[i].green;
    out[56 + 4 * i] = picture.colours[i].red;
  }
  for (std::int64_t y = 0; y < picture.height; ++y) {
    // Bottom-up: picture row y is stored row height - 1 - y.
    const std::uint8_t* row = picture.pixels.data() + y * picture.width;
    std::copy(row, row + picture.width, out.begin() + static_cast<std::ptrdiff_t>(kOffset + (picture.height - 1 - y) * stride));
  }
  return out;
}

bool encode_png(const IndexedPicture& picture, std::vector<std::uint8_t>& png, std::string& error) {
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  if (ctx == nullptr) {
    error = "not enough memory for a PNG encoder";
    return false;
  }
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = static_cast<std::uint32_t>(picture.width);
  ihdr.height = static_cast<std::uint32_t>(picture.height);
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_INDEXED;
  spng_plte plte{};
  plte.n_entries = static_cast<std::uint32_t>(picture.colours.empty() ? 1 : std::min<std::size_t>(picture.colours.size(), 256));
  for (std::size_t i = 0; i < picture.colours.size() && i < 256; ++i) {
    plte.entries[i] = {picture.colours[i].red, picture.colours[i].green, picture.colours[i].blue, 0};
  }
  int result = spng_set_ihdr(ctx, &ihdr);
  if (result == 0) result = spng_set_plte(ctx, &plte);
  if (result == 0) {
    result = spng_encode_image(ctx, picture.pixels.data(), picture.pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  }
  std::size_t size = 0;
  void* buffer = result == 0 ? spng_get_png_buffer(ctx, &size, &result) : nullptr;
  spng_ctx_free(ctx);
  if (buffer == nullptr) {
    error = std::string("cannot encode the PNG: ") + spng_strerror(result);
    return false;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  png.assign(bytes, bytes + size);
  std::free(buffer);
  return true;
}

PictureFormat picture_format_of(const std::string& path) {
  if (path.size() < 4) return PictureFormat::Unknown;
  std::string end = path.substr(path.size() - 4);
  for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  if (end == ".png") return PictureFormat::Png;
  return end == ".bmp" ? PictureFormat::Bmp : PictureFormat::Unknown;
}

bool write_picture(const std::string& path, const IndexedPicture& picture, std::string& error) {
  std::vector<std::uint8_t> bytes;
  const PictureFormat format = picture_format_of(path);
  if (format == PictureFormat::Unknown) {
    error = "the picture's name must end in .png or .bmp: " + path;
    return false;
  }
  if (format == PictureFormat::Png) {
    if (!encode_png(picture, bytes, error)) return false;
  } else {
    bytes = encode_bmp(picture);
  }
  if (!write_file(path, bytes.data(), bytes.size())) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

bool write_file(const std::string& path, const void* bytes, std::size_t size) {
  std::FILE* file = platform::open_for_writing(path);
  bool ok = file != nullptr && std::fwrite(bytes, 1, size, file) == size;
  if (file != nullptr && std::fclose(file) != 0) ok = false;
  return ok;
}

}  // namespace tileconv::view
