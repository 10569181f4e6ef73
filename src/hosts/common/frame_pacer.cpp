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
  if (!queries_ || in_flight() < kMaxInFlight) return true;
  if (now_us - sent_us_.front() > kPatienceUs) {
    queries_ = false;
    sent_us_.clear();
    return true;
  }
  return false;
}

void BackPressure::Sent(int64_t now_us) {
  if (queries_) sent_us_.push_back(now_us);
}

void BackPressure::Answered(int64_t) {
  // The start-up query, or one sent before the queries stopped, is not
  // counted.
  if (!sent_us_.empty()) sent_us_.pop_front();
}

}  // namespace zyr
