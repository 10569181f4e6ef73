// The ANSI renderer: escape sequences drawn straight into the text screen's
// cells.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "machine/machine.h"

namespace zyr {

// What a rendition value other than 8 does to the colours, the foreground
// in the low byte and the background in the high byte: each becomes
// (colour & keep) | set. A run of such values is one op as well; 8 copies
// the background into the foreground and is not of this form.
struct RenditionOp {
  uint16_t keep = 0x0F0F;
  uint16_t set = 0;
  void Apply(int& foreground, int& background) const {
    foreground = (foreground & keep & 0xFF) | (set & 0xFF);
    background = (background & keep >> 8) | set >> 8;
  }
};

// The renderer's program-wide state: its own cursor and colours, and the
// sequence being read. One instance lives for the whole run; nothing resets
// it between calls.
struct AnsiRenderer {
  // The longest pending sequence kept. Bytes of a sequence past this many
  // are still read (a double quote still opens or closes a skipped string,
  // a command letter still ends the sequence) but are not kept, so the
  // command acts on the parameters found in the first kMaxPending bytes. A
  // broken or hostile file thus costs at most this much memory, and the
  // bytes after its sequence are drawn exactly as without the bound.
  static constexpr size_t kMaxPending = 16 * 1024;

  int16_t width = 0;  // 0 until the first call takes the screen size
  int16_t last_row = 0;
  int16_t last_column = 0;
  int16_t cursor = 0;  // cell index (row - 1) * width + (column - 1)
  int16_t saved_cursor = 0;
  int foreground = 0;  // bits 0-2 the PC colour, bit 3 bright
  int background = 0;  // bits 0-2 the PC colour, bit 3 blink
  bool in_sequence = false;
  bool quoted = false;  // inside a double-quoted string of a sequence
  // In a sequence: the ESC that began it and every byte kept since, in a
  // fixed buffer so that no byte ever allocates.
  std::array<char, kMaxPending> pending_bytes;  // only the first pending_size count
  uint16_t pending_size = 0;
  std::string_view pending() const { return {pending_bytes.data(), pending_size}; }
  // The screen size the renderer takes at its set-up, which the logo screen
  // sets. Set-up keeps them within the text screen's 80 x 25.
  int16_t screen_columns = 80;
  int16_t screen_rows = 25;
  // Every byte by the general rule alone, none of the short cuts below: for
  // tests, which check that the short cuts draw exactly what it draws.
  bool general_rule_only = false;
  // Set up for the whole 80 x 25 screen, whose rows are the text screen's
  // own ring of rows.
  bool full_screen = false;
  // Which bytes handed over alone AnsiPutChar may take itself, from the
  // state above; worked out again after every call that goes further.
  enum class Fast : uint8_t {
    kNone,        // not set up for the full screen, or any other state
    kPlain,       // drawing: visible characters and ESC
    kEscape,      // just after ESC: "["
    kParameters,  // a sequence's parameters, with room to keep them, and its letter
  };
  Fast fast = Fast::kNone;
  // The last eight parameter bytes of the pending sequence, the latest
  // lowest, to find its shortcut by.
  uint64_t parameters_key = 0;

