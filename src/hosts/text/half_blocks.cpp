#include "hosts/text/half_blocks.h"

#include <array>

#include "hosts/text/graphics.h"
#include "machine/vga.h"

namespace zyr {
namespace {

constexpr char32_t kUpperHalf = U'\u2580';
constexpr char32_t kLowerHalf = U'\u2584';
constexpr char32_t kFullBlock = U'\u2588';
constexpr int kBlock = 4;  // pixels a side
constexpr int kWidth = 320;

}  // namespace

void HalfBlockFrame(const Vga& vga, bool bright_backgrounds, DisplayGrid& grid,
                    const GraphicsText* text) {
  // The brightness of each palette entry (-1: black) and the colour a
  // block shows for it: the nearest of the sixteen, and for a colour so dim
  // that this is black, the nearest to it raised to a third of full
  // brightness, so that a faint star still shows.
  std::array<int, 256> brightness{};
  std::array<int, 256> shown{};
  for (int i = 0; i < 256; ++i) {
    const Rgb c = vga.DisplayColour(static_cast<uint8_t>(i));
    brightness[i] = c == Rgb{} ? -1 : c.r * 3 + c.g * 6 + c.b;
    shown[i] = Nearest16(c);
    if (shown[i] == 0) {
      auto raise = [](uint8_t v) { return static_cast<uint8_t>(0x55 + v * (0xFF - 0x55) / 0xFF); };
      shown[i] = Nearest16(Rgb{raise(c.r), raise(c.g), raise(c.b)});
    }
    if (shown[i] == 0) shown[i] = 8;
  }
  const auto& pixels = vga.pixels();
  // The colour of block (x, y) of the 80x50, or -1 when it is dark.
  auto block = [&](int bx, int by) {
    int best = -1, colour = -1;
    for (int py = 0; py < kBlock; ++py) {
      const uint8_t* line = pixels.data() + (by * kBlock + py) * kWidth + bx * kBlock;
      for (int px = 0; px < kBlock; ++px) {
        if (brightness[line[px]] > best) {
          best = brightness[line[px]];
          colour = shown[line[px]];
        }
      }
    }
    return colour;
  };
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      const int top = block(column, row * 2);
      const int bottom = block(column, row * 2 + 1);
      DisplayCell& cell = grid[static_cast<size_t>(row * kScreenColumns + column)];
      if (top < 0 && bottom < 0) {
        cell = DisplayCell{' ', 0, 0};
      } else if (bottom < 0 || top == bottom) {
        cell = DisplayCell{top == bottom ? kFullBlock : kUpperHalf, static_cast<TermColor>(top), 0};
      } else if (top < 0) {
        cell = DisplayCell{kLowerHalf, static_cast<TermColor>(bottom), 0};
      } else if (bright_backgrounds || bottom < 8) {
        cell = DisplayCell{kUpperHalf, static_cast<TermColor>(top), static_cast<TermColor>(bottom)};
      } else if (top < 8) {
        cell = DisplayCell{kLowerHalf, static_cast<TermColor>(bottom), static_cast<TermColor>(top)};
      } else {
        // Both bright: the lower one's dim twin behind, never black, so
        // that it still shows.
        const int dim = (bottom & 7) == 0 ? 7 : bottom & 7;
        cell = DisplayCell{kUpperHalf, static_cast<TermColor>(top), static_cast<TermColor>(dim)};
      }
    }
  }
  if (text == nullptr) return;
  // Text in black shows in the default grey.
  std::array<TermColor, 256> colours{};
  for (size_t i = 0; i < colours.size(); ++i) {
    colours[i] = static_cast<TermColor>(brightness[i] < 0 ? 7 : shown[i]);
  }
  OverlayGraphicsText(*text, colours, 0, grid);
}

}  // namespace zyr
