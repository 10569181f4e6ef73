#include "hosts/text/text_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <random>
#include <utility>

#include "hosts/common/frame_pacer.h"
#include "hosts/text/caller_policy.h"
#include "machine/exit_status.h"
#include "machine/failure.h"
#include "machine/machine.h"

namespace zyr {
namespace {

// A terminal at the end of a channel: what it sends is queued by the test,
// what the host writes is kept, and waiting moves a clock of the test's.
struct FakeLine {
  std::deque<std::string> incoming;
  // Bytes that arrive at a time of the clock, the earliest first.
  std::deque<std::pair<int64_t, std::string>> later;
  std::string written;
  int writes = 0;
  bool hung_up = false;
  int64_t now_us = 0;
  // A line of this many bytes a second, whose terminal answers each
  // device-attributes query once the bytes before it have arrived (0: an
  // endless line and a terminal that answers nothing by itself).
  int64_t bytes_per_second = 0;
  int64_t line_free_us = 0;  // when what was written has all arrived
};

class FakeChannel : public TextChannel {
 public:
  explicit FakeChannel(FakeLine& line) : line_(line) {}
  ChannelRead Read(std::string& into, int64_t timeout_ms) override {
    if (!line_.incoming.empty()) {
      into += line_.incoming.front();
      line_.incoming.pop_front();
      return ChannelRead::kData;
    }
    if (line_.hung_up) return ChannelRead::kHungUp;
    const int64_t until = line_.now_us + timeout_ms * 1000;
    if (!line_.later.empty() && line_.later.front().first <= until) {
      line_.now_us = std::max(line_.now_us, line_.later.front().first);
      into += line_.later.front().second;
      line_.later.pop_front();
      return ChannelRead::kData;
    }
    line_.now_us = until;
    return ChannelRead::kTimeout;
  }
  bool Write(std::string_view bytes) override {
    line_.written += bytes;
    ++line_.writes;
    if (line_.bytes_per_second > 0) {
      for (size_t at = 0; (at = bytes.find("\x1b[c", at)) != std::string_view::npos; at += 3) {
        const int64_t arrived = std::max(line_.line_free_us, line_.now_us) +
                                static_cast<int64_t>(at + 3) * 1'000'000 / line_.bytes_per_second;
        line_.later.push_back({arrived, "\x1b[?62;22c"});
      }
      line_.line_free_us = std::max(line_.line_free_us, line_.now_us) +
                           static_cast<int64_t>(bytes.size()) * 1'000'000 / line_.bytes_per_second;
    }
    return true;
  }
  void Wake() override {}
  WindowSize Size() override { return {}; }
  ChannelEvents TakeEvents() override { return {}; }
  void SetRestore(const std::string&) override {}
  void Close() override {}

