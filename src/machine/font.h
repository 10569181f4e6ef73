// The PC's ROM fonts as bitmaps: 256 glyphs of code page 437 each.
//
// The tables are made at build time from Debian's fonts-pc (The Ultimate
// Oldschool PC Font Pack by VileR, int10h.org, CC BY-SA 4.0).
#pragma once

#include <cstdint>

namespace zyr {

struct BitmapFont {
  int width_px = 0;
  int height_px = 0;
  // 256 glyphs of height_px rows each; in a row, bit (width_px - 1 - x) is
  // pixel column x, so an 8-pixel row reads like the ROM's byte.
  const uint16_t* rows = nullptr;

  uint16_t Row(uint8_t ch, int y) const { return rows[ch * height_px + y]; }
  bool Lit(uint8_t ch, int x, int y) const { return ((Row(ch, y) >> (width_px - 1 - x)) & 1) != 0; }
};

// The CGA's 8x8 font, which the BIOS also uses for text in the 320x200 mode.
const BitmapFont& Font8x8();
// The VGA's 8x16 text-mode font.
const BitmapFont& Font8x16();
// The VGA's text mode in its 9-dot cells (720x400): the line-drawing
// characters C0h-DFh carry on into the ninth column, the others leave it blank.
const BitmapFont& Font9x16();

}  // namespace zyr
