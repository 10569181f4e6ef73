#include "hosts/common/frame_pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "hosts/common/blink.h"
#include "machine/text_screen.h"

namespace zyr {
namespace {

TEST(FramePacer, FramesAtWholeMultiplesAndALateFrameStartsAfresh) {
  FramePacer pacer(35);
  EXPECT_EQ(pacer.period_us(), 28'571);
  struct Step {
    int64_t shown_us;
    int64_t due_us;
  };
  const Step steps[] = {
      {1'000, 29'571},     // the first frame starts the count
      {29'600, 58'142},    // a little late: the next stays on the grid
      {58'142, 86'713},    // 35 a second are 35, not 1000 / 28
      {200'000, 228'571},  // more than a period late: no hurry to catch up
  };
  for (const Step& s : steps) EXPECT_EQ(pacer.FrameShown(s.shown_us), s.due_us) << s.shown_us;
  EXPECT_EQ(FramePacer(0).period_us(), 1'000'000) << "a rate below 1 is 1";
}

constexpr int64_t kPeriod = 28'571;

TEST(BackPressure, AtMostThreeFramesUnanswered) {
  BackPressure bp(kPeriod);
  int64_t now = 0;
  for (int i = 0; i < BackPressure::kMaxInFlight; ++i) {
    ASSERT_TRUE(bp.MaySend(now));
    bp.Sent(now);
    now += kPeriod;
  }
  EXPECT_FALSE(bp.MaySend(now));
  bp.Answered(now);
  EXPECT_EQ(bp.in_flight(), BackPressure::kMaxInFlight - 1);
  EXPECT_TRUE(bp.MaySend(now));
  bp.Answered(now);
  bp.Answered(now);
  bp.Answered(now);  // the start-up query's answer, say: nothing to count
  EXPECT_EQ(bp.in_flight(), 0);
}

TEST(BackPressure, ATerminalThatDoesNotAnswerIsNoLongerAskedAfterASecond) {
  BackPressure bp(kPeriod);
  for (int i = 0; i < BackPressure::kMaxInFlight; ++i) bp.Sent(i * kPeriod);
  EXPECT_FALSE(bp.MaySend(BackPressure::kPatienceUs));
  EXPECT_TRUE(bp.queries());
  EXPECT_TRUE(bp.MaySend(BackPressure::kPatienceUs + 1));
  EXPECT_FALSE(bp.queries());
  bp.Sent(BackPressure::kPatienceUs + 2);
  EXPECT_EQ(bp.in_flight(), 0) << "frames without a query are not counted";
}

TEST(Blink, HalfPeriodsOfTheClockPassedIn) {
  struct Row {
    int64_t now_us;
    bool on;
    int64_t next_change_us;
  };
  const Row rows[] = {
      {0, true, 267'000},
      {266'999, true, 267'000},
      {267'000, false, 534'000},
      {534'000, true, 801'000},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(BlinkClock::On(r.now_us), r.on) << r.now_us;
    EXPECT_EQ(BlinkClock::NextChangeUs(r.now_us), r.next_change_us) << r.now_us;
  }
  TextScreen screen;
  EXPECT_FALSE(AnyBlinking(screen));
  screen.WriteCell(3, 4, 'x', 0x87);
  EXPECT_TRUE(AnyBlinking(screen));
}

}  // namespace
}  // namespace zyr
