/*
 * Packs a buffer into a deflate stream whose only matches repeat the byte just before them. Pack
 * turns the input into symbols and counts their frequencies. When the symbol buffer fills or the
 * input ends, FlushBlock builds the trees, prices the stored, fixed and dynamic forms of the block
 * and sends the cheapest. The literal and distance trees must be built before the tree of code
 * lengths, which is made from their lengths, and all three builds add to the running cost in
 * opt_len_. Bits wait in bits_ and count_ and carry over from one block to the next.
 */
#include "hosts/text/run_deflate.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace zyr {
namespace {

constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 258;
constexpr int kEndBlock = 256;
constexpr int kMaxBits = 15;
constexpr int kMaxLengthsBits = 7;
// zlib's symbol buffer at memory level 8 holds 2^14 - 1 symbols: a block
// ends when it is full.
constexpr size_t kBlockSymbols = (size_t{1} << 14) - 1;
constexpr int kRepeat3To6 = 16, kZeros3To10 = 17, kZeros11To138 = 18;

constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t kLengthsExtra[19] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};
constexpr uint8_t kLengthsOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                       11, 4,  12, 3, 13, 2, 14, 1, 15};

// Huffman codes go out top bit first, but SendBits fills from the low end, so codes are kept
// reversed: 110 in three bits becomes 011.
uint16_t Reverse(unsigned code, int length) {
  unsigned r = 0;
  for (int i = 0; i < length; ++i) {
    r = (r << 1) | (code & 1);
    code >>= 1;
  }
  return static_cast<uint16_t>(r);
}

// Canonical codes for the lengths, bit-reversed for sending.
void MakeCodes(const uint8_t* len, const uint16_t* len16, uint16_t* code, int max_code,
               const uint16_t* bl_count) {
  uint16_t next[kMaxBits + 1] = {};
  unsigned c = 0;
  // The first code of each length follows from the counts of shorter ones. One code of length 1,
  // one of length 2 and two of length 3 give first codes 0, 10 and 110. bl_count[0] must be zero.
  for (int bits = 1; bits <= kMaxBits; ++bits) {
    c = (c + bl_count[bits - 1]) << 1;
    next[bits] = static_cast<uint16_t>(c);
  }
  for (int n = 0; n <= max_code; ++n) {
    // Exactly one of the two arrays is given: the fixed lengths are bytes, a built tree's are 16
    // bits wide.
    const int l = len != nullptr ? len[n] : len16[n];
    if (l == 0) continue;
    code[n] = Reverse(next[l]++, l);
  }
}

// The fixed tables of deflate.
struct Tables {
  uint8_t length_code[256];  // by length - 3
  uint8_t base_length[29];
  uint8_t static_literal_len[288];
  uint16_t static_literal_code[288];
  uint8_t static_distance_len[30];
  uint16_t static_distance_code[30];

  Tables() {
    int length = 0, code = 0;
    for (; code < 28; ++code) {
      base_length[code] = static_cast<uint8_t>(length);
      for (int n = 0; n < (1 << kLengthExtra[code]); ++n) {
        length_code[length++] = static_cast<uint8_t>(code);
      }
    }
    base_length[28] = 0;  // as zlib leaves it: length 258 has no extra bits
    // The loop has filled all 256 entries, the last with code 27. Length 258 is moved to code 28,
    // which needs no extra bits.
    length_code[length - 1] = static_cast<uint8_t>(code);
    uint16_t count[kMaxBits + 1] = {};
    // Symbols 286 and 287 are never sent but must be counted: without them the 9-bit codes would
    // start at 396 instead of 400.
    for (int n = 0; n < 288; ++n) {
      static_literal_len[n] = n < 144 ? 8 : n < 256 ? 9 : n < 280 ? 7 : 8;
      ++count[static_literal_len[n]];
    }
    MakeCodes(static_literal_len, nullptr, static_literal_code, 287, count);
    for (int n = 0; n < 30; ++n) {
      static_distance_len[n] = 5;
      static_distance_code[n] = Reverse(static_cast<unsigned>(n), 5);
    }
  }
};

