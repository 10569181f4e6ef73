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
// on their way. While three are, frames are not sent: the animation goes
// on at its pace, but a terminal at the far end of a slow line is never
// buried under frames, and a key shows the next screen at once rather than
// after a backlog. A terminal that leaves the oldest query unanswered for a
// second is not asked again; the frames then go at the frame rate alone.
class BackPressure {
 public:
  static constexpr int kMaxInFlight = 3;
  static constexpr int64_t kPatienceUs = 1'000'000;

  explicit BackPressure(int64_t period_us) : period_us_(period_us) {}

  // The terminal is known to answer (it answered the start-up queries).
  void TerminalAnswers() {}
  // Whether frames should carry the query.
  bool queries() const { return queries_; }
  // Whether a frame may be sent at `now_us`, or the terminal is behind.
  bool MaySend(int64_t now_us);
  // A frame and its query went out at `now_us`.
  void Sent(int64_t now_us);
  // An answer to a query came at `now_us`.
  void Answered(int64_t now_us);

  int in_flight() const { return static_cast<int>(sent_us_.size()); }

 private:
  [[maybe_unused]] int64_t period_us_;
  std::deque<int64_t> sent_us_;  // when each unanswered query went, the oldest first
  bool queries_ = true;
};

}  // namespace zyr
