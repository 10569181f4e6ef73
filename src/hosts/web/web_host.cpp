#include "hosts/web/web_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "flow/program.h"
#include "hosts/common/blink.h"
#include "hosts/web/page.h"
#include "machine/machine.h"

namespace zyr {
namespace {

// The cursor blinks twice as often as the characters.
constexpr int64_t kCursorHalfPeriodUs = BlinkClock::kHalfPeriodUs / 2;
// An animation frame may come this much before its time and still count:
// the browser's frame times are not exact.
constexpr int64_t kFrameSlackUs = 1000;

int64_t Microseconds(double ms) { return static_cast<int64_t>(ms * 1000.0); }

bool CursorOn(int64_t now_us) { return (now_us / kCursorHalfPeriodUs) % 2 == 0; }

int64_t NextCursorChangeUs(int64_t now_us) {
  return (now_us / kCursorHalfPeriodUs + 1) * kCursorHalfPeriodUs;
}

}  // namespace

bool WebHost::TakeInput(Machine& machine) {
  bool pushed = false;
  bool refused = false;
  char input[kPageInputMax + 1];
  while (zyr_page_take_input(input, sizeof input) > 0) {
    bool lacking = false;
    for (std::string& key : DosKeysForInput(input, &lacking)) {
      machine.PushKey(std::move(key));
      pushed = true;
    }
    refused = refused || lacking;
  }
  // Typed characters that cannot reach the program ring, so the visitor
  // knows they did not arrive.
  if (refused) zyr_page_bell();
  return pushed;
}

void WebHost::ShowText(const Machine& machine, int64_t now_us) {
  ComposeText(machine.screen(), BlinkClock::On(now_us), CursorOn(now_us), rgba_);
  zyr_page_present(rgba_.data(), kPageWidth, kPageHeight, 0);
  Speak(machine);
}

void WebHost::Speak(const Machine& machine) {
  std::string line = SpokenLine(machine.screen());
  if (line == spoken_) return;
  spoken_ = std::move(line);
  zyr_page_say(spoken_.c_str());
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
  next_frame_us_.reset();
  while (!TakeInput(machine)) {
    const int64_t now = Microseconds(zyr_page_now());
    if (machine.mode() == ScreenMode::kText) {
      ShowText(machine, now);
      // Shown again when the blink or the cursor changes.
      const int64_t next = std::min(BlinkClock::NextChangeUs(now), NextCursorChangeUs(now));
      zyr_page_wait_input(static_cast<double>(next - now) / 1000.0);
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
  int64_t now = Microseconds(zyr_page_wait_frame());
  while (next_frame_us_ && now < *next_frame_us_ - kFrameSlackUs) {
    now = Microseconds(zyr_page_wait_frame());
  }
  if (machine.mode() == ScreenMode::kGraphics) {
    ComposeGraphics(machine.vga(), rgba_);
    zyr_page_present(rgba_.data(), kPageWidth, kPageHeight, 1);
  } else {
    ShowText(machine, now);
  }
  next_frame_us_ = pacer_.FrameShown(now);
  TakeInput(machine);
}

void WebHost::Bell(Machine&) { zyr_page_bell(); }

void WebHost::Shutdown(Machine& machine) {
  OfferFile(machine);
  if (machine.mode() == ScreenMode::kText) {
    ShowText(machine, Microseconds(zyr_page_now()));
  }
}

}  // namespace zyr