const Tables& T() {
  static const Tables tables;
  return tables;
}

}  // namespace

void RunDeflater::StartBlock() {
  literals_.freq.fill(0);
  distances_.freq.fill(0);
  lengths_.freq.fill(0);
  // Each block sends the end mark once, so it needs a code. This also keeps literals_.max_code at
  // 256 or more, so the count field in a dynamic header cannot go negative.
  literals_.freq[kEndBlock] = 1;
  opt_len_ = static_len_ = 0;
  symbols_.clear();
}

// Pads the pending bits with zeros to a whole byte: 11 bits become two bytes. count_ may end below
// zero, hence the reset.
void RunDeflater::Windup() {
  while (count_ > 0) {
    out_->push_back(static_cast<uint8_t>(bits_));
    bits_ >>= 8;
    count_ -= 8;
  }
  bits_ = 0;
  count_ = 0;
}

// Joins the two least frequent nodes under a new one, numbered from s.elems up, until one is left.
// Joined nodes are stacked downwards from the end of heap_, so from heap_max_ on it lists the root
// first and every parent before its children, the order GenBitLength relies on.
void RunDeflater::BuildTree(Tree& t, const Shape& s) {
  // zlib's build_tree step for step, ties and all: the same frequencies
  // must give the same lengths.
  auto smaller = [&](int n, int m) {
    return t.freq[n] < t.freq[m] || (t.freq[n] == t.freq[m] && depth_[n] <= depth_[m]);
  };
  auto down_heap = [&](int k) {
    const int v = heap_[k];
    int j = k << 1;
    while (j <= heap_len_) {
      if (j < heap_len_ && smaller(heap_[j + 1], heap_[j])) ++j;
      if (smaller(v, heap_[j])) break;
      heap_[k] = heap_[j];
      k = j;
      j <<= 1;
    }
    heap_[k] = v;
  };
  int max_code = -1;
  heap_len_ = 0;
  heap_max_ = kHeapSize;
  for (int n = 0; n < s.elems; ++n) {
    if (t.freq[n] != 0) {
      heap_[++heap_len_] = max_code = n;
      depth_[n] = 0;
    } else {
      t.len[n] = 0;
    }
  }
  // At least two codes, so that every code has a bit.
  while (heap_len_ < 2) {
    const int node = heap_[++heap_len_] = max_code < 2 ? ++max_code : 0;
    t.freq[node] = 1;
    depth_[node] = 0;
    // A forced code is never sent, but GenBitLength will charge its frequency of 1 times its
    // one-bit length. That is taken off in advance; the unsigned total may wrap below zero until
    // then.
    --opt_len_;
    if (s.static_len != nullptr) static_len_ -= s.static_len[node];
  }
  t.max_code = max_code;
  for (int n = heap_len_ / 2; n >= 1; --n) down_heap(n);
  int node = s.elems;
  do {
    const int n = heap_[1];
    heap_[1] = heap_[heap_len_--];
    down_heap(1);
    const int m = heap_[1];
    heap_[--heap_max_] = n;
    heap_[--heap_max_] = m;
    // The sum fits 16 bits: a block has at most 16383 symbols and one end mark.
    t.freq[node] = static_cast<uint16_t>(t.freq[n] + t.freq[m]);
    depth_[node] = static_cast<uint8_t>(std::max(depth_[n], depth_[m]) + 1);
    t.dad[n] = t.dad[m] = static_cast<uint16_t>(node);
    heap_[1] = node++;
    down_heap(1);
  } while (heap_len_ >= 2);
  heap_[--heap_max_] = heap_[1];
  GenBitLength(t, s);
  MakeCodes(nullptr, t.len.data(), t.code.data(), max_code, bl_count_.data());
}

