#include "hosts/text/screen_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <random>
#include <stdexcept>

#include "machine/cp437.h"
#include "machine/text_screen.h"
#include "support/vt_model.h"

namespace zyr {
namespace {

using testing::VtModel;

using testing::Sgr;

// Checks that the model terminal shows the text screen at the origin.
void ExpectShows(const VtModel& vt, const TextScreen& s, ColorMode mode, bool blink_on, int row0,
                 int column0, const std::string& what) {
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      const Cell cell = s.at(r, c);
      const auto& shown = vt.at(row0 + r - 1, column0 + c - 1);
      const int fg = cell.attr & 15, bg = (cell.attr >> 4) & 7;
      char32_t glyph = Cp437ToUnicode(cell.ch);
      if ((cell.attr & 0x80) && !blink_on) glyph = ' ';
      const bool blank = glyph == ' ' || glyph == 0xA0 || fg == bg;
      ASSERT_EQ(shown.bg, Sgr(mode, bg, true)) << what << " at " << r << "," << c;
      if (blank) {
        ASSERT_EQ(shown.glyph, U' ') << what << " at " << r << "," << c;
      } else {
        ASSERT_EQ(shown.glyph, glyph) << what << " at " << r << "," << c;
        ASSERT_EQ(shown.fg, Sgr(mode, fg, false)) << what << " at " << r << "," << c;
      }
    }
  }
}

TEST(ScreenWriter, TerminalShowsEveryFrameExactly) {
  struct Layout {
    int rows, columns, row0, column0;
  };
  for (const ColorMode mode : {ColorMode::k16, ColorMode::k256, ColorMode::kTrueColor}) {
    for (const Layout l : {Layout{25, 80, 0, 0}, Layout{31, 90, 3, 5}}) {
      std::mt19937 rng(7);
      TextScreen s;
      ScreenWriter w(mode);
      w.SetOrigin(l.row0, l.column0, l.column0 + 80 == l.columns);
      VtModel vt(l.rows, l.columns);
      DisplayGrid grid;
      for (int frame = 0; frame < 48; ++frame) {
        // Sparse changes, whole rows, blank runs and a blinking cell or two;
        // scattered cells of a few colours, as the intro's stars are.
        const int kind = frame % 6;
        if (kind == 4) {
          // The console scrolls, with new text at the foot.
          s.MoveCursor(24, 1);
          s.SetColors(static_cast<int>(rng() % 16), static_cast<int>(rng() % 8));
          for (int k = 0; k <= frame % 3; ++k) {
            s.LineEnd();
            s.PrintText("line " + std::to_string(frame));
          }
        }
        const int n = kind == 0 ? 3 : kind == 1 ? 200 : kind == 4 ? 0 : kind == 5 ? 300 : 40;
        for (int k = 0; k < n; ++k) {
          const int r = 1 + static_cast<int>(rng() % 25), c = 1 + static_cast<int>(rng() % 80);
          const uint8_t ch =
              kind == 2 || (kind == 5 && k % 2) ? ' ' : static_cast<uint8_t>(rng() % 256);
          const uint8_t stars[] = {0x07, 0x08, 0x0F};
          const auto attr = kind == 5 ? stars[rng() % 3]
                                      : static_cast<uint8_t>(rng() % 4 == 0 ? rng() % 256 : 0x07);
          s.WriteCell(r, c, ch, attr);
          if (kind == 3) {
            for (int e = c; e <= std::min(80, c + 10); ++e) s.WriteCell(r, e, ' ', 0x17);
          }
        }
        const bool blink_on = frame % 3 != 0;
        const int cr = 1 + frame % 25, cc = 1 + (frame * 7) % 81;
        const bool graphics = frame % 10 == 9;
        TextScreenToGrid(s, mode, blink_on, grid);
        std::string out;
        w.Render(grid, graphics ? std::nullopt : std::optional(ScreenWriter::Cursor{cr, cc}), out);
        vt.Write(out);
        const std::string what =
            "mode " + std::to_string(static_cast<int>(mode)) + " frame " + std::to_string(frame);
        ExpectShows(vt, s, mode, blink_on, l.row0, l.column0, what);
        EXPECT_EQ(vt.cursor_visible(), !graphics) << what;
        if (!graphics) {
          EXPECT_EQ(vt.row(), l.row0 + cr - 1) << what;
          EXPECT_EQ(vt.column(), l.column0 + std::min(cc, 80) - 1) << what;
        }
      }
    }
  }
}

