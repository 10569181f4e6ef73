/*
 * Turns the emulated VGA's pixels and text cells into RGB images. RenderTextScreen passes its
 * cells to RenderCells, which draws them one by one with PaintCell; ScaleNearest enlarges a
 * finished image.
 */
#include "render/image.h"

#include <algorithm>

namespace zyr {

RgbImage RenderFramebuffer(const Vga& vga) {
  // Looks up 256 colours once instead of one for each of the 64,000 pixels.
  std::array<Rgb, 256> colours;
  for (int i = 0; i < 256; ++i) colours[i] = vga.DisplayColour(static_cast<uint8_t>(i));
  RgbImage image(Vga::kWidth, Vga::kHeight);
  std::transform(vga.pixels().begin(), vga.pixels().end(), image.pixels.begin(),
                 [&](uint8_t index) { return colours[index]; });
  return image;
}

// Nothing is clipped, so the cell must lie inside the image.
void PaintCell(RgbImage& image, int column, int row, const BitmapFont& font, uint8_t ch, Rgb fg,
               Rgb bg) {
  for (int y = 0; y < font.height_px; ++y) {
    const uint16_t bits = font.Row(ch, y);
    Rgb* out = &image.at(column * font.width_px, row * font.height_px + y);
    for (int x = 0; x < font.width_px; ++x) {
      // The leftmost pixel is the highest bit: at width 9, x = 0 tests bit 8.
      out[x] = ((bits >> (font.width_px - 1 - x)) & 1) != 0 ? fg : bg;
    }
  }
}

RgbImage RenderCells(std::span<const Cell> cells, int columns, const BitmapFont& font,
                     bool blinking) {
  const int background_mask = blinking ? 7 : 15;
  // Cells of an incomplete last row are dropped: 170 cells at 80 columns give 2 rows.
  const int rows = columns > 0 ? static_cast<int>(cells.size()) / columns : 0;
  RgbImage image(columns * font.width_px, rows * font.height_px);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const Cell& cell = cells[static_cast<size_t>(row * columns + column)];
      // Attribute 0x9E gives foreground 14 over background 1 when blinking, over 9 otherwise.
      PaintCell(image, column, row, font, cell.ch, kTextColors[cell.attr & 15],
                kTextColors[(cell.attr >> 4) & background_mask]);
    }
  }
  return image;
}

RgbImage RenderTextScreen(const TextScreen& screen, const BitmapFont& font) {
  return RenderCells(screen.cells(), TextScreen::kColumns, font, screen.blinking());
}

RgbImage ScaleNearest(const RgbImage& image, int scale_x, int scale_y) {
  scale_x = std::max(scale_x, 1);
  scale_y = std::max(scale_y, 1);
  RgbImage out(image.width_px * scale_x, image.height_px * scale_y);
  for (int y = 0; y < out.height_px; ++y) {
    // Integer division repeats rows: at scale 2, output rows 0 and 1 both read row 0.
    const Rgb* in = &image.pixels[static_cast<size_t>(y / scale_y) * image.width_px];
    for (int x = 0; x < out.width_px; ++x) out.at(x, y) = in[x / scale_x];
  }
  return out;
}

}  // namespace zyr
