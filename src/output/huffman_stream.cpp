#include "output/huffman_stream.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <queue>
#include <tuple>

#include "output/bios_header.h"

namespace tileconv {
namespace {

// GBATEK: the tree-size byte sits at offset 4 and the root node right after
// it, at 5; a node's children are the two bytes at (its address AND NOT 1)
// + offset*2 + 2. Counted in pairs of bytes from offset 4 (the size byte
// and the root being pair 0), a node in pair p has its children in pair
// p + offset + 1, offset 0-63.
constexpr std::size_t kTreeAt = 4;
constexpr std::size_t kFarthestPairs = 64;

struct HuffNode {
  std::uint64_t weight = 0;
  std::array<int, 2> child = {-1, -1};  // -1 -1: a leaf
  unsigned symbol = 0;
  bool leaf() const { return child[0] < 0; }
};

std::vector<unsigned> symbols_of(unsigned symbol_bits, std::span<const unsigned char> data) {
  std::vector<unsigned> symbols;
  symbols.reserve(symbol_bits == 4 ? data.size() * 2 : data.size());
  for (const unsigned char byte : data) {
    // 4-bit data fill each byte from its low half, as the BIOS fills each
    // 32-bit word it writes from bit 0 up.
    if (symbol_bits == 4) {
      symbols.push_back(byte & 0xFu);
      symbols.push_back(byte >> 4);
    } else {
      symbols.push_back(byte);
    }
  }
  return symbols;
}

// Huffman's tree, the root last. Data of one symbol (or none) still need a
// root with two children: a second leaf that no code uses is added.
std::vector<HuffNode> huffman_tree(const std::vector<std::uint64_t>& counts) {
  std::vector<HuffNode> nodes;
  for (unsigned symbol = 0; symbol < counts.size(); ++symbol) {
    if (counts[symbol] > 0) nodes.push_back({counts[symbol], {-1, -1}, symbol});
  }
  for (unsigned symbol = 0; nodes.size() < 2; ++symbol) {
    if (nodes.empty() || nodes[0].symbol != symbol) nodes.push_back({0, {-1, -1}, symbol});
  }
  using Entry = std::tuple<std::uint64_t, int>;  // weight, node: ties go to the earlier node
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
  for (int i = 0; i < static_cast<int>(nodes.size()); ++i) queue.emplace(nodes[static_cast<std::size_t>(i)].weight, i);
  while (queue.size() > 1) {
    const auto [weight0, first] = queue.top();
    queue.pop();
    const auto [weight1, second] = queue.top();
    queue.pop();
    nodes.push_back({weight0 + weight1, {first, second}, 0});
    queue.emplace(weight0 + weight1, static_cast<int>(nodes.size()) - 1);
  }
  return nodes;
}

// The fallback that always lays out: the symbols, most frequent first,
// each a leaf beside the rest of the tree. Its codes are long, but every
// node's children are in the very next pair.
std::vector<HuffNode> comb_tree(const std::vector<HuffNode>& tree) {
  std::vector<HuffNode> leaves;
  for (const HuffNode& node : tree) {
    if (node.leaf()) leaves.push_back(node);
  }
  std::stable_sort(leaves.begin(), leaves.end(), [](const HuffNode& a, const HuffNode& b) { return a.weight > b.weight; });
  std::vector<HuffNode> nodes = leaves;
  int rest = static_cast<int>(leaves.size()) - 1;
  for (int i = static_cast<int>(leaves.size()) - 2; i >= 0; --i) {
    nodes.push_back({0, {i, rest}, 0});
    rest = static_cast<int>(nodes.size()) - 1;
  }
  return nodes;
}

// A node whose children have no pair yet, and the last pair they may have.
struct Pending {
  int node = 0;
  std::size_t deadline = 0;
};

// Whether every pending node can still be given its pair in time from
// pair `next` on, one a pair, earliest deadline first.
bool in_time(std::vector<std::size_t> deadlines, std::size_t next) {
  std::sort(deadlines.begin(), deadlines.end());
  for (std::size_t k = 0; k < deadlines.size(); ++k) {
    if (deadlines[k] < next + k) return false;
  }
  return true;
}

// Which pending node gets pair `at`: the newest (keeping subtrees close,
// as a depth-first walk does) unless that leaves an older one too far
// from its children, then the one of the earliest deadline. -1 when none
// can.
int next_pending(const std::vector<Pending>& pending, const std::vector<HuffNode>& nodes, std::size_t at) {
  const Pending& newest = pending.back();
  if (newest.deadline >= at) {
    std::vector<std::size_t> deadlines;
    for (std::size_t k = 0; k + 1 < pending.size(); ++k) deadlines.push_back(pending[k].deadline);
    for (const int child : nodes[static_cast<std::size_t>(newest.node)].child) {
      if (!nodes[static_cast<std::size_t>(child)].leaf()) deadlines.push_back(at + kFarthestPairs);
    }
    if (in_time(deadlines, at + 1)) return static_cast<int>(pending.size()) - 1;
  }
  const auto earliest = std::min_element(pending.begin(), pending.end(),
                                         [](const Pending& a, const Pending& b) { return a.deadline < b.deadline; });
  return earliest->deadline >= at ? static_cast<int>(earliest - pending.begin()) : -1;
}

// The tree table, from the size byte on, padded to a whole number of
// words with the header before it; false when some node's children cannot
// be placed within reach.
bool lay_out_tree(const std::vector<HuffNode>& nodes, std::vector<unsigned char>& table) {
  const int root = static_cast<int>(nodes.size()) - 1;
  table.assign(2, 0);
  std::vector<std::size_t> address_of(nodes.size(), 0);  // each node's byte, from the size byte
  std::vector<Pending> pending = {{root, kFarthestPairs}};
  for (std::size_t at = 1; !pending.empty(); ++at) {
    const int chosen = next_pending(pending, nodes, at);
    if (chosen < 0) return false;
    const Pending parent = pending[static_cast<std::size_t>(chosen)];
    pending.erase(pending.begin() + chosen);
    const HuffNode& node = nodes[static_cast<std::size_t>(parent.node)];
    // The root sits after the size byte, in slot 1 of pair 0.
    const std::size_t address = parent.node == root ? 1 : address_of[static_cast<std::size_t>(parent.node)];
    unsigned char byte = static_cast<unsigned char>(at - address / 2 - 1);
    for (std::size_t slot = 0; slot < 2; ++slot) {
      const int child = node.child[slot];
      const HuffNode& child_node = nodes[static_cast<std::size_t>(child)];
      address_of[static_cast<std::size_t>(child)] = at * 2 + slot;
      table.push_back(child_node.leaf() ? static_cast<unsigned char>(child_node.symbol) : 0);
      if (child_node.leaf()) {
        byte = static_cast<unsigned char>(byte | (slot == 0 ? 0x80 : 0x40));
      } else {
        pending.push_back({child, at + kFarthestPairs});
      }
    }
    table[address] = byte;
  }
  if (table.size() % 4 != 0) table.resize(table.size() + 2, 0);
  table[0] = static_cast<unsigned char>(table.size() / 2 - 1);
  return true;
}

// Each symbol's code, bit by bit from the root.
void collect_codes(const std::vector<HuffNode>& nodes, int node, std::vector<unsigned char>& path,
                   std::vector<std::vector<unsigned char>>& codes) {
  const HuffNode& here = nodes[static_cast<std::size_t>(node)];
  if (here.leaf()) {
    codes[here.symbol] = path;
    return;
  }
  for (unsigned char bit = 0; bit < 2; ++bit) {
    path.push_back(bit);
    collect_codes(nodes, here.child[bit], path, codes);
    path.pop_back();
  }
}

void put_codes(const std::vector<unsigned>& symbols, const std::vector<std::vector<unsigned char>>& codes,
               std::vector<unsigned char>& out) {
  std::uint32_t word = 0;
  int free_bits = 32;
  const auto flush = [&]() {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<unsigned char>(word >> shift));
    word = 0;
    free_bits = 32;
  };
  for (const unsigned symbol : symbols) {
    for (const unsigned char bit : codes[symbol]) {
      --free_bits;
      word |= std::uint32_t{bit} << free_bits;
      if (free_bits == 0) flush();
    }
  }
  if (free_bits < 32) flush();
}

}  // namespace

