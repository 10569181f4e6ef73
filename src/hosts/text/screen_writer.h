// The text screen as terminal output: from what the terminal shows to what
// it should show, in as few bytes as the terminal's cursor moves, colour
// changes and erases allow.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hosts/text/profile.h"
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

// Under a kAnsiBbs profile the writer keeps to plain ANSI: no scrolling
// regions, no ECH, CHA or VPA, colours in 16 with bold and blink for the
// bright ones (unless announced), the cursor shown and hidden only when
// announced; and since such a terminal wraps at once after its last
// column, the cursor is unknown after a cell there, and the terminal's
// bottom-right cell is only ever erased, never written, so that it cannot
// scroll the terminal. When the screen fills the terminal exactly, a scroll
// of the console's rows is a scroll of the whole terminal by line feeds on
// its last row, where that is shorter than drawing the rows again.
// Characters go as code page 437 bytes under kCp437.
class ScreenWriter {
 public:
  explicit ScreenWriter(ColorMode mode, const TerminalProfile& profile = {})
      : mode_(mode), profile_(profile) {}

  // As a new writer for `mode` and `profile`: everything known of the
  // terminal forgotten. In place, where a new writer (three screens of
  // cells) would be built on the stack and copied.
  void Restart(ColorMode mode, const TerminalProfile& profile);

  ColorMode mode() const { return mode_; }
  const TerminalProfile& profile() const { return profile_; }
  // Where the 80x25 screen stands in the terminal (0-based), whether its
  // right edge is the terminal's, and whether its last row is.
  void SetOrigin(int row, int column, bool right_edge, bool bottom_edge = false);
  // How many of the grid's rows the terminal shows (25, or 24 for a view
  // of an 80x24 terminal): the rows below are never drawn, and the screen
  // is not scrolled, only drawn.
  void SetVisibleRows(int rows);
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
  void Scroll(std::string& out);
  // Plain ANSI on a terminal the screen fills exactly: by how many rows a
  // scroll of the whole terminal would bring the most rows into place, or
  // 0 when none would gain.
  int LinesToFeed() const;
  // Scrolls the whole terminal by `lines` with line feeds on its last row.
  void FeedLines(int lines, std::string& out);
  // Everything that differs from what is shown, then the cursor.
  void DrawChanges(std::optional<Cursor> cursor, std::string& out);
  // Brings one changed cell up to date, or the run of blanks it starts.
  void DrawCell(int row, int column, std::string& out);
  // The cells that differ from what is shown into changed_, with what each
  // showed into olds_.
  void FindChanged();
  // Every changed cell in reading order, or grouped by their colours, the
  // cells in the colours of `last` last.
  // DrawInRows gives up (false) once `out` is longer than `limit`.
  bool DrawInRows(std::string& out, size_t limit);
  void DrawByColour(std::optional<DisplayCell> last, std::string& out);
  void MoveTo(int row, int column, std::string& out);
  // A way along a row, by its length; kOver writes the cells in between
  // again (as over_ holds them).
  struct Along {
    enum Kind { kNone, kColumnAbsolute, kReturn, kRight, kOver, kLeft } kind;
    int length;
  };
  Along MeasureAlong(int row, int from, int column);
  void AppendAlong(Along along, int from, int column, std::string& out) const;
  // What the terminal is left in besides its cells.
  struct DrawState {
    int row, column;
    std::optional<TermColor> fg, bg;
    bool bold, blink;
  };
  DrawState State() const { return {row_, column_, fg_, bg_, bold_, blink_}; }
  void SetState(const DrawState& s) {
    row_ = s.row;
    column_ = s.column;
    fg_ = s.fg;
    bg_ = s.bg;
    bold_ = s.bold;
    blink_ = s.blink;
  }
  // A cell of the frame being drawn as it looks (Normal).
  const DisplayCell& Look(size_t i) const { return look_[i]; }
  void SetColors(std::optional<TermColor> fg, TermColor bg, std::string& out);
  void AppendColor(TermColor color, bool background, std::string& out) const;
  void AbsoluteMove(int row, int column, std::string& out) const;
  void AppendGlyph(std::string& out, char32_t glyph) const;
  // The colours in plain ANSI: bold for a bright foreground, blink for a
  // bright background, SGR 0 to turn either off.
  void SetColorsBbs(std::optional<TermColor> fg, TermColor bg, std::string& out);

  ColorMode mode_;
  TerminalProfile profile_;
  int origin_row_ = 0;
  int origin_column_ = 0;
  bool right_edge_ = true;
  bool bottom_edge_ = false;
  int visible_rows_ = kScreenRows;
  bool bold_ = false;   // kAnsiBbs: SGR 1 is set
  bool blink_ = false;  // kAnsiBbs: SGR 5 is set
  bool valid_ = false;
  DisplayGrid shown_{};
  // The terminal's cursor in screen coordinates (0-based); -1 when unknown.
  int row_ = -1;
  int column_ = -1;
  std::optional<TermColor> fg_;  // nothing when unknown
  std::optional<TermColor> bg_;
  int cursor_visible_ = -1;  // -1 unknown, 0 hidden, 1 shown
  DisplayGrid look_{};       // the frame being drawn as it looks, during Render
  // Scratch space, kept to spare allocations.
  std::vector<int> changed_, left_;
  std::vector<size_t> still_;  // DrawInRows: the least the cells from each on cost
  // DrawByColour's groups of cells, and the table that finds them.
  // What one setting of the colours serves: a blank needs only its
  // background (fg 0), anything else both colours.
  struct GroupKey {
    TermColor bg, fg;
    bool blank;
    bool operator==(const GroupKey&) const = default;
  };
  struct GroupInfo {
    GroupKey key;
    int begin, count;  // its cells in left_
    bool drawn;
  };
  struct Slot {
    uint32_t stamp = 0;
    int group = 0;
  };
  std::vector<GroupInfo> groups_;
  std::vector<int> group_of_;
  std::array<Slot, 512> slots_{};
  uint32_t slot_stamp_ = 0;
  std::vector<DisplayCell> olds_;
  std::string rows_out_, colours_out_, over_, fed_out_;
  // The cells shown after a scroll by line feeds: only plain ANSI feeds,
  // so the screen's worth of memory is taken only there.
  std::vector<DisplayCell> fed_shown_;
};

// The byte that stands for a glyph on a code page 437 terminal: its own
// byte where it has one and it is printable there (no control byte), a
// look-alike otherwise (braille dots as dots of their weight), else '?'.
char Cp437Glyph(char32_t glyph);

// The console's cursor, with the colours it prints in.
ScreenWriter::Cursor ConsoleCursor(const TextScreen& screen, ColorMode mode);

}  // namespace zyr
