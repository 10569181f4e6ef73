// The ANSI renderer: escape sequences drawn straight into the text screen's
// cells.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ansi/shortcuts.h"
#include "machine/machine.h"

namespace zyr {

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
