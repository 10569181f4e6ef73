#include "hosts/text/screen_writer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <sstream>

#include "machine/cp437.h"
#include "machine/text_screen.h"
#include "support/vt_model.h"

namespace zyr {
namespace {

using testing::VtModel;

std::string Sgr(ColorMode mode, int vga, bool background) {
  const Rgb c = kTextColors[vga];
  switch (mode) {
    case ColorMode::k16: {
      const int ansi = VgaToAnsi(vga);
      return std::to_string((background ? 40 : 30) + (ansi & 7) + (ansi & 8 ? 60 : 0));
    }
    case ColorMode::k256:
      return "5;" + std::to_string(Nearest256(c));
    case ColorMode::kTrueColor:
      return "2;" + std::to_string(c.r) + ";" + std::to_string(c.g) + ";" + std::to_string(c.b);
  }
  return {};
}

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

// A terminal of plain ANSI (a BBS caller's) gets only what it knows: cursor
// moves, erases to the end of the line or screen, SGR 0, 1, 5 and the
// eight colours, and characters as code page 437 bytes, never a control.
TEST(ScreenWriter, PlainAnsiProfileKeepsToPlainAnsi) {
  std::mt19937 rng(11);
  TextScreen s;
  ScreenWriter w(ColorMode::k16, TerminalProfile::AnsiBbs(OutputEncoding::kCp437));
  w.SetOrigin(0, 0, true, true);
  DisplayGrid grid;
  std::string all;
  for (int frame = 0; frame < 30; ++frame) {
    if (frame % 5 == 4) {
      s.MoveCursor(24, 1);
      s.LineEnd();  // the console scrolls: no scrolling region here
    }
    for (int k = 0; k < 150; ++k) {
      const int r = 1 + static_cast<int>(rng() % 25), c = 1 + static_cast<int>(rng() % 80);
      const auto ch = static_cast<uint8_t>(rng() % 256);
      s.WriteCell(r, c, ch == 'X' ? 'Y' : ch, static_cast<uint8_t>(rng() % 256));
    }
    s.WriteCell(25, 80, 'X', 0x1F);
    TextScreenToGrid(s, ColorMode::k16, frame % 2 == 0, grid);
    std::string out;
    w.Render(grid, ScreenWriter::Cursor{1 + frame % 25, 1 + frame % 80}, out);
    all += out;
  }
  for (size_t i = 0; i < all.size(); ++i) {
    const auto b = static_cast<uint8_t>(all[i]);
    if (b != 0x1b) {
      ASSERT_TRUE(b >= 0x20 || b == '\r' || b == '\n' || b == '\b') << "control byte at " << i;
      continue;
    }
    ASSERT_LT(i + 1, all.size());
    ASSERT_EQ(all[i + 1], '[') << "at " << i;
    size_t end = i + 2;
    while (end < all.size() &&
           (std::isdigit(static_cast<unsigned char>(all[end])) || all[end] == ';')) {
      ++end;
    }
    ASSERT_LT(end, all.size());
    const std::string params = all.substr(i + 2, end - i - 2);
    const char final = all[end];
    ASSERT_NE(std::string("HfABCDKJm").find(final), std::string::npos)
        << "ESC [" << params << final << " at " << i;
    if (final == 'm') {
      std::stringstream list(params);
      for (std::string p; std::getline(list, p, ';');) {
        const int n = p.empty() ? 0 : std::stoi(p);
        ASSERT_TRUE(n == 0 || n == 1 || n == 5 || (n >= 30 && n <= 37) || (n >= 40 && n <= 47))
            << "SGR " << params << " at " << i;
      }
    }
    i = end;
  }
  EXPECT_EQ(all.find("X"), std::string::npos) << "the last cell would scroll the terminal";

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