  // Short sequences (ESC [, numbers between semicolons, a command letter)
  // met before, by their bytes, with what they do. Real art repeats a few
  // dozen of them thousands of times; one found here is not read again.
  // What such a sequence does depends on its bytes alone.
  struct Shortcut {
    uint64_t key = 0;  // the bytes after "ESC [" up to the letter, the letter lowest; 0 for none
    char letter = 0;
    RenditionOp colours;  // m
    // H and f: the row and column from 0, not yet kept within the screen;
    // A to D: the count.
    int16_t first = 0, second = 0;
  };
  static constexpr size_t kShortcuts = 128;
  std::array<Shortcut, kShortcuts> shortcuts{};
  // Where the shortcut of `key` is kept, if it is.
  Shortcut& Slot(uint64_t key) {
    constexpr int kSlotBits = 7;
    static_assert(size_t{1} << kSlotBits == kShortcuts);
    return shortcuts[(key * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits)];
  }
};

namespace ansi_detail {

// Whether the plain state draws `byte` as its glyph: all but ESC, BEL, CR
// and LF.
constexpr bool IsDrawn(uint8_t byte) { return byte >= 32 || ((0x08002480u >> byte) & 1u) == 0; }

// The letters that end a sequence, compared with case. Every other byte,
// a second ESC included, stays in the sequence.
inline constexpr std::string_view kCommandLetters = "HfABCDsuJKmhlp";

// What ends a run of parameter bytes: a command letter, or a double quote
// that begins a skipped string.
inline constexpr std::array<bool, 256> kEndsParameters = [] {
  std::array<bool, 256> table{};
  for (const char c : kCommandLetters) table[static_cast<uint8_t>(c)] = true;
  table['"'] = true;
  return table;
}();

void Put(Machine& machine, AnsiRenderer& renderer, std::string_view bytes);
// The command letter `letter` of the pending sequence, in Fast::kParameters.
void EndSequence(Machine& machine, AnsiRenderer& renderer, uint8_t letter);

}  // namespace ansi_detail

// Hands bytes to the renderer: one byte, as the program's own loops once
// did, or a whole block, which draws exactly what its bytes draw one by
// one. An empty string does nothing.
//
// One byte per call is how the program's loops once read files: the
// commonest bytes, a visible character short of the last cell, the start
// of a sequence and a parameter byte, go straight to their effect here,
// where the caller's loop can take them in.
inline void AnsiPutChar(Machine& machine, AnsiRenderer& renderer, std::string_view ch) {
  using Fast = AnsiRenderer::Fast;
  AnsiRenderer& r = renderer;
  if (ch.size() == 1) {
    const auto byte = static_cast<uint8_t>(ch[0]);
    if (r.fast == Fast::kPlain) {
      const int cursor = r.cursor;
      if (ansi_detail::IsDrawn(byte) && cursor + 1 < TextScreen::kRows * TextScreen::kColumns) {
        machine.screen().RingCell(cursor) =
            Cell{byte, static_cast<uint8_t>(r.background * 16 + r.foreground)};
        r.cursor = static_cast<int16_t>(cursor + 1);
        return;
      }
      if (byte == 27) {
        r.in_sequence = true;
        r.pending_bytes[0] = '\x1b';
        r.pending_size = 1;
        r.fast = Fast::kEscape;
        return;
      }
    } else if (r.fast == Fast::kParameters) {
      if (!ansi_detail::kEndsParameters[byte]) {
        r.pending_bytes[r.pending_size++] = static_cast<char>(byte);
        r.parameters_key = r.parameters_key << 8 | byte;
        if (r.pending_size == AnsiRenderer::kMaxPending) r.fast = Fast::kNone;
        return;
      }
      if (byte != '"') {
        // A colour change met before, of at most eight bytes after "ESC [",
        // none of them a zero (which the gathered key would not show).
        if (byte == 'm' && r.pending_size <= 9 &&
            (r.pending_size == 2 || r.pending_bytes[2] != 0)) {
          const uint64_t key = r.parameters_key << 8 | byte;
          const AnsiRenderer::Shortcut& s = r.Slot(key);
          if (s.key == key) {
            s.colours.Apply(r.foreground, r.background);
            machine.screen().SetColors(r.foreground, r.background);
            r.in_sequence = false;
            r.pending_size = 0;
            r.fast = Fast::kPlain;
            return;
          }
        }
        ansi_detail::EndSequence(machine, renderer, byte);
        return;
      }
    } else if (r.fast == Fast::kEscape && byte == '[') {
      r.pending_bytes[1] = '[';
      r.pending_size = 2;
      r.parameters_key = 0;
      r.fast = Fast::kParameters;
      return;
    }
  }
  ansi_detail::Put(machine, renderer, ch);
}

}  // namespace zyr
