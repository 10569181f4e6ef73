/*
 * Checks the 25 by 80 text screen: printing, wrapping, scrolling, colours and direct cell access.
 * Most tests place the cursor, print, and read the cells back with at() or RowText. Two things
 * recur: a wrap past column 80 is held back until the next character, and the console's scroll
 * moves rows 1 to 24 while ScrollAllRows moves all 25. The last test mixes both scrolls and checks
 * that the different cell views still agree.
 */
#include "machine/text_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "machine/failure.h"

namespace zyr {
namespace {

// Gathers characters only, so a comparison of rows says nothing about attributes.
std::string RowText(const TextScreen& s, int row) {
  std::string out;
  for (int c = 1; c <= TextScreen::kColumns; ++c) out += static_cast<char>(s.at(row, c).ch);
  return out;
}

TEST(TextScreen, EightyCharactersAndALineEndMoveDownOneRow) {
  TextScreen s;
  s.MoveCursor(3, 1);
  s.PrintText(std::string(80, 'x'));
  EXPECT_EQ(s.cursor_row(), 3);
  EXPECT_EQ(s.cursor_column(), 81);  // waiting past the row's end
  s.LineEnd();
  EXPECT_EQ(s.cursor_row(), 4);
  EXPECT_EQ(s.cursor_column(), 1);
}

TEST(TextScreen, TheCharacterAfterColumnEightyWrapsFirst) {
  TextScreen s;
  s.MoveCursor(3, 80);
  s.PrintText("ab");
  EXPECT_EQ(s.at(3, 80).ch, 'a');
  EXPECT_EQ(s.at(4, 1).ch, 'b');
  EXPECT_EQ(s.cursor_row(), 4);
  EXPECT_EQ(s.cursor_column(), 2);
}

TEST(TextScreen, AMoveTakesThePlaceOfThePendingWrap) {
  TextScreen s;
  s.MoveCursor(3, 80);
  s.PrintChar('a');
  // An absent row keeps the current one, here still row 3 because the wrap has not happened yet.
  // If the pending wrap survived the move, 'b' would not land at (3, 5).
  s.MoveCursor(std::nullopt, 5);
  s.PrintChar('b');
  EXPECT_EQ(s.at(3, 5).ch, 'b');
}

TEST(TextScreen, LineEndOnRows24And25ScrollsRowsOneTo24) {
  for (const int start_row : {24, 25}) {
    TextScreen s;
    s.MoveCursor(1, 1);
    s.PrintText("top");
    s.MoveCursor(2, 1);
    s.PrintText("second");
    s.MoveCursor(25, 1);
    s.PrintText("status");
    // Set after the printing, so that the blanked row can be told from the text by its attribute:
    // background 1 in the high four bits and foreground 14 in the low ones give 0x1E.
    s.SetColors(14, 1);
    s.MoveCursor(start_row, 1);
    s.LineEnd();
    EXPECT_EQ(RowText(s, 1).substr(0, 6), "second") << start_row;
    EXPECT_EQ(RowText(s, 24), std::string(80, ' ')) << start_row;
    EXPECT_EQ(s.at(24, 1).attr, 0x1E) << "blanked in the current colours";
    EXPECT_EQ(RowText(s, 25).substr(0, 6), "status") << "row 25 never scrolls";
    EXPECT_EQ(s.cursor_row(), 24);
    EXPECT_EQ(s.cursor_column(), 1);
  }
}

TEST(TextScreen, PrintingOnRow25StaysThereUntilItWraps) {
  TextScreen s;
  s.MoveCursor(25, 1);
  s.PrintText(std::string(80, 'z'));
  EXPECT_EQ(s.cursor_row(), 25);
  s.PrintChar('!');  // the wrap is a line end on row 25: rows 1-24 scroll
  EXPECT_EQ(s.cursor_row(), 24);
  EXPECT_EQ(s.at(24, 1).ch, '!');
  EXPECT_EQ(RowText(s, 25), std::string(80, 'z'));
}

TEST(TextScreen, ConsoleUsesBackgroundModEightWithoutBlink) {
  TextScreen s;
  s.SetColors(15, 12);
  EXPECT_EQ(s.background(), 12);
  s.PrintChar('a');
  // 12 mod 8 is 4, and 4 * 16 + 15 is 0x4F. Only the stored attribute is reduced; background()
  // still reports 12.
  EXPECT_EQ(s.at(1, 1).attr, 0x4F);
  s.Clear();
  EXPECT_EQ(s.at(25, 80).attr, 0x4F);
  EXPECT_EQ(s.at(25, 80).ch, ' ');
}

TEST(TextScreen, EitherColourMayBeSetAlone) {
  TextScreen s;
  s.SetColors(3, 5);
  s.SetColors(std::nullopt, 1);
  EXPECT_EQ(s.foreground(), 3);
  s.SetColors(9, std::nullopt);
  EXPECT_EQ(s.background(), 1);
}

TEST(TextScreen, CellsOutsideTheScreenAreFailures) {
  TextScreen s;
  for (const auto& [row, column] : {std::pair{0, 1}, {26, 1}, {1, 0}, {1, 81}}) {
    // Caught by hand because the message and the site are checked too, which EXPECT_THROW alone
    // can't do. ADD_FAILURE is reached only when nothing was thrown.
    try {
      s.ReadCell(row, column);
      ADD_FAILURE() << row << "," << column;
    } catch (const FatalError& e) {
      EXPECT_STREQ(e.what(), "Illegal function call");
      EXPECT_EQ(e.site(), FailSite::kScreenCell);
    }
    EXPECT_THROW(s.WriteCell(row, column, 'x', std::nullopt), FatalError);
    EXPECT_THROW(s.MoveCursor(row, column), FatalError);
  }
}

TEST(TextScreen, WriteCellStoresEitherByteAndLeavesTheCursor) {
  TextScreen s;
  s.MoveCursor(5, 5);
  // The two writes each leave out one byte, so the final pair shows that neither write disturbed
  // the other's half.
  s.WriteCell(10, 80, 0xB1, std::nullopt);
  s.WriteCell(10, 80, std::nullopt, 0xE6);
  EXPECT_EQ(s.ReadCell(10, 80), (Cell{0xB1, 0xE6}));
  EXPECT_EQ(s.cursor_row(), 5);
  EXPECT_EQ(s.cursor_column(), 5);
}

// The full-screen scroll turns the rows as a ring; every way of reading and
// writing the cells afterwards sees them in screen order.
TEST(TextScreen, FullScreenScrollKeepsEveryViewInScreenOrder) {
  TextScreen s;
  for (int row = 1; row <= 25; ++row) s.WriteCell(row, 1, static_cast<uint8_t>('A' + row), 0x10);
  // Differs from a console blank in both bytes, so a row filled by ScrollAllRows can't be mistaken
  // for one blanked by LineEnd or Clear.
  const Cell fill{0, 0x40};
  // Thirty turns take the ring past a full round of 25 rows; from turn 25 on, every row is
  // expected to be the fill.
  for (int turn = 1; turn <= 30; ++turn) {
    s.ScrollAllRows(fill);
    // Row r now shows what row r + turn showed, or a filled row.
    for (int row = 1; row <= 25; ++row) {
      // At turn 3, row 22 shows what row 25 held, 'A' + 25, while rows 23 to 25 are filled.
      const Cell want =
          row + turn <= 25 ? Cell{static_cast<uint8_t>('A' + row + turn), 0x10} : fill;
      ASSERT_EQ(s.at(row, 1), want) << turn << " " << row;
      ASSERT_EQ(s.ReadCell(row, 1), want) << turn << " " << row;
      ASSERT_EQ(s.RowCells(row - 1)[0], want) << turn << " " << row;
    }
    if (turn == 3) {
      // Writes through the ring land where the screen shows them.
      s.WriteCell(2, 80, 'w', 0x07);
      // RowCells counts rows from 0, so this is row 25, column 80. Both writes go to column 80 to
      // keep clear of column 1, which the loop goes on comparing.
      s.RowCells(24)[79] = Cell{'r', 0x07};
      EXPECT_EQ(s.cells()[1 * 80 + 79], (Cell{'w', 0x07}));
      EXPECT_EQ(s.cells()[24 * 80 + 79], (Cell{'r', 0x07}));
    }
  }
  // The console's own scroll of rows 1-24 after the ring has turned.
  TextScreen t;
  for (int row = 1; row <= 25; ++row) t.WriteCell(row, 1, static_cast<uint8_t>('a' + row), 0x07);
  t.ScrollAllRows(fill);
  t.ScrollAllRows(fill);
  t.MoveCursor(24, 1);
  t.LineEnd();
  // Two turns put the old row 4 on row 2, and the line end lifts it to row 1. The fill on row 24
  // moves to row 23, a blank in the console's colours takes its place, and row 25 keeps its fill.
  EXPECT_EQ(t.at(1, 1).ch, 'a' + 4);
  EXPECT_EQ(t.at(22, 1).ch, 'a' + 25);
  EXPECT_EQ(t.at(23, 1), fill);
  EXPECT_EQ(t.at(24, 1), (Cell{' ', 0x07}));
  EXPECT_EQ(t.at(25, 1), fill);
  // Clearing after a turn leaves every cell blank and in order.
  t.ScrollAllRows(fill);
  t.Clear();
  // Written after the clear to show that cell (1, 1) is still index 0 of cells() and that no other
  // cell changes.
  t.WriteCell(1, 1, 'x', std::nullopt);
  EXPECT_EQ(t.cells()[0].ch, 'x');
  for (size_t i = 1; i < t.cells().size(); ++i) ASSERT_EQ(t.cells()[i], (Cell{' ', 0x07})) << i;
}

}  // namespace
}  // namespace zyr
