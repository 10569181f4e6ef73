/*
 * Tests the role menu from its parts up to the whole loop. MenuKey turns a row and a key code into
 * the next row or an outcome, RoleOfRow names the role of a row, and ReadScreenText and
 * HighlightRow work on the screen cells that are already there. RunRoleMenu is then driven by keys
 * queued in the host, and checked by the role it returns, the keys it leaves and the colours on
 * the screen.
 */
#include "flow/role_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/read_key.h"
#include "machine/failure.h"
#include "machine/keyboard.h"
#include "support/test_host.h"

namespace zyr {
namespace {

using testing::TestMachine;

TEST(MenuKey, RowAndKeyGiveTheNextRow) {
  struct Case {
    float row;
    int16_t key;
    float next;
    bool quit;
    bool chosen;
  };
  // Items sit on every second row from 8 to 20 and the ends wrap: Down from 20 gives 8, Up from 8
  // gives 20. Enter on row 20 asks to quit and does not count as a choice, and a key without a
  // meaning here leaves the row and both flags alone.
  const Case cases[] = {
      {8, keycode::kDown, 10, false, false},
      {18, keycode::kDown, 20, false, false},
      {20, keycode::kDown, 8, false, false},
      {8, keycode::kUp, 20, false, false},
      {10, keycode::kUp, 8, false, false},
      {20, keycode::kUp, 18, false, false},
      {8, keycode::kEsc, 8, true, false},
      {14, keycode::kEsc, 14, true, false},
      {20, keycode::kEsc, 20, true, false},
      {20, keycode::kEnter, 20, true, false},
      {8, keycode::kEnter, 8, false, true},
      {18, keycode::kEnter, 18, false, true},
      {12, keycode::kLeft, 12, false, false},
      {12, keycode::kRight, 12, false, false},
      {12, keycode::kHome, 12, false, false},
      {12, keycode::kEnd, 12, false, false},
      {12, keycode::kPageUp, 12, false, false},
      {12, keycode::kF1, 12, false, false},
      {12, keycode::kOtherExtended, 12, false, false},
      {12, 'q', 12, false, false},
      {12, 13, 12, false, false},  // the byte of Enter is not its key code
      {12, 27, 12, false, false},
  };
  for (const Case& c : cases) {
    const MenuStep step = MenuKey(c.row, c.key);
    EXPECT_EQ(step.row, c.next) << c.row << " " << c.key;
    EXPECT_EQ(step.quit_requested, c.quit) << c.row << " " << c.key;
    EXPECT_EQ(step.chosen, c.chosen) << c.row << " " << c.key;
  }
}

TEST(RoleOfRow, TheCoderRowAppliesForProgramer) {
  EXPECT_EQ(RoleOfRow(8), "Courier");
  EXPECT_EQ(RoleOfRow(10), "Inet Courier");
  EXPECT_EQ(RoleOfRow(12), "Distro Site");
  EXPECT_EQ(RoleOfRow(14), "Programer");
  EXPECT_EQ(RoleOfRow(16), "Ansi Artist");
  EXPECT_EQ(RoleOfRow(18), "Other");
  // Row 20 is the quit item, so it has no role.
  EXPECT_EQ(RoleOfRow(20), std::nullopt);
}

TEST(ReadScreenText, ReadsTheCharactersOfTheCellsOnly) {
  TestMachine t;
  Machine& m = t.machine;
  m.screen().MoveCursor(8, 4);
  m.screen().SetColors(12, 1);
  m.screen().PrintText("\xb1\xdb logo");
  std::string text = "stale";
  // The arguments are first column, row and last column, and the old contents of the string are
  // replaced.
  ReadScreenText(m, text, 4, 8, 10);
  EXPECT_EQ(text, "\xb1\xdb logo");
  ReadScreenText(m, text, 4, 7.6f, 5);  // the row rounded to the nearest
  // 7.6 rounds to row 8, and columns 4 to 5 hold two characters.
  EXPECT_EQ(text, "\xb1\xdb");
  ReadScreenText(m, text, 10, 8, 9);
  EXPECT_EQ(text, "") << "the last column before the first";
  // Column 81 and row 26 lie just outside the 80 by 25 screen.
  EXPECT_THROW(ReadScreenText(m, text, 79, 8, 81), FatalError);
  EXPECT_THROW(ReadScreenText(m, text, 1, 26, 1), FatalError);
}

TEST(HighlightRow, ReprintsWhatTheRowShowsBehindAGreenRun) {
  TestMachine t;
  Machine& m = t.machine;
  // An item with logo residue behind it, in colours of its own.
  m.screen().SetColors(4, 6);
  m.screen().MoveCursor(8, 1);
  m.screen().PrintText(std::string(25, '\xb0'));
  m.screen().SetColors(8, 0);
  m.screen().MoveCursor(8, 4);
  m.screen().PrintText(".Courier.");
  // Covers columns 4 to 20, so three cells on the left and five on the right must keep 0x64, which
  // is 4 on background 6.
  HighlightRow(m, 4, 8, 20, 15, 0);
  std::string text;
  ReadScreenText(m, text, 1, 8, 25);
  EXPECT_EQ(text, "\xb0\xb0\xb0.Courier." + std::string(8, '\xb0') + std::string(5, '\xb0'));
  // The run starts with 15, 10 and 2, then stays at 8 up to column 20. Residue inside the range is
  // recoloured too, though its characters stay.
  const std::vector<int> attrs = {0x64, 0x64, 0x64, 0x0F, 0x0A, 0x02, 0x08, 0x08, 0x08,
                                  0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08,
                                  0x08, 0x08, 0x64, 0x64, 0x64, 0x64, 0x64};
  for (int c = 1; c <= 25; ++c) EXPECT_EQ(m.screen().at(8, c).attr, attrs[c - 1]) << c;
  EXPECT_EQ(m.screen().cursor_row(), 8);
  EXPECT_EQ(m.screen().cursor_column(), 21);
  EXPECT_EQ(m.screen().foreground(), 8);
  EXPECT_EQ(m.screen().background(), 0);
}

TEST(RunRoleMenu, KeysGiveARoleOrAQuit) {
  const std::string up = ExtendedKey(scan::kUp), down = ExtendedKey(scan::kDown);
  const std::string alt_f1 = ExtendedKey(scan::kAltF1), alt_f9 = ExtendedKey(scan::kAltF1 + 8);
  struct Case {
    std::vector<std::string> keys;
    std::optional<std::string> role;
    size_t keys_left;
  };
  // The menu starts on row 8. Four times Up goes 20, 18, 16, 14, which is Programer; five Alt+F9
  // act as Down and reach 18, and Alt+F1 as Up goes back to 16, Ansi Artist.
  const Case cases[] = {
      {{"\r"}, "Courier", 0},
      {{down, "\r"}, "Inet Courier", 0},
      {{down, down, "\r"}, "Distro Site", 0},
      {{up, up, up, up, "\r"}, "Programer", 0},
      {{alt_f9, alt_f9, alt_f9, alt_f9, alt_f9, alt_f1, "\r"}, "Ansi Artist", 0},
      {{up, up, "\r"}, "Other", 0},
      {{up, down, "\r"}, "Courier", 0},
      {{"\x1b", "\r"}, std::nullopt, 1},  // the quit comes before any other key
      {{up, "\r", "\r"}, std::nullopt, 1},
      {{"x", ExtendedKey(scan::kLeft), ExtendedKey(scan::kF1), "\t", down, "\r"},
       "Inet Courier",
       0},
  };
  for (const Case& c : cases) {
    TestMachine t;
    for (const std::string& k : c.keys) t.host.keys.push_back(k);
    EXPECT_EQ(RunRoleMenu(t.machine), c.role) << c.keys.size();
    // After a quit the second Enter must still wait in the host, as the menu may not read ahead.
    EXPECT_EQ(t.host.keys.size(), c.keys_left);
  }
}

TEST(RunRoleMenu, DrawsEveryItemAndTheHighlightAfterEachKey) {
  TestMachine t;
  Machine& m = t.machine;
  m.screen().SetColors(7, 0);
  m.screen().Clear();
  t.host.keys = {ExtendedKey(scan::kDown), "\x1b"};
  // The highlight is drawn on the screen itself: after Down, Courier is
  // back in its fire colours and Inet Courier is green.
  EXPECT_EQ(RunRoleMenu(m), std::nullopt);
  const char* items[] = {".Courier.", ".Inet Courier.", ".Distro Site.", ".Coder.",
                         ".Ansi.",    ".Other.",        ".Quit."};
  for (int i = 0; i < 7; ++i) {
    std::string text;
    // The last column is 3 plus the length: .Courier. has 9 characters and fills columns 4 to 12.
    ReadScreenText(m, text, 4, 8 + 2 * i, 3 + static_cast<float>(std::string(items[i]).size()));
    EXPECT_EQ(text, items[i]);
  }
  const std::vector<int> courier = {8, 15, 14, 12, 4, 8, 8, 8, 8};
  for (int c = 0; c < 9; ++c) EXPECT_EQ(m.screen().at(8, 4 + c).attr, courier[c]) << c;
  const std::vector<int> inet = {15, 10, 2, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
  for (int c = 0; c < 17; ++c) EXPECT_EQ(m.screen().at(10, 4 + c).attr, inet[c]) << c;
  // Column 21 keeps the colour of the cleared screen, since the highlight ends at 20.
  EXPECT_EQ(m.screen().at(10, 21).attr, 0x07);
  EXPECT_EQ(m.screen().cursor_row(), 10);
  EXPECT_EQ(m.screen().cursor_column(), 21);
}

}  // namespace
}  // namespace zyr
