#include "flow/role_menu.h"

#include "flow/read_key.h"
#include "machine/machine.h"
#include "machine/real.h"
#include "tagtext/tagtext.h"

namespace zyr {
namespace {

constexpr float kFirstRow = 8;
constexpr float kLastRow = 20;
constexpr float kRowStep = 2;
constexpr int kItemColumn = 4;
constexpr int kItemForeground = 8;

struct MenuItem {
  float row;
  const char* markup;
  const char* role;  // nullptr for Quit
};

// The Coder row applies for "Programer": the item and its role differ on
// purpose, the file records the role.
constexpr MenuItem kItems[] = {
    {8, ".<fire>Courier.", "Courier"},
    {10, ".<fire>Inet <fire>Courier.", "Inet Courier"},
    {12, ".<fire>Distro <fire>Site.", "Distro Site"},
    {14, ".<fire>Coder.", "Programer"},
    {16, ".<fire>Ansi.", "Ansi Artist"},
    {18, ".<fire>Other.", "Other"},
    {20, ".<fire>Quit.", nullptr},
};

int Whole(float value) { return static_cast<int>(RoundHalfEven(value)); }

}  // namespace

void ReadScreenText(Machine& m, std::string& text, float first_column, float row,
                    float last_column) {
  text.clear();
  for (float column = first_column; column <= last_column; column += 1) {
    text += static_cast<char>(m.screen().ReadCell(Whole(row), Whole(column)).ch);
  }
}

void HighlightRow(Machine& m, float first_column, float row, float last_column, float foreground,
                  float background) {
  std::string text;
  ReadScreenText(m, text, first_column, row, last_column);
  m.screen().SetColors(Whole(foreground), Whole(background));
  m.screen().MoveCursor(Whole(row), Whole(first_column));
  PrintTagged(m, "<gren>" + text);
}

MenuStep MenuKey(float row, int16_t key_code) {
  MenuStep step;
  step.row = row;
  switch (key_code) {
    case keycode::kUp:
      step.row = row == kFirstRow ? kLastRow : row - kRowStep;
      break;
    case keycode::kDown:
      step.row = row == kLastRow ? kFirstRow : row + kRowStep;
      break;
    case keycode::kEsc:
      step.quit_requested = true;
      break;
    case keycode::kEnter:
      if (row == kLastRow) {
        step.quit_requested = true;
      } else {
        step.chosen = true;
      }
      break;
    default:
      break;
  }
  return step;
}

std::optional<std::string> RoleOfRow(float row) {
  for (const MenuItem& item : kItems) {
    if (item.row == row && item.role != nullptr) return std::string(item.role);
  }
  return std::nullopt;
}

std::optional<std::string> RunRoleMenu(Machine& m) {
  float row = kFirstRow;
  bool quit_requested = false;
  for (;;) {
    // A quit is acted on here, before anything is drawn again.
    if (quit_requested) return std::nullopt;
    // The whole menu in its normal colours after every key; the highlight
    // has no state of its own and is read back from the screen.
    m.screen().SetColors(kItemForeground, std::nullopt);
    for (const MenuItem& item : kItems) {
      m.screen().MoveCursor(Whole(item.row), kItemColumn);
      PrintTagged(m, item.markup);
    }
    HighlightRow(m, 4, row, 20, 15, 0);
    const MenuStep step = MenuKey(row, ReadKey(m));
    if (step.chosen) return RoleOfRow(step.row);
    row = step.row;
    quit_requested = step.quit_requested;
  }
}

}  // namespace zyr
