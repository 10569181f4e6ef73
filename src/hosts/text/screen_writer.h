// The text screen as terminal output: from what the terminal shows to what
// it should show, in as few bytes as the terminal's cursor moves, colour
// changes and erases allow.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machine/vga.h"

namespace zyr {

class TextScreen;

enum class ColorMode { k16, k256, kTrueColor };

// A colour as the terminal is told it: a VGA colour number 0-15 in the 16
// colour mode, an index 16-255 of the 256 colours, or 24-bit RGB.
using TermColor = uint32_t;
TermColor ToTermColor(ColorMode mode, Rgb rgb);

// The nearest of the 240 fixed colours of a 256-colour terminal (16-255;
// 0-15 vary with the terminal's theme).
int Nearest256(Rgb rgb);
// The nearest of the sixteen VGA text colours.
int Nearest16(Rgb rgb);
// A VGA colour number as an ANSI colour number: red and blue trade places.
inline int VgaToAnsi(int vga) {
  return (vga & 8) | ((vga & 1) << 2) | (vga & 2) | ((vga & 4) >> 2);
}

struct DisplayCell {
  char32_t glyph = ' ';
  TermColor fg = 0;
  TermColor bg = 0;
  bool operator==(const DisplayCell&) const = default;
};

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
using DisplayGrid = std::array<DisplayCell, kScreenRows * kScreenColumns>;

// The text screen's cells as the terminal should show them. Cells with the
// blink bit show their character only while `blink_on`; backgrounds are
// the low three bits of the attribute, as on the VGA with blinking on.
void TextScreenToGrid(const TextScreen& screen, ColorMode mode, bool blink_on, DisplayGrid& grid);

class ScreenWriter {
 public:
  explicit ScreenWriter(ColorMode mode) : mode_(mode) {}

  ColorMode mode() const { return mode_; }
  // Where the 80x25 screen stands in the terminal (0-based), and whether its
  // right edge is the terminal's.
  void SetOrigin(int row, int column, bool right_edge);
  // The terminal's content is unknown (a resize, a return from a suspend,
  // graphics drawn over it): the next frame clears and writes everything.
  void Invalidate() { valid_ = false; }
  // Something else moved the terminal's cursor (a picture was drawn).
  void ForgetCursor() { row_ = column_ = -1; }

  // Appends to `out` what brings the terminal to `grid`, then puts its
  // cursor at `cursor` (1-based row and column of the screen; column 81 is
  // shown at 80) or hides it when there is none.
  struct Cursor {
    int row, column;
    // The colours that what is typed next will show in, if known: the
    // output is arranged to end in them.
    std::optional<DisplayCell> typing = std::nullopt;
  };
  void Render(const DisplayGrid& grid, std::optional<Cursor> cursor, std::string& out);

 private:
  void Scroll(const DisplayGrid& grid, std::string& out);
  // Brings one changed cell up to date, or the run of blanks it starts.
  void DrawCell(int row, int column, const DisplayGrid& grid, std::string& out);
  // Every changed cell in reading order, or grouped by their colours, the
  // cells in the colours of `last` last.
  void DrawInRows(const DisplayGrid& grid, std::string& out);
  void DrawByColour(const DisplayGrid& grid, std::optional<DisplayCell> last, std::string& out);
  void MoveTo(int row, int column, const DisplayGrid& grid, std::string& out);
  void SetColors(std::optional<TermColor> fg, TermColor bg, std::string& out);
  void AppendColor(TermColor color, bool background, std::string& out) const;
  void AbsoluteMove(int row, int column, std::string& out) const;

  ColorMode mode_;
  int origin_row_ = 0;
  int origin_column_ = 0;
  bool right_edge_ = true;
  bool valid_ = false;
  DisplayGrid shown_{};
  // The terminal's cursor in screen coordinates (0-based); -1 when unknown.
  int row_ = -1;
  int column_ = -1;
  std::optional<TermColor> fg_;  // nothing when unknown
  std::optional<TermColor> bg_;
  int cursor_visible_ = -1;  // -1 unknown, 0 hidden, 1 shown
  // Scratch space, kept to spare allocations.
  std::vector<int> changed_;
  std::string rows_out_;
};

// The console's cursor, with the colours it prints in.
ScreenWriter::Cursor ConsoleCursor(const TextScreen& screen, ColorMode mode);

}  // namespace zyr
