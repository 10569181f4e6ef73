#include "hosts/door/door_host.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <vector>

#include "hosts/common/blink.h"
#include "hosts/common/frame_pacer.h"
#include "hosts/door/bbs_input.h"
#include "hosts/door/door_channel.h"
#include "hosts/door/half_blocks.h"
#include "hosts/text/key_decoder.h"
#include "hosts/text/profile.h"
#include "hosts/text/screen_writer.h"
#include "machine/failure.h"
#include "machine/machine.h"

namespace zyr {
namespace {

// How long the start waits for the caller's terminal to answer; a line
// with a long round trip gets that long, a terminal without ANSI no more.
constexpr int64_t kProbeWaitMs = 1500;
// The probe: to the far corner, then where the cursor ended up, which is
// the terminal's size.
constexpr const char* kProbe = "\x1b[255;255H\x1b[6n";
// Each intro frame ends with the cursor-position query, answered once the
// terminal has drawn everything before it.
constexpr const char* kFrameQuery = "\x1b[6n";

int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
int64_t NowMs() { return NowUs() / 1000; }

bool SaysUtf8(std::string type) {
  for (char& c : type) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return type.find("utf8") != std::string::npos || type.find("utf-8") != std::string::npos;
}

class DoorHost : public Host {
 public:
  DoorHost(DoorChannel& channel, const DoorHostSettings& settings)
      : channel_(channel),
        settings_(settings),
        bbs_(settings.backspace_7f),
        pacer_(settings.fps),
        pressure_(pacer_.period_us()) {}

  bool Start(std::string& error);

  void WaitForKey(Machine& machine) override;
  void EndFrame(Machine& machine) override;
  void Bell(Machine& machine) override;
  void Shutdown(Machine& machine) override;

 private:
  // Reads what came within `timeout_ms` and hands the keys over; ends the
  // run when the caller hung up, a signal came or a time limit passed.
  void Pump(Machine* machine, int64_t timeout_ms);
  void HandOver(Machine* machine);
  void CheckEvents();
  void CheckLimits();
  [[noreturn]] void EndWithLine(const char* line, int status);
  void Relayout();
  void Present(Machine& machine);
  void PresentNotice(std::string& out);
  void Send(const std::string& out);

