/*
 * Draws a grid of text cells with an 8- or 9-pixel-wide font, either as RGB pixels or as the bytes
 * of a PNG. ArtPicturePng goes through RenderArtPicture and EncodePng when exact colours are
 * given; otherwise it fills a buffer with one palette index per pixel itself, and the colours come
 * from kTextColors at the encoding. The loops here take the row count from the number of cells, so
 * cells past the last full row are not drawn.
 */
#include "hosts/script/art_picture.h"

#include <vector>

#ifdef ZYR_WITH_PNG
#include "render/png.h"
#endif

namespace zyr {

namespace {

Rgb FromHex(int32_t colour) {
  return Rgb{static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
             static_cast<uint8_t>(colour)};
}

}  // namespace

RgbImage RenderArtPicture(std::span<const Cell> cells, int columns, int letter_spacing, bool ice,
                          std::span<const int32_t> exact) {
  const BitmapFont& font = letter_spacing == 9 ? Font9x16() : Font8x16();
  // A list that does not hold two colours for every cell, an empty one included, is not used at
  // all: the cells' attributes alone colour the picture.
  if (exact.size() != 2 * cells.size()) return RenderCells(cells, columns, font, !ice);
  const int rows = columns > 0 ? static_cast<int>(cells.size()) / columns : 0;
  // With `ice`, attribute 9Fh gives background 9; without it the top bit is masked off and the
  // background is 1.
  const int background_mask = ice ? 15 : 7;
  RgbImage image(columns * font.width_px, rows * font.height_px);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const size_t at = static_cast<size_t>(row * columns + column);
      const Cell& cell = cells[at];
      const Rgb fg = exact[2 * at] >= 0 ? FromHex(exact[2 * at]) : kTextColors[cell.attr & 15];
      const Rgb bg = exact[2 * at + 1] >= 0 ? FromHex(exact[2 * at + 1])
                                            : kTextColors[(cell.attr >> 4) & background_mask];
      PaintCell(image, column, row, font, cell.ch, fg, bg);
    }
  }
  return image;
}

#ifdef ZYR_WITH_PNG
std::string ArtPicturePng(std::span<const Cell> cells, int columns, int letter_spacing, bool ice,
                          std::span<const int32_t> exact) {
  if (!exact.empty())
    return EncodePng(RenderArtPicture(cells, columns, letter_spacing, ice, exact));
  const BitmapFont& font = letter_spacing == 9 ? Font9x16() : Font8x16();
  const int rows = columns > 0 ? static_cast<int>(cells.size()) / columns : 0;
  const int width = columns * font.width_px;
  const int background_mask = ice ? 15 : 7;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * rows * font.height_px);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const Cell& cell = cells[static_cast<size_t>(row * columns + column)];
      const auto fg = static_cast<uint8_t>(cell.attr & 15);
      const auto bg = static_cast<uint8_t>((cell.attr >> 4) & background_mask);
      for (int y = 0; y < font.height_px; ++y) {
        const uint16_t bits = font.Row(cell.ch, y);
        uint8_t* out = &pixels[static_cast<size_t>(row * font.height_px + y) * width +
                               static_cast<size_t>(column * font.width_px)];
        for (int x = 0; x < font.width_px; ++x) {
          // Bit width_px - 1 of a font row is its leftmost pixel: at 9 pixels wide, x = 0 tests
          // bit 8 and x = 8 tests bit 0.
          out[x] = ((bits >> (font.width_px - 1 - x)) & 1) != 0 ? fg : bg;
        }
      }
    }
  }
  return EncodeIndexedPng(width, rows * font.height_px, pixels, kTextColors);
}
#endif

}  // namespace zyr