TEST(ScreenWriter, ColoursPerMode) {
  struct Row {
    ColorMode mode;
    int vga;
    const char* fg;
    const char* bg;
  };
  const Row rows[] = {
      {ColorMode::k16, 1, "34", "44"},  // blue: VGA 1, ANSI 4
      {ColorMode::k16, 6, "33", "43"},  // brown
      {ColorMode::k16, 12, "91", "101"},
      {ColorMode::k16, 8, "90", "100"},
      {ColorMode::k256, 6, "38;5;130", "48;5;130"},  // AA5500 is nearest to 175,95,0
      {ColorMode::k256, 8, "38;5;240", "48;5;240"},
      {ColorMode::kTrueColor, 6, "38;2;170;85;0", "48;2;170;85;0"},
  };
  for (const Row& r : rows) {
    const TermColor c = ToTermColor(r.mode, kTextColors[r.vga]);
    ScreenWriter w(r.mode);
    DisplayGrid grid;
    grid.fill(
        DisplayCell{' ', ToTermColor(r.mode, kTextColors[0]), ToTermColor(r.mode, kTextColors[0])});
    std::string first;
    w.Render(grid, std::nullopt, first);
    grid[0] = DisplayCell{'x', c, ToTermColor(r.mode, kTextColors[0])};
    grid[1] = DisplayCell{'y', ToTermColor(r.mode, kTextColors[15]), c};
    std::string out;
    w.Render(grid, std::nullopt, out);
    EXPECT_NE(out.find(std::string("\x1b[") + r.fg + "m"), std::string::npos) << out;
    EXPECT_NE(out.find(std::string(";") + r.bg + "m"), std::string::npos) << out;
  }
}

// Without the VGA's blinking (the viewer's iCE colours) the blink bit is a
// bright background, shown in both halves of the blink.
TEST(ScreenWriter, WithoutBlinkingBitSevenIsABrightBackground) {
  TextScreen s;
  s.WriteCell(1, 1, 'A', 0xC1);  // bit 7, red background, blue foreground
  DisplayGrid grid;
  const auto colour = [](int pc) { return ToTermColor(ColorMode::kTrueColor, kTextColors[pc]); };
  TextScreenToGrid(s, ColorMode::kTrueColor, false, grid);
  EXPECT_EQ(grid[0], (DisplayCell{' ', colour(1), colour(4)})) << "blinking: hidden, dark red";
  s.SetBlinking(false);
  for (const bool blink_on : {true, false}) {
    TextScreenToGrid(s, ColorMode::kTrueColor, blink_on, grid);
    EXPECT_EQ(grid[0], (DisplayCell{'A', colour(1), colour(12)})) << blink_on;
  }
}

TEST(ScreenWriter, WritesOnlyWhatChanged) {
  TextScreen s;
  s.SetColors(14, 1);
  s.Clear();
  s.PrintText("Name: ");
  ScreenWriter w(ColorMode::kTrueColor);
  DisplayGrid grid;
  std::string out;
  auto render = [&](bool blink_on = true) {
    out.clear();
    TextScreenToGrid(s, ColorMode::kTrueColor, blink_on, grid);
    w.Render(grid, ConsoleCursor(s, ColorMode::kTrueColor), out);
    return out;
  };
  render();
  EXPECT_EQ(render(), "") << "nothing changed, nothing written";
  s.PrintChar('J');
  EXPECT_EQ(render(), "J") << "a typed character is that character";
  s.PrintChar('o');
  EXPECT_EQ(render(), "o");
  s.MoveCursor(10, 1);
  EXPECT_EQ(render(), "\x1b[10H");
  s.WriteCell(10, 2, 'A', 0x9E);  // blinking yellow on blue
  EXPECT_EQ(render(), " A\r") << "one blank in the colours set is shorter than a move";
  EXPECT_EQ(render(false), "  \r") << "blink off shows the background";
  s.MoveCursor(1, 7);
  s.SetColors(14, 1);
  s.PrintText(std::string(70, 'x'));
  render();
  s.MoveCursor(1, 1);
  s.PrintText(std::string(80, ' '));
  s.MoveCursor(1, 1);
  EXPECT_EQ(render(), "\r\x1b[K") << "a run of blanks is erased";

  // A scroll of the console is a scroll of the terminal's rows 1-24.
  for (int r = 1; r <= 24; ++r) {
    s.MoveCursor(r, 1);
    s.PrintText("row " + std::to_string(r) + " of the questionnaire");
  }
  s.SetColors(7, 0);
  render();
  s.MoveCursor(24, 1);
  s.LineEnd();
  s.PrintText("new");
  const std::string scrolled = render();
  EXPECT_LT(scrolled.size(), 64u) << scrolled;
  EXPECT_NE(scrolled.find("\x1b[1;24r"), std::string::npos) << scrolled;
}

