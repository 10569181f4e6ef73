// Readable, diffable pictures of the text screen.
#pragma once

#include <string>

namespace zyr {

class Machine;

// The text screen as text: a header with the mode, the cursor and the
// console's colours, then three grids of 25 lines between bars: the glyphs
// (UTF-8), the foreground of every cell and the background of every cell
// (one hex digit each; a background of 8-F carries the blink bit).
std::string TextSnapshot(const Machine& machine, int bells);

}  // namespace zyr
