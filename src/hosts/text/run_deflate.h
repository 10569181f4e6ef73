// Raw deflate by run lengths alone, bit for bit as zlib packs a buffer it is
// given whole with its run-length strategy (level 6, memory level 8, a 32 KB
// window) and Z_FINISH: the same blocks, Huffman trees and codes. zlib scans
// such a buffer a byte at a time and clears and copies a window of state on
// every frame; a frame of stars is nearly all runs of colour 0, which this
// passes over eight bytes at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zyr {

class RunDeflater {
 public:
  // The largest input packed here: zlib slides its window over anything
  // longer, which changes when it may store a block as it is.
  static constexpr size_t kMaxInput = 65536 - 262;

  // Appends the raw deflate stream of `data` to `out`. `size` must not be
  // more than kMaxInput.
  void Pack(const uint8_t* data, size_t size, std::vector<uint8_t>& out);

 private:
  static constexpr int kLengthCodes = 29;
  static constexpr int kLiteralCodes = 256 + 1 + kLengthCodes;  // 286
  static constexpr int kDistanceCodes = 30;
  static constexpr int kLengthCodesCodes = 19;
  static constexpr int kHeapSize = 2 * kLiteralCodes + 1;

  // One Huffman tree as zlib builds it: the frequencies in, the lengths and
  // codes out, the nodes above the leaves in the same arrays.
  struct Tree {
    std::array<uint16_t, kHeapSize> freq{}, len{}, code{}, dad{};
    int max_code = 0;
  };
  struct Shape {
    int elems;
    int max_length;
    const uint8_t* static_len;  // nullptr for the tree of code lengths
    const uint8_t* extra;
    int extra_base;
  };

  void BuildTree(Tree& tree, const Shape& shape);
  void GenBitLength(Tree& tree, const Shape& shape);
  void ScanTree(Tree& tree, int max_code);
  void SendTree(const Tree& tree, int max_code);
  int BuildLengthsTree();
  void FlushBlock(const uint8_t* block, size_t stored_len, bool last);
  void CompressBlock(const uint16_t* literal_codes, const uint8_t* literal_lens,
                     const uint16_t* distance_codes, const uint8_t* distance_lens);
  void StartBlock();

  void SendBits(uint32_t value, int length) {
    bits_ |= static_cast<uint64_t>(value) << count_;
    count_ += length;
    if (count_ >= 32) {
      for (int i = 0; i < 4; ++i) out_->push_back(static_cast<uint8_t>(bits_ >> (8 * i)));
      bits_ >>= 32;
      count_ -= 32;
    }
  }
  void Windup();

  std::vector<uint8_t>* out_ = nullptr;
  uint64_t bits_ = 0;
  int count_ = 0;
  // The block's symbols: a literal byte, or 0x100 + length - 3 for a run.
  std::vector<uint16_t> symbols_;
  Tree literals_, distances_, lengths_;
  std::array<int, kHeapSize> heap_{};
  int heap_len_ = 0;
  int heap_max_ = 0;
  std::array<uint8_t, kHeapSize> depth_{};
  std::array<uint16_t, 16> bl_count_{};
  uint64_t opt_len_ = 0;
  uint64_t static_len_ = 0;
};

}  // namespace zyr