// A terminal of plain ANSI as BBS callers have them: code page 437 bytes,
// cursor moves, erases to the end of the line and the screen, SGR 0, 1
// (bright foreground), 5 (bright background) and the eight colours, and a
// last column that wraps at once. A line feed on the last row scrolls the
// whole terminal, the line that comes in blank in the colours set; anything
// else is refused, and so is a scroll by a wrap off the bottom-right cell.
class BbsModel {
 public:
  explicit BbsModel(int rows = kScreenRows)
      : rows_(rows), cells_(static_cast<size_t>(rows * kScreenColumns)) {}
  struct Shown {
    uint8_t byte = ' ';
    int fg = 7, bg = 0;  // ANSI colour numbers, 8-15 bright
  };
  const Shown& at(int row, int column) const { return cells_[row * kScreenColumns + column]; }
  int row() const { return row_; }
  int column() const { return column_; }
  int scrolled() const { return scrolled_; }

  void Write(std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
      const auto b = static_cast<uint8_t>(s[i]);
      if (b == 0x1b) {
        i = Escape(s, i);
      } else if (b == '\r') {
        column_ = 0;
      } else if (b == '\n') {
        if (row_ + 1 == rows_) {
          Scroll();
        } else {
          Down();
        }
      } else if (b == '\b') {
        if (column_ > 0) --column_;
      } else if (b < 0x20 || b == 0x7F) {
        throw std::runtime_error("control byte " + std::to_string(b));
      } else {
        cells_[row_ * kScreenColumns + column_] = Shown{b, fg_ + 8 * bold_, bg_ + 8 * blink_};
        if (++column_ == kScreenColumns) {
          column_ = 0;
          Down();
        }
      }
    }
  }

 private:
  void Down() {
    if (++row_ == rows_) throw std::runtime_error("the screen scrolled by itself");
  }
  void Scroll() {
    std::copy(cells_.begin() + kScreenColumns, cells_.end(), cells_.begin());
    for (int c = 0; c < kScreenColumns; ++c) Blank(rows_ - 1, c);
    ++scrolled_;
  }
  size_t Escape(std::string_view s, size_t i) {
    if (i + 1 >= s.size() || s[i + 1] != '[') throw std::runtime_error("not a CSI");
    size_t j = i + 2;
    std::vector<int> params{0};
    bool given = false;
    for (; j < s.size() && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == ';'); ++j) {
      if (s[j] == ';') {
        params.push_back(0);
      } else {
        params.back() = params.back() * 10 + (s[j] - '0');
        given = true;
      }
    }
    if (j >= s.size()) throw std::runtime_error("a CSI cut short");
    auto n = [&](size_t k) { return k < params.size() && params[k] > 0 ? params[k] : 1; };
    switch (s[j]) {
      case 'H':
        row_ = n(0) - 1;
        column_ = n(1) - 1;
        break;
      case 'A':
        row_ -= n(0);
        break;
      case 'B':
        row_ += n(0);
        break;
      case 'C':
        column_ += n(0);
        break;
      case 'D':
        column_ -= n(0);
        break;
      case 'K':
        if (given && params[0] != 0) throw std::runtime_error("only ESC [ K");
        for (int c = column_; c < kScreenColumns; ++c) Blank(row_, c);
        break;
      case 'J':
        if (params[0] != 2) throw std::runtime_error("only ESC [ 2 J");
        for (int r = 0; r < rows_; ++r) {
          for (int c = 0; c < kScreenColumns; ++c) Blank(r, c);
        }
        break;
      case 'm':
        for (const int v : params) {
          if (v == 0) {
            fg_ = 7;
            bg_ = 0;
            bold_ = blink_ = 0;
          } else if (v == 1) {
            bold_ = 1;
          } else if (v == 5) {
            blink_ = 1;
          } else if (v >= 30 && v <= 37) {
            fg_ = v - 30;
          } else if (v >= 40 && v <= 47) {
            bg_ = v - 40;
          } else {
            throw std::runtime_error("SGR " + std::to_string(v));
          }
        }
        break;
      default:
        throw std::runtime_error(std::string("CSI final ") + s[j]);
    }
    if (row_ < 0 || row_ >= rows_ || column_ < 0 || column_ >= kScreenColumns) {
      throw std::runtime_error("the cursor left the screen");
    }
    return j;
  }
  void Blank(int r, int c) { cells_[r * kScreenColumns + c] = Shown{' ', fg_, bg_ + 8 * blink_}; }

  int rows_;
  std::vector<Shown> cells_;
  int row_ = 0, column_ = 0, scrolled_ = 0;
  int fg_ = 7, bg_ = 0, bold_ = 0, blink_ = 0;
};

