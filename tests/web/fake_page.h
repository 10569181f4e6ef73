// The page's services (hosts/web/page.h) without a browser: the clock and
// the animation frames come from the test, and what the host hands to the
// page is recorded.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace zyr::testing {

struct FakePage {
  struct Shown {
    double at_ms;
    bool intro;
  };

  double now_ms = 0;
  // Each wait for an animation frame moves the clock on by this much.
  double frame_interval_ms = 1000.0 / 60;
  // Waits for a frame that begin at `pause_at_ms` or later come only after
  // `pause_ms` more (a tab in the background), once.
  double pause_at_ms = -1;
  double pause_ms = 0;
  std::deque<std::string> input;
  // Input that arrives when the host waits for it and none is queued; a
  // wait with nothing left fails the test.
  std::deque<std::string> arriving;
  std::vector<Shown> shown;
  std::vector<std::vector<uint8_t>> files;
  int bells = 0;
  // Every line handed to the screen reader, in order.
  std::vector<std::string> said;
  std::vector<uint8_t> last_picture;

  static FakePage& Get();
  void Reset() { Get() = FakePage{}; }
};

}  // namespace zyr::testing
