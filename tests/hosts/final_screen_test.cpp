#include "hosts/text/final_screen.h"

#include <gtest/gtest.h>

#include "machine/cp437.h"
#include "machine/text_screen.h"
#include "support/vt_model.h"

namespace zyr {
namespace {

using testing::Sgr;

// The lines written on a terminal show every cell of the screen up to its
// last row that shows anything, black blanks at the ends of rows left to
// the terminal, and end at the start of the line after them.
TEST(FinalScreen, ShowsTheScreenUpToItsLastRowInItsColours) {
  struct Case {
    const char* what;
    void (*draw)(TextScreen&);
    int rows;  // rows written
  };
  const Case cases[] = {
      {"an empty screen", [](TextScreen&) {}, 0},
      {"text, a blinking cell, a coloured blank and an empty row between",
       [](TextScreen& s) {
         s.SetColors(14, 1);
         s.PrintText("Yellow on blue, then black blanks");
         s.WriteCell(1, 40, ' ', 0x00);
         s.WriteCell(3, 1, 0xDB, 0x8C);  // a blinking block, shown
         s.WriteCell(3, 2, 'x', 0x08);
         s.WriteCell(5, 80, ' ', 0x40);  // a red blank ends the last row
       },
       5},
      {"the whole screen, to its last cell",
       [](TextScreen& s) {
         s.SetColors(7, 0);
         for (int r = 1; r <= 25; ++r) s.WriteCell(r, 80, static_cast<uint8_t>('a' + r), 0x07);
         s.WriteCell(25, 1, 0xB0, 0x1E);
       },
       25},
  };
  for (const ColorMode mode : {ColorMode::k16, ColorMode::k256, ColorMode::kTrueColor}) {
    for (const Case& c : cases) {
      TextScreen s;
      s.SetColors(7, 0);
      s.Clear();
      c.draw(s);
      DisplayGrid grid;
      TextScreenToGrid(s, mode, true, grid);  // as the host does: blinking shown
      const std::string lines = FinalScreenLines(grid, mode);
      testing::VtModel vt(30, 80);
      vt.Write(lines);
      EXPECT_EQ(vt.row(), c.rows) << c.what;
      EXPECT_EQ(vt.column(), 0) << c.what;
      EXPECT_EQ(lines.find("\x1b[0m\r\n") == std::string::npos, c.rows == 0) << c.what;
      for (int r = 1; r <= 25; ++r) {
        // Where the row's black blanks begin at its end.
        int end = 80;
        while (end > 0 && s.at(r, end).attr >> 4 == 0 &&
               (s.at(r, end).ch == ' ' || s.at(r, end).ch == 0)) {
          --end;
        }
        for (int col = 1; col <= 80; ++col) {
          const Cell cell = s.at(r, col);
          const auto& shown = vt.at(r - 1, col - 1);
          const std::string where =
              std::string(c.what) + " at " + std::to_string(r) + "," + std::to_string(col);
          if (r > c.rows || col > end) {
            ASSERT_EQ(shown.glyph, U' ') << where;
            ASSERT_EQ(shown.bg, "default") << where;
            continue;
          }
          ASSERT_EQ(shown.bg, Sgr(mode, (cell.attr >> 4) & 7, true)) << where;
          if (cell.ch != ' ') {
            ASSERT_EQ(shown.glyph, Cp437ToUnicode(cell.ch)) << where;
            ASSERT_EQ(shown.fg, Sgr(mode, cell.attr & 15, false)) << where;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace zyr
