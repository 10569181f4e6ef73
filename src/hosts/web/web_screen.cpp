#include <algorithm>
#include <array>

#include "hosts/web/web_host.h"
#include "machine/font.h"
#include "machine/text_screen.h"
#include "machine/vga.h"
#include "render/image.h"

namespace zyr {
namespace {

// The text mode's cursor: scan lines 13 and 14 of the 16 of a cell.
constexpr int kCursorFirstLine = 13;
constexpr int kCursorLastLine = 14;
// Where the 640x400 picture of the 320x200 mode begins.
constexpr int kGraphicsLeft = (kPageWidth - 2 * Vga::kWidth) / 2;

void Put(uint8_t* out, Rgb c) {
  out[0] = c.r;
  out[1] = c.g;
  out[2] = c.b;
  out[3] = 0xFF;
}

}  // namespace

void ComposeText(const TextScreen& screen, bool blink_on, bool cursor_on,
                 std::vector<uint8_t>& rgba) {
  rgba.resize(size_t{kPageWidth} * kPageHeight * 4);
  std::array<Cell, TextScreen::kRows* TextScreen::kColumns> cells = screen.cells();
  if (!blink_on) {
    // In the off half a blinking character shows only its background.
    for (Cell& cell : cells) {
      if ((cell.attr & 0x80) != 0) cell.ch = ' ';
    }
  }
  const BitmapFont& font = Font9x16();
  const RgbImage image = RenderCells(cells, TextScreen::kColumns, font);
  for (size_t i = 0; i < image.pixels.size(); ++i) Put(&rgba[4 * i], image.pixels[i]);
  if (!cursor_on) return;
  // A cursor waiting past the end of a full row stays under its last cell.
  const int row = screen.cursor_row();
  const int column = std::min(screen.cursor_column(), TextScreen::kColumns);
  const Rgb fg = kTextColors[screen.at(row, column).attr & 15];
  for (int line = kCursorFirstLine; line <= kCursorLastLine; ++line) {
    const size_t first = size_t((row - 1) * font.height_px + line) * kPageWidth +
                         size_t((column - 1) * font.width_px);
    for (int x = 0; x < font.width_px; ++x) Put(&rgba[4 * (first + x)], fg);
  }
}

void ComposeGraphics(const Vga& vga, std::vector<uint8_t>& rgba) {
  rgba.assign(size_t{kPageWidth} * kPageHeight * 4, 0);
  std::array<Rgb, 256> colours;
  for (int i = 0; i < 256; ++i) colours[size_t(i)] = vga.DisplayColour(uint8_t(i));
  for (int y = 0; y < kPageHeight; ++y) {
    uint8_t* row = &rgba[size_t(y) * kPageWidth * 4];
    // The black sides keep their alpha too.
    for (int x = 0; x < kPageWidth; ++x) row[4 * x + 3] = 0xFF;
    const uint8_t* in = &vga.pixels()[size_t(y / 2) * Vga::kWidth];
    for (int x = 0; x < 2 * Vga::kWidth; ++x) {
      Put(&row[4 * (kGraphicsLeft + x)], colours[in[x / 2]]);
    }
  }
}

}  // namespace zyr
