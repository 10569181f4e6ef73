#include "hosts/window/window_frame.h"

#include <algorithm>
#include <array>

#include "hosts/common/blink.h"
#include "machine/font.h"
#include "machine/machine.h"

namespace zyr {
namespace {

// The text mode's cursor: scan lines 13 and 14 of the 16 of a cell.
constexpr int kCursorFirstLine = 13;
constexpr int kCursorLastLine = 14;
// Where the 640x400 picture of the 320x200 mode begins.
constexpr int kGraphicsLeft = (kFrameWidth - 2 * Vga::kWidth) / 2;

// The text mode as the VGA draws it, straight into the frame's pixels: the
// same font and colours as the pictures of render/image, without a copy.
void ComposeText(const TextScreen& screen, BlinkPhase phase, uint32_t* frame, int pitch) {
  std::array<uint32_t, 16> colours;
  for (size_t i = 0; i < colours.size(); ++i) {
    colours[i] = PackPixel(kTextColors[i].r, kTextColors[i].g, kTextColors[i].b);
  }
  const BitmapFont& font = Font9x16();
  const auto& cells = screen.cells();
  for (int row = 0; row < TextScreen::kRows; ++row) {
    for (int column = 0; column < TextScreen::kColumns; ++column) {
      const Cell cell = cells[static_cast<size_t>(row * TextScreen::kColumns + column)];
      // In the off half a blinking character shows only its background.
      const bool hidden = !phase.characters_on && (cell.attr & 0x80) != 0 && screen.blinking();
      const uint32_t fg = colours[cell.attr & 15];
      const uint32_t bg = colours[screen.ShownBackground(cell.attr)];
      uint32_t* out =
          frame + static_cast<ptrdiff_t>(row * font.height_px) * pitch + column * font.width_px;
      for (int y = 0; y < font.height_px; ++y, out += pitch) {
        const uint16_t bits = hidden ? 0 : font.Row(cell.ch, y);
        for (int x = 0; x < font.width_px; ++x) {
          out[x] = ((bits >> (font.width_px - 1 - x)) & 1) != 0 ? fg : bg;
        }
      }
    }
  }
  if (!phase.cursor_on) return;
  // A cursor waiting past the end of a full row stays under its last cell.
  const int row = screen.cursor_row();
  const int column = std::min(screen.cursor_column(), TextScreen::kColumns);
  const uint32_t colour = colours[screen.at(row, column).attr & 15];
  for (int line = kCursorFirstLine; line <= kCursorLastLine; ++line) {
    uint32_t* out = frame + static_cast<ptrdiff_t>((row - 1) * font.height_px + line) * pitch +
                    (column - 1) * font.width_px;
    std::fill(out, out + font.width_px, colour);
  }
}

void ComposeGraphics(const Vga& vga, uint32_t* frame, int pitch) {
  std::array<uint32_t, 256> colours;
  for (int i = 0; i < 256; ++i) {
    const Rgb c = vga.DisplayColour(static_cast<uint8_t>(i));
    colours[static_cast<size_t>(i)] = PackPixel(c.r, c.g, c.b);
  }
  const uint32_t black = PackPixel(0, 0, 0);
  for (int y = 0; y < Vga::kHeight; ++y) {
    uint32_t* row = frame + static_cast<ptrdiff_t>(2 * y) * pitch;
    std::fill(row, row + kGraphicsLeft, black);
    const uint8_t* in = &vga.pixels()[static_cast<size_t>(y) * Vga::kWidth];
    uint32_t* out = row + kGraphicsLeft;
    for (int x = 0; x < Vga::kWidth; ++x) {
      const uint32_t c = colours[in[x]];
      out[2 * x] = c;
      out[2 * x + 1] = c;
    }
    std::fill(out + 2 * Vga::kWidth, row + kFrameWidth, black);
    std::copy(row, row + kFrameWidth, row + pitch);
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

int FirstScale(int usable_w, int usable_h, bool aspect) {
  // A title bar and borders, which are not known before the window is shown.
  constexpr int kFrameAllowanceW = 16;
  constexpr int kFrameAllowanceH = 64;
  const int frame_h = aspect ? kAspectFrameHeight : kFrameHeight;
  const int across = (usable_w - kFrameAllowanceW) / kFrameWidth;
  const int down = (usable_h - kFrameAllowanceH) / frame_h;
  return std::max(1, std::min(across, down));
}

void ScaleFrame(const uint32_t* frame, const FrameRect& rect, uint32_t* out, int pitch,
                int first_row, int end_row) {
  if (end_row < 0 || end_row > rect.h) end_row = rect.h;
  first_row = std::max(first_row, 0);
  const int across = std::max(1, rect.w / kFrameWidth);
  // The whole-number step: each source row as `whole` rows, `rows` in all.
  const int whole = std::max(1, rect.h / kFrameHeight);
  const int64_t rows = int64_t{kFrameHeight} * whole;
  std::vector<uint32_t> blend(kFrameWidth);
  const uint32_t* last_source = nullptr;
  uint32_t* last_out = nullptr;
  out += static_cast<ptrdiff_t>(first_row) * pitch;
  for (int y = first_row; y < end_row; ++y, out += pitch) {
    // Output row y covers [y * rows, (y + 1) * rows) in units of 1/rect.h
    // of an intermediate row; as rows <= rect.h, it meets at most two.
    const int64_t begin = y * rows;
    const int64_t end = begin + rows;
    const int64_t first = begin / rect.h;
    const int64_t boundary = (first + 1) * rect.h;
    const int source0 = static_cast<int>(std::min<int64_t>(first / whole, kFrameHeight - 1));
    const int source1 = static_cast<int>(std::min<int64_t>((first + 1) / whole, kFrameHeight - 1));
    const uint32_t* source = frame + static_cast<ptrdiff_t>(source0) * kFrameWidth;
    if (end > boundary && source1 != source0) {
      // Shared between two source rows, in 1/256ths.
      const uint32_t w1 = static_cast<uint32_t>(((end - boundary) * 256 + rows / 2) / rows);
      const uint32_t w0 = 256 - w1;
      const uint32_t* next = frame + static_cast<ptrdiff_t>(source1) * kFrameWidth;
      for (int x = 0; x < kFrameWidth; ++x) {
        const uint32_t a = source[x], b = next[x];
        const uint32_t rb = (((a & 0xFF00FFu) * w0 + (b & 0xFF00FFu) * w1) >> 8) & 0xFF00FFu;
        const uint32_t g = (((a & 0x00FF00u) * w0 + (b & 0x00FF00u) * w1) >> 8) & 0x00FF00u;
        blend[static_cast<size_t>(x)] = 0xFF000000u | rb | g;
      }
      source = blend.data();
    } else if (source == last_source) {
      // The same row as the one above: a copy of what was drawn there.
      std::copy(last_out, last_out + rect.w, out);
      continue;
    }
    uint32_t* o = out;
    if (across == 1) {
      std::copy(source, source + kFrameWidth, o);
    } else {
      for (int x = 0; x < kFrameWidth; ++x, o += across) std::fill(o, o + across, source[x]);
    }
    last_source = source == blend.data() ? nullptr : source;
    last_out = out;
  }
}

int64_t NextBlinkChangeUs(int64_t us) {
  // The cursor changes at every half of a half period, the characters
  // with every other of its changes.
  us = std::max<int64_t>(us, 0);
  return (BlinkClock::NextChangeUs(2 * us) + 1) / 2;
}

void ComposeFrame(const Machine& machine, BlinkPhase phase, uint32_t* pixels, int pitch) {
  if (machine.mode() == ScreenMode::kText) {
    ComposeText(machine.screen(), phase, pixels, pitch);
  } else {
    ComposeGraphics(machine.vga(), pixels, pitch);
  }
}

void ComposeFrame(const Machine& machine, BlinkPhase phase, std::vector<uint32_t>& frame) {
  frame.resize(static_cast<size_t>(kFrameWidth) * kFrameHeight);
  ComposeFrame(machine, phase, frame.data(), kFrameWidth);
}

}  // namespace zyr
