#include "machine/text_screen.h"

#include <algorithm>
#include <string>

#include "machine/failure.h"

namespace zyr {

TextScreen::TextScreen() { Clear(); }

uint8_t TextScreen::ConsoleAttribute() const {
  return static_cast<uint8_t>((background_ % 8) * 16 + foreground_);
}

void TextScreen::Clear() {
  const Cell blank{' ', ConsoleAttribute()};
  cells_.fill(blank);
  row_ = 1;
  column_ = 1;
  pending_wrap_ = false;
}

void TextScreen::MoveCursor(std::optional<int> row, std::optional<int> column) {
  const int r = row.value_or(row_);
  const int c = column.value_or(pending_wrap_ ? kColumns : column_);
  if (r < 1 || r > kRows || c < 1 || c > kColumns) {
    Fail(FailSite::kCursorMove, "Illegal function call");
  }
  row_ = r;
  column_ = c;
  pending_wrap_ = false;
}

void TextScreen::PrintChar(uint8_t ch) {
  if (pending_wrap_) LineEnd();
  at(row_, column_) = Cell{ch, ConsoleAttribute()};
  if (column_ == kColumns) {
    pending_wrap_ = true;
  } else {
    ++column_;
  }
}

void TextScreen::PrintText(std::string_view text) {
  for (const char c : text) PrintChar(static_cast<uint8_t>(c));
}

void TextScreen::LineEnd() {
  pending_wrap_ = false;
  column_ = 1;
  if (row_ >= kScrollRows) {
    ScrollUp();
    row_ = kScrollRows;
  } else {
    ++row_;
  }
}

void TextScreen::ScrollUp() {
  std::copy(cells_.begin() + kColumns, cells_.begin() + kScrollRows * kColumns, cells_.begin());
  const Cell blank{' ', ConsoleAttribute()};
  std::fill(cells_.begin() + (kScrollRows - 1) * kColumns, cells_.begin() + kScrollRows * kColumns,
            blank);
}

Cell TextScreen::ReadCell(int row, int column) const {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) {
    Fail(FailSite::kScreenCell, "Illegal function call");
  }
  return at(row, column);
}

void TextScreen::WriteCell(int row, int column, std::optional<uint8_t> ch,
                           std::optional<uint8_t> attr) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) {
    Fail(FailSite::kScreenCell, "Illegal function call");
  }
  Cell& cell = at(row, column);
  if (ch) cell.ch = *ch;
  if (attr) cell.attr = *attr;
}

}  // namespace zyr
