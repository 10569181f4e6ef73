// The PC's 80x25 colour text screen with the console's rules for printing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "machine/wrap_cursor.h"

namespace zyr {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;  // background * 16 + foreground, bit 7 blink
  bool operator==(const Cell&) const = default;
};

// Rows and columns count from 1 in every interface. Rows 1-24 scroll,
// row 25 never does.
class TextScreen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  static constexpr int kScrollRows = 24;

  TextScreen();

  // Every cell a blank in the current colours; cursor to row 1, column 1.
  void Clear();

  // Foreground 0-15 and background 0-15; either may be left out. What the
  // console prints and clears itself uses the background mod 8.
  void SetColors(std::optional<int> foreground, std::optional<int> background) {
    if (foreground) foreground_ = *foreground & 15;
    if (background) background_ = *background & 15;
  }
  int foreground() const { return foreground_; }
  int background() const { return background_; }
  // The VGA's blink bit, set at start: bit 7 of an attribute makes the
  // character blink. Cleared (as art viewers did through the BIOS) it gives
  // the eight bright backgrounds instead, the "iCE colours".
  void SetBlinking(bool on) { blinking_ = on; }
  bool blinking() const { return blinking_; }
  // The background a cell shows: bits 4-6 of its attribute, or 4-7
  // without blinking.
  int ShownBackground(uint8_t attr) const { return blinking_ ? (attr >> 4) & 7 : attr >> 4; }

  // The attribute of what the console prints: no blink bit.
  uint8_t ConsoleAttribute() const;

  // To (row, column); either may be left out. Outside the screen is a
  // failure. A move cancels the wait past the row's end.
  void MoveCursor(std::optional<int> row, std::optional<int> column);
  int cursor_row() const { return cursor_.row(); }
  // The column the next character goes to; 81 while the cursor waits past
  // the end of a full row.
  int cursor_column() const { return cursor_.column(); }

  // Prints one byte as its glyph at the cursor in the current colours. After
  // column 80 the cursor waits past the row's end: the next character first
  // moves it as a line end does, unless a line end or a move comes first.
  void PrintChar(uint8_t ch);
  void PrintText(std::string_view text);

  // Cursor to column 1 of the next row; a line end on row 24 or 25 scrolls
  // rows 1-24 up by one, blanks row 24 and leaves the cursor on row 24.
  void LineEnd();

  // Cell access; rows 1-25 and columns 1-80 only, anything else is a failure.
  Cell ReadCell(int row, int column) const;
  void WriteCell(int row, int column, std::optional<uint8_t> ch, std::optional<uint8_t> attr);

  // Direct access by cell index 0-1999 for renderers and hosts; no checks.
  const std::array<Cell, kRows * kColumns>& cells() const {
    Unroll();
    return cells_;
  }
  std::array<Cell, kRows * kColumns>& cells() {
    Unroll();
    return cells_;
  }
  Cell& at(int row, int column) { return cells_[Index(row, column)]; }
  const Cell& at(int row, int column) const { return cells_[Index(row, column)]; }

  // For a renderer that scrolls all 25 rows: the 80 cells of row `row`
  // (0-24), side by side, valid until the next call of another member.
  Cell* RowCells(int row) { return cells_.data() + PhysicalRow(row) * kColumns; }
  // The same ring by cell index 0-1999 in screen order: row * 80 + column.
  Cell& RingCell(int index) {
    const int p = index + top_ * kColumns;
    return cells_[static_cast<size_t>(p >= kRows * kColumns ? p - kRows * kColumns : p)];
  }
  // Rows 2-25 move up to rows 1-24 and row 25 becomes `fill`; the cursor and
  // colours stay. The rows are a ring, so this moves no cells: the next use
  // of cells() puts them back in order, once.
  void ScrollAllRows(Cell fill);
  // While set, ScrollAllRows first appends the row it drops to `rows`, up
  // to `max_rows` rows in all; past that the rows are dropped as before.
  // For a viewer that keeps the rows of a tall picture.
  void KeepScrolledRows(std::vector<Cell>* rows, size_t max_rows) {
    kept_rows_ = rows;
    max_kept_cells_ = max_rows * kColumns;
  }

 private:
  void ScrollUp();
  int PhysicalRow(int row) const {
    const int p = row + top_;
    return p >= kRows ? p - kRows : p;
  }
  size_t Index(int row, int column) const {
    return static_cast<size_t>(PhysicalRow(row - 1) * kColumns + (column - 1));
  }
  // Puts row 1 back at the start of the cells.
  void Unroll() const {
    if (top_ != 0) Rotate();
  }
  void Rotate() const;

  // The rows of the screen as a ring that starts at row `top_` of the
  // array; only the full-screen scroll turns it.
  mutable std::array<Cell, kRows * kColumns> cells_{};
  mutable int top_ = 0;
  std::vector<Cell>* kept_rows_ = nullptr;
  size_t max_kept_cells_ = 0;
  WrapCursor<kRows, kColumns, kScrollRows> cursor_;
  int foreground_ = 7;
  int background_ = 0;
  bool blinking_ = true;
};

}  // namespace zyr
