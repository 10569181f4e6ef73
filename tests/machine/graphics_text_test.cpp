/*
 * Checks text drawn on the graphics screen through the pixels it leaves and through the cursor.
 * Each test builds a Graphics fixture, prints or moves through text(), then compares whole cells
 * with the 8x8 font by CellShows or reads single pixels from vga(). The background of 7 tells
 * pixels drawn as 0 from pixels never touched.
 */
#include "machine/graphics_text.h"

#include <gtest/gtest.h>

#include <string>

#include "machine/failure.h"
#include "machine/font.h"
#include "support/test_host.h"

namespace zyr {
namespace {

using testing::TestMachine;

// A graphics screen filled with colour 7, so that every pixel the text
// touches shows.
struct Graphics : TestMachine {
  Graphics() {
    // The fill follows the mode set, so the tests start from colour 7 whatever the mode set does
    // to the pixels.
    machine.SetGraphicsMode();
    machine.vga().pixels().fill(7);
  }
  Vga& vga() { return machine.vga(); }
  GraphicsText& text() { return machine.graphics_text(); }

  // True when the cell at (row, column) shows `ch` in `colour` on colour 0.
  ::testing::AssertionResult CellShows(int row, int column, uint8_t ch, uint8_t colour) {
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        // Rows and columns count from 1, pixels from 0. Cell (25, 40) therefore ends at x = 39 * 8
        // + 7 = 319 and y = 24 * 8 + 7 = 199.
        const int px = (column - 1) * 8 + x, py = (row - 1) * 8 + y;
        const uint8_t want = Font8x8().Lit(ch, x, y) ? colour : 0;
        if (vga().Pixel(px, py) != want) {
          return ::testing::AssertionFailure() << "pixel (" << px << ", " << py << ") is "
                                               << int{vga().Pixel(px, py)} << ", not " << int{want};
        }
      }
    }
    return ::testing::AssertionSuccess();
  }
};

TEST(GraphicsText, EveryCellIsDrawnWholeInTheTextColourOnColourZero) {
  Graphics g;
  EXPECT_EQ(g.text().colour(), 15) << "the mode's default";
  g.text().PrintText("A ");
  g.text().SetColour(3);
  g.text().PrintChar(219);
  EXPECT_TRUE(g.CellShows(1, 1, 'A', 15));
  EXPECT_TRUE(g.CellShows(1, 2, ' ', 15)) << "a blank clears its whole cell";
  EXPECT_TRUE(g.CellShows(1, 3, 219, 3));
  // Column 3 covers x 16 to 23, so x = 24 is the first pixel of column 4; likewise y = 8 is the
  // first line of row 2.
  EXPECT_EQ(g.vga().Pixel(24, 0), 7) << "the next cell is left alone";
  EXPECT_EQ(g.vga().Pixel(0, 8), 7) << "the row below is left alone";
  g.text().MoveCursor(25, 40);
  g.text().PrintChar('Z');
  EXPECT_TRUE(g.CellShows(25, 40, 'Z', 3)) << "the last cell ends at pixel (319, 199)";
}

TEST(GraphicsText, FortyCharactersAndALineEndMoveDownOneRow) {
  Graphics g;
  g.text().PrintText(std::string(40, 'x'));
  EXPECT_EQ(g.text().cursor_row(), 1);
  EXPECT_EQ(g.text().cursor_column(), 41) << "waits past the row's end";
  // The wrap is still pending at column 41, and the line end takes its place; doing both would
  // land on row 3.
  g.text().LineEnd();
  EXPECT_EQ(g.text().cursor_row(), 2);
  EXPECT_EQ(g.text().cursor_column(), 1);
  g.text().PrintText(std::string(40, 'y') + "z");
  EXPECT_TRUE(g.CellShows(3, 1, 'z', 15)) << "the 41st character wraps first";
}

TEST(GraphicsText, LineEndOnRow24ScrollsRowsOneTo24) {
  Graphics g;
  g.text().MoveCursor(2, 5);
  g.text().PrintChar('B');
  g.text().MoveCursor(25, 1);
  g.text().PrintChar('F');
  g.text().MoveCursor(24, 1);
  g.text().LineEnd();
  EXPECT_EQ(g.text().cursor_row(), 24);
  EXPECT_TRUE(g.CellShows(1, 5, 'B', 15)) << "row 2 moved up to row 1";
  // Row 24 covers y 184 to 191, so y = 188 cuts through its middle.
  for (int x = 0; x < Vga::kWidth; ++x) EXPECT_EQ(g.vga().Pixel(x, 188), 0) << "row 24 blanked";
  EXPECT_TRUE(g.CellShows(25, 1, 'F', 15)) << "row 25 never scrolls";
}

TEST(GraphicsText, ACursorOutsideTheGridIsAFailureAndTheModeResetsIt) {
  Graphics g;
  // One step past each edge of the 25 by 40 grid. Column 41 is refused here although printing can
  // leave the cursor there.
  for (const auto& [row, column] : {std::pair{0, 1}, {26, 1}, {1, 0}, {1, 41}}) {
    EXPECT_THROW(g.text().MoveCursor(row, column), FatalError) << row << "," << column;
  }
  g.text().MoveCursor(10, 20);
  g.text().SetColour(9);
  g.machine.SetGraphicsMode();
  EXPECT_EQ(g.text().cursor_row(), 1);
  EXPECT_EQ(g.text().cursor_column(), 1);
  EXPECT_EQ(g.text().colour(), 15);
}

}  // namespace
}  // namespace zyr
