#include "hosts/web/web_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "flow/program.h"
#include "hosts/web/page.h"
#include "machine/machine.h"

namespace zyr {
namespace {

constexpr double kFramePeriodMs = 1000.0 / kIntroFps;
// Blinking characters change every 267 ms (a little under 2 Hz), the
// cursor twice as often.
constexpr double kBlinkHalfPeriodMs = 267.0;
constexpr double kCursorHalfPeriodMs = kBlinkHalfPeriodMs / 2;
// An animation frame may come this much before its time and still count:
// the browser's frame times are not exact.
constexpr double kFrameSlackMs = 1.0;

bool PhaseOn(double now_ms, double half_period_ms) {
  return static_cast<int64_t>(now_ms / half_period_ms) % 2 == 0;
}

double NextChange(double now_ms, double half_period_ms) {
  return (std::floor(now_ms / half_period_ms) + 1) * half_period_ms;
}

}  // namespace

bool WebHost::TakeInput(Machine& machine) {
  bool pushed = false;
  char input[256];
  while (zyr_page_take_input(input, sizeof input) > 0) {
    for (std::string& key : DosKeysForInput(input)) {
      machine.PushKey(std::move(key));
      pushed = true;
    }
  }
  return pushed;
}

void WebHost::ShowText(const Machine& machine, int64_t now_ms) {
  const double now = static_cast<double>(now_ms);
  ComposeText(machine.screen(), PhaseOn(now, kBlinkHalfPeriodMs), PhaseOn(now, kCursorHalfPeriodMs),
              rgba_);
  zyr_page_present(rgba_.data(), kPageWidth, kPageHeight, 0);
}

void WebHost::OfferFile(Machine& machine) {
  if (file_offered_ || machine.dos().file_open()) return;
  // The file is written beside its name and renamed when it is complete,
  // so a file under its own name is the finished application.
  const int fd = ::open(kApplicationFileName, O_RDONLY);
  if (fd < 0) return;
  std::vector<uint8_t> bytes;
  uint8_t block[4096];
  ssize_t got = 0;
  while ((got = ::read(fd, block, sizeof block)) > 0) bytes.insert(bytes.end(), block, block + got);
  ::close(fd);
  if (got < 0) return;
  zyr_page_offer_file(bytes.data(), bytes.size());
  file_offered_ = true;
}

void WebHost::WaitForKey(Machine& machine) {
  OfferFile(machine);
  next_frame_ms_.reset();
  while (!TakeInput(machine)) {
    const double now = zyr_page_now();
    if (machine.mode() == ScreenMode::kText) {
      ShowText(machine, static_cast<int64_t>(now));
      const double next =
          std::min(NextChange(now, kBlinkHalfPeriodMs), NextChange(now, kCursorHalfPeriodMs));
      zyr_page_wait_input(next - now);
    } else {
      ComposeGraphics(machine.vga(), rgba_);
      zyr_page_present(rgba_.data(), kPageWidth, kPageHeight, 0);
      zyr_page_wait_input(-1);
    }
  }
}

void WebHost::EndFrame(Machine& machine) {
  // The frame is shown with the first animation frame of the browser at or
  // after its time. Frames are due at whole periods; after a pause (a tab
  // in the background) the count starts afresh instead of hurrying.
  double now = zyr_page_wait_frame();
  while (next_frame_ms_ && now < *next_frame_ms_ - kFrameSlackMs) now = zyr_page_wait_frame();
  if (machine.mode() == ScreenMode::kGraphics) {
    ComposeGraphics(machine.vga(), rgba_);
    zyr_page_present(rgba_.data(), kPageWidth, kPageHeight, 1);
  } else {
    ShowText(machine, static_cast<int64_t>(now));
  }
  if (!next_frame_ms_ || now - *next_frame_ms_ > kFramePeriodMs) {
    next_frame_ms_ = now + kFramePeriodMs;
  } else {
    *next_frame_ms_ += kFramePeriodMs;
  }
  TakeInput(machine);
}

void WebHost::Bell(Machine&) { zyr_page_bell(); }

void WebHost::Shutdown(Machine& machine) {
  OfferFile(machine);
  if (machine.mode() == ScreenMode::kText) {
    ShowText(machine, static_cast<int64_t>(zyr_page_now()));
  }
}

}  // namespace zyr
