/*
 * Turns the grid into coloured lines in two passes: the first finds the last row worth keeping,
 * the second writes each row up to its last visible cell. Colour codes go out only on a change,
 * and each row starts with no colour known because the row before ended in a reset.
 */
#include "hosts/text/final_screen.h"

#include "machine/cp437.h"

namespace zyr {
namespace {

void AppendColor(ColorMode mode, TermColor color, bool background, std::string& out) {
  switch (mode) {
    case ColorMode::k16: {
      const int ansi = VgaToAnsi(static_cast<int>(color));
      // Bright colours lie 60 above the normal ones: ANSI 12 is 30 + 4 + 60 = 94 as foreground,
      // 104 as background.
      out += std::to_string((background ? 40 : 30) + (ansi & 7) + (ansi & 8 ? 60 : 0));
      return;
    }
    case ColorMode::k256:
      out += (background ? "48;5;" : "38;5;") + std::to_string(color);
      return;
    case ColorMode::kTrueColor:
      out += (background ? "48;2;" : "38;2;") + std::to_string(color >> 16) + ";" +
             std::to_string((color >> 8) & 0xFF) + ";" + std::to_string(color & 0xFF);
      return;
  }
}

bool Blank(char32_t glyph) { return glyph == U' ' || glyph == 0 || glyph == 0xA0; }

}  // namespace

std::string FinalScreenLines(const DisplayGrid& grid, ColorMode mode) {
  // Converted to the mode's own form, so that it compares with the cells' backgrounds.
  const TermColor black = ToTermColor(mode, kTextColors[0]);
  auto empty = [&](const DisplayCell& c) { return Blank(c.glyph) && c.bg == black; };
  int rows = 0;
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenColumns; ++c) {
      // The last hit wins, so empty rows between filled ones are kept.
      if (!empty(grid[static_cast<size_t>(r * kScreenColumns + c)])) rows = r + 1;
    }
  }
  std::string out;
  for (int r = 0; r < rows; ++r) {
    const DisplayCell* row = &grid[static_cast<size_t>(r * kScreenColumns)];
    int end = kScreenColumns;
    while (end > 0 && empty(row[end - 1])) --end;
    bool known = false;
    TermColor fg = 0, bg = 0;
    for (int c = 0; c < end; ++c) {
      const DisplayCell& cell = row[c];
      // A blank shows no foreground: it keeps the one before.
      const TermColor want_fg = known && Blank(cell.glyph) ? fg : cell.fg;
      if (!known || want_fg != fg || cell.bg != bg) {
        out += "\x1b[";
        AppendColor(mode, want_fg, false, out);
        out += ';';
        AppendColor(mode, cell.bg, true, out);
        out += 'm';
        fg = want_fg;
        bg = cell.bg;
        known = true;
      }
      AppendUtf8(out, Blank(cell.glyph) ? U' ' : cell.glyph);
    }
    // The reset precedes the line break, so no background runs into the next line; an empty row
    // set no colour and needs none.
    out += known ? "\x1b[0m\r\n" : "\r\n";
  }
  return out;
}

}  // namespace zyr