void huffman_compress(unsigned symbol_bits, std::span<const unsigned char> data, std::vector<unsigned char>& out) {
  const std::vector<unsigned> symbols = symbols_of(symbol_bits, data);
  std::vector<std::uint64_t> counts(std::size_t{1} << symbol_bits, 0);
  for (const unsigned symbol : symbols) ++counts[symbol];
  std::vector<HuffNode> nodes = huffman_tree(counts);
  std::vector<unsigned char> table;
  if (!lay_out_tree(nodes, table)) {
    nodes = comb_tree(nodes);
    lay_out_tree(nodes, table);
  }
  std::vector<std::vector<unsigned char>> codes(counts.size());
  std::vector<unsigned char> path;
  collect_codes(nodes, static_cast<int>(nodes.size()) - 1, path, codes);
  put_bios_header(out, static_cast<unsigned char>(0x20 | symbol_bits), data.size());
  out.insert(out.end(), table.begin(), table.end());
  put_codes(symbols, codes, out);
}

bool huffman_decompress(unsigned symbol_bits, std::span<const unsigned char> stream, std::vector<unsigned char>& out,
                        std::string& error, std::size_t most) {
  std::size_t size = 0;
  if (!read_bios_header(stream, static_cast<unsigned char>(0x20 | symbol_bits), most, size, error)) return false;
  out.clear();
  out.reserve(size);
  if (stream.size() <= kTreeAt) {
    error = at_byte(kTreeAt) + "the stream ends before its tree";
    return false;
  }
  const std::size_t codes_at = kTreeAt + (std::size_t{stream[kTreeAt]} + 1) * 2;
  if (codes_at > stream.size()) {
    error = at_byte(kTreeAt) + "a tree of " + std::to_string(codes_at - kTreeAt) + " bytes runs past the stream";
    return false;
  }
  std::size_t node = kTreeAt + 1;
  std::size_t word_at = codes_at;
  unsigned pending_half = 0;
  bool half_held = false;
  while (out.size() < size) {
    if (stream.size() - word_at < 4) {
      error = at_byte(word_at) + "the stream ends before its size is decoded";
      return false;
    }
    const std::uint32_t word = std::uint32_t{stream[word_at]} | std::uint32_t{stream[word_at + 1]} << 8 |
                               std::uint32_t{stream[word_at + 2]} << 16 | std::uint32_t{stream[word_at + 3]} << 24;
    for (int bit = 31; bit >= 0 && out.size() < size; --bit) {
      const unsigned branch = word >> bit & 1;
      const std::size_t child = (node & ~std::size_t{1}) + (stream[node] & 0x3Fu) * 2 + 2 + branch;
      if (child >= codes_at) {
        error = at_byte(node) + "a node points at byte " + std::to_string(child) + ", outside its tree";
        return false;
      }
      if ((stream[node] & (branch == 0 ? 0x80 : 0x40)) == 0) {
        node = child;
        continue;
      }
      const unsigned symbol = stream[child];
      node = kTreeAt + 1;
      if (symbol_bits == 8) {
        out.push_back(static_cast<unsigned char>(symbol));
        continue;
      }
      if (symbol > 0xF) {
        error = at_byte(child) + "a 4-bit leaf holds " + std::to_string(symbol);
        return false;
      }
      if (half_held) out.push_back(static_cast<unsigned char>(pending_half | symbol << 4));
      pending_half = symbol;
      half_held = !half_held;
    }
    word_at += 4;
  }
  return true;
}

}  // namespace tileconv
