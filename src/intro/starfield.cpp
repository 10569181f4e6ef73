#include "intro/starfield.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "intro/nearest.h"
#include "machine/machine.h"
#include "machine/real.h"

namespace zyr {
namespace {

constexpr std::string_view kMessage =
    "Hey there, this is Vell Orrin talking.... "
    "I uhh, coded this intro for ZYR, although"
    " I'm not really a member!!!(yet!) =)... Oh well"
    "... Just hit any key to jump into this"
    " app, brought to you by mainly Kelmor,"
    " and the extra cool stuff like colors,"
    " and little things by me... Well... I"
    " dont wanna make this text really that"
    " long... So, I guess i gottzda go..."
    " Oh yeah, i also coded this kickass intro!!!"
    " Vell Orrin, signing off...";

constexpr float kWidth = 320;
constexpr float kHeight = 200;
constexpr float kSpeeds = 63;

// The low eight bits of a real rounded to a whole number, as an OUT of it
// sends them.
uint8_t LowByte(float value) {
  const float rounded = RoundHalfEven(value);
  if (!std::isfinite(rounded) || std::fabs(rounded) > 1e15f) return 0;
  return static_cast<uint8_t>(static_cast<int64_t>(rounded) & 0xFF);
}

float NewSpeed(Machine& m) { return std::floor(m.dos().Random() * kSpeeds) + 1; }

using intro_detail::Nearest;

// A colour as LowByte gives it, rounded once more (which changes nothing),
// without the calls for the values a star's speed gives.
uint8_t ColourByte(float value) {
  if (std::fabs(value) < 2147483648.0f) return static_cast<uint8_t>(Nearest(value) & 0xFF);
  return LowByte(value);
}

// Rounded to the pixel grid; a point off the screen is not drawn.
void Plot(Vga& vga, float x, float y, uint8_t colour) {
  vga.SetPixel(Nearest(x), Nearest(y), colour);
}

}  // namespace

std::string_view ScrollMessage() { return kMessage; }

void SetDacColor(Machine& machine, float index, float red, float green, float blue) {
  Vga& vga = machine.vga();
  vga.Out(Vga::kDacWriteIndexPort, LowByte(index));
  vga.Out(Vga::kDacDataPort, LowByte(red));
  vga.Out(Vga::kDacDataPort, LowByte(green));
  vga.Out(Vga::kDacDataPort, LowByte(blue));
}

Starfield::Starfield(Machine& machine) : machine_(machine) {}

void Starfield::SetUp() {
  Dos& dos = machine_.dos();
  for (Star& star : stars_) {
    star.x = std::floor(dos.Random() * kWidth);
    star.y = std::floor(dos.Random() * kHeight);
    star.z = NewSpeed(machine_);
  }
  for (int i = 0; i < kGreyLevels; ++i) {
    const auto level = static_cast<float>(i);
    SetDacColor(machine_, level, level, level, level);
  }
  const std::string margin(kScrollWidth, ' ');
  scroll_text_ = margin + std::string(kMessage) + margin;
  scroll_pos_ = 0;
}

void Starfield::StepScroller() {
  scroll_pos_ = scroll_pos_ + 0.5f;
  if (scroll_pos_ + static_cast<float>(kScrollWidth) == static_cast<float>(scroll_text_.size())) {
    scroll_pos_ = 1;
  }
  // Positions count from 1; the window always lies inside the text because
  // the wrap comes before the window reaches the end.
  const auto start = static_cast<size_t>(std::floor(scroll_pos_ + 0.5f));
  GraphicsText& text = machine_.graphics_text();
  text.MoveCursor(1, 1);
  text.PrintText(std::string_view(scroll_text_).substr(start - 1, kScrollWidth));
  text.LineEnd();
}

void Starfield::MoveStar(int index) {
  Star& star = stars_[static_cast<size_t>(index)];
  const Star old = star;
  star.x = star.x - star.z / 28;
  star.y = star.y - star.z / 36;
  if (star.y < 0) star.y = kHeight;
  if (star.x < 0) {
    star.x = kWidth;
    star.y = std::floor(machine_.dos().Random() * kHeight);
    star.z = NewSpeed(machine_);
  }
  // The new pixel first, then the old one cleared: a star that stays in its
  // pixel is wiped at once and does not show in this frame.
  Vga& vga = machine_.vga();
  Plot(vga, star.x, star.y, ColourByte(star.z / 2));
  Plot(vga, old.x, old.y, 0);
}

bool Starfield::RunFrame() {
  StepScroller();
  // Between frames the framebuffer falls out of the caches; asking for the
  // stars' lines all at once lets the reads overlap instead of each star
  // waiting for its own. It changes nothing but the time.
  const uint8_t* const pixels = machine_.vga().pixels().data();
  for (const Star& star : stars_) {
    const int x = std::clamp(static_cast<int>(star.x), 0, Vga::kWidth - 1);
    const int y = std::clamp(static_cast<int>(star.y), 0, Vga::kHeight - 1);
    __builtin_prefetch(pixels + y * Vga::kWidth + x, 1);
  }
  // The keyboard is asked after every star, as the intro always did; only
  // a key waiting is taken (and thrown away).
  Keyboard& keyboard = machine_.keyboard();
  for (int i = 0; i < kStarCount; ++i) {
    MoveStar(i);
    if (!keyboard.empty()) {
      machine_.PollKey();
      return false;
    }
  }
  return true;
}

void RunStarfieldIntro(Machine& machine) {
  Starfield field(machine);
  field.SetUp();
  while (field.RunFrame()) machine.EndFrame();
}

}  // namespace zyr
