/*
 * Stores the text screen's cells and scrolls them in two ways. Printing hands each byte to the
 * cursor, which calls back to store a cell or to scroll rows 1-24 by copying. The full-screen
 * scroll turns a ring instead: it refills one row and advances top_, the array row holding screen
 * row 1. Code that walks the array in screen order must unroll the ring first.
 */
#include "machine/text_screen.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "machine/failure.h"

namespace zyr {

namespace {

// `count` cells of `cell` from `to`, four at a time: a cell is two bytes,
// which a plain fill would store one cell at a time.
void FillCells(Cell* to, size_t count, Cell cell) {
  uint16_t pair;
  static_assert(sizeof(Cell) == sizeof pair);
  std::memcpy(&pair, &cell, sizeof pair);
  // Repeats the 16 bits in each quarter: 0x0720 becomes 0x0720072007200720.
  const uint64_t four = pair * uint64_t{0x0001000100010001};
  const size_t whole = count / 4 * 4;
  for (size_t k = 0; k < whole; k += 4) std::memcpy(static_cast<void*>(to + k), &four, sizeof four);
  for (size_t k = whole; k < count; ++k) to[k] = cell;
}

}  // namespace

TextScreen::TextScreen() { Clear(); }

uint8_t TextScreen::ConsoleAttribute() const {
  // Background 12 with foreground 15 gives 4 * 16 + 15 = 79, so bit 7 stays clear.
  return static_cast<uint8_t>((background_ % 8) * 16 + foreground_);
}

void TextScreen::Clear() {
  const Cell blank{' ', ConsoleAttribute()};
  FillCells(cells_.data(), cells_.size(), blank);
  top_ = 0;
  cursor_.Home();
}

void TextScreen::MoveCursor(std::optional<int> row, std::optional<int> column) {
  cursor_.Move(row, column);
}

void TextScreen::PrintChar(uint8_t ch) {
  cursor_.Print(
      [&](int row, int column) {
        at(row, column) = Cell{ch, ConsoleAttribute()};
      },
      [this] { ScrollUp(); });
}

void TextScreen::PrintText(std::string_view text) {
  for (const char c : text) PrintChar(static_cast<uint8_t>(c));
}

void TextScreen::LineEnd() {
  cursor_.LineEnd([this] { ScrollUp(); });
}

void TextScreen::ScrollAllRows(Cell fill) {
  Cell* const row = cells_.data() + top_ * kColumns;
  if (kept_rows_ != nullptr && kept_rows_->size() < max_kept_cells_) {
    kept_rows_->insert(kept_rows_->end(), row, row + kColumns);
  }
  // This storage becomes row 25 once top_ advances, so the old row has to be saved before the
  // fill.
  FillCells(row, kColumns, fill);
  top_ = top_ + 1 == kRows ? 0 : top_ + 1;
}

void TextScreen::Rotate() const {
  std::rotate(cells_.begin(), cells_.begin() + top_ * kColumns, cells_.end());
  top_ = 0;
}

void TextScreen::ScrollUp() {
  // The copy below needs row 1 at the start of the array.
  Unroll();
  // Rows 2-24 land on rows 1-23; the overlap is harmless because the copy runs forward to a lower
  // address.
  std::copy(cells_.begin() + kColumns, cells_.begin() + kScrollRows * kColumns, cells_.begin());
  const Cell blank{' ', ConsoleAttribute()};
  FillCells(cells_.data() + (kScrollRows - 1) * kColumns, kColumns, blank);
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
