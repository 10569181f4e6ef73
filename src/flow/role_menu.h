// The role menu: seven items drawn over the left of the logo, a highlight
// moved with Up and Down, a role chosen with Enter, Esc to leave.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zyr {

class Machine;

// Sets `text` to the characters shown in `row` from `first_column` to
// `last_column`, both inclusive; empty when the last lies before the first.
// Numbers are rounded to the nearest whole one, halves to even. A cell
// outside the screen ends the run with the error report.
void ReadScreenText(Machine& machine, std::string& text, float first_column, float row,
                    float last_column);

// Reprints the cells of `row` from `first_column` to `last_column` in the
// highlight style: the text read back from the screen behind a "gren" tag,
// in `foreground` on `background`.
void HighlightRow(Machine& machine, float first_column, float row, float last_column,
                  float foreground, float background);

// What one key does to the menu: the highlighted row it leaves, and whether
// it asks to quit or chooses the item of that row.
struct MenuStep {
  float row = 8;
  bool quit_requested = false;
  bool chosen = false;
};
MenuStep MenuKey(float row, int16_t key_code);

// The role of the item on `row`, or nothing for the Quit row.
std::optional<std::string> RoleOfRow(float row);

// Runs the menu on top of whatever the screen shows. Returns the chosen
// role, or nothing when the applicant quits.
std::optional<std::string> RunRoleMenu(Machine& machine);

}  // namespace zyr
