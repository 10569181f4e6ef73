#include "hosts/common/frame_pacer.h"

#include <algorithm>

namespace zyr {

FramePacer::FramePacer(int fps) : period_us_(1'000'000 / std::max(1, fps)) {}

int64_t FramePacer::FrameShown(int64_t now_us) {
  if (!next_us_ || *next_us_ < now_us - period_us_) next_us_ = now_us;
  *next_us_ += period_us_;
  return *next_us_;
}

bool BackPressure::MaySend(int64_t now_us) {
  if (!queries_ || sent_us_.empty()) return true;
  if (!answered_once_ && now_us - sent_us_.front() > kPatienceUs) {
    // This terminal does not answer: the frames go at the frame rate alone.
    queries_ = false;
    sent_us_.clear();
    return true;
  }
  return in_flight() < (slow_ ? 1 : kMaxInFlight);
}

void BackPressure::Sent(int64_t now_us) {
  if (queries_) sent_us_.push_back(now_us);
}

void BackPressure::Answered(int64_t now_us) {
  answered_once_ = true;
  if (!queries_) {
    // A late answer after all: the terminal answers, only slowly. The
    // queries still on their way are not counted; new ones will be.
    queries_ = true;
    return;
  }
  if (sent_us_.empty()) return;  // the start-up query, or one sent before a switch
  const int64_t delay = now_us - sent_us_.front();
  sent_us_.pop_front();
  quickest_us_ = std::min(quickest_us_.value_or(delay), delay);
  if (delay - *quickest_us_ > 2 * period_us_) {
    slow_ = true;
  } else if (slow_ && delay <= period_us_) {
    slow_ = false;
  }
}

}  // namespace zyr
