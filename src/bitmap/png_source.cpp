#include "bitmap/png_source.h"

#include <spng.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "bitmap/checked_source.h"

namespace tileconv {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// Ancillary chunks that libspng keeps (text, colour profiles) are held to
// a few megabytes; the image data are never cached.
constexpr std::size_t kMaxChunkSize = std::size_t{16} << 20;
constexpr std::size_t kMaxChunkCache = std::size_t{64} << 20;

using Context = std::unique_ptr<spng_ctx, SpngContextFree>;

// libspng reads the file through this callback, which notes a read past the
// end: libspng itself takes a file cut inside IEND's checksum for whole.
int read_png_input(spng_ctx*, void* user, void* destination, std::size_t length) {
  PngInput& input = *static_cast<PngInput*>(user);
  if (length > input.size - input.offset) {
    input.ran_out = true;
    return SPNG_IO_EOF;
  }
  std::memcpy(destination, input.bytes + input.offset, length);
  input.offset += length;
  return 0;
}

// A decoder over the loaded file, with its limits set, and a bad checksum in
// any chunk counting as damage. `input` must outlive it.
Context open_png(const SourceBitmap& bitmap, PngInput& input) {
  input = {bitmap.bytes.get(), static_cast<std::size_t>(bitmap.length), 0, false};
  Context context(spng_ctx_new(0));
  if (context == nullptr) return context;
  spng_ctx* ctx = context.get();
  if (spng_set_image_limits(ctx, kPngMaxWidth, std::numeric_limits<std::int32_t>::max()) != 0 ||
      spng_set_chunk_limits(ctx, kMaxChunkSize, kMaxChunkCache) != 0 ||
      spng_set_crc_action(ctx, SPNG_CRC_ERROR, SPNG_CRC_ERROR) != 0 ||
      spng_set_png_stream(ctx, read_png_input, &input) != 0) {
    context.reset();
  }
  return context;
}

bool start_rows(spng_ctx* ctx) { return spng_decode_image(ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_DECODE_PROGRESSIVE) == 0; }

// The first pass: decodes every row, and the chunks after them up to IEND.
// The rows of the region go to `kept` (region rows of `row_bytes` each,
// zeroed, for an interlaced picture whose passes fill them in turn); all
// others to a scratch row.
bool decode_whole(spng_ctx* ctx, const PngInput& input, std::int64_t row_bytes, const Region& region,
                  std::uint8_t* kept) {
  if (!start_rows(ctx)) return false;
  std::vector<std::uint8_t> scratch(static_cast<std::size_t>(row_bytes));
  int result = 0;
  do {
    spng_row_info info{};
    result = spng_get_row_info(ctx, &info);
    // An interlaced picture whose last pass is empty (one row high) ends
    // after a row that gave no SPNG_EOI.
    if (result == SPNG_EOI) break;
    if (result != 0) return false;
    const std::int64_t row = info.row_num;
    std::uint8_t* out = scratch.data();
    if (kept != nullptr && row >= region.y && row < std::int64_t{region.y} + region.height) {
      out = kept + (row - region.y) * row_bytes;
    }
    result = spng_decode_row(ctx, out, static_cast<std::size_t>(row_bytes));
  } while (result == 0);
  return result == SPNG_EOI && spng_decode_chunks(ctx) == 0 && !input.ran_out;
}

bool region_inside(const spng_ihdr& ihdr, const Region& region) {
  if (region.x < 0 || region.y < 0 || region.width < 0 || region.height < 0) return false;
  return std::int64_t{region.x} + region.width <= ihdr.width && std::int64_t{region.y} + region.height <= ihdr.height;
}

void read_palette(const spng_plte& plte, CheckedSource& source) {
  source.colour_count = static_cast<int>(std::min<std::uint32_t>(plte.n_entries, 256));
  for (int i = 0; i < source.colour_count; ++i) {
    const spng_plte_entry& entry = plte.entries[i];
    source.colours[static_cast<std::size_t>(i)] = {entry.blue, entry.green, entry.red, 0};
  }
}

// The rows of an interlaced picture's region, decoded in the first pass.
std::optional<Failure> keep_interlaced_rows(spng_ctx* ctx, const PngInput& input, std::int64_t row_bytes,
                                            const Region& region, BandReader& bands) {
  const std::int64_t bytes = row_bytes * region.height;
  if (bytes > kPngMaxInterlacedBytes) return Failure::OutOfMemory;
  bands.owned.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(std::max<std::int64_t>(bytes, 1))]());
  if (bands.owned == nullptr) return Failure::OutOfMemory;
  if (!decode_whole(ctx, input, row_bytes, region, bands.owned.get())) return Failure::CompressedDataDamaged;
  bands.source = BandSource::PackedRows;
  bands.top_row = bands.owned.get();
  bands.row_step = row_bytes;
  return std::nullopt;
}

