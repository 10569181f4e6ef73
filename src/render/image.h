// Pictures of the emulated screens as plain RGB images, for files, windows
// and pages.
#pragma once

#include <span>
#include <vector>

#include "machine/font.h"
#include "machine/text_screen.h"
#include "machine/vga.h"

namespace zyr {

// 8 bits a channel, rows top to bottom, pixels left to right.
struct RgbImage {
  int width_px = 0;
  int height_px = 0;
  std::vector<Rgb> pixels;

  RgbImage() = default;
  RgbImage(int width, int height)
      : width_px(width), height_px(height), pixels(static_cast<size_t>(width) * height) {}
  Rgb& at(int x, int y) { return pixels[static_cast<size_t>(y) * width_px + x]; }
  const Rgb& at(int x, int y) const { return pixels[static_cast<size_t>(y) * width_px + x]; }
};

// The framebuffer in the colours of the current palette, one image pixel for
// each of its 320x200 pixels.
RgbImage RenderFramebuffer(const Vga& vga);

// Text cells drawn as the VGA's text mode draws them: `columns` cells a row,
// each glyph in its foreground over its background (attribute low and high
// nibble, in the sixteen text colours). A set blink bit shows the character
// steadily over the background of bits 4-6; without `blinking` (iCE colours)
// it makes the background bright.
RgbImage RenderCells(std::span<const Cell> cells, int columns, const BitmapFont& font,
                     bool blinking = true);

// One cell's glyph `ch` in `fg` over `bg`, at cell (column, row) of the
// image, cells being the font's size.
void PaintCell(RgbImage& image, int column, int row, const BitmapFont& font, uint8_t ch, Rgb fg,
               Rgb bg);

// The 80x25 text screen at 720x400 with the 9x16 font, as the VGA shows it;
// with Font8x16() it is 640x400.
RgbImage RenderTextScreen(const TextScreen& screen, const BitmapFont& font = Font9x16());

// Every pixel repeated `scale_x` times across and `scale_y` times down.
RgbImage ScaleNearest(const RgbImage& image, int scale_x, int scale_y);

}  // namespace zyr
