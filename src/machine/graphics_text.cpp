#include "machine/graphics_text.h"

#include <algorithm>

#include "machine/failure.h"
#include "machine/font.h"

namespace zyr {

void GraphicsText::Reset() {
  row_ = 1;
  column_ = 1;
  pending_wrap_ = false;
  colour_ = kDefaultColour;
}

void GraphicsText::MoveCursor(std::optional<int> row, std::optional<int> column) {
  const int r = row.value_or(row_);
  const int c = column.value_or(pending_wrap_ ? kColumns : column_);
  if (r < 1 || r > kRows || c < 1 || c > kColumns) {
    Fail(FailSite::kCursorMove, "Illegal function call");
  }
  row_ = r;
  column_ = c;
  pending_wrap_ = false;
}

void GraphicsText::DrawCell(int row, int column, uint8_t ch, uint8_t colour) {
  const BitmapFont& font = Font8x8();
  const int left = (column - 1) * kCellPx;
  const int top = (row - 1) * kCellPx;
  for (int y = 0; y < kCellPx; ++y) {
    const uint16_t bits = font.Row(ch, y);
    for (int x = 0; x < kCellPx; ++x) {
      vga_.SetPixel(left + x, top + y, ((bits >> (kCellPx - 1 - x)) & 1) != 0 ? colour : 0);
    }
  }
}

void GraphicsText::PrintChar(uint8_t ch) {
  if (pending_wrap_) LineEnd();
  DrawCell(row_, column_, ch, colour_);
  if (column_ == kColumns) {
    pending_wrap_ = true;
  } else {
    ++column_;
  }
}

void GraphicsText::PrintText(std::string_view text) {
  for (const char c : text) PrintChar(static_cast<uint8_t>(c));
}

void GraphicsText::LineEnd() {
  pending_wrap_ = false;
  column_ = 1;
  if (row_ >= kScrollRows) {
    ScrollUp();
    row_ = kScrollRows;
  } else {
    ++row_;
  }
}

void GraphicsText::ScrollUp() {
  auto& pixels = vga_.pixels();
  constexpr int kCellRowBytes = Vga::kWidth * kCellPx;
  constexpr int kAreaBytes = kCellRowBytes * kScrollRows;
  std::copy(pixels.begin() + kCellRowBytes, pixels.begin() + kAreaBytes, pixels.begin());
  std::fill(pixels.begin() + kAreaBytes - kCellRowBytes, pixels.begin() + kAreaBytes, 0);
  vga_.Touch();
}

}  // namespace zyr