// Sets each node's length to its parent's plus one, in a single pass from the root, and adds the
// cost in bits of the leaves to opt_len_ and, where there is a fixed code, to static_len_.
void RunDeflater::GenBitLength(Tree& t, const Shape& s) {
  bl_count_.fill(0);
  t.len[static_cast<size_t>(heap_[heap_max_])] = 0;  // the root
  int overflow = 0;
  int h = heap_max_ + 1;
  for (; h < kHeapSize; ++h) {
    const int n = heap_[h];
    int bits = t.len[t.dad[n]] + 1;
    if (bits > s.max_length) {
      bits = s.max_length;
      // Inner nodes past the limit are counted too, which is why each round of the repair below
      // takes off two.
      ++overflow;
    }
    t.len[n] = static_cast<uint16_t>(bits);
    if (n > t.max_code) continue;  // not a leaf
    ++bl_count_[bits];
    const int xbits = n >= s.extra_base ? s.extra[n - s.extra_base] : 0;
    const uint64_t f = t.freq[n];
    opt_len_ += f * static_cast<unsigned>(bits + xbits);
    if (s.static_len != nullptr) static_len_ += f * static_cast<unsigned>(s.static_len[n] + xbits);
  }
  if (overflow == 0) return;
  // Too long: lengths are moved as zlib moves them.
  do {
    // Each round moves one leaf from the deepest shorter level down a level, and an overlong leaf
    // becomes its sibling. The number of leaves stays the same, while the code space used shrinks
    // by one code of the greatest length.
    int bits = s.max_length - 1;
    while (bl_count_[bits] == 0) --bits;
    --bl_count_[bits];
    bl_count_[bits + 1] += 2;
    --bl_count_[s.max_length];
    overflow -= 2;
  } while (overflow > 0);
  // h stands at the end of the heap, so the walk goes from the least frequent nodes up and gives
  // them the longest codes. Inner nodes are skipped without using up the count.
  for (int bits = s.max_length; bits != 0; --bits) {
    int n = bl_count_[bits];
    while (n != 0) {
      const int m = heap_[--h];
      if (m > t.max_code) continue;
      if (t.len[m] != bits) {
        // The difference can be negative; the unsigned arithmetic wraps and still leaves the right
        // total.
        opt_len_ += (static_cast<uint64_t>(bits) - t.len[m]) * t.freq[m];
        t.len[m] = static_cast<uint16_t>(bits);
      }
      --n;
    }
  }
}

namespace {

// The codes that describe a tree's code lengths `len[0..max_code]` (with a
// guard past them), in zlib's run-length form: `emit(symbol, extra,
// extra_bits)` for each in order. Counting them and sending them walk
// the lengths alike.
template <typename Emit>
void ForEachLengthCode(const uint16_t* len, int max_code, Emit emit) {
  // No length equals -1, so the first length is never taken for a repeat of an earlier one.
  int prevlen = -1, nextlen = len[0], count = 0;
  int max_count = 7, min_count = 4;
  if (nextlen == 0) max_count = 138, min_count = 3;
  for (int n = 0; n <= max_code; ++n) {
    const int curlen = nextlen;
    nextlen = len[n + 1];
    if (++count < max_count && curlen == nextlen) continue;
    if (count < min_count) {
      do {
        emit(curlen, 0, 0);
      } while (--count != 0);
    } else if (curlen != 0) {
      if (curlen != prevlen) {
        emit(curlen, 0, 0);
        --count;
      }
      // A repeat code copies the length sent before it, so a new length goes out once first. Seven
      // 5s give a 5 and then a repeat of six, with extra value 3.
      emit(kRepeat3To6, count - 3, 2);
    } else if (count <= 10) {
      emit(kZeros3To10, count - 3, 3);
    } else {
      emit(kZeros11To138, count - 11, 7);
    }
    count = 0;
    prevlen = curlen;
    if (nextlen == 0) {
      max_count = 138, min_count = 3;
    } else if (curlen == nextlen) {
      // The run was cut at its maximum and goes on: its length has already been sent, so a repeat
      // can start at once.
      max_count = 6, min_count = 3;
    } else {
      max_count = 7, min_count = 4;
    }
  }
}

}  // namespace

