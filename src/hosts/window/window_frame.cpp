#include "hosts/window/window_frame.h"

#include <algorithm>
#include <array>

#include "hosts/common/blink.h"
#include "machine/font.h"
#include "machine/machine.h"
#include "render/image.h"

namespace zyr {
namespace {

// The text mode's cursor: scan lines 13 and 14 of the 16 of a cell.
constexpr int kCursorFirstLine = 13;
constexpr int kCursorLastLine = 14;
// Where the 640x400 picture of the 320x200 mode begins.
constexpr int kGraphicsLeft = (kFrameWidth - 2 * Vga::kWidth) / 2;

void ComposeText(const TextScreen& screen, BlinkPhase phase, std::vector<uint32_t>& frame) {
  std::array<Cell, TextScreen::kRows* TextScreen::kColumns> cells = screen.cells();
  if (!phase.characters_on) {
    // In the off half a blinking character shows only its background.
    for (Cell& cell : cells) {
      if ((cell.attr & 0x80) != 0) cell.ch = ' ';
    }
  }
  const BitmapFont& font = Font9x16();
  const RgbImage image = RenderCells(cells, TextScreen::kColumns, font);
  std::transform(image.pixels.begin(), image.pixels.end(), frame.begin(),
                 [](const Rgb& c) { return PackPixel(c.r, c.g, c.b); });
  if (!phase.cursor_on) return;
  // A cursor waiting past the end of a full row stays under its last cell.
  const int row = screen.cursor_row();
  const int column = std::min(screen.cursor_column(), TextScreen::kColumns);
  const Rgb fg = kTextColors[screen.at(row, column).attr & 15];
  const uint32_t colour = PackPixel(fg.r, fg.g, fg.b);
  for (int line = kCursorFirstLine; line <= kCursorLastLine; ++line) {
    uint32_t* out = &frame[static_cast<size_t>((row - 1) * font.height_px + line) * kFrameWidth +
                           static_cast<size_t>((column - 1) * font.width_px)];
    std::fill(out, out + font.width_px, colour);
  }
}

void ComposeGraphics(const Vga& vga, std::vector<uint32_t>& frame) {
  std::array<uint32_t, 256> colours;
  for (int i = 0; i < 256; ++i) {
    const Rgb c = vga.DisplayColour(static_cast<uint8_t>(i));
    colours[static_cast<size_t>(i)] = PackPixel(c.r, c.g, c.b);
  }
  const uint32_t black = PackPixel(0, 0, 0);
  for (int y = 0; y < Vga::kHeight; ++y) {
    uint32_t* row = &frame[static_cast<size_t>(2 * y) * kFrameWidth];
    std::fill(row, row + kGraphicsLeft, black);
    const uint8_t* in = &vga.pixels()[static_cast<size_t>(y) * Vga::kWidth];
    uint32_t* out = row + kGraphicsLeft;
    for (int x = 0; x < Vga::kWidth; ++x) {
      const uint32_t c = colours[in[x]];
      out[2 * x] = c;
      out[2 * x + 1] = c;
    }
    std::fill(out + 2 * Vga::kWidth, row + kFrameWidth, black);
    std::copy(row, row + kFrameWidth, row + kFrameWidth);
  }
}

}  // namespace

BlinkPhase BlinkPhaseAt(int64_t us) {
  us = std::max<int64_t>(us, 0);
  return BlinkPhase{BlinkClock::On(us), BlinkClock::On(2 * us)};
}

FrameRect FitFrame(int width, int height, bool aspect) {
  const int frame_h = aspect ? kAspectFrameHeight : kFrameHeight;
  const int scale = std::max(1, std::min(width / kFrameWidth, height / frame_h));
  FrameRect r;
  r.w = kFrameWidth * scale;
  r.h = frame_h * scale;
  r.x = (width - r.w) / 2;
  r.y = (height - r.h) / 2;
  return r;
}

int64_t NextBlinkChangeUs(int64_t us) {
  // The cursor changes at every half of a half period, the characters
  // with every other of its changes.
  us = std::max<int64_t>(us, 0);
  return (BlinkClock::NextChangeUs(2 * us) + 1) / 2;
}

void ComposeFrame(const Machine& machine, BlinkPhase phase, std::vector<uint32_t>& frame) {
  frame.resize(static_cast<size_t>(kFrameWidth) * kFrameHeight);
  if (machine.mode() == ScreenMode::kText) {
    ComposeText(machine.screen(), phase, frame);
  } else {
    ComposeGraphics(machine.vga(), frame);
  }
}

}  // namespace zyr