// Checks that the model shows the grid; the bottom-right cell blank in its
// background when it is the terminal's (that one is never written).
void ExpectBbsShows(const BbsModel& bbs, const DisplayGrid& grid, const std::string& what,
                    bool corner_erased = true) {
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenColumns; ++c) {
      const DisplayCell want = grid[static_cast<size_t>(r * kScreenColumns + c)];
      const auto& shown = bbs.at(r, c);
      const std::string where = what + " at " + std::to_string(r) + "," + std::to_string(c);
      ASSERT_EQ(shown.bg, VgaToAnsi(static_cast<int>(want.bg))) << where;
      const bool last = corner_erased && r == kScreenRows - 1 && c == kScreenColumns - 1;
      const bool blank = want.glyph == ' ' || want.glyph == 0xA0 || want.fg == want.bg || last;
      ASSERT_EQ(shown.byte, blank ? ' ' : static_cast<uint8_t>(Cp437Glyph(want.glyph))) << where;
      if (!blank) {
        ASSERT_EQ(shown.fg, VgaToAnsi(static_cast<int>(want.fg))) << where;
      }
    }
  }
}

TEST(ScreenWriter, PlainAnsiTerminalShowsEveryFrameExactly) {
  std::mt19937 rng(11);
  TextScreen s;
  ScreenWriter w(ColorMode::k16, TerminalProfile::AnsiBbs(OutputEncoding::kCp437));
  w.SetOrigin(0, 0, true, true);
  BbsModel bbs;
  DisplayGrid grid;
  for (int frame = 0; frame < 40; ++frame) {
    if (frame % 5 == 4) {
      s.MoveCursor(24, 1);
      s.LineEnd();  // the console scrolls, and this terminal has no scrolling region
      s.PrintText("line " + std::to_string(frame));
    }
    const int n = frame % 3 == 0 ? 400 : 30;
    for (int k = 0; k < n; ++k) {
      const int r = 1 + static_cast<int>(rng() % 25), c = 1 + static_cast<int>(rng() % 80);
      s.WriteCell(r, c, static_cast<uint8_t>(rng() % 256), static_cast<uint8_t>(rng() % 256));
    }
    if (frame % 7 == 6) {
      for (int c = 1; c <= 80; ++c) s.WriteCell(25, c, 'x', 0x4E);  // the last row, full
    }
    TextScreenToGrid(s, ColorMode::k16, frame % 2 == 0, grid);
    // Braille pictures bring bright backgrounds, which the console's text
    // cannot have.
    if (frame % 4 == 1) grid[rng() % grid.size()].bg = 8 + rng() % 8;
    std::string out;
    const int cr = 1 + frame % 25, cc = 1 + (frame * 7) % 80;
    w.Render(grid, ScreenWriter::Cursor{cr, cc}, out);
    ASSERT_EQ(out.find("\x1b[?"), std::string::npos) << "frame " << frame;
    try {
      bbs.Write(out);
    } catch (const std::exception& e) {
      FAIL() << "frame " << frame << ": " << e.what();
    }
    ExpectBbsShows(bbs, grid, "frame " + std::to_string(frame));
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(bbs.row(), cr - 1) << "frame " << frame;
    EXPECT_EQ(bbs.column(), cc - 1) << "frame " << frame;
  }
}

