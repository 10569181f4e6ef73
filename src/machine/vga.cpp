#include "machine/vga.h"

namespace zyr {
namespace {

std::array<Rgb, 256> MakeDefaultPalette() {
  std::array<Rgb, 256> p{};
  // 0-15: the sixteen EGA colours.
  for (int i = 0; i < 16; ++i) {
    p[i] = Rgb{static_cast<uint8_t>(kTextColors[i].r >> 2),
               static_cast<uint8_t>(kTextColors[i].g >> 2),
               static_cast<uint8_t>(kTextColors[i].b >> 2)};
  }
  // 16-31: a grey ramp.
  constexpr uint8_t kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) p[16 + i] = Rgb{kGreys[i], kGreys[i], kGreys[i]};
  // 32-247: nine rings of 24 hues (blue, magenta, red, yellow, green, cyan
  // and back), at three intensities and three saturations each. Each ring
  // is given by the five channel levels it steps through.
  constexpr uint8_t kLevels[9][5] = {{0x00, 0x10, 0x1F, 0x2F, 0x3F}, {0x1F, 0x27, 0x2F, 0x37, 0x3F},
                                     {0x2D, 0x31, 0x36, 0x3A, 0x3F}, {0x00, 0x07, 0x0E, 0x15, 0x1C},
                                     {0x0E, 0x11, 0x15, 0x18, 0x1C}, {0x14, 0x16, 0x18, 0x1A, 0x1C},
                                     {0x00, 0x04, 0x08, 0x0C, 0x10}, {0x08, 0x0A, 0x0C, 0x0E, 0x10},
                                     {0x0B, 0x0C, 0x0D, 0x0F, 0x10}};
  // For each of the 24 hues: the level index of red, green and blue.
  constexpr uint8_t kHue[24][3] = {
      {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
      {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
      {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};
  for (int ring = 0; ring < 9; ++ring) {
    for (int hue = 0; hue < 24; ++hue) {
      p[32 + ring * 24 + hue] = Rgb{kLevels[ring][kHue[hue][0]], kLevels[ring][kHue[hue][1]],
                                    kLevels[ring][kHue[hue][2]]};
    }
  }
  // 248-255 stay black.
  return p;
}

}  // namespace

const std::array<Rgb, 256>& Vga::DefaultPalette() {
  static const std::array<Rgb, 256> palette = MakeDefaultPalette();
  return palette;
}

Vga::Vga() { Reset(); }

void Vga::Reset() {
  if (!black_) pixels_.fill(0);
  black_ = true;
  palette_ = DefaultPalette();
  write_index_ = 0;
  write_component_ = 0;
  ++version_;
}

void Vga::Out(uint16_t port, uint8_t value) {
  if (port == kDacWriteIndexPort) {
    write_index_ = value;
    write_component_ = 0;
  } else if (port == kDacDataPort) {
    Rgb& entry = palette_[write_index_];
    const auto six_bits = static_cast<uint8_t>(value & 0x3F);
    if (write_component_ == 0) entry.r = six_bits;
    if (write_component_ == 1) entry.g = six_bits;
    if (write_component_ == 2) entry.b = six_bits;
    if (++write_component_ == 3) {
      write_component_ = 0;
      ++write_index_;
    }
    ++version_;
  }
}

Rgb Vga::DisplayColour(uint8_t index) const {
  const Rgb& e = palette_[index];
  auto widen = [](uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); };
  return Rgb{widen(e.r), widen(e.g), widen(e.b)};
}

}  // namespace zyr
