// The VGA's 320x200 256-colour mode: indexed pixels and the DAC palette with
// its two I/O ports, plus the colours of the text mode.
#pragma once

#include <array>
#include <cstdint>

namespace zyr {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// The sixteen text-mode colours as the VGA shows them (8 bits a channel);
// brown is AA5500, not the dark yellow of a plain RGBI ramp.
inline constexpr std::array<Rgb, 16> kTextColors = {{{0x00, 0x00, 0x00},
                                                     {0x00, 0x00, 0xAA},
                                                     {0x00, 0xAA, 0x00},
                                                     {0x00, 0xAA, 0xAA},
                                                     {0xAA, 0x00, 0x00},
                                                     {0xAA, 0x00, 0xAA},
                                                     {0xAA, 0x55, 0x00},
                                                     {0xAA, 0xAA, 0xAA},
                                                     {0x55, 0x55, 0x55},
                                                     {0x55, 0x55, 0xFF},
                                                     {0x55, 0xFF, 0x55},
                                                     {0x55, 0xFF, 0xFF},
                                                     {0xFF, 0x55, 0x55},
                                                     {0xFF, 0x55, 0xFF},
                                                     {0xFF, 0xFF, 0x55},
                                                     {0xFF, 0xFF, 0xFF}}};

class Vga {
 public:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 200;
  static constexpr uint16_t kDacWriteIndexPort = 0x3C8;
  static constexpr uint16_t kDacDataPort = 0x3C9;

  Vga();

  // Entering the graphics mode: black pixels and the mode's default palette.
  void Reset();

  // Sets a pixel; a point outside the screen is ignored. Inline: the intro
  // sets a thousand a frame. Without a branch on the pixel's old value,
  // which a slow star (one that stays in its pixel) makes a coin toss.
  void SetPixel(int x, int y, uint8_t colour) {
    if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return;
    uint8_t& pixel = pixels_[y * kWidth + x];
    version_ += pixel != colour;
    black_ = black_ & (colour == 0);
    pixel = colour;
  }
  uint8_t Pixel(int x, int y) const { return pixels_[y * kWidth + x]; }
  const std::array<uint8_t, kWidth * kHeight>& pixels() const { return pixels_; }
  std::array<uint8_t, kWidth * kHeight>& pixels() {
    black_ = false;
    return pixels_;
  }

  // Port output as the DAC sees it: 3C8h takes the entry to write, 3C9h
  // takes red, green and blue (6 bits each) in turn and then moves on to
  // the next entry. Other ports are ignored.
  void Out(uint16_t port, uint8_t value);

  // Palette entries on the DAC's 0-63 scale.
  const std::array<Rgb, 256>& palette() const { return palette_; }
  // A palette entry widened to 8 bits a channel for display.
  Rgb DisplayColour(uint8_t index) const;

  // The palette that the 256-colour mode sets when it is entered.
  static const std::array<Rgb, 256>& DefaultPalette();

  // Bumped on every change, so a host can skip showing an unchanged frame.
  uint64_t version() const { return version_; }
  // Counts a change made directly through pixels().
  void Touch() { ++version_; }

 private:
  std::array<uint8_t, kWidth * kHeight> pixels_{};
  // Every pixel known to be 0, so that a reset need not clear them again:
  // the viewer sets the text mode once for each file it shows.
  bool black_ = true;
  std::array<Rgb, 256> palette_{};
  uint8_t write_index_ = 0;
  int write_component_ = 0;
  uint64_t version_ = 0;
};

}  // namespace zyr
