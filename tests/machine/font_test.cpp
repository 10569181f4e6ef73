/*
 * Checks the three bitmap fonts pixel by pixel. Glyph reads a character through BitmapFont::Row
 * into a list of row masks, and both tests work on that list. The first compares chosen characters
 * with literal masks; the second goes through all 256 codes of each font for blanks, ink and cell
 * width.
 */
#include "machine/font.h"

#include <gtest/gtest.h>

#include <vector>

namespace zyr {
namespace {

std::vector<uint16_t> Glyph(const BitmapFont& font, uint8_t ch) {
  std::vector<uint16_t> rows;
  for (int y = 0; y < font.height_px; ++y) rows.push_back(font.Row(ch, y));
  return rows;
}

// Rows as the IBM ROMs hold them, leftmost pixel in the top bit.
TEST(Fonts, GlyphsMatchTheRomsBitForBit) {
  using R = std::vector<uint16_t>;
  struct Case {
    const BitmapFont& font;
    uint8_t ch;
    R rows;
  };
  // The leftmost pixel sits in bit width - 1, so a 9-wide row is the 8-wide one shifted left by
  // one: in 'A', 0xC6 becomes 0x18C. Where the ninth column is carried on, the low bit is set as
  // well, so 219 goes from 0xFF to 0x1FF.
  const Case cases[] = {
      {Font8x8(), 'A', R{0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00}},
      {Font8x8(), 0x01, R{0x7E, 0x81, 0xA5, 0x81, 0xBD, 0x99, 0x81, 0x7E}},
      {Font8x8(), 176, R{0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88}},
      {Font8x8(), 178, R{0xDB, 0x77, 0xDB, 0xEE, 0xDB, 0x77, 0xDB, 0xEE}},
      {Font8x8(), 192, R{0x18, 0x18, 0x18, 0x18, 0x1F, 0x00, 0x00, 0x00}},
      {Font8x8(), 219, R(8, 0xFF)},
      {Font8x16(), 'A',
       R{0, 0, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0, 0, 0, 0}},
      {Font8x16(), 176,
       R{0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11,
         0x44}},
      {Font8x16(), 219, R(16, 0xFF)},
      // The ninth column: blank for letters and shades, carried on for the
      // line-drawing characters C0h-DFh.
      {Font9x16(), 'A',
       R{0, 0, 0x20, 0x70, 0xD8, 0x18C, 0x18C, 0x1FC, 0x18C, 0x18C, 0x18C, 0x18C, 0, 0, 0, 0}},
      {Font9x16(), 176,
       R{0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22,
         0x88}},
      {Font9x16(), 196, R{0, 0, 0, 0, 0, 0, 0, 0x1FF, 0, 0, 0, 0, 0, 0, 0, 0}},
      {Font9x16(), 219, R(16, 0x1FF)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Glyph(c.font, c.ch), c.rows)
        << c.font.width_px << "x" << c.font.height_px << " glyph " << int{c.ch};
  }
}

TEST(Fonts, AllThreeHaveTheirCellSizeAndBlanksWhereThePcHasThem) {
  struct Size {
    const BitmapFont& font;
    int width, height;
  };
  for (const Size& s : {Size{Font8x8(), 8, 8}, Size{Font8x16(), 8, 16}, Size{Font9x16(), 9, 16}}) {
    EXPECT_EQ(s.font.width_px, s.width);
    EXPECT_EQ(s.font.height_px, s.height);
    for (const uint8_t blank : {0x00, 0x20, 0xFF}) {
      EXPECT_EQ(Glyph(s.font, blank), std::vector<uint16_t>(s.height, 0)) << int{blank};
    }
    // Every other glyph has ink, and none reaches past its cell.
    for (int ch = 1; ch < 255; ++ch) {
      // Codes 0 and 255 lie outside the loop's bounds, so the space is the one blank left to skip.
      if (ch == 0x20) continue;
      uint16_t ink = 0;
      for (const uint16_t row : Glyph(s.font, static_cast<uint8_t>(ch))) ink |= row;
      EXPECT_NE(ink, 0) << "glyph " << ch;
      // A cell uses bits 0 to width - 1, so a nonzero result means a stray pixel: 0x18C passes at
      // width 9 but would leave 1 at width 8.
      EXPECT_EQ(ink >> s.width, 0) << "glyph " << ch;
    }
  }
}

}  // namespace
}  // namespace zyr
