#include "output/compression.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>

#include "output/bios_header.h"
#include "output/huffman_stream.h"

namespace tileconv {
namespace {

struct NamedKind {
  std::string_view name;
  Compression kind;
};

constexpr std::array<NamedKind, 8> kKinds = {{{"none", Compression::none},
                                              {"lz77", Compression::lz77},
                                              {"lz77-vram", Compression::lz77_vram},
                                              {"lz11", Compression::lz11},
                                              {"rle", Compression::rle},
                                              {"huffman4", Compression::huffman4},
                                              {"huffman8", Compression::huffman8},
                                              {"lz4", Compression::lz4}}};

// ---- LZ77 (10h) and LZ11 (11h) ----------------------------------------
//
// Both are flag bytes, most significant bit first, each followed by eight
// blocks: a literal byte (flag 0) or a reference to bytes already written
// (flag 1), at a distance of 1 to 4,096 (GBATEK, "BIOS Decompression
// Functions" for 10h; "LZ Decompression Functions" for 11h). A reference's
// size depends only on its length, never on its distance, so the parse
// needs, for each position, the longest match any distance gives: every
// shorter length is a match at the same distance.

constexpr std::size_t kLzWindow = 4096;

// The lengths one size of reference takes, and its size in bytes.
struct LzTier {
  std::size_t shortest = 0;
  std::size_t longest = 0;
  std::uint32_t bytes = 0;
};

struct LzFormat {
  unsigned char type = 0;
  std::size_t nearest = 1;  // the shortest distance the format may use
  std::span<const LzTier> tiers;
};

// 10h: N+3 in 4 bits (3-18).
constexpr std::array<LzTier, 1> kLz77Tiers = {{{3, 18, 2}}};
// 11h: a first nibble of 2-15 gives 3-16 in two bytes; 0 gives 17-272 in
// three; 1 gives 273-65,808 in four.
constexpr std::array<LzTier, 3> kLz11Tiers = {{{3, 16, 2}, {17, 272, 3}, {273, 65808, 4}}};

LzFormat lz_format(Compression kind) {
  if (kind == Compression::lz11) return {0x11, 1, kLz11Tiers};
  // GBATEK: the Vram call writes 16 bits at a time, so [dest-1] is not yet
  // written when it is read: disp=000h (a distance of 1) reads it wrong.
  return {0x10, kind == Compression::lz77_vram ? std::size_t{2} : std::size_t{1}, kLz77Tiers};
}

// The longest match at each position (0 where it is under 3 bytes), and a
// distance that gives it.
struct LongestMatches {
  std::vector<std::uint32_t> length;
  std::vector<std::uint16_t> distance;
};

std::uint32_t three_byte_hash(const unsigned char* at) {
  const std::uint32_t key = std::uint32_t{at[0]} << 16 | std::uint32_t{at[1]} << 8 | at[2];
  return (key * 2654435761u) >> 16;
}

std::size_t common_length(std::span<const unsigned char> data, std::size_t from, std::size_t earlier,
                          std::size_t known, std::size_t cap) {
  std::size_t length = known;
  while (length < cap && data[from + length] == data[earlier + length]) ++length;
  return length;
}

// Positions with the same first three bytes are chained, nearest first;
// the match the previous position found, one byte shorter, is where each
// search starts, so that a long run costs no rescans.
LongestMatches longest_matches(std::span<const unsigned char> data, std::size_t longest, std::size_t nearest) {
  const std::size_t n = data.size();
  LongestMatches found{std::vector<std::uint32_t>(n, 0), std::vector<std::uint16_t>(n, 0)};
  std::vector<std::int64_t> head(std::size_t{1} << 16, -1);
  std::vector<std::int64_t> previous(n, -1);
  std::size_t carried_length = 0;
  std::size_t carried_distance = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t cap = std::min(longest, n - i);
    std::size_t best = 0;
    std::size_t best_distance = 0;
    if (carried_length > 1) {
      best = common_length(data, i, i - carried_distance, carried_length - 1, cap);
      best_distance = carried_distance;
    }
    const bool hashed = i + 2 < n;
    const std::uint32_t hash = hashed ? three_byte_hash(&data[i]) : 0;
    for (std::int64_t j = hashed ? head[hash] : -1; j >= 0 && best < cap; j = previous[static_cast<std::size_t>(j)]) {
      const std::size_t distance = i - static_cast<std::size_t>(j);
      if (distance > kLzWindow) break;
      if (distance < nearest || data[static_cast<std::size_t>(j) + best] != data[i + best]) continue;
      const std::size_t length = common_length(data, i, static_cast<std::size_t>(j), 0, cap);
      if (length > best) {
        best = length;
        best_distance = distance;
      }
    }
    if (hashed) {
      previous[i] = head[hash];
      head[hash] = static_cast<std::int64_t>(i);
    }
    carried_length = best;
    carried_distance = best_distance;
    if (best >= 3) {
      found.length[i] = static_cast<std::uint32_t>(best);
      found.distance[i] = static_cast<std::uint16_t>(best_distance);
    }
  }
  return found;
}

// The parse of fewest bytes. A flag byte is paid at the first of each
// eight blocks, so the cost from a position depends on how many blocks of
// the current flag byte are used: eight states a position. From position
// i the references of one tier end anywhere in [i + shortest, i +
// min(match, longest)]; as i falls both ends of that window only fall, so
// the cheapest end is the back of a monotone queue, one for each tier and
// state.
std::vector<std::uint32_t> cheapest_parse(const LongestMatches& matches, std::span<const LzTier> tiers) {
  const std::size_t n = matches.length.size();
  std::vector<std::uint32_t> cost((n + 1) * 8, 0);
  std::vector<std::uint32_t> choice(n * 8, 0);  // 0: a literal; otherwise a reference's length
  std::vector<std::array<std::deque<std::size_t>, 8>> ends(tiers.size());
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t t = 0; t < tiers.size(); ++t) {
      const std::size_t end = i + tiers[t].shortest;
      const std::size_t last = i + std::min<std::size_t>(matches.length[i], tiers[t].longest);
      for (std::size_t state = 0; state < 8; ++state) {
        std::deque<std::size_t>& queue = ends[t][state];
        if (end <= n) {
          while (!queue.empty() && cost[queue.front() * 8 + state] >= cost[end * 8 + state]) queue.pop_front();
          queue.push_front(end);
        }
        while (!queue.empty() && queue.back() > last) queue.pop_back();
      }
    }
    for (std::size_t state = 0; state < 8; ++state) {
      const std::size_t next = (state + 1) % 8;
      std::uint32_t best = 1 + cost[(i + 1) * 8 + next];
      std::uint32_t chosen = 0;
      for (std::size_t t = 0; t < tiers.size(); ++t) {
        const std::deque<std::size_t>& queue = ends[t][next];
        if (queue.empty()) continue;
        const std::uint32_t through = tiers[t].bytes + cost[queue.back() * 8 + next];
        if (through < best) {
          best = through;
          chosen = static_cast<std::uint32_t>(queue.back() - i);
        }
      }
      cost[i * 8 + state] = (state == 0 ? 1 : 0) + best;
      choice[i * 8 + state] = chosen;
    }
  }
  return choice;
}

