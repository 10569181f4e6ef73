/*
 * Answers the host's page calls from the single FakePage, which a test fills beforehand and
 * examines afterwards. Waiting never sleeps: it moves now_ms on or takes the next scripted input.
 * Pictures, files, bells and spoken lines are recorded there for the test to check.
 */
#include "fake_page.h"

#include <gtest/gtest.h>

#include <cstring>

#include "hosts/web/page.h"

namespace zyr::testing {

FakePage& FakePage::Get() {
  static FakePage page;
  return page;
}

}  // namespace zyr::testing

using zyr::testing::FakePage;

extern "C" {

void zyr_page_present(const uint8_t* rgba, int width, int height, int intro) {
  FakePage& page = FakePage::Get();
  page.shown.push_back({page.now_ms, intro != 0});
  page.last_picture.assign(rgba, rgba + size_t(width) * height * 4);
}

double zyr_page_now() { return FakePage::Get().now_ms; }

double zyr_page_wait_frame() {
  FakePage& page = FakePage::Get();
  page.now_ms += page.frame_interval_ms;
  // With pause_at_ms 2000 and pause_ms 5000, the first frame due at 2000 ms or later comes 5000 ms
  // late; the -1 then keeps it from happening again.
  if (page.pause_at_ms >= 0 && page.now_ms >= page.pause_at_ms) {
    page.now_ms += page.pause_ms;
    page.pause_at_ms = -1;
  }
  return page.now_ms;
}

void zyr_page_wait_input(double timeout_ms) {
  FakePage& page = FakePage::Get();
  if (page.input.empty() && !page.arriving.empty()) {
    page.input.push_back(page.arriving.front());
    page.arriving.pop_front();
    return;
  }
  if (page.input.empty()) {
    // A real page would wait here forever, so the test is failed and the run ended by a key.
    ADD_FAILURE() << "the host waits for input that never comes";
    page.input.push_back("k4c");  // Ctrl+C ends the run
    return;
  }
  if (timeout_ms > 0) page.now_ms += timeout_ms;
}

int zyr_page_take_input(char* out, int size) {
  FakePage& page = FakePage::Get();
  if (page.input.empty()) return 0;
  const std::string entry = page.input.front();
  page.input.pop_front();
  std::snprintf(out, size_t(size), "%s", entry.c_str());
  return static_cast<int>(entry.size());
}

void zyr_page_offer_file(const uint8_t* bytes, size_t length) {
  FakePage::Get().files.emplace_back(bytes, bytes + length);
}

void zyr_page_bell() { ++FakePage::Get().bells; }
void zyr_page_say(const char* utf8) { FakePage::Get().said.emplace_back(utf8); }
void zyr_page_run_started() {}
void zyr_page_run_ended(int) {}
void zyr_page_wait_restart() {}
}
