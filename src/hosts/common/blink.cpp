/*
 * Searches the screen's cells for a blinking one, stopping at the first.
 */
#include "hosts/common/blink.h"

#include <algorithm>

#include "machine/text_screen.h"

namespace zyr {

bool AnyBlinking(const TextScreen& screen) {
  // With blinking off, a set bit 7 must not count.
  if (!screen.blinking()) return false;
  const auto& cells = screen.cells();
  return std::any_of(cells.begin(), cells.end(),
                     [](const Cell& c) { return (c.attr & 0x80) != 0; });
}

}  // namespace zyr
