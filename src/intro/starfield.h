// The starfield intro with its scroller.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace zyr {

class Machine;

// Runs until a key is pressed; the key is taken and thrown away. Expects the
// 320x200 256-colour mode and seeded random numbers, and leaves the last
// frame on the screen.
void RunStarfieldIntro(Machine& machine);

// Sets one palette entry through the DAC's ports; each argument is rounded
// to the nearest whole number, halves to even, and its low eight bits are
// written: the index to 3C8h, then red, green and blue to 3C9h.
void SetDacColor(Machine& machine, float index, float red, float green, float blue);

// One star: column 0-320, row 0-200, speed a whole number 1-63.
struct Star {
  float x = 0;
  float y = 0;
  float z = 0;
};

// The scrolling message, 426 characters.
std::string_view ScrollMessage();

// The intro's state and its steps, in the order RunStarfieldIntro takes
// them. All positions and counters are 32-bit reals, as the original kept
// them, so the motion is the same pixel for pixel.
class Starfield {
 public:
  static constexpr int kStarCount = 512;
  static constexpr int kScrollWidth = 40;  // characters of the scroller shown at once
  static constexpr int kGreyLevels = 64;   // palette entries 0-63 become a grey ramp

  explicit Starfield(Machine& machine);

  // Draws every star's position and speed (x, y, z for each star in turn),
  // sets the grey ramp and starts the scroller.
  void SetUp();

  // One whole frame: the scroller line, then every star, polling the
  // keyboard after each. Returns false as soon as a key was taken, in the
  // middle of the frame.
  bool RunFrame();

  // The scroller's step: advance by half a character, wrap, print the
  // window on the top text row.
  void StepScroller();
  // Moves one star (0-based), draws it at its new place and then clears its
  // old one.
  void MoveStar(int index);

  std::array<Star, kStarCount>& stars() { return stars_; }
  const std::string& scroll_text() const { return scroll_text_; }
  float scroll_pos() const { return scroll_pos_; }

 private:
  Machine& machine_;
  std::array<Star, kStarCount> stars_{};
  std::string scroll_text_;
  float scroll_pos_ = 0;
};

}  // namespace zyr
