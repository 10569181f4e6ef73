#include "hosts/text/caller_policy.h"

#include <algorithm>
#include <utility>

#include "machine/exit_status.h"
#include "machine/failure.h"

namespace zyr {
namespace {

// A caller's terminal gets longer for its answer: a line with a long round
// trip gets that long, a terminal without ANSI no more.
constexpr int64_t kProbeWaitMs = 1500;
// The probe: to the far corner, then where the cursor ended up, which is
// the terminal's size.
constexpr const char* kProbe = "\x1b[255;255H\x1b[6n";
// Answers that come this soon are waited for before the first screen; any
// later one is taken as it comes, so no client waits for its first screen.
constexpr int64_t kFirstScreenMs = 50;
// Whether a terminal the board calls ASCII does ANSI after all: the one
// question, then a return and blanks over what a terminal without ANSI
// shows of it.
constexpr const char* kAnsiQuestion = "\x1b[6n\r      \r";
// What a caller may send once the run has started, however fast it sends:
// a burst (a long paste, everything typed ahead) and a steady rate far
// beyond typing. The rest waits in the line, so a flood costs the door
// next to nothing.
constexpr double kCallerBurstBytes = 16 * 1024;
constexpr double kCallerBytesPerSecond = 2 * 1024;
// A caller's intro frames end with the cursor-position query.
constexpr const char* kCallerFrameQuery = "\x1b[6n";

bool SaysUtf8(std::string type) {
  for (char& c : type) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return type.find("utf8") != std::string::npos || type.find("utf-8") != std::string::npos;
}

class CallerPolicy : public LinePolicy {
 public:
  explicit CallerPolicy(const CallerLine& line) : line_(line), bbs_(line.backspace_7f) {}

  bool Start(PolicyHost& host, LineLook& look, std::string& error) override;
  void CheckEnded() override {
    if (no_ansi_) throw RunEnded(kExitNoAnsi, "");
  }
  void CheckLimits(PolicyHost& host) override;
  int64_t BeforeRead(PolicyHost& host, int64_t timeout_ms) override;
  void Took(uint64_t bytes) override {
    if (started_) intake_ = std::max(0.0, intake_ - static_cast<double>(bytes));
  }
  std::optional<std::string> Keys(std::string bytes, int64_t now_ms) override {
    // NUL is the filler of many lines and clients, never a key of a
    // caller's: it neither types nor counts against the idle limit.
    std::erase(bytes, '\0');
    // The keys of BBS terminals, and the answers to the probe and the
    // frame queries, are taken out first.
    if (bytes.empty()) return std::nullopt;
    return bbs_.Feed(bytes, now_ms);
  }
  std::string Held(int64_t now_ms) override { return bbs_.Timeout(now_ms); }
  int64_t deadline_ms() const override { return bbs_.deadline_ms(); }
  void HandOver(PolicyHost& host) override {
    for (const CursorReport& r : bbs_.TakeReports()) TakeReport(host, r);
    if (started_) ApplyTerminalType(host);
  }
  void KeyTaken(int64_t now_ms) override { last_key_ms_ = now_ms; }
  [[noreturn]] void HungUp() override {
    line_written_ = true;  // nobody left to show anything to
    throw RunEnded(kExitHungUp, "");
  }
  void WriteFailed() override { line_written_ = true; }
  const char* frame_query() const override { return kCallerFrameQuery; }
  bool ShowsLastScreen() const override { return started_ && !line_written_; }
  bool line_open() const override { return !line_written_; }

 private:
  // A cursor-position report: the ANSI question's, the probe's (the size)
  // or a frame's.
  void TakeReport(PolicyHost& host, const CursorReport& report);
  // The caller's terminal type, once it came: UTF-8 where it asks for it.
  void ApplyTerminalType(PolicyHost& host);
  [[noreturn]] void EndWithLine(PolicyHost& host, const char* line, int status);