  DoorChannel& channel_;
  DoorHostSettings settings_;
  TerminalProfile profile_ = TerminalProfile::AnsiBbs(OutputEncoding::kCp437);
  BbsInput bbs_;
  KeyDecoder decoder_;
  ScreenWriter writer_{ColorMode::k16};
  FramePacer pacer_;
  BackPressure pressure_;
  DisplayGrid grid_{};
  WindowSize size_;
  bool too_small_ = false;
  bool notice_shown_ = false;
  bool dirty_ = true;
  bool has_blink_ = false;
  bool last_blink_on_ = true;
  bool in_graphics_ = false;
  uint64_t picture_version_ = 0;
  bool picture_valid_ = false;
  int64_t start_ms_ = 0;
  int64_t last_key_ms_ = 0;
  std::vector<CursorReport> probe_answers_;
  std::vector<std::string> early_keys_;
  bool started_ = false;
  bool line_written_ = false;  // the caller was told why the run ends
  bool shut_down_ = false;
};

bool DoorHost::Start(std::string& error) {
  start_ms_ = last_key_ms_ = NowMs();
  if (!channel_.Write(kProbe)) {
    error = "the caller hung up before the start";
    return false;
  }
  try {
    const int64_t until = NowMs() + kProbeWaitMs;
    // A telnet caller that agreed to tell its terminal type is waited for
    // too, since the type may ask for UTF-8.
    while ((probe_answers_.empty() || channel_.awaiting_terminal_type()) && NowMs() < until) {
      Pump(nullptr, until - NowMs());
    }
  } catch (const RunEnded&) {
    error = "the caller hung up before the start";
    return false;
  }
  if (!probe_answers_.empty()) {
    pressure_.TerminalAnswers();
    const CursorReport r = probe_answers_.front();
    if (r.row > 1 && r.column > 1) channel_.SetReportedSize(r.row, r.column);
  }
  const bool utf8 = settings_.utf8 || SaysUtf8(channel_.terminal_type());
  profile_ = TerminalProfile::AnsiBbs(utf8 ? OutputEncoding::kUtf8 : OutputEncoding::kCp437);
  decoder_.set_cp437_input(!utf8);
  writer_ = ScreenWriter(ColorMode::k16, profile_);
  channel_.SetRestore("\x1b[0m");
  Relayout();
  started_ = true;
  start_ms_ = last_key_ms_ = NowMs();
  return true;
}

void DoorHost::Relayout() {
  size_ = channel_.Size();
  too_small_ = size_.rows < kScreenRows || size_.columns < kScreenColumns;
  const int row0 = too_small_ ? 0 : (size_.rows - kScreenRows) / 2;
  const int column0 = too_small_ ? 0 : (size_.columns - kScreenColumns) / 2;
  writer_.SetOrigin(row0, column0, column0 + kScreenColumns == size_.columns,
                    row0 + kScreenRows == size_.rows);
  writer_.Invalidate();
  picture_valid_ = false;
  notice_shown_ = false;
  dirty_ = true;
}

void DoorHost::EndWithLine(const char* line, int status) {
  // Below whatever the screen shows, in plain colours, on a line of its own.
  std::string out = "\x1b[0m\x1b[" + std::to_string(std::min(size_.rows, 255)) + ";1H\x1b[K";
  out += line;
  out += "\r\n";
  channel_.Write(out);
  line_written_ = true;
  throw RunEnded(status, "");
}

void DoorHost::CheckLimits() {
  if (!started_) return;  // the limits count from the first screen on
  const int64_t now = NowMs();
  if (now - last_key_ms_ >= int64_t{settings_.idle_seconds} * 1000) {
    EndWithLine(kIdleLine, kExitDoorIdle);
  }
  if (settings_.seconds_left && now - start_ms_ >= *settings_.seconds_left * 1000) {
    EndWithLine(kTimeUpLine, kExitDoorTimeUp);
  }
}

void DoorHost::CheckEvents() {
  const ChannelEvents events = channel_.TakeEvents();
  if (events.end_signal == SIGHUP) throw RunEnded(kExitDoorHungUp, "");
  if (events.end_signal != 0) throw RunEnded(128 + events.end_signal, "");
  if (events.resized) Relayout();
}

void DoorHost::HandOver(Machine* machine) {
  for (const CursorReport& r : bbs_.TakeReports()) {
    probe_answers_.push_back(r);
    pressure_.Answered(NowUs());
  }
  for (TermInput& in : decoder_.Take()) {
    if (in.kind == TermInput::Kind::kReply) continue;
    last_key_ms_ = NowMs();
    early_keys_.push_back(std::move(in.text));
  }
  if (machine == nullptr) return;
  std::vector<std::string> keys;
  keys.swap(early_keys_);
  for (std::string& key : keys) machine->PushKey(std::move(key));
}

void DoorHost::Pump(Machine* machine, int64_t timeout_ms) {
  int64_t now = NowMs();
  for (const int64_t deadline : {decoder_.deadline_ms(), bbs_.deadline_ms()}) {
    if (deadline >= 0) timeout_ms = std::min(timeout_ms, std::max<int64_t>(0, deadline - now));
  }
  // Never longer than a second, so that the limits are kept.
  timeout_ms = std::clamp<int64_t>(timeout_ms, 0, 1000);
  std::string bytes;
  const ChannelRead read = channel_.Read(bytes, timeout_ms);
  now = NowMs();
  if (read == ChannelRead::kHungUp) {
    line_written_ = true;  // nobody left to show anything to
    throw RunEnded(kExitDoorHungUp, "");
  }
  if (!bytes.empty()) decoder_.Feed(bbs_.Feed(bytes, now), now);
  if (const std::string held = bbs_.Timeout(now); !held.empty()) decoder_.Feed(held, now);
  decoder_.Timeout(now);
  HandOver(machine);
  CheckEvents();
  CheckLimits();
}

void DoorHost::Send(const std::string& out) {
  if (out.empty()) return;
  if (!channel_.Write(out)) {
    line_written_ = true;
    CheckEvents();  // a signal that cut the write ends the run as itself
    throw RunEnded(kExitDoorHungUp, "");
  }
}

void DoorHost::PresentNotice(std::string& out) {
  if (notice_shown_) return;
  notice_shown_ = true;
  out += "\x1b[0m\x1b[2J\x1b[H";
  out += "This program needs a terminal of 80 columns and 25 rows; this one has " +
         std::to_string(size_.columns) + " columns and " + std::to_string(size_.rows) +
         " rows.\r\nPlease make the window larger.";
  writer_.Invalidate();
}

void DoorHost::Present(Machine& machine) {
  std::string out;
  dirty_ = false;
  if (too_small_) {
    PresentNotice(out);
    Send(out);
    return;
  }
  if (machine.mode() == ScreenMode::kText) {
    in_graphics_ = false;
    const bool blink_on = BlinkClock::On(NowUs());
    has_blink_ = AnyBlinking(machine.screen());
    last_blink_on_ = blink_on;
    TextScreenToGrid(machine.screen(), ColorMode::k16, blink_on, grid_);
    writer_.Render(grid_, ConsoleCursor(machine.screen(), ColorMode::k16), out);
    Send(out);
    return;
  }
  const Vga& vga = machine.vga();
  if (in_graphics_ && picture_valid_ && picture_version_ == vga.version()) return;
  in_graphics_ = true;
  picture_valid_ = true;
  picture_version_ = vga.version();
  HalfBlockFrame(vga, profile_.bright_colors(), grid_, &machine.graphics_text());
  writer_.Render(grid_, std::nullopt, out);
  if (out.empty()) return;
  if (pressure_.queries()) {
    out += kFrameQuery;
    pressure_.Sent(NowUs());
  }
  Send(out);
}

void DoorHost::WaitForKey(Machine& machine) {
  CheckEvents();
  HandOver(&machine);
  if (!machine.keyboard().empty()) return;
  Present(machine);
  for (;;) {
    int64_t timeout = 1000;
    if (has_blink_ && machine.mode() == ScreenMode::kText) {
      const int64_t now = NowUs();
      timeout = (BlinkClock::NextChangeUs(now) - now + 999) / 1000;
    }
    Pump(&machine, timeout);
    if (!machine.keyboard().empty()) return;
    if (dirty_ || (has_blink_ && BlinkClock::On(NowUs()) != last_blink_on_)) Present(machine);
  }
}

void DoorHost::EndFrame(Machine& machine) {
  CheckEvents();
  HandOver(&machine);
  if (pressure_.MaySend(NowUs())) Present(machine);
  const int64_t next_us = pacer_.FrameShown(NowUs());
  Pump(&machine, 0);
  while (machine.keyboard().empty()) {
    const int64_t left_us = next_us - NowUs();
    if (left_us <= 0) break;
    Pump(&machine, (left_us + 999) / 1000);
  }
}

void DoorHost::Bell(Machine&) { Send("\a"); }

void DoorHost::Shutdown(Machine& machine) {
  if (shut_down_) return;
  shut_down_ = true;
  // Keys typed ahead leave screens undrawn; the last one at least the
  // caller must see before the board takes the line back.
  if (started_ && !line_written_) {
    try {
      Present(machine);
    } catch (const std::exception&) {
      // The caller is gone; nothing more to show.
    }
  }
  channel_.Close();
}

}  // namespace

std::unique_ptr<Host> MakeDoorHost(DoorChannel& channel, const DoorHostSettings& settings,
                                   std::string& error) {
  auto host = std::make_unique<DoorHost>(channel, settings);
  if (!host->Start(error)) return nullptr;
  return host;
}

}  // namespace zyr
