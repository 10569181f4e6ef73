#include "ansi/renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ansi/same_drawing.h"
#include "support/test_host.h"

namespace zyr {
namespace {

using testing::TestMachine;

// A fresh machine and renderer, the renderer set to the 80x25 screen.
struct Rig {
  TestMachine t;
  AnsiRenderer r;
  Rig() {
    r.screen_columns = 80;
    r.screen_rows = 25;
  }
  Rig& Feed(const std::string& bytes) {
    for (const char c : bytes) AnsiPutChar(t.machine, r, std::string_view(&c, 1));
    return *this;
  }
  int row() const { return r.cursor / 80 + 1; }
  int column() const { return r.cursor % 80 + 1; }
  const Cell& at(int row, int column) const { return t.machine.screen().at(row, column); }
  std::string Text(int row, int from, int to) const {
    std::string s;
    for (int c = from; c <= to; ++c) s += static_cast<char>(at(row, c).ch);
    return s;
  }
};

struct CursorCase {
  std::string bytes;
  int row;
  int column;
};

TEST(AnsiRenderer, CursorCommandsAndTextMoveTheCursorWithinTheScreen) {
  const std::string at_5_5 = "\x1b[5;5H";
  const std::vector<CursorCase> cases = {
      // Text, CR and LF.
      {"abc", 1, 4},
      {"abc\r", 1, 1},
      {"ab\n", 2, 3},  // LF keeps the column
      {std::string(80, 'x'), 2, 1},
      {std::string(80, 'x') + "\r\n", 3, 1},  // the 80th character already wrapped
      {"\x07", 1, 1},
      // Cursor position: missing, empty, 0 and too large parameters.
      {"\x1b[10;10H", 10, 10},
      {"\x1b[7;3f", 7, 3},
      {"\x1b[3;4H\x1b[H", 1, 1},
      {"\x1b[3;4H\x1b[;H", 1, 1},
      {"\x1b[3;4H\x1b[0;0H", 1, 1},
      {"\x1b[5H", 5, 1},
      {"\x1b[;5H", 1, 5},
      {"\x1b[30;100H", 25, 80},
      {"\x1b[-4;-9H", 1, 1},
      // The number rule: blanks, sign, decimal point, half to even, 16 bits.
      {"\x1b[ 3; +4H", 3, 4},
      {"\x1b[2.5H", 3, 1},            // 2.5 - 1 = 1.5 rounds to row index 2
      {"\x1b[3.5H", 3, 1},            // 3.5 - 1 = 2.5 rounds to the even 2
      {"\x1b[3;9H\x1b[2;5C", 3, 11},  // the count is the first parameter only
      {"\x1b[1.5C", 1, 3},            // 1.5 rounds to 2
      {"\x1b[2.5C", 1, 3},            // 2.5 rounds to 2
      {"\x1b[99999999999999999999C", 1, 80},
      {"\x1b[1;99999999999999999999H", 1, 80},
      {"\x1b[007;00012H", 7, 12},
      {"\x1b[x5H", 1, 1},  // a text that does not begin with a number gives 0
      // Up, down, forward, back: counts below 1 move one cell, limits hold.
      {at_5_5 + "\x1b[A", 4, 5},
      {at_5_5 + "\x1b[0A", 4, 5},
      {at_5_5 + "\x1b[-3A", 4, 5},
      {at_5_5 + "\x1b[2A", 3, 5},
      {at_5_5 + "\x1b[9A", 1, 5},
      {"\x1b[A", 1, 1},
      {at_5_5 + "\x1b[B", 6, 5},
      {at_5_5 + "\x1b[99B", 25, 5},
      {at_5_5 + "\x1b[3C", 5, 8},
      {"\x1b[79C", 1, 80},
      {"\x1b[200C", 1, 80},
      {"\x1b[1;80H\x1b[C", 1, 80},  // never wraps to the next row
      {at_5_5 + "\x1b[3D", 5, 2},
      {at_5_5 + "\x1b[9D", 5, 1},
      {"\x1b[D", 1, 1},
      // Save and restore.
      {"\x1b[3;4H\x1b[u", 1, 1},  // nothing saved yet
      {"\x1b[3;4H\x1b[s\x1b[20;20H\x1b[u", 3, 4},
      // Erase line leaves the cursor where it is; erase display homes it.
      {"\x1b[4;9H\x1b[K", 4, 9},
      {"\x1b[4;9H\x1b[J", 1, 1},
      {"\x1b[4;9H\x1b[1J", 1, 1},
      {"\x1b[4;9H\x1b[2J", 1, 1},
      // Mode set, mode reset and key assignment do nothing.
      {"\x1b[3;4H\x1b[?7h\x1b[=1l\x1b[0;68;13p", 3, 4},
      // BEL, CR and LF inside a sequence only join it.
      {"abc\x1b[\x07\r\nm", 1, 4},
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.Feed(c.bytes);
    EXPECT_EQ(rig.row(), c.row) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(rig.column(), c.column) << ::testing::PrintToString(c.bytes);
    EXPECT_FALSE(rig.r.in_sequence) << ::testing::PrintToString(c.bytes);
  }
}

struct ColourCase {
  std::string bytes;
  int foreground;
  int background;
};

TEST(AnsiRenderer, GraphicRenditionAppliesEveryParameterInTurn) {
  const std::vector<ColourCase> cases = {
      {"\x1b[1;31;44m\x1b[m", 7, 0},  // no parameter applies 0
      {"\x1b[1;30m", 8, 0},
      {"\x1b[30;1m", 8, 0},
      {"\x1b[;1m", 15, 0},  // the empty parameter is 0, then 1
      {"\x1b[1;m", 7, 0},   // the trailing empty parameter resets
      {"\x1b[5m", 7, 8},
      {"\x1b[44;8m", 1, 1},  // concealed: foreground = background
      {"\x1b[5;44m\x1b[8m", 9, 9},
      {"\x1b[31;42m", 4, 2},
      {"\x1b[32;41m", 2, 4},
      {"\x1b[33;46m", 6, 3},
      {"\x1b[34;45m", 1, 5},
      {"\x1b[35;43m", 5, 6},
      {"\x1b[36;47m", 3, 7},
      {"\x1b[37;40m", 7, 0},
      {"\x1b[1;31m\x1b[32m", 10, 0},  // the bright bit stays
      {"\x1b[5;41m\x1b[44m", 7, 9},   // the blink bit stays
      {"\x1b[1;33m\x1b[0m", 7, 0},
      {"\x1b[2;4;7;22;39;49;38;48;90;100m", 7, 0},  // all without effect
      {"\x1b[31.4m", 4, 0},                         // rounds to 31
      {"\x1b[ +33m", 6, 0},
      {"\x1b[1\"x;44\";34m", 9, 0},  // the quoted part is skipped
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.Feed(c.bytes);
    EXPECT_EQ(rig.r.foreground, c.foreground) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(rig.r.background, c.background) << ::testing::PrintToString(c.bytes);
    // The console takes the colours after every rendition.
    EXPECT_EQ(rig.t.machine.screen().foreground(), c.foreground);
    EXPECT_EQ(rig.t.machine.screen().background(), c.background);
  }
}

TEST(AnsiRenderer, DrawnCellsCarryBackgroundTimesSixteenPlusForeground) {
  Rig rig;
  rig.Feed("A\x1b[1;33;44mB\x1b[5mC\x1b[0;44;8mD\x1b[0mE");
  EXPECT_EQ(rig.at(1, 1), (Cell{'A', 0x07}));
  EXPECT_EQ(rig.at(1, 2), (Cell{'B', 0x1E}));
  EXPECT_EQ(rig.at(1, 3), (Cell{'C', 0x9E}));  // blink bit 7
  EXPECT_EQ(rig.at(1, 4), (Cell{'D', 0x11}));  // invisible
  EXPECT_EQ(rig.at(1, 5), (Cell{'E', 0x07}));
  // Drawing never goes through the console: its cursor does not move.
  EXPECT_EQ(rig.t.machine.screen().cursor_row(), 1);
  EXPECT_EQ(rig.t.machine.screen().cursor_column(), 1);
}

TEST(AnsiRenderer, EveryOtherByteIsDrawnAsItsGlyph) {
  Rig rig;
  std::string bytes = "\t\b\f";
  bytes += '\0';
  bytes += "\x1a\x7f\xb1\xff\x9b";
  rig.Feed(bytes);
  EXPECT_EQ(rig.Text(1, 1, 9), bytes);
  EXPECT_EQ(rig.column(), 10);
  EXPECT_EQ(rig.t.host.bells, 0);
}

TEST(AnsiRenderer, BellSoundsOnlyInThePlainState) {
  Rig rig;
  rig.Feed("a\x07");
  EXPECT_EQ(rig.t.host.bells, 1);
  EXPECT_EQ(rig.column(), 2);
  rig.Feed("\x1b[\x07m\x07");
  EXPECT_EQ(rig.t.host.bells, 2);
}

TEST(AnsiRenderer, AByteOtherThanBracketAfterEscAbandonsTheSequence) {
  struct Case {
    std::string bytes;
    std::string drawn;
  };
  const std::vector<Case> cases = {
      {"\x1bXY", "Y"},
      {"\x1b\x1b[1m", "[1m"},  // the second ESC is dropped with the first
      {"\x1b"
       "7ab",
       "ab"},
      {"\x1b\"q\"Zab", "ab"},  // a quoted string never joins the sequence
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.Feed(c.bytes);
    EXPECT_EQ(rig.Text(1, 1, static_cast<int>(c.drawn.size())), c.drawn)
        << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(rig.column(), 1 + static_cast<int>(c.drawn.size()));
    EXPECT_EQ(rig.r.foreground, 7);
  }
}

TEST(AnsiRenderer, OnlyTheCommandLettersEndASequence) {
  Rig rig;
  // n, a second ESC and lower-case or other letters stay in the sequence.
  rig.Feed("\x1b[6nHello");
  EXPECT_EQ(rig.row(), 6);
  EXPECT_EQ(rig.column(), 5);
  EXPECT_EQ(rig.Text(6, 1, 4), "ello");

  Rig second;
  second.Feed("\x1b[2\x1b[3;4xyzH!");
  EXPECT_EQ(second.row(), 2);  // the number at the start of "2\x1b[3;..."
  EXPECT_EQ(second.at(2, 4).ch, '!');

  Rig letters;
  letters.Feed("\x1b[3F\x1b");  // F is not a command letter, nor is ESC
  EXPECT_TRUE(letters.r.in_sequence);
  EXPECT_EQ(letters.r.pending(), "\x1b[3F\x1b");
}

TEST(AnsiRenderer, KeyAssignmentSkipsItsQuotedTextAndDoesNothing) {
  Rig rig;
  rig.Feed("\x1b[2;3H\x1b[0;68;\"dir /w Hmm; 5A\";13pX");
  EXPECT_EQ(rig.at(2, 3).ch, 'X');
  EXPECT_EQ(rig.column(), 4);
  EXPECT_FALSE(rig.r.quoted);
  // A quote mark never becomes part of the pending sequence.
  Rig open;
  open.Feed("\x1b[1;\"31m");
  EXPECT_TRUE(open.r.quoted);
  EXPECT_EQ(open.r.pending(), "\x1b[1;");
}

TEST(AnsiRenderer, CharacterAtTheBottomRightScrollsAllRowsUp) {
  Rig rig;
  rig.Feed("first\r\nsecond\x1b[24;1Hrow24\x1b[25;80HZ");
  const TextScreen& s = rig.t.machine.screen();
  EXPECT_EQ(rig.Text(1, 1, 6), "second");
  EXPECT_EQ(rig.Text(23, 1, 5), "row24");
  EXPECT_EQ(s.at(24, 80), (Cell{'Z', 0x07}));
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(s.at(25, c), (Cell{0, 0})) << c;
  EXPECT_EQ(rig.row(), 25);
  EXPECT_EQ(rig.column(), 1);
  // The console's cursor is left on row 24, column 1.
  EXPECT_EQ(s.cursor_row(), 24);
  EXPECT_EQ(s.cursor_column(), 1);
}

TEST(AnsiRenderer, LineFeedOnTheLastRowScrollsAndKeepsTheColumn) {
  Rig rig;
  rig.Feed("top\x1b[25;7Hlast\n");
  EXPECT_EQ(rig.row(), 25);
  EXPECT_EQ(rig.column(), 11);
  EXPECT_EQ(rig.Text(24, 7, 10), "last");
  EXPECT_NE(rig.Text(1, 1, 3), "top");
}

TEST(AnsiRenderer, ScrollEmptiesTheLastRowInTheCurrentBackground) {
  Rig rig;
  rig.Feed("\x1b[5;34;41m\x1b[25;80HZ");
  EXPECT_EQ(rig.at(24, 80), (Cell{'Z', 0xC1}));
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(rig.at(25, c), (Cell{0, 0xC0})) << c;
}

TEST(AnsiRenderer, EraseLineBlanksCharactersToTheRowEndAndKeepsColours) {
  Rig rig;
  rig.Feed("\x1b[1;31mABC\x1b[2;79HXY\x1b[1;1H\x1b[K\x1b[2;80H\x1b[K");
  for (int c = 1; c <= 3; ++c) EXPECT_EQ(rig.at(1, c), (Cell{' ', 0x0C}));
  EXPECT_EQ(rig.at(2, 79), (Cell{'X', 0x0C}));
  EXPECT_EQ(rig.at(2, 80), (Cell{' ', 0x0C}));
  EXPECT_EQ(rig.row(), 2);
  EXPECT_EQ(rig.column(), 80);
}

TEST(AnsiRenderer, EraseDisplayClearsInTheConsoleColours) {
  for (const char* erase : {"\x1b[J", "\x1b[1J", "\x1b[2J"}) {
    Rig rig;
    rig.Feed(std::string("junk\x1b[9;9Hmore\x1b[1;33;45m") + erase);
    for (const Cell& cell : rig.t.machine.screen().cells()) {
      ASSERT_EQ(cell, (Cell{' ', 0x5E})) << erase;
    }
    EXPECT_EQ(rig.r.cursor, 0);
    EXPECT_EQ(rig.t.machine.screen().cursor_row(), 1);
  }
  // A blinking background clears without its blink bit.
  Rig blink;
  blink.Feed("\x1b[5;44m\x1b[2J");
  EXPECT_EQ(blink.at(1, 1), (Cell{' ', 0x17}));
}

TEST(AnsiRenderer, SetUpHappensOnTheFirstCallOnly) {
  Rig rig;
  EXPECT_EQ(rig.r.width, 0);
  rig.Feed("\x1b[1;31m\x1b[3;3H\x1b[s");
  EXPECT_EQ(rig.r.width, 80);
  EXPECT_EQ(rig.r.last_row, 24);
  EXPECT_EQ(rig.r.last_column, 79);
  rig.Feed("x");
  EXPECT_EQ(rig.r.foreground, 12);  // not reset by a later call
  EXPECT_EQ(rig.r.saved_cursor, 2 * 80 + 2);
}

TEST(AnsiRenderer, ASequenceThatNeverEndsKeepsMemoryBounded) {
  Rig rig;
  // Far more than the bound, without a command letter: nothing is drawn,
  // and what is kept never grows past the bound.
  const std::string noise(3 * AnsiRenderer::kMaxPending, 'x');
  rig.Feed("\x1b[5;");
  rig.Feed(noise);
  EXPECT_TRUE(rig.r.in_sequence);
  EXPECT_EQ(rig.r.pending().size(), AnsiRenderer::kMaxPending);
  EXPECT_EQ(rig.at(1, 1), (Cell{' ', 0x07}));
  // A command letter still ends it and acts on what was kept; the bytes
  // after it are drawn as usual.
  rig.Feed("Hok");
  EXPECT_FALSE(rig.r.in_sequence);
  EXPECT_EQ(rig.row(), 5);
  EXPECT_EQ(rig.Text(5, 1, 2), "ok");

  // Parameters that begin past the bound are not read.
  Rig late;
  late.Feed("\x1b[1" + std::string(AnsiRenderer::kMaxPending, ';') + "31mX");
  EXPECT_EQ(late.at(1, 1), (Cell{'X', 0x07}));
  // Quotes past the bound still open and close a skipped string.
  Rig quoted;
  quoted.Feed("\x1b[" + std::string(AnsiRenderer::kMaxPending, ' ') + "\"H\"mX");
  EXPECT_EQ(quoted.at(1, 1).ch, 'X');
}

// A block handed over in one call, or cut anywhere, draws exactly what its
// bytes draw one by one, and what the general rule alone draws: the same
// cells, renderer state and bells.
TEST(AnsiRenderer, ABlockDrawsAsItsBytesOneByOne) {
  const std::string scrolls = [] {
    std::string s;
    for (int i = 0; i < 60; ++i)
      s += "\x1b[" + std::to_string(31 + i % 7) + "mline " + std::to_string(i) + "\r\n";
    return s;
  }();
  // Runs of every length up to past 32 over a filled screen, each followed
  // by a move past two cells that must keep what they held.
  const std::string runs = [] {
    std::string s = "\x1b[44m" + std::string(1999, 'x') + "\x1b[H";
    for (int length = 0; length <= 40; ++length) {
      s += "\x1b[3" + std::to_string(length % 8) + "m" +
           std::string(static_cast<size_t>(length), static_cast<char>('a' + length % 26)) +
           "\x1b[2C";
    }
    return s;
  }();
  const std::vector<std::string> inputs = {
      runs,
      "\x1b[1;33;44mHi\x1b[0m there\x1b[12;70Hedge of the row and past it",
      "\x1b[9999;9999H!\x1b[99999;1H?\x1b[;7H.\x1b[3;H,\x1b[5A\x1b[B\x1b[0C\x1b[12D",
      "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;31mX\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;"
      "15;34mY",
      "\x1b[5;3Hab\x1b[s\x1b[20;20Hcd\x1b[u\x1b[K\x1b[2J\x1b[1;31mz\x1b[7hq\x1b[=7lr\x1b[0p",
      "\x1b[1.5;2 Hx\x1b[+3;-2fy\x1b[ 4mz\x1b[4 ;5Hw\x1b[\"3\"1;\"q\"32mv\x1bQa\x1b\x1b[3Cb",
      "\a\x1b[1;5;31;42m" + std::string(2100, '#') + "\x1b[25;80HZ\n\n\r\x1b[5;34;41m\n",
      scrolls + "\x1b[25;1H" + scrolls + "\x1b[1;1H" + scrolls,
      "\x1b[12",  // unfinished at the end
      // In blocks of 64 the second sequence is cut after "ESC [ 3": its
      // rest must not be taken for the first sequence met again.
      "\x1b[3m" + std::string(57, 'A') + "\x1b[3;1mY",
      // A zero byte first among the parameters: not the sequence without it.
      "\x1b[1m\x1b[37mA" + std::string("\x1b[\0"
                                       "37mB",
                                       7),
  };
  for (const std::string& input : inputs) {
    Rig by_byte;
    by_byte.Feed(input);
    // 0: the whole input by the general rule alone, without short cuts.
    for (const size_t block : {input.size(), size_t{2}, size_t{5}, size_t{64}, size_t{0}}) {
      Rig rig;
      rig.r.general_rule_only = block == 0;
      if (block == 0) AnsiPutChar(rig.t.machine, rig.r, input);
      for (size_t i = 0; block != 0 && i < input.size(); i += block) {
        AnsiPutChar(rig.t.machine, rig.r, std::string_view(input).substr(i, block));
        // A host reads the cells between calls; that must not disturb them.
        if (block == 64) static_cast<void>(std::as_const(rig.t.machine.screen()).cells());
      }
      SCOPED_TRACE(::testing::PrintToString(input) + " in blocks of " + std::to_string(block));
      testing::ExpectSameDrawing(rig.t, rig.r, by_byte.t, by_byte.r);
    }
  }
}

}  // namespace
}  // namespace zyr