// A terminal of 24 rows shows the grid's first 24 through the view: they
// are drawn exactly, the 25th never is, the cursor never leaves the
// terminal and the terminal never scrolls, whatever the console does.
TEST(ScreenWriter, AViewOf24RowsShowsThemExactly) {
  std::mt19937 rng(24);
  TextScreen s;
  ScreenWriter w(ColorMode::k16, TerminalProfile::AnsiBbs(OutputEncoding::kCp437));
  w.SetVisibleRows(kScreenRows - 1);
  w.SetOrigin(0, 0, true, true);
  BbsModel bbs(kScreenRows - 1);
  DisplayGrid grid;
  for (int frame = 0; frame < 30; ++frame) {
    if (frame % 5 == 4) {
      s.MoveCursor(24, 1);
      s.LineEnd();  // the console scrolls
      s.PrintText("line " + std::to_string(frame));
    }
    for (int k = 0; k < 200; ++k) {
      const int r = 1 + static_cast<int>(rng() % 25), c = 1 + static_cast<int>(rng() % 80);
      s.WriteCell(r, c, static_cast<uint8_t>(rng() % 256), static_cast<uint8_t>(rng() % 256));
    }
    TextScreenToGrid(s, ColorMode::k16, true, grid);
    std::string out;
    const int cr = 1 + frame % 24, cc = 1 + (frame * 7) % 80;
    w.Render(grid, ScreenWriter::Cursor{cr, cc}, out);
    try {
      bbs.Write(out);
    } catch (const std::exception& e) {
      FAIL() << "frame " << frame << ": " << e.what();
    }
    for (int r = 0; r < kScreenRows - 1; ++r) {
      for (int c = 0; c < kScreenColumns; ++c) {
        const DisplayCell want = grid[static_cast<size_t>(r * kScreenColumns + c)];
        const auto& shown = bbs.at(r, c);
        const bool corner = r == kScreenRows - 2 && c == kScreenColumns - 1;
        const bool blank = want.glyph == ' ' || want.glyph == 0xA0 || want.fg == want.bg || corner;
        ASSERT_EQ(shown.bg, VgaToAnsi(static_cast<int>(want.bg)))
            << frame << " at " << r << "," << c;
        ASSERT_EQ(shown.byte, blank ? ' ' : static_cast<uint8_t>(Cp437Glyph(want.glyph)))
            << frame << " at " << r << "," << c;
      }
    }
    EXPECT_EQ(bbs.scrolled(), 0);
    EXPECT_EQ(bbs.row(), cr - 1) << "frame " << frame;
  }
}

// When the console scrolls and the screen fills the terminal, the terminal
// scrolls too, by line feeds on its last row, and only what then differs is
// drawn: the last row, which came up with the rest, and any other change.
// A terminal taller than the screen is never scrolled.
TEST(ScreenWriter, PlainAnsiTerminalScrollsWithTheConsole) {
  struct Step {
    int lines;            // the console scrolls by this many rows
    int changes;          // then this many cells change anywhere
    bool status_changes;  // and the last row is written again, in full
    bool copy_of_status;  // the new line is what the last row shows
  };
  const Step steps[] = {
      {1, 0, false, false},  {1, 5, false, false}, {2, 0, false, false},  {2, 20, true, false},
      {24, 0, false, false}, {1, 0, false, true},  {24, 30, true, false}, {2, 3, false, true},
      {1, 60, true, false},  {3, 0, false, false},
  };
  for (const bool fills : {true, false}) {
    std::mt19937 rng(5);
    TextScreen s;
    ScreenWriter w(ColorMode::k16, TerminalProfile::AnsiBbs(OutputEncoding::kCp437));
    w.SetOrigin(0, 0, true, fills);
    BbsModel bbs(fills ? kScreenRows : kScreenRows + 1);
    DisplayGrid grid;
    auto status = [&s](uint8_t attr) {
      for (int c = 1; c <= 80; ++c) s.WriteCell(25, c, static_cast<uint8_t>('A' + c % 26), attr);
    };
    for (int r = 1; r <= 24; ++r) {
      s.MoveCursor(r, 1);
      s.SetColors(1 + r % 15, r % 3);
      s.PrintText("question " + std::to_string(r) + std::string(static_cast<size_t>(r), '.'));
    }
    status(0x4E);
    auto draw = [&](const std::string& what) {
      TextScreenToGrid(s, ColorMode::k16, true, grid);
      std::string out;
      w.Render(grid, ConsoleCursor(s, ColorMode::k16), out);
      try {
        bbs.Write(out);
      } catch (const std::exception& e) {
        ADD_FAILURE() << what << ": " << e.what();
        return;
      }
      ExpectBbsShows(bbs, grid, what, fills);
      EXPECT_EQ(bbs.row(), s.cursor_row() - 1) << what;
      EXPECT_EQ(bbs.column(), std::min(s.cursor_column(), 80) - 1) << what;
    };
    draw("first frame");
    for (size_t i = 0; i < std::size(steps); ++i) {
      const Step& step = steps[i];
      const std::string what = (fills ? "filling, step " : "taller, step ") + std::to_string(i);
      const int scrolled_before = bbs.scrolled();
      s.MoveCursor(24, 1);
      s.SetColors(7, static_cast<int>(i % 2));
      for (int k = 0; k < step.lines; ++k) {
        s.LineEnd();
        s.PrintText("answer " + std::to_string(i) + "." + std::to_string(k));
      }
      if (step.copy_of_status) {
        for (int c = 1; c <= 80; ++c) s.WriteCell(24, c, s.at(25, c).ch, s.at(25, c).attr);
      }
      for (int k = 0; k < step.changes; ++k) {
        s.WriteCell(1 + static_cast<int>(rng() % 25), 1 + static_cast<int>(rng() % 80),
                    static_cast<uint8_t>('a' + rng() % 26), static_cast<uint8_t>(rng() % 128));
      }
      if (step.status_changes) status(static_cast<uint8_t>(0x10 + i));
      draw(what);
      if (::testing::Test::HasFailure()) return;
      const int scrolled = bbs.scrolled() - scrolled_before;
      if (!fills) {
        EXPECT_EQ(scrolled, 0) << what;
      } else if (step.lines < 24 && step.changes < 30) {
        EXPECT_EQ(scrolled, step.lines) << what << ": the terminal scrolls with the console";
      }
    }
  }
}

