// The ANSI renderer: escape sequences drawn straight into the text screen's
// cells, one byte per call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zyr {

class Machine;

// The renderer's program-wide state: its own cursor and colours, and the
// sequence being read. One instance lives for the whole run.
struct AnsiRenderer {
  int16_t width = 0;  // 0 until the first call takes the screen size
  int16_t last_row = 0;
  int16_t last_column = 0;
  int16_t cursor = 0;  // cell index (row - 1) * width + (column - 1)
  int16_t saved_cursor = 0;
  int foreground = 0;
  int background = 0;
  bool in_sequence = false;
  bool quoted = false;
  std::string pending;
  // The screen size the renderer takes at its set-up.
  int16_t screen_columns = 80;
  int16_t screen_rows = 25;
};

// Hands one byte (a string of exactly one byte) to the renderer.
void AnsiPutChar(Machine& machine, AnsiRenderer& renderer, std::string_view ch);

}  // namespace zyr
