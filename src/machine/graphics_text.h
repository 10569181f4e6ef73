// Text in the 320x200 256-colour mode, as the BIOS draws it: a grid of
// 40 columns by 25 rows of 8x8 cells over the framebuffer, with a cursor of
// its own. Every character is drawn as a whole cell, the glyph in the text
// colour and the rest of the cell in colour 0.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "machine/vga.h"
#include "machine/wrap_cursor.h"

namespace zyr {

// Rows and columns count from 1, and follow the console's rules: after
// column 40 the cursor waits past the row's end, and rows 1-24 scroll.
class GraphicsText {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 40;
  static constexpr int kScrollRows = 24;
  static constexpr int kCellPx = 8;
  static constexpr uint8_t kDefaultColour = 15;

  explicit GraphicsText(Vga& vga) : vga_(vga) {}

  // As the mode is entered: cursor at row 1, column 1, colour 15.
  void Reset();

  void SetColour(uint8_t colour) { colour_ = colour; }
  uint8_t colour() const { return colour_; }

  // To (row, column); either may be left out. Outside the grid is a failure.
  void MoveCursor(std::optional<int> row, std::optional<int> column);
  int cursor_row() const { return cursor_.row(); }
  // 41 while the cursor waits past the end of a full row.
  int cursor_column() const { return cursor_.column(); }

  void PrintChar(uint8_t ch);
  void PrintText(std::string_view text);
  // Cursor to column 1 of the next row; on row 24 or 25 the pixels of rows
  // 1-24 move up by one cell row, row 24 becomes colour 0 and the cursor
  // stays on row 24.
  void LineEnd();

  // Draws one cell whole; no cursor involved. Rows 1-25, columns 1-40.
  void DrawCell(int row, int column, uint8_t ch, uint8_t colour);

  // What was last drawn into each cell, for a front end that shows the
  // framebuffer too coarsely to read the glyphs and writes the text instead.
  // Character 0 where nothing was drawn since the mode was entered.
  struct TextCell {
    uint8_t ch = 0;
    uint8_t colour = 0;
  };
  const TextCell& cell(int row, int column) const {
    return cells_[(row - 1) * kColumns + (column - 1)];
  }

 private:
  void ScrollUp();

  Vga& vga_;
  WrapCursor<kRows, kColumns, kScrollRows> cursor_;
  uint8_t colour_ = kDefaultColour;
  std::array<TextCell, kRows * kColumns> cells_{};
};

}  // namespace zyr
