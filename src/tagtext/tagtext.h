// The colour-tag markup in which every menu row, credit line, prompt and
// closing line is written.
//
//   *c *p *l   centre the line, pause for a key, clear the row
//   <name>     paint the next 2, 4 or 6 characters in a colour run
//   ~x         x literally
//   `NN        foreground colour NN
//   @          line end
//   \x         x in light grey, then dark grey
#pragma once

#include <string_view>

namespace zyr {

class Machine;

// The number of characters the markup shows once its tags, colour codes,
// commands and line ends are taken out.
int TaggedLength(std::string_view markup);

// Prints the markup at the console's cursor, switching the foreground as
// it says; the foreground it sets last stays in force afterwards.
void PrintTagged(Machine& machine, std::string_view markup);

}  // namespace zyr
