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

TEST(BackPressure, ATerminalThatAnsweredIsWaitedForHoweverLong) {
  BackPressure bp(kPeriod);
  bp.TerminalAnswers();
  int64_t now = 0;
  for (int i = 0; i < BackPressure::kMaxInFlight; ++i) {
    ASSERT_TRUE(bp.MaySend(now));
    bp.Sent(now);
    now += kPeriod;
  }
  EXPECT_FALSE(bp.MaySend(now));
  EXPECT_FALSE(bp.MaySend(now + 5'000'000)) << "a terminal that answered is waited for";
  bp.Answered(now + 5'000'000);
  EXPECT_TRUE(bp.queries()) << "a slow answer never turns the queries off";
  EXPECT_TRUE(bp.MaySend(now + 5'000'000));
}

TEST(BackPressure, ASlowLineGetsOneFrameAtATimeAtAnySpeed) {
  // Frames that queue in the line: each answer comes later than the last.
  // Whatever the line's speed, one frame at most is on its way once that
  // shows, so a key waits for one frame's transfer, never for a backlog.
  for (const int64_t transfer_us : {40'000LL, 500'000LL, 4'000'000LL, 20'000'000LL}) {
    BackPressure bp(kPeriod);
    bp.TerminalAnswers();
    int64_t now = 0, line_free = 0;
    int most_in_flight_when_slow = 0;
    int64_t longest_backlog_when_slow = 0;  // how long a key would wait for the line
    std::vector<int64_t> answers;           // when each frame sent is drawn
    for (; now < 12 * transfer_us; now += kPeriod) {
      while (!answers.empty() && answers.front() <= now) {
        bp.Answered(answers.front());
        answers.erase(answers.begin());
      }
      if (!bp.MaySend(now)) continue;
      bp.Sent(now);
      line_free = std::max(line_free, now) + transfer_us;
      answers.push_back(line_free);
      if (bp.slow()) {
        most_in_flight_when_slow = std::max(most_in_flight_when_slow, bp.in_flight());
        longest_backlog_when_slow = std::max(longest_backlog_when_slow, line_free - now);
      }
    }
    EXPECT_TRUE(bp.slow()) << transfer_us;
    EXPECT_TRUE(bp.queries()) << transfer_us;
    EXPECT_EQ(most_in_flight_when_slow, 1) << transfer_us;
    EXPECT_LE(longest_backlog_when_slow, transfer_us) << transfer_us;
  }
}

TEST(BackPressure, QuickAnswersAgainLiftTheSlowRule) {
  BackPressure bp(kPeriod);
  bp.TerminalAnswers();
  bp.Sent(0);
  bp.Answered(1'000);  // the quickest answer
  bp.Sent(10'000);
  bp.Answered(10'000 + 3 * kPeriod);
  ASSERT_TRUE(bp.slow());
  bp.Sent(200'000);
  EXPECT_FALSE(bp.MaySend(200'001));
  bp.Answered(200'000 + kPeriod / 2);
  EXPECT_FALSE(bp.slow());
}

TEST(BackPressure, ATerminalThatNeverAnsweredIsNoLongerAskedAfterASecond) {
  BackPressure bp(kPeriod);
  for (int i = 0; i < BackPressure::kMaxInFlight; ++i) bp.Sent(i * kPeriod);
  EXPECT_FALSE(bp.MaySend(3 * kPeriod));
  EXPECT_TRUE(bp.MaySend(BackPressure::kPatienceUs + 1));
  EXPECT_FALSE(bp.queries());
  bp.Sent(BackPressure::kPatienceUs + 2);
  EXPECT_EQ(bp.in_flight(), 0) << "frames without a query are not counted";
  bp.Answered(2'000'000);  // a late answer after all
  EXPECT_TRUE(bp.queries());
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
