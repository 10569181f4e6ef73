// The console's cursor rules, the same for the text screen and for the text
// grid of the graphics mode.
#pragma once

#include <optional>

#include "machine/failure.h"

namespace zyr {

// Rows and columns from 1. After the last column the cursor waits past the
// row's end: the next character first moves it as a line end does, unless a
// line end or a move comes first. A line end on the last scrolling row or
// below scrolls the scrolling rows and stays on the last of them.
template <int Rows, int Columns, int ScrollRows>
class WrapCursor {
 public:
  int row() const { return row_; }
  // The column the next character goes to; Columns + 1 while waiting.
  int column() const { return pending_wrap_ ? Columns + 1 : column_; }

  void Home() { Move(1, 1); }

  // Outside the grid is a failure.
  void Move(std::optional<int> row, std::optional<int> column) {
    const int r = row.value_or(row_);
    const int c = column.value_or(pending_wrap_ ? Columns : column_);
    if (r < 1 || r > Rows || c < 1 || c > Columns) {
      Fail(FailSite::kCursorMove, "Illegal function call");
    }
    row_ = r;
    column_ = c;
    pending_wrap_ = false;
  }

  // Prints one character through `draw(row, column)`; `scroll_up()` moves the
  // scrolling rows up when a wrap needs it.
  template <typename Draw, typename Scroll>
  void Print(Draw draw, Scroll scroll_up) {
    if (pending_wrap_) LineEnd(scroll_up);
    draw(row_, column_);
    if (column_ == Columns) {
      pending_wrap_ = true;
    } else {
      ++column_;
    }
  }

  template <typename Scroll>
  void LineEnd(Scroll scroll_up) {
    pending_wrap_ = false;
    column_ = 1;
    if (row_ >= ScrollRows) {
      scroll_up();
      row_ = ScrollRows;
    } else {
      ++row_;
    }
  }

 private:
  int row_ = 1;
  int column_ = 1;
  bool pending_wrap_ = false;
};

}  // namespace zyr
