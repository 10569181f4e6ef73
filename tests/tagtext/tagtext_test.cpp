/*
 * Pins down the markup that TaggedLength measures and PrintTagged draws, by printing onto a
 * TestMachine and reading back characters, attributes and the cursor. The tables hold the printer
 * to exact colours and positions; the later tests cover centring, pauses, line ends and cut-off
 * markup. Screen rows and columns count from 1, and a foreground is the low four bits of a cell's
 * attribute. Each printing case gets a new TestMachine, so no colour or cursor position leaks into
 * the next.
 */
#include "tagtext/tagtext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_host.h"

namespace zyr {
namespace {

using testing::TestMachine;

// Markup counts nothing even when the string ends inside it: ab<cyan is 2. An @ adds nothing
// either, but the text after it still counts, so one@two is 6.
TEST(TaggedLength, CountsOnlyWhatIsShown) {
  const std::pair<std::string, int> cases[] = {
      {"", 0},
      {"<gren>", 0},
      {"<cyan>Handle:", 7},
      {"<cyan>Phone# <cyan>AC~/<cyan>Voice~/<cyan>Data:", 21},
      {"<acid>the <acid>following <acid>questions <acid>hit ~<<acid>ENTER~> ", 36},
      {"@*c<grey>::: <gren>ZYR <gren>APP <gren>GEN <gren>Coded <gren>By: <fire>Kelmor.<fire>ZYR "
       "<grey>:::",
       40},
      {"*c\\If  \\You  \\Have \\Finished \\Filling \\This  \\Whole  \\Application (\\With@", 61},
      {"*c`08[`02p`10a`15u`10s`02e`08]*p*l", 7},
      {"ab~", 2},
      {"ab\\", 2},
      {"ab*", 2},
      {"ab<cyan", 2},
      {"<cyan>~x", 1},  // read as markup here, though the printer shows two
      {"one@two", 6},
  };
  for (const auto& [markup, length] : cases) EXPECT_EQ(TaggedLength(markup), length) << markup;
}

struct Printed {
  std::string text;
  std::vector<int> colours;
};

// What a call printed from (row, column) on: characters and foregrounds.
Printed Read(const Machine& m, int row, int column, size_t count) {
  Printed p;
  for (size_t i = 0; i < count; ++i) {
    const Cell& c = m.screen().at(row, column + static_cast<int>(i));
    p.text += static_cast<char>(c.ch);
    p.colours.push_back(c.attr & 15);
  }
  return p;
}

struct PrintCase {
  std::string markup;
  int start_column;  // where the first visible character lands
  std::string text;
  std::vector<int> colours;
  int foreground_after;
};

// A tag colours the characters after it one by one: <fire> gives 15, 14, 12, 4, then 8 for the
// rest, and 8 remains afterwards even if the text ends sooner. Unknown markup such as <CYAN> or *x
// prints nothing and keeps the starting 12. A backquote reads two digits, so in `143 the 3 is text
// in colour 14.
TEST(PrintTagged, ColoursEveryCharacterAsTheMarkupSays) {
  const PrintCase cases[] = {
      {".<fire>Courier.", 4, ".Courier.", {8, 15, 14, 12, 4, 8, 8, 8, 8}, 8},
      {"<acid>07-04-1996", 4, "07-04-1996", {14, 13, 5, 8, 8, 8, 8, 8, 8, 8}, 8},
      {"<cyan>Phone# <cyan>AC~/<cyan>Voice~/<cyan>Data:",
       4,
       "Phone# AC/Voice/Data:",
       {11, 3, 8, 8, 8, 8, 8, 11, 3, 8, 11, 3, 8, 8, 8, 8, 11, 3, 8, 8, 8},
       8},
      {"<cyan>~x", 4, "~x", {11, 3}, 8},
      {"<acd2>abcdefgh", 4, "abcdefgh", {14, 13, 5, 13, 5, 8, 8, 8}, 8},
      {"<cyanXab", 4, "ab", {11, 3}, 8},
      {"<CYAN>ab", 4, "ab", {12, 12}, 12},
      {"*xab", 4, "ab", {12, 12}, 12},
      {"~~~<", 4, "~<", {12, 12}, 12},
      {"<fire>ab", 4, "ab", {15, 14}, 8},
      {"`143 ", 4, "3 ", {14, 14}, 14},
      {"\\If \\You", 4, "If You", {7, 8, 8, 7, 8, 8}, 8},
      {"`08[`02p`10a`15u`10s`02e`08]", 4, "[pause]", {8, 2, 10, 15, 10, 2, 8}, 8},
  };
  for (const PrintCase& c : cases) {
    TestMachine t;
    Machine& m = t.machine;
    m.screen().SetColors(12, 0);
    // A leading dot comes before any tag and takes the colour already set, here 8 instead of 12.
    if (c.markup[0] == '.') m.screen().SetColors(8, 0);
    m.screen().MoveCursor(8, 4);
    PrintTagged(m, c.markup);
    const Printed p = Read(m, 8, c.start_column, c.text.size());
    EXPECT_EQ(p.text, c.text) << c.markup;
    EXPECT_EQ(p.colours, c.colours) << c.markup;
    EXPECT_EQ(m.screen().foreground(), c.foreground_after) << c.markup;
    EXPECT_EQ(m.screen().cursor_row(), 8) << c.markup;
    EXPECT_EQ(m.screen().cursor_column(), c.start_column + static_cast<int>(c.text.size()))
        << c.markup;
  }
}

// The @ ends row 1 first, so *c centres on row 2, where 40 characters start in column (80 - 40) /
// 2 = 20.
TEST(PrintTagged, TheCreditLineEndsTheRowThenCentresItsFortyCharacters) {
  TestMachine t;
  Machine& m = t.machine;
  m.screen().SetColors(15, 0);
  PrintTagged(m,
              "@*c<grey>::: <gren>ZYR <gren>APP <gren>GEN <gren>Coded <gren>By: "
              "<fire>Kelmor.<fire>ZYR <grey>:::");
  const Printed p = Read(m, 2, 20, 40);
  EXPECT_EQ(p.text, "::: ZYR APP GEN Coded By: Kelmor.ZYR :::");
  const std::vector<int> head = {15, 7, 8, 8, 15, 10, 2, 8};
  EXPECT_EQ(std::vector<int>(p.colours.begin(), p.colours.begin() + 8), head);
  // "Kelmor." from column 46 and "ZYR " after it.
  EXPECT_EQ(std::vector<int>(p.colours.begin() + 26, p.colours.begin() + 40),
            (std::vector<int>{15, 14, 12, 4, 8, 8, 8, 15, 14, 12, 4, 15, 7, 8}));
  EXPECT_EQ(m.screen().at(2, 19).ch, ' ');
}

// The expected columns are (80 - length) / 2 with halves going to the even number, and at least 1:
// length 33 gives 23.5 and so 24, 7 gives 36.5 and so 36, 79 gives 0.5, hence 0, raised to 1.
TEST(PrintTagged, CentringRoundsHalvesToEven) {
  const std::pair<int, int> cases[] = {{40, 20}, {33, 24}, {7, 36}, {61, 10}, {59, 10},
                                       {60, 10}, {58, 11}, {0, 40}, {79, 1},  {200, 1}};
  for (const auto& [length, column] : cases) {
    TestMachine t;
    // Starts far from the expected columns, so that a *c which did nothing would show.
    t.machine.screen().MoveCursor(5, 70);
    PrintTagged(t.machine, "*c" + std::string(static_cast<size_t>(length), 'x'));
    if (length == 0) {
      EXPECT_EQ(t.machine.screen().cursor_column(), column);
    } else {
      EXPECT_EQ(t.machine.screen().at(5, column).ch, 'x') << length;
      if (column > 1) {
        EXPECT_EQ(t.machine.screen().at(5, column - 1).ch, ' ') << length;
      }
    }
  }
}

TEST(PrintTagged, ClosingLineStartsInColumnTen) {
  TestMachine t;
  PrintTagged(t.machine,
              "*c\\If  \\You  \\Have \\Finished \\Filling \\This  \\Whole  \\Application (\\With@");
  const Printed p = Read(t.machine, 1, 10, 61);
  EXPECT_EQ(p.text, "If  You  Have Finished Filling This  Whole  Application (With");
  EXPECT_EQ(p.colours[0], 7);
  EXPECT_EQ(p.colours[1], 8);
  // Index 4 is the Y of You, after two blanks: a backslash gives its letter 7 and what follows 8.
  EXPECT_EQ(p.colours[4], 7);
  EXPECT_EQ(t.machine.screen().cursor_row(), 2);
  EXPECT_EQ(t.machine.screen().cursor_column(), 1);
}

TEST(PrintTagged, PauseLabelWaitsForOneKeyThenBlanksItsRow) {
  TestMachine t;
  Machine& m = t.machine;
  m.screen().MoveCursor(20, 1);
  // The second key is there to show a pause that reads too much.
  t.host.keys = {"x", "y"};
  PrintTagged(m, "*c`08[`02p`10a`15u`10s`02e`08]*p*l");
  EXPECT_EQ(t.host.keys.size(), 1u) << "exactly one key consumed";
  EXPECT_TRUE(m.keyboard().empty());
  for (int c = 1; c <= 80; ++c) ASSERT_EQ(m.screen().at(20, c).ch, ' ') << c;
  EXPECT_EQ(m.screen().cursor_row(), 20);
  EXPECT_EQ(m.screen().cursor_column(), 1);
  EXPECT_EQ(m.screen().at(21, 1).ch, ' ') << "nothing below moves";
}

TEST(PrintTagged, PauseLabelShowsBeforeTheWait) {
  TestMachine t;
  Machine& m = t.machine;
  m.screen().MoveCursor(20, 1);
  t.host.keys = {"k"};
  PrintTagged(m, "*c`08[`02p`10a`15u`10s`02e`08]*p");
  // No *l follows the pause, so the label is still on the row; its 7 characters give 36.5, rounded
  // to 36.
  const Printed seen = Read(m, 20, 36, 7);
  EXPECT_EQ(seen.text, "[pause]");
  EXPECT_EQ(seen.colours, (std::vector<int>{8, 2, 10, 15, 10, 2, 8}));
}

TEST(PrintTagged, LineEndsAfterAFullRowMoveDownOnce) {
  TestMachine t;
  Machine& m = t.machine;
  // The full row and the @ after it together make one move down, so b lands in row 2, not row 3.
  PrintTagged(m, std::string(80, 'a') + "@b");
  EXPECT_EQ(m.screen().at(2, 1).ch, 'b');
  PrintTagged(m, "c@@d");
  EXPECT_EQ(m.screen().at(2, 2).ch, 'c');
  EXPECT_EQ(m.screen().at(3, 1).ch, ' ');
  EXPECT_EQ(m.screen().at(4, 1).ch, 'd');
}

TEST(PrintTagged, EmptyStringChangesNothing) {
  TestMachine t;
  Machine& m = t.machine;
  m.screen().SetColors(5, 1);
  m.screen().MoveCursor(7, 9);
  PrintTagged(m, "");
  EXPECT_EQ(m.screen().foreground(), 5);
  EXPECT_EQ(m.screen().cursor_row(), 7);
  EXPECT_EQ(m.screen().cursor_column(), 9);
}

// Just the a is printed, from column 1, so the cursor stands in column 2. Cut-off markup can still
// set a colour: a lone backslash leaves 8, and `1 is read as colour 1.
TEST(PrintTagged, CutOffMarkupAtTheEnd) {
  const std::pair<std::string, int> cases[] = {
      {"a*", 12}, {"a<cyan", 12}, {"a~", 12}, {"a\\", 8}, {"a`1", 1}};
  for (const auto& [markup, fg] : cases) {
    TestMachine t;
    t.machine.screen().SetColors(12, 0);
    PrintTagged(t.machine, markup);
    EXPECT_EQ(t.machine.screen().cursor_column(), 2) << markup;
    EXPECT_EQ(t.machine.screen().foreground(), fg) << markup;
  }
}

TEST(PrintTagged, BackgroundStaysUnderEverything) {
  TestMachine t;
  t.machine.screen().SetColors(15, 0);
  t.machine.screen().SetColors(std::nullopt, 3);
  PrintTagged(t.machine, "<gren>.Cou");
  // The high four bits are the background, which must remain 3 while <gren> changes the foreground
  // from letter to letter.
  for (int c = 1; c <= 4; ++c) EXPECT_EQ(t.machine.screen().at(1, c).attr >> 4, 3);
}

}  // namespace
}  // namespace zyr
