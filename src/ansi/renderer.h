// The ANSI renderer: escape sequences drawn straight into the text screen's
// cells.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ansi/command.h"
#include "ansi/shortcuts.h"
#include "machine/machine.h"

namespace zyr {

// How the renderer reads its bytes.
enum class AnsiReading : uint8_t {
  // The program's own rules, by which the logo is drawn: only the letters
  // of "HfABCDsuJKmhlp" end a sequence, 16 colours, a scroll fills the new
  // row in the current background.
  kDos,
  // Art as art editors write it: any final byte from 40h to 7Eh ends a
  // sequence (those without a command here do nothing); ESC[38;5;n m,
  // ESC[48;5;n m, ESC[38;2;r;g;b m, ESC[48;2;r;g;b m and ESC[0;r;g;b t
  // (background) / ESC[1;r;g;b t (foreground) show as the nearest of the 16
  // colours, with the exact colour told to a colour sink; a scroll leaves
  // the new row black.
  kArt,
};

// Told the exact colour of every cell the renderer draws, for pictures that
// show more than 16 colours. A colour is 0xRRGGBB, or kOwnColour where the
// cell's attribute says it all (always so in the kDos reading).
class AnsiColourSink {
 public:
  virtual ~AnsiColourSink() = default;
  // The cell at `index` (row * 80 + column, both from 0, in screen order)
  // was just drawn.
  virtual void Drawn(int index, int32_t foreground, int32_t background) = 0;
  // The rows moved up by one; the new last row was drawn by no one.
  virtual void Scrolled() {}
  // The whole screen was cleared.
  virtual void Cleared() {}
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

  // Written out, not defaulted: a renderer made by make_unique or with {}
  // would otherwise first have all its bytes cleared, the 16 KiB of
  // pending_bytes that nothing reads before it is written among them.
  AnsiRenderer() {}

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
  // The art reading's exact colours behind the foreground and background:
  // 0xRRGGBB, or kOwnColour.
  int32_t exact_foreground = kOwnColour;
  int32_t exact_background = kOwnColour;

  // The screen size the renderer takes at its set-up, which the logo screen
  // sets. Set-up keeps them within the text screen's 80 x 25.
  int16_t screen_columns = 80;
  int16_t screen_rows = 25;
  // How the bytes are read, and whether LF also returns to column 1 (for
  // files with Unix line ends; in either reading). Set, like the screen
  // size, before the first byte.
  AnsiReading reading = AnsiReading::kDos;
  bool line_feed_returns = false;
  // Told the exact colour of each cell drawn, when set.
  AnsiColourSink* colour_sink = nullptr;
  // Every byte by the rules alone, one at a time, none of the fast paths:
  // for tests, which check that the fast paths draw exactly what it draws.
  bool general_rule_only = false;

  // What the fast paths remember; not part of the state above.
  ansi_detail::FastPaths fast;
};

// Hands bytes to the renderer: one byte, as the program's own loops once
// did, or a whole block, which draws exactly what its bytes draw one by
// one. An empty string does nothing.
void AnsiPutChar(Machine& machine, AnsiRenderer& renderer, std::string_view ch);

}  // namespace zyr
