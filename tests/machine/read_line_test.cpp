// The console's line input: echo, editing keys, the 255-character limit,
// and a line that wraps past column 80 or scrolls the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/keyboard.h"
#include "machine/machine.h"
#include "support/test_host.h"

namespace zyr {
namespace {

using testing::TestMachine;

const std::string kLeft = ExtendedKey(scan::kLeft);
const std::string kRight = ExtendedKey(scan::kRight);
const std::string kHome = ExtendedKey(scan::kHome);
const std::string kEnd = ExtendedKey(scan::kEnd);
const std::string kDel = ExtendedKey(scan::kDelete);
const std::string kBackspace = "\b";
const std::string kEsc = "\x1b";

std::string RowText(const Machine& m, int row, int from = 1, int to = 80) {
  std::string out;
  for (int c = from; c <= to; ++c) out += static_cast<char>(m.screen().at(row, c).ch);
  return out;
}

// Queues `keys` (typed text and named keys) and Enter, and reads one line.
std::string ReadWith(TestMachine& t, const std::vector<std::string>& keys,
                     std::string_view prompt = "> ") {
  for (const std::string& k : keys) {
    if (k.size() == 2 && k[0] == '\0') {
      t.host.keys.push_back(k);
    } else {
      t.host.Type(k);
    }
  }
  t.host.keys.push_back("\r");
  return t.machine.ReadLine(prompt);
}

TEST(ReadLine, EditingKeys) {
  struct Case {
    std::vector<std::string> keys;
    std::string line;
  };
  const Case cases[] = {
      {{}, ""},
      {{"abc"}, "abc"},
      {{"abc", kBackspace}, "ab"},
      {{kBackspace, "a"}, "a"},
      {{"Kelmr", kLeft, "o"}, "Kelmor"},
      {{"xKelmor", kHome, kDel}, "Kelmor"},
      {{"Kelmor", kHome, kBackspace}, "Kelmor"},
      {{"Kelmor", kDel}, "Kelmor"},
      {{"Orrrin", kLeft, kLeft, kBackspace}, "Orrin"},
      {{"Orin", kHome, kRight, kRight, "r"}, "Orrin"},
      {{"ell", kHome, "V", kEnd, " Orrin"}, "Vell Orrin"},
      {{"wrong name", kEsc, "Vell"}, "Vell"},
      {{"abc", kRight, kRight, "d"}, "abcd"},
      {{"abc", kLeft, kLeft, kLeft, kLeft, "_"}, "_abc"},
      {{"a\tb\x7f"
        "c"},
       "abc"},  // control keys are not typed
      {{"a", ExtendedKey(scan::kF1), ExtendedKey(scan::kUp), "b"}, "ab"},
      {{"\x82\xe1"}, "\x82\xe1"},  // code page 437 letters
  };
  for (const Case& c : cases) {
    TestMachine t;
    t.machine.screen().MoveCursor(5, 1);
    const std::string line = ReadWith(t, c.keys);
    EXPECT_EQ(line, c.line);
    // What is left on the screen is the prompt and the line, nothing more.
    EXPECT_EQ(RowText(t.machine, 5), "> " + c.line + std::string(78 - c.line.size(), ' '))
        << c.line;
    EXPECT_EQ(t.machine.screen().cursor_row(), 6);
    EXPECT_EQ(t.machine.screen().cursor_column(), 1);
    EXPECT_EQ(t.host.bells, 0);
  }
}

TEST(ReadLine, EchoesInTheCurrentColoursAndBlanksInThemToo) {
  TestMachine t;
  Machine& m = t.machine;
  m.screen().SetColors(8, 0);
  m.screen().MoveCursor(3, 1);
  EXPECT_EQ(ReadWith(t, {"abcd", kHome, kDel}, ""), "bcd");
  for (int c = 1; c <= 4; ++c) EXPECT_EQ(m.screen().at(3, c).attr, 0x08) << c;
  EXPECT_EQ(m.screen().at(3, 4).ch, ' ');
}

TEST(ReadLine, AtMost255CharactersTheNextKeyRingsTheBell) {
  TestMachine t;
  t.machine.screen().MoveCursor(1, 1);
  const std::string full(255, 'x');
  EXPECT_EQ(ReadWith(t, {full, "yz"}, ""), full);
  EXPECT_EQ(t.host.bells, 2);
  // Room again after an erase; the refused keys left nothing behind.
  TestMachine u;
  u.machine.screen().MoveCursor(1, 1);
  EXPECT_EQ(ReadWith(u, {full, "y", kHome, kDel, kEnd, "z"}, ""), std::string(254, 'x') + "z");
  EXPECT_EQ(u.host.bells, 1);
  EXPECT_EQ(RowText(u.machine, 4, 1, 15), std::string(14, 'x') + "z");
  EXPECT_EQ(u.machine.screen().cursor_row(), 5);
}

TEST(ReadLine, ALineWrapsPastColumn80AndEditsRedrawAcrossTheRows) {
  TestMachine t;
  Machine& m = t.machine;
  m.screen().MoveCursor(10, 71);
  // 15 characters from column 73: "abcdefgh" fill the row, the rest wraps.
  const std::string line =
      ReadWith(t, {"abcdefghijklmno", kHome, kDel, "A", kEnd, kBackspace, kLeft, "_"});
  EXPECT_EQ(line, "Abcdefghijklm_n");
  EXPECT_EQ(RowText(m, 10, 71, 80), "> Abcdefgh");
  EXPECT_EQ(RowText(m, 11, 1, 8), "ijklm_n ");
  EXPECT_EQ(m.screen().cursor_row(), 12);
}

TEST(ReadLine, ALineFillingItsRowThenEnterMovesDownOneRow) {
  TestMachine t;
  Machine& m = t.machine;
  m.screen().MoveCursor(10, 71);
  EXPECT_EQ(ReadWith(t, {"12345678"}), "12345678");
  EXPECT_EQ(m.screen().cursor_row(), 11);
  EXPECT_EQ(m.screen().cursor_column(), 1);
  // Also when the cursor was moved into the line before Enter.
  TestMachine u;
  u.machine.screen().MoveCursor(10, 71);
  EXPECT_EQ(ReadWith(u, {"12345678", kHome}), "12345678");
  EXPECT_EQ(u.machine.screen().cursor_row(), 11);
  // Backspace at column 1 of the second row steps back to column 80.
  TestMachine w;
  w.machine.screen().MoveCursor(10, 71);
  EXPECT_EQ(ReadWith(w, {"123456789", kBackspace, kBackspace, "x"}), "1234567x");
  EXPECT_EQ(RowText(w.machine, 10, 73, 80), "1234567x");
  EXPECT_EQ(RowText(w.machine, 11, 1, 2), "  ");
  EXPECT_EQ(w.machine.screen().cursor_row(), 11);
}

TEST(ReadLine, TheScreenScrollsUnderALineOnRow24) {
  TestMachine t;
  Machine& m = t.machine;
  m.screen().MoveCursor(23, 1);
  m.screen().PrintText("above");
  m.screen().MoveCursor(25, 1);
  m.screen().PrintText("status");
  m.screen().MoveCursor(24, 1);
  // 200 characters from column 3 of row 24 take three rows: the screen
  // scrolls twice, and edits at the start still land on the line's cells.
  const std::string typed = std::string(78, 'a') + std::string(80, 'b') + std::string(42, 'c');
  const std::string line = ReadWith(t, {typed, kHome, "<", kEnd, kBackspace, ">"});
  EXPECT_EQ(line, "<" + typed.substr(0, 199) + ">");
  // Enter on row 24 scrolls once more: the line ends up on rows 21-23.
  EXPECT_EQ(RowText(m, 20, 1, 5), "above");
  EXPECT_EQ(RowText(m, 21), "> <" + std::string(77, 'a'));
  EXPECT_EQ(RowText(m, 22), "a" + std::string(79, 'b'));
  EXPECT_EQ(RowText(m, 23), "b" + std::string(41, 'c') + ">" + std::string(37, ' '));
  EXPECT_EQ(RowText(m, 24), std::string(80, ' '));
  EXPECT_EQ(RowText(m, 25, 1, 6), "status") << "row 25 never scrolls";
  EXPECT_EQ(m.screen().cursor_row(), 24);
}

TEST(ReadLine, InsertingAtTheEndOfAFullRow24ScrollsNotRow25) {
  TestMachine t;
  Machine& m = t.machine;
  m.screen().MoveCursor(24, 73);
  EXPECT_EQ(ReadWith(t, {"12345678", kLeft, kRight, "9"}, ""), "123456789");
  // One scroll for the wrap, one for Enter.
  EXPECT_EQ(RowText(m, 22, 73, 80), "12345678");
  EXPECT_EQ(RowText(m, 23, 1, 2), "9 ");
  EXPECT_EQ(RowText(m, 25, 1, 2), "  ");
}

TEST(ReadLine, APromptThatFillsItsRowStartsTheLineOnTheNext) {
  TestMachine t;
  Machine& m = t.machine;
  m.screen().MoveCursor(5, 79);
  EXPECT_EQ(ReadWith(t, {"ab", kEsc, "cd"}), "cd");
  EXPECT_EQ(RowText(m, 5, 79, 80), "> ");
  EXPECT_EQ(RowText(m, 6, 1, 3), "cd ");
  EXPECT_EQ(m.screen().cursor_row(), 7);
  TestMachine u;
  u.machine.screen().MoveCursor(5, 79);
  EXPECT_EQ(ReadWith(u, {}), "");
  EXPECT_EQ(u.machine.screen().cursor_row(), 6) << "the full row and Enter: one row down";
}

}  // namespace
}  // namespace zyr
