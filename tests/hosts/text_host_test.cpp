#include "hosts/text/text_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>

#include "machine/failure.h"
#include "machine/machine.h"

namespace zyr {
namespace {

// A terminal at the end of a channel: what it sends is queued by the test,
// what the host writes is kept, and waiting moves a clock of the test's.
struct FakeLine {
  std::deque<std::string> incoming;
  std::string written;
  int writes = 0;
  bool hung_up = false;
  int64_t now_us = 0;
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
    line_.now_us += timeout_ms * 1000;
    return ChannelRead::kTimeout;
  }
  bool Write(std::string_view bytes) override {
    line_.written += bytes;
    ++line_.writes;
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

std::unique_ptr<Host> MakeHost(FakeLine& line, const TerminalProfile& profile, std::string& error) {
  TextHostSetup setup;
  setup.channel = std::make_unique<FakeChannel>(line);
  setup.profile = profile;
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

}  // namespace
}  // namespace zyr
