// Compressed outputs read back (compress=, compress-tiles=, compress-map=,
// compress-palettes=): a binary file holds one stream, the listing's array
// holds the stream's bytes (or c-unit elements in c-order). Each is
// decompressed into the bytes it was written from, and read from there as
// the uncompressed file or array is.
#include "output/compression.h"
#include "output/lz4_block.h"
#include "output/machine_arrays.h"
#include "text.h"
#include "view/failure_text.h"
#include "view/tile_data.h"

namespace tileconv::view {
namespace {

// The elements of a compressed array: bytes unless c-unit= was given, as
// tileconv writes them.
int stream_unit(const MachineFormat& format) { return format.c_unit_given ? format.c_unit : 8; }

// The stream's bytes from the array's elements, each element's bytes in
// c-order; false where one holds more than its unit (a listing edited to a
// wider type), which no stream of this unit can hold.
bool stream_of_array(const ListingArray& array, const MachineFormat& format, std::vector<unsigned char>& stream,
                     std::string& error) {
  const int unit = stream_unit(format);
  const auto size = static_cast<std::size_t>(word_bytes(unit));
  const std::uint64_t most = (std::uint64_t{1} << unit) - 1;
  const std::vector<std::uint32_t> elements = entries_of(array);
  stream.assign(elements.size() * size, 0);
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (elements[i] > most) {
      int digits = 1;
      while (digits < 8 && (elements[i] >> (4 * digits)) != 0) ++digits;
      FailureDetail detail;
      detail.word = "0x" + hex_digits(elements[i], digits);
      detail.c_type = c_type_of_unit(unit);
      error = failure_text(Failure::ViewStreamElementBeyondUnit, array.name, detail);
      return false;
    }
    put_word_bytes(unit, !format.c_big_endian, elements[i], &stream[i * size]);
  }
  return true;
}

}  // namespace

bool decompress_data(Compression compression, std::span<const unsigned char> stream, const std::string& subject,
                     std::vector<unsigned char>& bytes, std::string& error) {
  std::string why;
  const bool read = compression == Compression::lz4 ? lz4_decompress(stream, bytes, why)
                                                    : bios_decompress(compression, stream, bytes, why);
  if (read) return true;
  FailureDetail detail;
  detail.word = std::string(compression_name(compression));
  detail.description = why;
  error = failure_text(Failure::ViewStreamDamaged, subject, detail);
  return false;
}

bool decompress_array(ListingArray& array, Compression compression, const MachineFormat& format, int entry_bits,
                      bool little_endian, std::string& error) {
  if (compression == Compression::none) return true;
  std::vector<unsigned char> stream, bytes;
  if (!stream_of_array(array, format, stream, error) || !decompress_data(compression, stream, array.name, bytes, error)) {
    return false;
  }
  const auto size = static_cast<std::size_t>(word_bytes(entry_bits));
  if (bytes.size() % size != 0) {
    FailureDetail detail;
    detail.file_length = static_cast<std::int64_t>(bytes.size());
    detail.entry_bytes = static_cast<std::int64_t>(size);
    error = failure_text(Failure::ViewDecompressedLength, array.name, detail);
    return false;
  }
  array.words.clear();
  array.entries.clear();
  array.entries_array = true;
  for (std::size_t at = 0; at < bytes.size(); at += size) {
    array.entries.push_back(word_of_bytes(entry_bits, little_endian, &bytes[at]));
  }
  return true;
}

}  // namespace tileconv::view
