#include "machine/text_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "machine/failure.h"

namespace zyr {
namespace {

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
  s.WriteCell(10, 80, 0xB1, std::nullopt);
  s.WriteCell(10, 80, std::nullopt, 0xE6);
  EXPECT_EQ(s.ReadCell(10, 80), (Cell{0xB1, 0xE6}));
  EXPECT_EQ(s.cursor_row(), 5);
  EXPECT_EQ(s.cursor_column(), 5);
}

}  // namespace
}  // namespace zyr