void RunDeflater::ScanTree(Tree& t, int max_code) {
  // No real length is 0xffff, so the last run ends at max_code. SendTree depends on this entry
  // still being there.
  t.len[static_cast<size_t>(max_code) + 1] = 0xffff;  // a guard
  ForEachLengthCode(t.len.data(), max_code,
                    [&](int symbol, int, int) { ++lengths_.freq[static_cast<size_t>(symbol)]; });
}

void RunDeflater::SendTree(const Tree& t, int max_code) {
  ForEachLengthCode(t.len.data(), max_code, [&](int symbol, int extra, int extra_bits) {
    SendBits(lengths_.code[static_cast<size_t>(symbol)], lengths_.len[static_cast<size_t>(symbol)]);
    if (extra_bits != 0) SendBits(static_cast<uint32_t>(extra), extra_bits);
  });
}

int RunDeflater::BuildLengthsTree() {
  ScanTree(literals_, literals_.max_code);
  ScanTree(distances_, distances_.max_code);
  // Without fixed lengths only opt_len_ grows, since a fixed block sends no trees.
  BuildTree(lengths_, Shape{kLengthCodesCodes, kMaxLengthsBits, nullptr, kLengthsExtra, 0});
  int max_index = kLengthCodesCodes - 1;
  // Ranks 0 to 2 are the repeat codes. The end mark's length is not zero, so some plain length is
  // in use and the search stops at rank 3 or later, which the header's count minus 4 needs.
  for (; max_index >= 3; --max_index) {
    if (lengths_.len[kLengthsOrder[max_index]] != 0) break;
  }
  opt_len_ += 3 * (static_cast<uint64_t>(max_index) + 1) + 5 + 5 + 4;
  return max_index;
}

void RunDeflater::CompressBlock(const uint16_t* literal_codes, const uint8_t* literal_lens,
                                const uint16_t* distance_codes, const uint8_t* distance_lens) {
  const Tables& tables = T();
  for (const uint16_t symbol : symbols_) {
    if (symbol < 0x100) {
      SendBits(literal_codes[symbol], literal_lens[symbol]);
      continue;
    }
    const int lc = symbol - 0x100;
    // A run of 20 has lc 17: code 12 with base 16, sent as symbol 269 and then the value 1 in two
    // extra bits.
    const int code = tables.length_code[lc];
    SendBits(literal_codes[code + 257], literal_lens[code + 257]);
    if (kLengthExtra[code] != 0) {
      SendBits(static_cast<uint32_t>(lc - tables.base_length[code]), kLengthExtra[code]);
    }
    SendBits(distance_codes[0], distance_lens[0]);  // always a distance of one
  }
  SendBits(literal_codes[kEndBlock], literal_lens[kEndBlock]);
}

