/*
 * Keeps two records of the same text in step: the pixels in the framebuffer, and a character with
 * its colour for each cell. Printing goes through the cursor, which is handed callbacks to draw at
 * its position and to scroll. Reset renews the cursor, cells and colour but leaves the pixels as
 * they are.
 */
#include "machine/graphics_text.h"

#include <algorithm>
#include <cstring>

#include "machine/failure.h"
#include "machine/font.h"

namespace zyr {

void GraphicsText::Reset() {
  cursor_.Home();
  cells_.fill(TextCell{});
  colour_ = kDefaultColour;
}

void GraphicsText::MoveCursor(std::optional<int> row, std::optional<int> column) {
  cursor_.Move(row, column);
}

void GraphicsText::DrawCell(int row, int column, uint8_t ch, uint8_t colour) {
  // No range check here: row 25, column 40 gives index 24 * 40 + 39 = 999, the last cell.
  cells_[(row - 1) * kColumns + (column - 1)] = TextCell{ch, colour};
  const BitmapFont& font = Font8x8();
  const int left = (column - 1) * kCellPx;
  const int top = (row - 1) * kCellPx;
  // A row of eight pixels at a time, straight into the framebuffer: the
  // scroller redraws a whole row of cells every frame. The cell always lies
  // on the screen.
  auto& pixels = vga_.pixels();
  bool changed = false;
  for (int y = 0; y < kCellPx; ++y) {
    const uint16_t bits = font.Row(ch, y);
    uint8_t line[kCellPx];
    for (int x = 0; x < kCellPx; ++x) {
      line[x] = ((bits >> (kCellPx - 1 - x)) & 1) != 0 ? colour : 0;
    }
    uint8_t* const to = pixels.data() + (top + y) * Vga::kWidth + left;
    // Pixel rows that already match are skipped, so redrawing an identical cell does not reach
    // Touch.
    if (std::memcmp(to, line, kCellPx) != 0) {
      std::memcpy(to, line, kCellPx);
      changed = true;
    }
  }
  if (changed) vga_.Touch();
}

void GraphicsText::PrintChar(uint8_t ch) {
  cursor_.Print([&](int row, int column) { DrawCell(row, column, ch, colour_); },
                [this] { ScrollUp(); });
}

void GraphicsText::PrintText(std::string_view text) {
  for (const char c : text) PrintChar(static_cast<uint8_t>(c));
}

void GraphicsText::LineEnd() {
  cursor_.LineEnd([this] { ScrollUp(); });
}

void GraphicsText::ScrollUp() {
  auto& pixels = vga_.pixels();
  constexpr int kCellRowBytes = Vga::kWidth * kCellPx;
  constexpr int kAreaBytes = kCellRowBytes * kScrollRows;
  // Source and target overlap, which std::copy allows because the target starts first. At 320 * 8
  // = 2560 bytes per cell row, bytes 2560-61439 move to 0; row 25 stays.
  std::copy(pixels.begin() + kCellRowBytes, pixels.begin() + kAreaBytes, pixels.begin());
  std::fill(pixels.begin() + kAreaBytes - kCellRowBytes, pixels.begin() + kAreaBytes, 0);
  std::copy(cells_.begin() + kColumns, cells_.begin() + kScrollRows * kColumns, cells_.begin());
  std::fill(cells_.begin() + (kScrollRows - 1) * kColumns, cells_.begin() + kScrollRows * kColumns,
            TextCell{});
  vga_.Touch();
}

}  // namespace zyr
