// The VGA framebuffer for a BBS terminal: code page 437 half blocks, each
// cell of the 80x25 screen two blocks of 4x4 pixels one above the other
// (80x50 blocks in all), in the sixteen colours.
#pragma once

#include <array>

#include "hosts/text/screen_writer.h"
#include "machine/graphics_text.h"
#include "machine/vga.h"

namespace zyr {

// A block is lit when any of its pixels is, in the colour of its brightest
// pixel raised so that a dim star stays visible; no lit pixel is lost.
// Unless the terminal shows bright backgrounds (`bright_backgrounds`), a
// cell's background is never a bright colour, which plain ANSI could only
// give as blinking. With `text`, the characters drawn on the graphics
// mode's text grid are written as text, each over the two cells its 8
// pixels cover, so that the scroller can be read.
class HalfBlockEncoder {
 public:
  void Frame(const Vga& vga, bool bright_backgrounds, DisplayGrid& grid,
             const GraphicsText* text = nullptr);

 private:
  // What the blocks take from the palette, worked out again only when it
  // changes.
  void Update(const Vga& vga);
  bool valid_ = false;
  std::array<Rgb, 256> palette_{};
  // The brightness of each palette entry (-1: black), the colour a block
  // shows for it, and the colour of text drawn in it.
  std::array<int, 256> brightness_{};
  std::array<int, 256> shown_{};
  std::array<TermColor, 256> text_colours_{};
};

}  // namespace zyr
