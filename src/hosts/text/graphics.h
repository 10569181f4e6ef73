// The VGA framebuffer as terminal output: kitty graphics, sixel, or Unicode
// braille where a terminal shows no pictures.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hosts/text/screen_writer.h"
#include "machine/graphics_text.h"

namespace zyr {

class Vga;

enum class GraphicsMode { kKitty, kSixel, kBraille };

// kitty: one image under a fixed id and placement, so each frame replaces
// the last. The frame goes as an indexed-colour PNG (zlib inside), scaled
// by the terminal onto `columns` x `rows` cells at the cursor; the cursor
// does not move.
inline constexpr uint32_t kKittyImageId = 0x5A59;  // "ZY"
void EncodeKittyFrame(const Vga& vga, int columns, int rows, std::string& out);
// Removes the image (leaving the graphics mode, or the program).
std::string KittyDeleteImage();
// The same frame as zlib-compressed RGB, kitty's other compressed form;
// kept for the benchmark's comparison.
void EncodeKittyRgbFrame(const Vga& vga, int columns, int rows, std::string& out);

// sixel: the palette's colours as colour registers, unchanged (the
// registers numbered by use, the busiest first), each pixel scaled to
// `width_px` x `height_px` by nearest neighbour. Pixels of a black colour
// are left to the background fill.
class SixelEncoder {
 public:
  void Encode(const Vga& vga, int width_px, int height_px, std::string& out);

 private:
  // The pixels of one column of a band: up to six colours, each with the
  // rows it covers.
  struct Column {
    int count = 0;
    uint8_t colour[6];
    uint8_t bits[6];
    void Take(int i) {
      --count;
      colour[i] = colour[count];
      bits[i] = bits[count];
    }
  };
  static void Repeat(std::string& out, int count, char ch);
  std::vector<int> source_x_, source_y_;
  std::vector<Column> columns_;
  std::vector<int> used_;            // the band's columns with pixels, left to right
  std::array<int, 256> register_{};  // the colour register of each palette index
};

// Braille: each cell of the 80x25 screen shows 4x8 pixels as 2x4 dots, a
// dot lit when any pixel of its 2x2 block is, so no lit pixel is lost; the
// cell takes the colour of its brightest pixel, raised so that a dim star
// stays visible. Black cells are blanks. With `text`, the characters drawn
// on the graphics mode's text grid are written as text instead, each over
// the two cells its 8 pixels cover, so that the scroller can be read.
void BrailleFrame(const Vga& vga, ColorMode mode, DisplayGrid& grid,
                  const GraphicsText* text = nullptr);

}  // namespace zyr