// A second decoder for the bands, once the first pass found no damage.
std::optional<Failure> stream_rows(const SourceBitmap& bitmap, std::int64_t row_bytes, BandReader& bands) {
  PngRowStream& stream = bands.png;
  stream.input = std::make_unique<PngInput>();
  stream.context = open_png(bitmap, *stream.input);
  if (stream.context == nullptr || !start_rows(stream.context.get())) return Failure::OutOfMemory;
  stream.row_bytes = row_bytes;
  stream.rows.assign(static_cast<std::size_t>(8 * row_bytes), 0);
  bands.source = BandSource::PngRows;
  bands.top_row = stream.rows.data();
  bands.row_step = row_bytes;
  return std::nullopt;
}

}  // namespace

void SpngContextFree::operator()(spng_ctx* context) const { spng_ctx_free(context); }

bool is_png(const SourceBitmap& bitmap) {
  return bitmap.length >= 8 && std::memcmp(bitmap.bytes.get(), kSignature, sizeof kSignature) == 0;
}

std::optional<Failure> check_png(const SourceBitmap& bitmap, const Region& region, std::int64_t max_output_size,
                                 CheckedSource& source) {
  PngInput input;
  Context context = open_png(bitmap, input);
  if (context == nullptr) return Failure::OutOfMemory;
  spng_ctx* ctx = context.get();
  spng_ihdr ihdr{};
  if (spng_get_ihdr(ctx, &ihdr) != 0) return Failure::CompressedDataDamaged;
  if (ihdr.color_type != SPNG_COLOR_TYPE_INDEXED) return Failure::Not256Colours;
  const std::int64_t size = output_size(8, region.width, region.height);
  if (size == -1) return Failure::NotMultipleOf8;
  if (!region_inside(ihdr, region)) return Failure::RegionOutside;
  if (size > max_output_size) return Failure::OutputTooLarge;
  spng_plte plte{};
  if (spng_get_plte(ctx, &plte) != 0) return Failure::CompressedDataDamaged;
  const std::int64_t row_bytes = (std::int64_t{ihdr.width} * ihdr.bit_depth + 7) / 8;
  BandReader& bands = source.bands;
  bands.bits = ihdr.bit_depth;
  bands.first_column = region.x;
  bands.first_row = region.y;
  if (ihdr.interlace_method != 0) {
    if (const std::optional<Failure> failure = keep_interlaced_rows(ctx, input, row_bytes, region, bands)) {
      return failure;
    }
  } else {
    if (!decode_whole(ctx, input, row_bytes, region, nullptr)) return Failure::CompressedDataDamaged;
    if (const std::optional<Failure> failure = stream_rows(bitmap, row_bytes, bands)) return failure;
  }
  source.width = ihdr.width;
  source.height = ihdr.height;
  source.converts = true;
  source.output_size = size;
  read_palette(plte, source);
  return std::nullopt;
}

void read_png_band(PngRowStream& stream, std::int64_t first_row) {
  const auto row_bytes = static_cast<std::size_t>(stream.row_bytes);
  bool ok = true;
  for (; ok && stream.next_row < first_row + 8; ++stream.next_row) {
    // Rows above the band go to the band's first row, which is decoded again.
    const std::int64_t slot = std::max<std::int64_t>(0, stream.next_row - first_row);
    const int result = spng_decode_row(stream.context.get(), stream.rows.data() + slot * stream.row_bytes, row_bytes);
    ok = result == 0 || result == SPNG_EOI;  // the picture's last row ends the image
  }
  if (!ok) std::fill(stream.rows.begin(), stream.rows.end(), std::uint8_t{0});
}

}  // namespace tileconv
