// The VGA's blink, kept by the host: a character whose attribute has bit 7
// set shows and hides at a little under 2 Hz. Time is passed in.
#pragma once

#include <cstdint>

namespace zyr {

class TextScreen;

class BlinkClock {
 public:
  // Half a period: shown for 267 ms, hidden for 267 ms (1.87 Hz).
  static constexpr int64_t kHalfPeriodUs = 267'000;

  // Whether blinking characters show at `now_us`.
  static bool On(int64_t now_us) { return (now_us / kHalfPeriodUs) % 2 == 0; }
  // The first moment after `now_us` at which On changes.
  static int64_t NextChangeUs(int64_t now_us) {
    return (now_us / kHalfPeriodUs + 1) * kHalfPeriodUs;
  }
};

// Whether any cell of the screen blinks (bit 7 of its attribute, while the
// screen blinks at all).
bool AnyBlinking(const TextScreen& screen);

}  // namespace zyr