  CallerLine line_;
  BbsInput bbs_;
  double intake_ = kCallerBurstBytes;  // what the caller may still send now
  int64_t intake_us_ = 0;              // when intake_ was last topped up
  bool ansi_asked_ = false;            // kAnsiQuestion went, its answer not yet taken
  bool ansi_answered_ = false;
  bool probe_answered_ = false;
  bool type_applied_ = false;  // the terminal's type was looked at
  bool no_ansi_ = false;       // the run ends with kNoAnsiLine at its first step
  int64_t start_ms_ = 0;
  int64_t last_key_ms_ = 0;
  bool started_ = false;
  bool line_written_ = false;  // the caller was told why the run ends, or is gone
};

bool CallerPolicy::Start(PolicyHost& host, LineLook& look, std::string& error) {
  TextChannel& channel = host.channel();
  start_ms_ = last_key_ms_ = host.NowMs();
  try {
    if (line_.says_no_ansi) {
      // Nothing but the question goes until it is answered.
      ansi_asked_ = true;
      if (!channel.Write(kAnsiQuestion)) HungUp();
      const int64_t until = host.NowMs() + kProbeWaitMs;
      while (!ansi_answered_ && host.NowMs() < until) host.Pump(until - host.NowMs());
      if (!ansi_answered_) {
        channel.Write(std::string(kNoAnsiLine) + "\r\n");
        line_written_ = true;
        no_ansi_ = true;
        started_ = true;
        return true;
      }
    }
    if (!channel.Write(kProbe)) HungUp();
    const int64_t until = host.NowMs() + kFirstScreenMs;
    // A telnet caller that agreed to tell its terminal type is waited for
    // too, since the type may ask for UTF-8.
    while ((!probe_answered_ || channel.awaiting_terminal_type()) && host.NowMs() < until) {
      host.Pump(until - host.NowMs());
    }
  } catch (const RunEnded&) {
    error = "the caller hung up before the start";
    return false;
  }
  ApplyTerminalType(host);
  look = LineLook{ColorMode::k16, GraphicsMode::kHalfBlocks};
  channel.SetRestore("\x1b[0m");
  started_ = true;
  start_ms_ = last_key_ms_ = host.NowMs();
  intake_us_ = host.NowUs();
  return true;
}

void CallerPolicy::TakeReport(PolicyHost& host, const CursorReport& r) {
  if (ansi_asked_ && !ansi_answered_) {
    ansi_answered_ = true;
    return;
  }
  if (!probe_answered_) {
    probe_answered_ = true;
    host.AnswersQueries();
    if (r.row > 1 && r.column > 1) host.SizeReported(r.row, r.column);
    return;
  }
  host.FrameAnswered();
}

void CallerPolicy::ApplyTerminalType(PolicyHost& host) {
  const std::string type = host.channel().terminal_type();
  if (type_applied_ || type.empty()) return;
  type_applied_ = true;
  if (SaysUtf8(type)) host.UseUtf8();
}

void CallerPolicy::EndWithLine(PolicyHost& host, const char* line, int status) {
  // Below whatever the screen shows, in plain colours, on a line of its own.
  std::string out = "\x1b[0m\x1b[" + std::to_string(std::min(host.rows(), 255)) + ";1H\x1b[K";
  out += line;
  out += "\r\n";
  host.channel().Write(out);
  line_written_ = true;
  throw RunEnded(status, "");
}

void CallerPolicy::CheckLimits(PolicyHost& host) {
  if (!started_) return;
  const int64_t now = host.NowMs();
  if (now - last_key_ms_ >= int64_t{line_.idle_seconds} * 1000) {
    EndWithLine(host, kIdleLine, kExitIdle);
  }
  if (line_.seconds_left && now - start_ms_ >= *line_.seconds_left * 1000) {
    EndWithLine(host, kTimeUpLine, kExitTimeUp);
  }
}

int64_t CallerPolicy::BeforeRead(PolicyHost& host, int64_t timeout_ms) {
  if (!started_) return timeout_ms;
  const int64_t now_us = host.NowUs();
  intake_ = std::min(kCallerBurstBytes, intake_ + static_cast<double>(now_us - intake_us_) * 1e-6 *
                                                      kCallerBytesPerSecond);
  intake_us_ = now_us;
  host.channel().SetReadLimit(static_cast<size_t>(intake_));
  // A line held back is looked at again once a little may come.
  if (intake_ < 1) timeout_ms = std::min<int64_t>(timeout_ms, 100);
  return timeout_ms;
}

}  // namespace

std::unique_ptr<LinePolicy> MakeCallerPolicy(const CallerLine& line) {
  return std::make_unique<CallerPolicy>(line);
}

}  // namespace zyr
