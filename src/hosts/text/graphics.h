// The VGA framebuffer as terminal output: kitty graphics, sixel, or Unicode
// braille where a terminal shows no pictures.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hosts/text/screen_writer.h"
#include "machine/graphics_text.h"
#include "machine/vga.h"

namespace zyr {

// kHalfBlocks: code page 437 half blocks in the sixteen colours, for a
// terminal of plain ANSI (see half_blocks.h).
enum class GraphicsMode { kKitty, kSixel, kBraille, kHalfBlocks };

// kitty: one image under a fixed id and placement, so each frame replaces
// the last. The frame goes as an indexed-colour PNG (zlib inside), scaled
// by the terminal onto `columns` x `rows` cells at the cursor; the cursor
// does not move. The encoder keeps what a frame is built in (the deflate
// stream and the buffers) from frame to frame.
inline constexpr uint32_t kKittyImageId = 0x5A59;  // "ZY"
class KittyEncoder {
 public:
  KittyEncoder();
  ~KittyEncoder();
  KittyEncoder(const KittyEncoder&) = delete;
  KittyEncoder& operator=(const KittyEncoder&) = delete;

  void Encode(const Vga& vga, int columns, int rows, std::string& out);
  // The same frame as zlib-compressed RGB, kitty's other compressed form;
  // kept for the benchmark's comparison.
  void EncodeRgb(const Vga& vga, int columns, int rows, std::string& out);

 private:
  struct Buffers;
  std::unique_ptr<Buffers> buffers_;
};
// Removes the image (leaving the graphics mode, or the program).
std::string KittyDeleteImage();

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
    int64_t band = 0;  // the band these pixels belong to; any other: none yet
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
  // The parameters that define a register as `c`, after its number.
  static void DefineColour(std::string& out, Rgb c);
  // Finds the frame's lit pixels, row by row, and counts their runs.
  void FindLitPixels(const Vga& vga, std::array<int, 256>& runs);
  std::vector<int> source_x_, source_y_;
  // The output columns of source column sx are x_end_[sx] to x_end_[sx + 1].
  std::vector<int> x_end_;
  std::vector<Column> columns_;
  std::vector<int> used_;            // the band's columns with pixels, left to right
  std::vector<uint64_t> used_bits_;  // the same as bits, while the band is built
  int64_t bands_ = 0;                // bands built so far
  std::array<int, 256> register_{};  // the colour register of each palette index
  // The palette last seen, and which of its colours show as black.
  bool palette_valid_ = false;
  std::array<Rgb, 256> palette_{};
  std::array<bool, 256> dark_{};
  // The lit pixels of source row y are lit_x_ / lit_colour_ from
  // lit_start_[y] to lit_start_[y + 1], left to right.
  std::array<int, Vga::kHeight + 1> lit_start_{};
  std::vector<uint16_t> lit_x_;
  std::vector<uint8_t> lit_colour_;
};

// Braille: each cell of the 80x25 screen shows 4x8 pixels as 2x4 dots, a
// dot lit when any pixel of its 2x2 block is, so no lit pixel is lost; the
// cell takes the colour of its brightest pixel, raised so that a dim star
// stays visible. Black cells are blanks. With `text`, the characters drawn
// on the graphics mode's text grid are written as text instead, each over
// the two cells its 8 pixels cover, so that the scroller can be read.
class BrailleEncoder {
 public:
  void Frame(const Vga& vga, ColorMode mode, DisplayGrid& grid, const GraphicsText* text = nullptr);

 private:
  // What braille takes from the palette, worked out again only when the
  // palette or the colour mode changes: finding the nearest of 256 colours
  // for every entry cost more than the frame itself.
  void Update(const Vga& vga, ColorMode mode);
  bool valid_ = false;
  ColorMode mode_ = ColorMode::k16;
  std::array<Rgb, 256> palette_{};
  // The brightness of each palette entry (-1 for black), and the colour a
  // cell shows for it: at least a third of full brightness, on the
  // 256-colour steps so that neighbouring cells share their colour changes.
  std::array<int, 256> brightness_{};
  std::array<TermColor, 256> shown_{};
  TermColor black_ = 0;
};

// Writes the characters drawn on the graphics mode's text grid over a
// picture's cells, each over the two cells its 8 pixels cover, in
// `colours` (by palette index) on `background`.
void OverlayGraphicsText(const GraphicsText& text, const std::array<TermColor, 256>& colours,
                         TermColor background, DisplayGrid& grid);

}  // namespace zyr