void RunDeflater::FlushBlock(const uint8_t* block, size_t stored_len, bool last) {
  const Tables& tables = T();
  BuildTree(literals_,
            Shape{kLiteralCodes, kMaxBits, tables.static_literal_len, kLengthExtra, 257});
  BuildTree(distances_,
            Shape{kDistanceCodes, kMaxBits, tables.static_distance_len, kDistanceExtra, 0});
  const int max_index = BuildLengthsTree();
  // Three bits for the block header, and seven to round up to whole bytes.
  uint64_t opt_lenb = (opt_len_ + 3 + 7) >> 3;
  const uint64_t static_lenb = (static_len_ + 3 + 7) >> 3;
  if (static_lenb <= opt_lenb) opt_lenb = static_lenb;
  const uint32_t last_bit = last ? 1 : 0;
  // The 4 is for the length and its complement, 16 bits each; kMaxInput keeps stored_len within
  // that.
  if (stored_len + 4 <= opt_lenb) {
    SendBits(last_bit, 3);
    // Stored bytes start on a byte boundary and go straight into out_, so pending bits must be
    // written first.
    Windup();
    const auto n = static_cast<uint16_t>(stored_len);
    const auto inverse = static_cast<uint16_t>(~n);
    out_->insert(out_->end(), {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                               static_cast<uint8_t>(inverse), static_cast<uint8_t>(inverse >> 8)});
    out_->insert(out_->end(), block, block + stored_len);
  } else if (static_lenb == opt_lenb) {
    SendBits((1 << 1) + last_bit, 3);
    CompressBlock(tables.static_literal_code, tables.static_literal_len,
                  tables.static_distance_code, tables.static_distance_len);
  } else {
    SendBits((2 << 1) + last_bit, 3);
    const int lcodes = literals_.max_code + 1, dcodes = distances_.max_code + 1;
    SendBits(static_cast<uint32_t>(lcodes - 257), 5);
    SendBits(static_cast<uint32_t>(dcodes - 1), 5);
    SendBits(static_cast<uint32_t>(max_index + 1 - 4), 4);
    for (int rank = 0; rank <= max_index; ++rank) SendBits(lengths_.len[kLengthsOrder[rank]], 3);
    SendTree(literals_, lcodes - 1);
    SendTree(distances_, dcodes - 1);
    std::array<uint8_t, kLiteralCodes> literal_lens;
    std::array<uint8_t, kDistanceCodes> distance_lens;
    // The guard may sit inside this range and is cut to 255 here, but no symbol above max_code is
    // sent.
    for (int n = 0; n < kLiteralCodes; ++n) {
      literal_lens[static_cast<size_t>(n)] = static_cast<uint8_t>(literals_.len[n]);
    }
    for (int n = 0; n < kDistanceCodes; ++n) {
      distance_lens[static_cast<size_t>(n)] = static_cast<uint8_t>(distances_.len[n]);
    }
    CompressBlock(literals_.code.data(), literal_lens.data(), distances_.code.data(),
                  distance_lens.data());
  }
  StartBlock();
  if (last) Windup();
}

// Resets the bit state, so one object can pack many buffers. Empty input still gives a final fixed
// block with only the end mark, ten bits padded to two bytes.
void RunDeflater::Pack(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
  const Tables& tables = T();
  out_ = &out;
  bits_ = 0;
  count_ = 0;
  symbols_.reserve(kBlockSymbols);
  StartBlock();
  size_t block_start = 0;
  size_t i = 0;
  while (i < size) {
    // A run of the byte before, as zlib's run-length strategy matches: at
    // least three bytes, at most 258, not past the end.
    size_t run = 0;
    // The first byte has none before it, so ten equal bytes become one literal and a run of nine.
    if (i > 0 && size - i >= kMinMatch) {
      const uint8_t prev = data[i - 1];
      if (data[i] == prev && data[i + 1] == prev && data[i + 2] == prev) {
        const size_t limit = std::min<size_t>(kMaxMatch, size - i);
        const uint64_t pattern = prev * 0x0101010101010101ull;
        run = kMinMatch;
        while (run + 8 <= limit) {
          uint64_t eight;
          std::memcpy(&eight, data + i + run, sizeof eight);
          const uint64_t differ = eight ^ pattern;
          if (differ != 0) {
            // The zero bits before the first difference, in memory order, count the bytes that
            // still match: 16 to 23 of them mean two more.
            run += static_cast<size_t>((std::endian::native == std::endian::little
                                            ? std::countr_zero(differ)
                                            : std::countl_zero(differ)) /
                                       8);
            break;
          }
          run += 8;
        }
        // Fewer than eight bytes remain before the limit, so they are compared singly. If a
        // difference was already found, this stops at once.
        if (run + 8 > limit) {
          while (run < limit && data[i + run] == prev) ++run;
        }
      }
    }
    if (run >= kMinMatch) {
      const size_t lc = run - kMinMatch;
      symbols_.push_back(static_cast<uint16_t>(0x100 + lc));
      ++literals_.freq[tables.length_code[lc] + 257];
      ++distances_.freq[0];
      i += run;
    } else {
      symbols_.push_back(data[i]);
      ++literals_.freq[data[i]];
      ++i;
    }
    if (symbols_.size() == kBlockSymbols) {
      FlushBlock(data + block_start, i - block_start, false);
      block_start = i;
    }
  }
  // Sent even when the buffer was flushed just before, because the stream needs a block marked as
  // last.
  FlushBlock(data + block_start, i - block_start, true);
  out_ = nullptr;
}

}  // namespace zyr