void put_reference(std::vector<unsigned char>& out, Compression kind, std::size_t length, std::size_t distance) {
  const std::size_t disp = distance - 1;
  if (kind != Compression::lz11) {
    out.push_back(static_cast<unsigned char>((length - 3) << 4 | disp >> 8));
  } else if (length <= 16) {
    out.push_back(static_cast<unsigned char>((length - 1) << 4 | disp >> 8));
  } else if (length <= 272) {
    const std::size_t extra = length - 17;
    out.push_back(static_cast<unsigned char>(extra >> 4));
    out.push_back(static_cast<unsigned char>((extra & 0xF) << 4 | disp >> 8));
  } else {
    const std::size_t extra = length - 273;
    out.push_back(static_cast<unsigned char>(0x10 | extra >> 12));
    out.push_back(static_cast<unsigned char>(extra >> 4));
    out.push_back(static_cast<unsigned char>((extra & 0xF) << 4 | disp >> 8));
  }
  out.push_back(static_cast<unsigned char>(disp));
}

void lz_compress(Compression kind, std::span<const unsigned char> data, std::vector<unsigned char>& out) {
  const LzFormat format = lz_format(kind);
  const LongestMatches matches = longest_matches(data, format.tiers.back().longest, format.nearest);
  const std::vector<std::uint32_t> choice = cheapest_parse(matches, format.tiers);
  put_bios_header(out, format.type, data.size());
  std::size_t flags_at = 0;
  for (std::size_t i = 0, block = 0; i < data.size(); ++block) {
    if (block % 8 == 0) {
      flags_at = out.size();
      out.push_back(0);
    }
    const std::size_t length = choice[i * 8 + block % 8];
    if (length == 0) {
      out.push_back(data[i++]);
      continue;
    }
    out[flags_at] = static_cast<unsigned char>(out[flags_at] | 0x80 >> block % 8);
    put_reference(out, kind, length, matches.distance[i]);
    i += length;
  }
}

