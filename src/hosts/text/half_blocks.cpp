#include "hosts/text/half_blocks.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "hosts/text/graphics.h"
#include "machine/vga.h"

namespace zyr {
namespace {

constexpr char32_t kUpperHalf = U'\u2580';
constexpr char32_t kLowerHalf = U'\u2584';
constexpr char32_t kFullBlock = U'\u2588';
constexpr int kBlock = 4;  // pixels a side
constexpr int kWidth = Vga::kWidth;
static_assert(kScreenColumns * kBlock == kWidth && kScreenRows * 2 * kBlock == Vga::kHeight);

// The cell of a top and a bottom block, each a colour or -1 when dark.
DisplayCell CellOf(int top, int bottom, bool bright_backgrounds) {
  if (top < 0 && bottom < 0) return DisplayCell{' ', 0, 0};
  if (bottom < 0 || top == bottom) {
    return DisplayCell{top == bottom ? kFullBlock : kUpperHalf, static_cast<TermColor>(top), 0};
  }
  if (top < 0) return DisplayCell{kLowerHalf, static_cast<TermColor>(bottom), 0};
  if (bright_backgrounds || bottom < 8) {
    return DisplayCell{kUpperHalf, static_cast<TermColor>(top), static_cast<TermColor>(bottom)};
  }
  if (top < 8) {
    return DisplayCell{kLowerHalf, static_cast<TermColor>(bottom), static_cast<TermColor>(top)};
  }
  // Both bright: the lower one's dim twin behind, never black, so that it
  // still shows.
  const int dim = (bottom & 7) == 0 ? 7 : bottom & 7;
  return DisplayCell{kUpperHalf, static_cast<TermColor>(top), static_cast<TermColor>(dim)};
}

}  // namespace

void HalfBlockEncoder::Update(const Vga& vga) {
  if (valid_ && palette_ == vga.palette()) return;
  valid_ = true;
  palette_ = vga.palette();
  // The nearest of the sixteen, and for a colour so dim that this is
  // black, the nearest to it raised to a third of full brightness, so that
  // a faint star still shows.
  for (int i = 0; i < 256; ++i) {
    const Rgb c = vga.DisplayColour(static_cast<uint8_t>(i));
    brightness_[i] = c == Rgb{} ? -1 : c.r * 3 + c.g * 6 + c.b;
    shown_[i] = Nearest16(c);
    if (shown_[i] == 0) {
      auto raise = [](uint8_t v) { return static_cast<uint8_t>(0x55 + v * (0xFF - 0x55) / 0xFF); };
      shown_[i] = Nearest16(Rgb{raise(c.r), raise(c.g), raise(c.b)});
    }
    if (shown_[i] == 0) shown_[i] = 8;
    // Text in black shows in the default grey.
    text_colours_[i] = static_cast<TermColor>(brightness_[i] < 0 ? 7 : shown_[i]);
  }
}

void HalfBlockEncoder::Frame(const Vga& vga, bool bright_backgrounds, DisplayGrid& grid,
                             const GraphicsText* text) {
  Update(vga);
  const auto& pixels = vga.pixels();
  // The colour of block (bx, by) of the 80x50, or -1 when it is dark: that
  // of its brightest pixel, the first of them in reading order.
  const bool zero_is_dark = brightness_[0] < 0;
  auto block = [&](int bx, int by) {
    int best = -1, colour = -1;
    for (int py = 0; py < kBlock; ++py) {
      const uint8_t* line = pixels.data() + (by * kBlock + py) * kWidth + bx * kBlock;
      if (zero_is_dark) {
        uint32_t four;
        std::memcpy(&four, line, sizeof four);
        if (four == 0) continue;  // a star lights one line of its block
      }
      for (int px = 0; px < kBlock; ++px) {
        if (brightness_[line[px]] > best) {
          best = brightness_[line[px]];
          colour = shown_[line[px]];
        }
      }
    }
    return colour;
  };
  // A starfield is nearly all colour 0. Where that is black, a block whose
  // sixteen pixels are all 0 is dark, and the four lines of a row of
  // blocks are first read straight through, eight pixels at a time, to
  // find the blocks that hold anything else.
  std::array<std::array<uint32_t, kScreenColumns>, 2> lit{};  // per block, any pixel not 0
  for (int row = 0; row < kScreenRows; ++row) {
    for (int half = 0; half < 2; ++half) {
      auto& any = lit[static_cast<size_t>(half)];
      if (!zero_is_dark) {
        any.fill(1);
        continue;
      }
      std::array<uint64_t, kScreenColumns / 2> eights{};
      for (int py = 0; py < kBlock; ++py) {
        const uint8_t* line = pixels.data() + ((row * 2 + half) * kBlock + py) * kWidth;
        for (size_t k = 0; k < eights.size(); ++k) {
          uint64_t eight;
          std::memcpy(&eight, line + k * 8, sizeof eight);
          eights[k] |= eight;
        }
      }
      std::memcpy(any.data(), eights.data(), sizeof any);
    }
    DisplayCell* const cells = grid.data() + row * kScreenColumns;
    for (int column = 0; column < kScreenColumns; ++column) {
      const size_t c = static_cast<size_t>(column);
      const int top = lit[0][c] != 0 ? block(column, row * 2) : -1;
      const int bottom = lit[1][c] != 0 ? block(column, row * 2 + 1) : -1;
      cells[column] = CellOf(top, bottom, bright_backgrounds);
    }
  }
  if (text != nullptr) OverlayGraphicsText(*text, text_colours_, 0, grid);
}

}  // namespace zyr