// What a glyph becomes on a code page 437 terminal: its own byte, a
// look-alike for the PC's glyphs of control bytes, dots for braille.
TEST(ScreenWriter, RestartedWriterWritesAsANewOne) {
  // A writer that has drawn, scrolled and moved the cursor in one setting,
  // restarted in another, writes what a new writer for it writes.
  std::mt19937 rng(16);
  auto frame = [&rng](ColorMode mode) {
    DisplayGrid g;
    for (DisplayCell& c : g) {
      const auto fg = static_cast<int>(rng() % 16), bg = static_cast<int>(rng() % 8);
      c = DisplayCell{rng() % 3 ? U' ' : U'\u2588', ToTermColor(mode, kTextColors[fg]),
                      ToTermColor(mode, kTextColors[bg])};
    }
    return g;
  };
  const TerminalProfile bbs = TerminalProfile::AnsiBbs(OutputEncoding::kCp437);
  for (const auto& [mode, profile] :
       {std::pair{ColorMode::k16, bbs}, std::pair{ColorMode::k256, TerminalProfile::Xterm()}}) {
    ScreenWriter used(ColorMode::kTrueColor, TerminalProfile::Xterm());
    used.SetOrigin(0, 0, true, false);  // where both stand after the restart
    std::string ignored;
    for (int i = 0; i < 3; ++i) {
      used.Render(frame(ColorMode::kTrueColor), ScreenWriter::Cursor{4, 9}, ignored);
    }
    used.Restart(mode, profile);
    ScreenWriter fresh(mode, profile);
    for (ScreenWriter* w : {&used, &fresh}) w->SetOrigin(0, 0, true, false);
    EXPECT_EQ(used.mode(), mode);
    for (int i = 0; i < 3; ++i) {
      const DisplayGrid g = frame(mode);
      const std::optional<ScreenWriter::Cursor> cursor =
          i == 1 ? std::nullopt : std::optional(ScreenWriter::Cursor{2 + i, 7});
      std::string a, b;
      used.Render(g, cursor, a);
      fresh.Render(g, cursor, b);
      EXPECT_EQ(a, b) << "frame " << i;
    }
  }
}

TEST(ScreenWriter, CodePage437Glyphs) {
  struct Glyph {
    char32_t in;
    char out;
  };
  const Glyph glyphs[] = {
      {U'A', 'A'},      {U'\u00E9', '\x82'}, {U'\u2591', '\xB0'}, {U'\u263A', '?'},
      {U'\u25BA', '>'}, {U'\u2800', ' '},    {U'\u28FF', '\xFE'}, {U'\u4E00', '?'},
  };
  for (const Glyph& g : glyphs) EXPECT_EQ(Cp437Glyph(g.in), g.out) << static_cast<int>(g.in);
}

}  // namespace
}  // namespace zyr
