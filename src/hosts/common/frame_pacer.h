// The intro's frame rate and the back-pressure of a slow terminal, as pure
// logic: the host passes the time in (microseconds of a steady clock) and
// does the waiting and the writing itself.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

namespace zyr {

// Frames at whole multiples of the period, counted in microseconds so that
// 35 a second are 35 and not 1000 / 28; a frame more than a period late
// starts the count afresh instead of hurrying to catch up.
class FramePacer {
 public:
  explicit FramePacer(int fps);

  int64_t period_us() const { return period_us_; }
  // A frame was shown at `now_us`: the time at which the next one is due.
  int64_t FrameShown(int64_t now_us);

 private:
  int64_t period_us_;
  std::optional<int64_t> next_us_;
};

// Each intro frame ends with a query that the terminal answers once it has
// drawn everything before it, so the host knows how many frames are still
// on their way. While too many are, frames are not sent: the animation goes
// on at its pace, but a terminal at the far end of a slow line is never
// buried under frames, and a key shows the next screen after at most one
// frame's transfer rather than after a backlog.
//
// At most three frames go unanswered while answers come without delay (a
// line with a long round trip but room enough). Once an answer shows that
// frames queue in the line (it took two frame periods longer than the
// quickest answer yet), only one frame is sent at a time, until answers
// come within a frame period again. This holds at any line speed: a slow
// answer never turns the queries off. Only a terminal that has never
// answered at all is no longer asked after a second; an answer that comes
// even later turns the queries back on.
class BackPressure {
 public:
  static constexpr int kMaxInFlight = 3;
  static constexpr int64_t kPatienceUs = 1'000'000;

  explicit BackPressure(int64_t period_us) : period_us_(period_us) {}

  // The terminal is known to answer (it answered the start-up queries).
  void TerminalAnswers() { answered_once_ = true; }
  // Whether frames should carry the query.
  bool queries() const { return queries_; }
  // Whether a frame may be sent at `now_us`, or the terminal is behind.
  bool MaySend(int64_t now_us);
  // A frame and its query went out at `now_us`.
  void Sent(int64_t now_us);
  // An answer to a query came at `now_us`.
  void Answered(int64_t now_us);

  int in_flight() const { return static_cast<int>(sent_us_.size()); }
  bool slow() const { return slow_; }

 private:
  int64_t period_us_;
  std::deque<int64_t> sent_us_;  // when each unanswered query went, the oldest first
  std::optional<int64_t> quickest_us_;
  bool slow_ = false;
  bool queries_ = true;
  bool answered_once_ = false;
};

}  // namespace zyr
