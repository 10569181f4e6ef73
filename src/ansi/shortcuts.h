// What the renderer's fast paths remember between calls: which bytes a
// one-byte call may take at once, and the short sequences met before with
// the commands they decode to. None of it is the renderer's own state: a
// renderer with all of it forgotten draws exactly the same.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ansi/command.h"

namespace zyr::ansi_detail {

// Which bytes handed over alone AnsiPutChar may take itself, worked out
// again after every call that goes further.
enum class Fast : uint8_t {
  kNone,        // not set up for the full screen, or any other state
  kPlain,       // drawing: visible characters and ESC
  kEscape,      // just after ESC: "["
  kParameters,  // a sequence's parameters, with room to keep them, and its letter
};

// Short sequences (ESC [, numbers between semicolons, a command letter) met
// before, by their bytes, with their commands. Real art repeats a few dozen
// of them thousands of times; one found here is not decoded again. The
// command of such a sequence depends on its bytes alone. 512 slots: with 128,
// a large file's sequences pushed each other out often enough to cost 2% of
// the instructions and 5% of the mispredicted branches over the corpus.
class ShortcutCache {
 public:
  struct Entry {
    uint64_t key = 0;  // the bytes after "ESC [" up to the letter, the letter lowest; 0 for none
    AnsiCommand command;
  };

  void Clear() { entries_.fill(Entry{}); }

  // Where the command of `key` is kept, if it is.
  Entry& Slot(uint64_t key) { return entries_[(key * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits)]; }

  // The key of a short sequence's `length` (1-8) bytes, its parameters and
  // letter: those bytes as a number, the letter lowest, as AnsiPutChar
  // gathers them when they come one by one. The letter keeps it from being
  // 0; a zero byte first would not show in it, and no short sequence has
  // one.
  static uint64_t Key(const uint8_t* bytes, size_t length) {
    uint64_t key = 0;
    for (size_t k = 0; k < length; ++k) key = key << 8 | bytes[k];
    return key;
  }

 private:
  static constexpr int kSlotBits = 9;
  std::array<Entry, size_t{1} << kSlotBits> entries_{};
};

// Eight bytes looked at as one number, the first byte lowest: where a
// machine keeps its numbers so, the parameters of a sequence that lies
// whole in a block are found a word at a time.
inline constexpr bool kWordAtATime = std::endian::native == std::endian::little;

inline uint64_t Load8(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// How many of the eight bytes of `word` are digits and semicolons and the
// byte after them, or 0 when all eight are.
inline size_t ParameterRunLength(uint64_t word) {
  constexpr uint64_t kEachByte = 0x0101010101010101;
  const auto zero_bytes = [](uint64_t v) {
    return ~(((v & 0x7F * kEachByte) + 0x7F * kEachByte) | v) & 0x80 * kEachByte;
  };
  // With the "0" mark taken away, a digit is 0-9 and a semicolon 11: any
  // byte above 11, and the 10 of a colon, ends the run.
  const uint64_t x = word ^ 0x30 * kEachByte;
  const uint64_t ends = ((((x & 0x7F * kEachByte) + 0x74 * kEachByte) | x) & 0x80 * kEachByte) |
                        zero_bytes(x ^ 0x0A * kEachByte);
  return ends == 0 ? 0 : static_cast<size_t>(std::countr_zero(ends) / 8 + 1);
}

// The key of the first `length` (1-8) bytes of `word`, as ShortcutCache::Key.
inline uint64_t KeyOfWord(uint64_t word, size_t length) {
  return __builtin_bswap64(word) >> (8 * (8 - length));
}

struct FastPaths {
  Fast fast = Fast::kNone;
  // The last eight parameter bytes of the pending sequence, the latest
  // lowest, as a one-byte call gathers them: the key of its shortcut.
  uint64_t gathered_key = 0;
  ShortcutCache shortcuts;
  // The reading whose commands the shortcuts hold.
  uint8_t shortcuts_reading = 0;
};

}  // namespace zyr::ansi_detail