 private:
  FakeLine& line_;
};

std::unique_ptr<Host> MakeHost(FakeLine& line, const TerminalProfile& profile, std::string& error,
                               const TerminalSettings& settings = {},
                               std::optional<CallerLine> caller = std::nullopt) {
  TextHostSetup setup;
  if (caller) setup.policy = MakeCallerPolicy(*caller);
  setup.channel = std::make_unique<FakeChannel>(line);
  setup.profile = profile;
  setup.settings = settings;
  setup.env = [](const char* name) { return std::string(name) == "TERM" ? "xterm" : ""; };
  setup.now_us = [&line] { return line.now_us; };
  return MakeTextHost(std::move(setup), error);
}

TEST(TextHost, TheProfileDecidesWhatIsAskedAndWritten) {
  TerminalProfile announced = TerminalProfile::AnsiBbs(OutputEncoding::kCp437);
  announced.announced_queries = true;
  struct Row {
    const char* what;
    TerminalProfile profile;
    std::string startup;  // what the host asks before the first frame
    bool private_modes;   // whether ESC [ ? may appear at all
  };
  const Row rows[] = {
      {"xterm", TerminalProfile::Xterm(), CapabilityQueries("xterm"), true},
      {"plain ANSI", TerminalProfile::AnsiBbs(OutputEncoding::kCp437), "", false},
      {"plain ANSI that answers", announced, "\x1b[c", false},
  };
  for (const Row& r : rows) {
    FakeLine line;
    std::string error;
    auto host = MakeHost(line, r.profile, error);
    ASSERT_TRUE(host) << r.what << ": " << error;
    EXPECT_EQ(line.written, r.startup) << r.what;
    EXPECT_LE(line.now_us, 300'000) << r.what << ": waits for answers a short while at most";

    Machine machine(*host, DosOptions{std::string("07-04-1996"), 1u});
    machine.screen().PrintText("Handle: \x82");
    line.written.clear();
    line.incoming.push_back("\x82");  // a code page 437 key, or UTF-8's lead byte
    line.incoming.push_back("a");
    host->WaitForKey(machine);
    ASSERT_FALSE(machine.keyboard().empty()) << r.what;
    if (r.profile.cp437()) {
      EXPECT_EQ(machine.keyboard().Take(), "\x82") << r.what;
      EXPECT_NE(line.written.find("Handle: \x82"), std::string::npos) << r.what;
    }
    EXPECT_EQ(line.written.find("\x1b[?") != std::string::npos, r.private_modes) << r.what;
  }
}

TEST(TextHost, AHangUpEndsTheWaitForAKey) {
  FakeLine line;
  std::string error;
  auto host = MakeHost(line, TerminalProfile::AnsiBbs(OutputEncoding::kUtf8), error);
  ASSERT_TRUE(host) << error;
  Machine machine(*host, DosOptions{std::string("07-04-1996"), 1u});
  line.hung_up = true;
  EXPECT_THROW(host->WaitForKey(machine), FatalError);
}

TEST(TextHost, TheBellsOfOneFrameRingOnce) {
  FakeLine line;
  std::string error;
  auto host = MakeHost(line, TerminalProfile::Xterm(), error);
  ASSERT_TRUE(host) << error;
  Machine machine(*host, DosOptions{std::string("07-04-1996"), 1u});
  auto bells = [&line] { return std::count(line.written.begin(), line.written.end(), '\a'); };
  line.written.clear();
  line.writes = 0;
  for (int i = 0; i < 100'000; ++i) host->Bell(machine);  // a long paste into a full answer
  EXPECT_EQ(line.writes, 0) << "no write of its own for a bell";
  line.incoming.push_back("a");
  host->WaitForKey(machine);
  EXPECT_EQ(bells(), 1);
  EXPECT_EQ(line.written.front(), '\a') << "the bell before the frame, as it rang before it";

  machine.keyboard().Take();
  host->Bell(machine);
  line.incoming.push_back("b");
  host->WaitForKey(machine);
  EXPECT_EQ(bells(), 2) << "the next frame's bell rings again, with nothing else to draw";
  machine.keyboard().Take();
  machine.screen().PrintText("more");
  line.incoming.push_back("c");
  host->WaitForKey(machine);
  EXPECT_NE(line.written.find("more"), std::string::npos);
  EXPECT_EQ(bells(), 2) << "a frame without a bell rings none";
}

// Nothing detected (colours and pictures given), over lines so slow that
// a frame takes up to seconds to arrive: the frames never pile up in the
// line, so that a key would show the next screen after one frame's
// transfer at most, at any line speed.
TEST(TextHost, ASlowLineNeverHoldsMoreThanAFrame) {
  const std::string query = "\x1b[c";
  for (const int64_t bytes_per_second : {2'000, 20'000, 200'000}) {
    FakeLine line;
    line.bytes_per_second = bytes_per_second;
    std::string error;
    const TerminalSettings forced{ColorMode::k16, GraphicsMode::kBraille, 35};
    auto host = MakeHost(line, TerminalProfile::Xterm(), error, forced);
    ASSERT_TRUE(host) << error;
    EXPECT_EQ(line.written, query) << "the one query every terminal answers";
    Machine machine(*host, DosOptions{std::string("07-04-1996"), 1u});
    machine.SetGraphicsMode();
    std::mt19937 rng(5);
    size_t largest_frame = 0, frames = 0;
    int64_t longest_backlog_us = 0;
    for (int frame = 0; line.now_us < 20'000'000; ++frame) {
      // A busy picture, new every frame: kilobytes a frame.
      for (int k = 0; k < 400; ++k) {
        machine.vga().SetPixel(static_cast<int>(rng() % 320), static_cast<int>(rng() % 200),
                               static_cast<uint8_t>(rng() % 16));
      }
      const size_t was = line.written.size();
      host->EndFrame(machine);
      // How long a key pressed now would wait for the line to clear.
      if (line.now_us > 10'000'000) {
        longest_backlog_us = std::max(longest_backlog_us, line.line_free_us - line.now_us);
      }
      if (line.written.size() == was) continue;
      ++frames;
      largest_frame = std::max(largest_frame, line.written.size() - was);
    }
    const int64_t one_frame_us = static_cast<int64_t>(largest_frame) * 1'000'000 / bytes_per_second;
    EXPECT_GT(frames, 3u) << bytes_per_second;
    EXPECT_LE(longest_backlog_us, one_frame_us) << bytes_per_second << " bytes a second";
  }
}

// A caller's terminal is found by the cursor-position probe; the run then
// ends with a status of its own when the caller hangs up or a limit passes,
// and the caller is told why in one line.
TEST(TextHost, ACallersRunEndsWithItsOwnStatus) {
  struct Row {
    const char* what;
    CallerLine caller;
    bool hang_up;
    int status;
    const char* line;  // the last thing the caller is shown, if anything
  };
  const Row rows[] = {
      {"hang up", {}, true, kExitHungUp, nullptr},
      {"idle", {2, std::nullopt, false}, false, kExitIdle, kIdleLine},
      {"time up", {300, 3, false}, false, kExitTimeUp, kTimeUpLine},
  };
  for (const Row& r : rows) {
    FakeLine line;
    line.incoming.push_back("\x1b[25;80R");  // the answer to the probe
    std::string error;
    auto host =
        MakeHost(line, TerminalProfile::AnsiBbs(OutputEncoding::kCp437), error, {}, r.caller);
    ASSERT_TRUE(host) << r.what << ": " << error;
    EXPECT_EQ(line.written, "\x1b[255;255H\x1b[6n") << r.what;
    Machine machine(*host, DosOptions{std::string("07-04-1996"), 1u});
    line.hung_up = r.hang_up;
    line.written.clear();
    const int64_t started_us = line.now_us;
    try {
      host->WaitForKey(machine);
      ADD_FAILURE() << r.what << ": the wait went on";
    } catch (const RunEnded& e) {
      EXPECT_EQ(e.status(), r.status) << r.what;
    }
    if (r.line) {
      EXPECT_LT(line.now_us - started_us, 4'000'000) << r.what << ": ended in time";
      const std::string told = std::string("\x1b[0m\x1b[25;1H\x1b[K") + r.line + "\r\n";
      ASSERT_GE(line.written.size(), told.size()) << r.what;
      EXPECT_EQ(line.written.substr(line.written.size() - told.size()), told) << r.what;
    }
    line.written.clear();
    host->Shutdown(machine);
    EXPECT_EQ(line.written, "") << r.what << ": nothing after the caller was told or gone";
  }
}

}  // namespace
}  // namespace zyr
