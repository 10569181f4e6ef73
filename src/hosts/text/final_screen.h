// The text screen as it stays in a terminal once the program has ended:
// plain lines in their colours, no cursor moves, for the terminal's normal
// screen after the alternate one is gone (as on the PC, where the last
// screen stayed when the program returned to DOS).
#pragma once

#include <string>

#include "hosts/text/screen_writer.h"

namespace zyr {

// Rows 1 to the last one that shows anything (a glyph or a background that
// is not black), each without its trailing black blanks, in `mode`'s
// colours, each ended by a colour reset and CR LF.
std::string FinalScreenLines(const DisplayGrid& grid, ColorMode mode);

}  // namespace zyr
