// The window's frame: where it lies in the window, and the blink's phases.
#include "hosts/window/window_frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace zyr {
namespace {

TEST(FitFrame, WholeMultiplesInTheMiddle) {
  struct Case {
    int w, h;
    bool aspect;
    FrameRect rect;
  };
  const std::vector<Case> cases = {
      {720, 400, false, {0, 0, 720, 400}},
      {1439, 799, false, {359, 199, 720, 400}},    // just short of twice: once
      {1440, 800, false, {0, 0, 1440, 800}},       // HiDPI: twice
      {1920, 1080, false, {240, 140, 1440, 800}},  // a full screen: borders
      {3840, 2160, false, {120, 80, 3600, 2000}},  // 4K: five times
      {2000, 400, false, {640, 0, 720, 400}},      // a wide window: the height decides
      {600, 300, false, {-60, -50, 720, 400}},     // smaller than the frame: never below once
      {720, 540, true, {0, 0, 720, 540}},
      {1920, 1080, true, {240, 0, 1440, 1080}},
      {1440, 800, true, {360, 130, 720, 540}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitFrame(c.w, c.h, c.aspect), c.rect) << c.w << "x" << c.h << " aspect " << c.aspect;
  }
}

TEST(BlinkPhase, CharactersAtTheVgaRateAndTheCursorTwiceAsFast) {
  struct Case {
    int64_t ms;
    BlinkPhase phase;
  };
  const std::vector<Case> cases = {
      {0, {true, true}},     {133, {true, true}},  {134, {true, false}},
      {266, {true, false}},  {267, {false, true}}, {400, {false, true}},
      {401, {false, false}}, {534, {true, true}},  {-5, {true, true}},
  };
  for (const Case& c : cases) EXPECT_EQ(BlinkPhaseAt(c.ms * 1000), c.phase) << c.ms;
  // Every change is woken for, and nothing changes before it.
  for (int64_t us = 0; us < 1'200'000; us += 7'001) {
    const int64_t next = NextBlinkChangeUs(us);
    EXPECT_GT(next, us);
    EXPECT_NE(BlinkPhaseAt(next), BlinkPhaseAt(next - 1)) << us;
    EXPECT_EQ(BlinkPhaseAt(next - 1), BlinkPhaseAt(us)) << us;
  }
}

}  // namespace
}  // namespace zyr
