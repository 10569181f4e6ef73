// Whether two renderers drew the same: cells, console, bells and every
// piece of the renderer's state.
#pragma once

#include <gtest/gtest.h>

#include "ansi/renderer.h"
#include "support/test_host.h"

namespace zyr::testing {

// The checks are EXPECTs, so one call reports all the differences it finds instead of stopping at
// the first. Each machine has to be passed with the renderer that draws on it. Two renderers can
// show equal cells while one is halfway through an escape sequence, and the next byte would then
// draw differently, so their state is compared too.
inline void ExpectSameDrawing(const TestMachine& ta, const AnsiRenderer& a, const TestMachine& tb,
                              const AnsiRenderer& b) {
  const TextScreen& sa = ta.machine.screen();
  const TextScreen& sb = tb.machine.screen();
  EXPECT_EQ(sa.cells(), sb.cells());
  EXPECT_EQ(sa.cursor_row(), sb.cursor_row());
  EXPECT_EQ(sa.cursor_column(), sb.cursor_column());
  EXPECT_EQ(sa.foreground(), sb.foreground());
  EXPECT_EQ(sa.background(), sb.background());
  EXPECT_EQ(ta.host.bells, tb.host.bells);
  EXPECT_EQ(a.cursor, b.cursor);
  EXPECT_EQ(a.saved_cursor, b.saved_cursor);
  EXPECT_EQ(a.foreground, b.foreground);
  EXPECT_EQ(a.background, b.background);
  EXPECT_EQ(a.in_sequence, b.in_sequence);
  EXPECT_EQ(a.quoted, b.quoted);
  EXPECT_EQ(a.pending(), b.pending());
  EXPECT_EQ(a.exact_foreground, b.exact_foreground);
  EXPECT_EQ(a.exact_background, b.exact_background);
}

}  // namespace zyr::testing