// A reference's length and distance as the stream gives them, from
// `stream[at]` on; false where the stream ends inside it.
bool read_reference(Compression kind, std::span<const unsigned char> stream, std::size_t& at, std::size_t& length,
                    std::size_t& distance) {
  if (at >= stream.size()) return false;
  const unsigned first = stream[at] >> 4;
  std::size_t need = 2;
  if (kind == Compression::lz11 && first <= 1) need = first == 0 ? 3 : 4;
  if (stream.size() - at < need) return false;
  const unsigned char* b = &stream[at];
  if (kind != Compression::lz11) {
    length = first + 3;
  } else if (first >= 2) {
    length = first + 1;
  } else if (first == 0) {
    length = ((b[0] & 0xFu) << 4 | b[1] >> 4) + 17;
  } else {
    length = ((b[0] & 0xFu) << 12 | std::size_t{b[1]} << 4 | b[2] >> 4) + 273;
  }
  distance = ((b[need - 2] & 0xFu) << 8 | b[need - 1]) + 1;
  at += need;
  return true;
}

bool lz_decompress(Compression kind, std::span<const unsigned char> stream, std::vector<unsigned char>& out,
                   std::string& error, std::size_t most) {
  const LzFormat format = lz_format(kind);
  std::size_t size = 0;
  if (!read_bios_header(stream, format.type, most, size, error)) return false;
  out.clear();
  out.reserve(size);
  std::size_t at = kBiosHeaderBytes;
  while (out.size() < size) {
    if (at >= stream.size()) {
      error = at_byte(at) + "the stream ends before its flag byte";
      return false;
    }
    const unsigned flags = stream[at++];
    for (int bit = 7; bit >= 0 && out.size() < size; --bit) {
      const std::size_t block_at = at;
      if ((flags >> bit & 1) == 0) {
        if (at >= stream.size()) {
          error = at_byte(at) + "the stream ends before its literal byte";
          return false;
        }
        out.push_back(stream[at++]);
        continue;
      }
      std::size_t length = 0;
      std::size_t distance = 0;
      if (!read_reference(kind, stream, at, length, distance)) {
        error = at_byte(block_at) + "the stream ends inside a reference";
        return false;
      }
      if (distance > out.size()) {
        error = at_byte(block_at) + "a reference " + std::to_string(distance) + " bytes back, before the start (" +
                std::to_string(out.size()) + " bytes written)";
        return false;
      }
      if (distance < format.nearest) {
        error = at_byte(block_at) + "a reference at a distance of 1, which the BIOS's VRAM call reads wrong";
        return false;
      }
      if (length > size - out.size()) {
        error = at_byte(block_at) + "a reference of " + std::to_string(length) + " bytes runs past the size, " +
                std::to_string(size) + " bytes";
        return false;
      }
      for (std::size_t k = 0; k < length; ++k) out.push_back(out[out.size() - distance]);
    }
  }
  return true;
}

// ---- Run-length (30h) --------------------------------------------------
//
// A flag byte, then the data: bit 7 clear, bits 0-6 N-1 and N bytes as
// they are (1-128); bit 7 set, bits 0-6 N-3 and one byte repeated N times
// (3-130) (GBATEK, "BIOS Decompression Functions", RLUnComp).

constexpr std::size_t kLiteralLongest = 128;
constexpr std::size_t kRunShortest = 3;
constexpr std::size_t kRunLongest = 130;

// The fewest bytes: for each position, every literal block and every run
// that may start there.
std::vector<std::uint32_t> rle_parse(std::span<const unsigned char> data) {
  const std::size_t n = data.size();
  std::vector<std::size_t> run(n + 1, 0);
  for (std::size_t i = n; i-- > 0;) run[i] = (i + 1 < n && data[i + 1] == data[i]) ? run[i + 1] + 1 : 1;
  std::vector<std::uint64_t> cost(n + 1, 0);
  std::vector<std::uint32_t> choice(n, 0);  // a run's length, or a literal block's length with bit 31 set
  for (std::size_t i = n; i-- > 0;) {
    std::uint64_t best = UINT64_MAX;
    for (std::size_t length = 1; length <= std::min(kLiteralLongest, n - i); ++length) {
      if (1 + length + cost[i + length] < best) {
        best = 1 + length + cost[i + length];
        choice[i] = static_cast<std::uint32_t>(length) | 0x80000000u;
      }
    }
    for (std::size_t length = kRunShortest; length <= std::min(kRunLongest, run[i]); ++length) {
      if (2 + cost[i + length] < best) {
        best = 2 + cost[i + length];
        choice[i] = static_cast<std::uint32_t>(length);
      }
    }
    cost[i] = best;
  }
  return choice;
}

void rle_compress(std::span<const unsigned char> data, std::vector<unsigned char>& out) {
  const std::vector<std::uint32_t> choice = rle_parse(data);
  put_bios_header(out, 0x30, data.size());
  for (std::size_t i = 0; i < data.size();) {
    const std::size_t length = choice[i] & 0x7FFFFFFFu;
    if ((choice[i] & 0x80000000u) != 0) {
      out.push_back(static_cast<unsigned char>(length - 1));
      out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                 data.begin() + static_cast<std::ptrdiff_t>(i + length));
    } else {
      out.push_back(static_cast<unsigned char>(0x80 | (length - kRunShortest)));
      out.push_back(data[i]);
    }
    i += length;
  }
}

