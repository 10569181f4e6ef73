// The window's frame: where it lies in the window, and the blink's phases.
#include "hosts/window/window_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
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

TEST(FirstScale, TheLargestWholeScaleThatFitsTheUsableArea) {
  struct Case {
    int w, h;
    bool aspect;
    int scale;
  };
  const Case cases[] = {
      {1920, 1080, false, 2}, {1920, 1040, false, 2}, {1920, 1080, true, 1}, {2560, 1400, true, 2},
      {3840, 2160, false, 5}, {1366, 768, false, 1},  {1456, 864, false, 2}, {1455, 864, false, 1},
      {1456, 863, false, 1},  {640, 480, false, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FirstScale(c.w, c.h, c.aspect), c.scale) << c.w << "x" << c.h << " " << c.aspect;
  }
}

// A frame whose rows are all black but one white.
std::vector<uint32_t> OneWhiteRow(int row) {
  std::vector<uint32_t> frame(static_cast<size_t>(kFrameWidth) * kFrameHeight, PackPixel(0, 0, 0));
  std::fill_n(frame.begin() + static_cast<ptrdiff_t>(row) * kFrameWidth, kFrameWidth,
              PackPixel(255, 255, 255));
  return frame;
}

TEST(ScaleFrame, WholeScalesCopyEveryPixel) {
  for (const int scale : {1, 2, 3}) {
    std::vector<uint32_t> frame(static_cast<size_t>(kFrameWidth) * kFrameHeight);
    for (size_t i = 0; i < frame.size(); ++i)
      frame[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    const FrameRect rect{0, 0, kFrameWidth * scale, kFrameHeight * scale};
    std::vector<uint32_t> out(static_cast<size_t>(rect.w) * rect.h);
    ScaleFrame(frame.data(), rect, out.data(), rect.w);
    int wrong = 0;
    for (int y = 0; y < rect.h; ++y) {
      for (int x = 0; x < rect.w; ++x) {
        wrong += out[static_cast<size_t>(y) * rect.w + x] !=
                 frame[static_cast<size_t>(y / scale) * kFrameWidth + x / scale];
      }
    }
    EXPECT_EQ(wrong, 0) << scale;
  }
}

// --aspect: each row of the picture keeps the same weight, however the 4:3
// step falls on it (strokes stay even), and at twice the size and more
// each row keeps at least one row of its own, unblended (strokes stay
// sharp).
TEST(ScaleFrame, TheStepTo4By3KeepsEveryRowsWeight) {
  for (const int scale : {1, 2}) {
    const FrameRect rect{0, 0, kFrameWidth * scale, kAspectFrameHeight * scale};
    const double weight = static_cast<double>(rect.h) / kFrameHeight;
    std::vector<uint32_t> out(static_cast<size_t>(rect.w) * rect.h);
    for (const int row : {0, 1, 2, 3, 4, 5, 6, 7, 100, 199, 200, 333, 398, 399}) {
      const std::vector<uint32_t> frame = OneWhiteRow(row);
      ScaleFrame(frame.data(), rect, out.data(), rect.w);
      double sum = 0;
      int pure = 0;
      for (int y = 0; y < rect.h; ++y) {
        const uint32_t left = out[static_cast<size_t>(y) * rect.w];
        const uint32_t right = out[static_cast<size_t>(y) * rect.w + rect.w - 1];
        EXPECT_EQ(left, right) << row << " " << y;
        const uint32_t level = left & 0xFF;
        EXPECT_EQ(left, PackPixel(level, level, level)) << row << " " << y;
        sum += level / 255.0;
        pure += level == 255;
      }
      EXPECT_NEAR(sum, weight, 0.02) << "row " << row << " at " << scale;
      if (scale >= 2) {
        EXPECT_GE(pure, 1) << "row " << row;
      }
    }
  }
}

// Drawing rows in parts gives what drawing them at once does.
TEST(ScaleFrame, ABandOfRowsIsThoseRowsOfTheWhole) {
  const std::vector<uint32_t> frame = OneWhiteRow(57);
  const FrameRect rect{0, 0, kFrameWidth * 2, kAspectFrameHeight * 2};
  std::vector<uint32_t> whole(static_cast<size_t>(rect.w) * rect.h);
  ScaleFrame(frame.data(), rect, whole.data(), rect.w);
  std::vector<uint32_t> parts(whole.size(), 7);
  ScaleFrame(frame.data(), rect, parts.data(), rect.w, 0, 150);
  ScaleFrame(frame.data(), rect, parts.data(), rect.w, 150, 151);
  ScaleFrame(frame.data(), rect, parts.data(), rect.w, 151, rect.h);
  EXPECT_EQ(parts, whole);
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