bool rle_decompress(std::span<const unsigned char> stream, std::vector<unsigned char>& out, std::string& error,
                    std::size_t most) {
  std::size_t size = 0;
  if (!read_bios_header(stream, 0x30, most, size, error)) return false;
  out.clear();
  out.reserve(size);
  std::size_t at = kBiosHeaderBytes;
  while (out.size() < size) {
    if (at >= stream.size()) {
      error = at_byte(at) + "the stream ends before its flag byte";
      return false;
    }
    const std::size_t flag_at = at;
    const unsigned flag = stream[at++];
    const bool run = (flag & 0x80) != 0;
    const std::size_t length = (flag & 0x7F) + (run ? kRunShortest : 1);
    const std::size_t bytes = run ? 1 : length;
    if (stream.size() - at < bytes) {
      error = at_byte(flag_at) + "the stream ends inside a block of " + std::to_string(length) + " bytes";
      return false;
    }
    if (length > size - out.size()) {
      error = at_byte(flag_at) + "a block of " + std::to_string(length) + " bytes runs past the size, " +
              std::to_string(size) + " bytes";
      return false;
    }
    for (std::size_t k = 0; k < length; ++k) out.push_back(stream[at + (run ? 0 : k)]);
    at += bytes;
  }
  return true;
}

}  // namespace

bool read_bios_header(std::span<const unsigned char> stream, unsigned char type, std::size_t most, std::size_t& size,
                      std::string& error) {
  if (stream.size() < kBiosHeaderBytes) {
    // Put together piece by piece, which GCC's Windows build does not take
    // for an overlapping copy.
    error = "the stream of ";
    error += std::to_string(stream.size());
    error += " bytes is shorter than its 4-byte header";
    return false;
  }
  if (stream[0] != type) {
    static const char* digits = "0123456789ABCDEF";
    error = at_byte(0) + "the header's type is " + digits[stream[0] >> 4] + digits[stream[0] & 0xF] + "h, not " +
            digits[type >> 4] + digits[type & 0xF] + "h";
    return false;
  }
  size = std::size_t{stream[1]} | std::size_t{stream[2]} << 8 | std::size_t{stream[3]} << 16;
  if (size > most) {
    error = at_byte(1) + "the header's size, " + std::to_string(size) + " bytes, is beyond the " +
            std::to_string(most) + " allowed";
    return false;
  }
  return true;
}

std::string at_byte(std::size_t offset) {
  std::string text = "at byte ";
  text += std::to_string(offset);
  text += ": ";
  return text;
}

bool compression_named(std::string_view name, Compression& kind) {
  for (const NamedKind& named : kKinds) {
    if (named.name == name) {
      kind = named.kind;
      return true;
    }
  }
  return false;
}

std::string_view compression_name(Compression kind) {
  for (const NamedKind& named : kKinds) {
    if (named.kind == kind) return named.name;
  }
  return "none";
}

bool is_bios_compression(Compression kind) { return kind != Compression::none && kind != Compression::lz4; }

bool bios_compress(Compression kind, std::span<const unsigned char> data, std::vector<unsigned char>& out,
                   std::string& error) {
  out.clear();
  if (!is_bios_compression(kind)) {
    error = "compress=";
    error += compression_name(kind);
    error += " is not a BIOS kind";
    return false;
  }
  if (data.size() > kBiosMostBytes) {
    error = std::to_string(data.size()) + " bytes are more than a header's 24-bit size holds (" +
            std::to_string(kBiosMostBytes) + ")";
    return false;
  }
  if (kind == Compression::rle) {
    rle_compress(data, out);
  } else if (kind == Compression::huffman4 || kind == Compression::huffman8) {
    huffman_compress(kind == Compression::huffman4 ? 4 : 8, data, out);
  } else {
    lz_compress(kind, data, out);
  }
  pad_to_word(out);
  return true;
}

bool bios_decompress(Compression kind, std::span<const unsigned char> stream, std::vector<unsigned char>& out,
                     std::string& error, std::size_t most) {
  out.clear();
  if (!is_bios_compression(kind)) {
    error = "compress=";
    error += compression_name(kind);
    error += " is not a BIOS kind";
    return false;
  }
  if (kind == Compression::rle) return rle_decompress(stream, out, error, most);
  if (kind == Compression::huffman4 || kind == Compression::huffman8) {
    return huffman_decompress(kind == Compression::huffman4 ? 4 : 8, stream, out, error, most);
  }
  return lz_decompress(kind, stream, out, error, most);
}

}  // namespace tileconv
