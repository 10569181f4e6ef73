#include "hosts/terminal/terminal_host.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <vector>

#include "hosts/terminal/terminal_session.h"
#include "hosts/text/capabilities.h"
#include "hosts/text/graphics.h"
#include "hosts/text/key_decoder.h"
#include "hosts/text/screen_writer.h"
#include "machine/failure.h"
#include "machine/machine.h"

namespace zyr {
namespace {

// Half a period of the blink: the VGA blinks at a little under 2 Hz.
constexpr int64_t kBlinkHalfPeriodMs = 267;
// How long the start waits for the terminal's answers at most.
constexpr int64_t kQueryWaitMs = 300;
// A frame this large is wrapped in a synchronised update, so the terminal
// shows it whole; small ones are not worth the 16 bytes.
constexpr size_t kSynchronizeBytes = 512;
// Each intro frame ends with a device-attributes query, which a terminal
// answers once it has drawn everything before it. While this many answers
// are missing, frames are not sent: the animation goes on at its pace, but
// a terminal at the far end of a slow line is never buried under frames,
// so that a key shows the logo at once instead of after the backlog.
constexpr int kFramesInFlight = 3;
constexpr const char* kFrameQuery = "\x1b[c";
// A terminal that leaves the queries unanswered this long is not asked
// again; the frames then go at the frame rate alone.
constexpr int64_t kAnswerPatienceMs = 1000;

int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
int64_t NowMs() { return NowUs() / 1000; }

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

class TerminalHost : public Host {
 public:
  explicit TerminalHost(const Options& options) : options_(options) {}
  ~TerminalHost() override { session_.Close(); }

  bool Start(std::string& error);

  void WaitForKey(Machine& machine) override;
  void EndFrame(Machine& machine) override;
  void Bell(Machine& machine) override;
  void Shutdown(Machine& machine) override;

 private:
  void Detect();
  void CheckSignals();
  void Relayout();
  // Reads what the terminal sent within `timeout_ms` (0: only what is
  // there) and hands the keys over. Returns at once when a key came.
  void Pump(Machine* machine, int64_t timeout_ms);
  void HandOver(Machine* machine);
  void Present(Machine& machine);
  void PresentText(Machine& machine, std::string& out);
  void PresentGraphics(Machine& machine, std::string& out);
  void PresentNotice(std::string& out);
  // Writes `out` as one frame, then `after`, in one write.
  void Send(std::string& out, std::string_view after = {});
  // Whether the terminal has yet to draw too many of the frames sent.
  bool TerminalBehind();
  bool BlinkOn() const { return (NowMs() / kBlinkHalfPeriodMs) % 2 == 0; }

  Options options_;
  TerminalSession session_;
  KeyDecoder decoder_;
  TerminalAnswers answers_;
  ColorMode colors_ = ColorMode::k16;
  GraphicsMode graphics_ = GraphicsMode::kBraille;
  ScreenWriter writer_{ColorMode::k16};
  SixelEncoder sixel_;
  DisplayGrid grid_{};
  TerminalSize size_;
  bool too_small_ = false;
  bool notice_shown_ = false;
  // What the terminal shows now, to know what must be drawn again.
  bool shown_graphics_ = false;
  bool picture_valid_ = false;
  uint64_t picture_version_ = 0;
  bool clear_under_picture_ = true;
  bool dirty_ = true;  // everything must be drawn again
  bool has_blink_ = false;
  bool last_blink_on_ = true;
  int64_t next_frame_us_ = 0;
  // When each unanswered frame query was sent, the oldest first.
  std::deque<int64_t> unanswered_ms_;
  bool frame_queries_ = true;
  std::vector<std::string> early_keys_;  // typed before the machine asked
  bool shut_down_ = false;
};

bool TerminalHost::Start(std::string& error) {
  if (Env("TERM") == "dumb") {
    error = "needs a terminal that can move its cursor (TERM is \"dumb\")";
    return false;
  }
  if (!session_.Open(error)) return false;
  session_.Enter();
  try {
    Detect();
  } catch (const FatalError& e) {
    session_.Close();
    error = std::string("the terminal went away: ") + e.what();
    return false;
  }
  colors_ = ChooseColors(options_.colors, Env, answers_);
  graphics_ = ChooseGraphics(options_.graphics, Env, answers_);
  writer_ = ScreenWriter(colors_);
  if (graphics_ == GraphicsMode::kKitty) {
    session_.SetExtraRestore(KittyDeleteImage());
  }
  Relayout();
  return true;
}

void TerminalHost::Detect() {
  const bool forced = options_.colors != "auto" && options_.graphics != "auto";
  if (forced) return;
  decoder_.set_expecting_replies(true);
  session_.Write(CapabilityQueries(Env("TERM")));
  const int64_t until = NowMs() + kQueryWaitMs;
  while (!answers_.device_attributes && NowMs() < until && !shut_down_) {
    Pump(nullptr, until - NowMs());
    if (session_.TakeTerminationSignal() != 0) break;
  }
  // Answers may still come late; until the last one has, sequences of the
  // kinds they use are given longer to complete.
  decoder_.set_expecting_replies(!answers_.device_attributes);
}

void TerminalHost::Relayout() {
  size_ = session_.Size();
  too_small_ = size_.rows < kScreenRows || size_.columns < kScreenColumns;
  const int row0 = too_small_ ? 0 : (size_.rows - kScreenRows) / 2;
  const int column0 = too_small_ ? 0 : (size_.columns - kScreenColumns) / 2;
  writer_.SetOrigin(row0, column0, column0 + kScreenColumns == size_.columns);
  writer_.Invalidate();
  picture_valid_ = false;
  clear_under_picture_ = true;
  notice_shown_ = false;
  dirty_ = true;
}

void TerminalHost::CheckSignals() {
  session_.DrainWake();
  if (const int sig = session_.TakeTerminationSignal()) throw RunEnded(128 + sig, "");
  if (session_.TakeContinue()) {
    // Back from a suspend: the terminal is the shell's again until we
    // take it over once more and draw everything.
    session_.Enter();
    Relayout();
  }
  if (session_.TakeResize()) Relayout();
}

void TerminalHost::HandOver(Machine* machine) {
  for (TermInput& in : decoder_.Take()) {
    if (in.kind == TermInput::Kind::kReply) {
      ReadAnswer(in.text, answers_);
      if (answers_.device_attributes) decoder_.set_expecting_replies(false);
      const bool device_attributes =
          in.text.size() > 3 && in.text.compare(0, 3, "\x1b[?") == 0 && in.text.back() == 'c';
      if (device_attributes && !unanswered_ms_.empty()) unanswered_ms_.pop_front();
      continue;
    }
    early_keys_.push_back(std::move(in.text));
  }
  if (machine == nullptr) return;
  std::vector<std::string> keys;
  keys.swap(early_keys_);
  for (std::string& key : keys) machine->PushKey(std::move(key));
}

void TerminalHost::Pump(Machine* machine, int64_t timeout_ms) {
  const int64_t now = NowMs();
  const int64_t deadline = decoder_.deadline_ms();
  if (deadline >= 0) timeout_ms = std::min(timeout_ms, std::max<int64_t>(0, deadline - now));
  // Never longer than a second, so nothing is missed for long.
  timeout_ms = std::clamp<int64_t>(timeout_ms, 0, 1000);
  pollfd fds[2] = {{session_.input_fd(), POLLIN, 0}, {session_.wake_fd(), POLLIN, 0}};
  const int ready = ::poll(fds, 2, static_cast<int>(timeout_ms));
  if (ready < 0 && errno != EINTR) {
    throw FatalError(FailSite::kKeyboard, "Device I/O error");
  }
  // The handlers' flags stay set for CheckSignals; the pipe only wakes.
  if (ready > 0 && (fds[1].revents & POLLIN)) session_.DrainWake();
  if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
    char buffer[4096];
    const ssize_t n = ::read(session_.input_fd(), buffer, sizeof(buffer));
    if (n > 0) {
      decoder_.Feed(std::string_view(buffer, static_cast<size_t>(n)), NowMs());
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      // End of input: the terminal is gone or standard input was closed.
      throw FatalError(FailSite::kKeyboard, "Device I/O error");
    }
  }
  decoder_.Timeout(NowMs());
  HandOver(machine);
}

void TerminalHost::Send(std::string& out, std::string_view after) {
  if (out.empty()) return;
  if (out.size() >= kSynchronizeBytes) out = "\x1b[?2026h" + out + "\x1b[?2026l";
  out += after;
  if (!session_.Write(out)) {
    out.clear();
    throw FatalError(FailSite::kKeyboard, "Device I/O error");
  }
  out.clear();
}

void TerminalHost::PresentNotice(std::string& out) {
  if (notice_shown_) return;
  notice_shown_ = true;
  if (shown_graphics_ && graphics_ == GraphicsMode::kKitty) out += KittyDeleteImage();
  shown_graphics_ = false;
  out += "\x1b[0m\x1b[2J\x1b[?25l";
  const std::string sentences[] = {"This program needs a terminal of 80 columns and 25 rows.",
                                   "This one has " + std::to_string(size_.columns) +
                                       " columns and " + std::to_string(size_.rows) + " rows.",
                                   "Please make the window larger."};
  // Each sentence on lines of its own, broken between words to fit.
  std::vector<std::string> lines;
  const size_t width = static_cast<size_t>(std::max(size_.columns, 10));
  for (const std::string& sentence : sentences) {
    lines.emplace_back();
    size_t at = 0;
    while (at < sentence.size()) {
      size_t end = sentence.find(' ', at);
      if (end == std::string::npos) end = sentence.size();
      const std::string word = sentence.substr(at, end - at);
      if (!lines.back().empty() && lines.back().size() + 1 + word.size() > width) {
        lines.emplace_back();
      }
      if (!lines.back().empty()) lines.back() += ' ';
      lines.back() += word;
      at = end + 1;
    }
  }
  const int top = std::max(0, (size_.rows - static_cast<int>(lines.size())) / 2);
  for (size_t i = 0; i < lines.size(); ++i) {
    const int column = std::max(0, (size_.columns - static_cast<int>(lines[i].size())) / 2);
    out += "\x1b[" + std::to_string(top + static_cast<int>(i) + 1) + ";" +
           std::to_string(column + 1) + "H" + lines[i].substr(0, width);
  }
}

void TerminalHost::PresentText(Machine& machine, std::string& out) {
  if (shown_graphics_) {
    if (graphics_ == GraphicsMode::kKitty) out += KittyDeleteImage();
    writer_.Invalidate();
    shown_graphics_ = false;
  }
  const bool blink_on = BlinkOn();
  has_blink_ = false;
  for (const Cell& c : machine.screen().cells()) has_blink_ |= (c.attr & 0x80) != 0;
  last_blink_on_ = blink_on;
  TextScreenToGrid(machine.screen(), colors_, blink_on, grid_);
  const TextScreen& s = machine.screen();
  writer_.Render(grid_, ConsoleCursor(s, colors_), out);
}

void TerminalHost::PresentGraphics(Machine& machine, std::string& out) {
  const Vga& vga = machine.vga();
  if (!shown_graphics_ || clear_under_picture_) {
    // A black screen under the picture, the cursor hidden.
    clear_under_picture_ = false;
    if (graphics_ != GraphicsMode::kBraille) {
      DisplayGrid black;
      const TermColor b = ToTermColor(colors_, Rgb{});
      black.fill(DisplayCell{' ', b, b});
      writer_.Invalidate();
      writer_.Render(black, std::nullopt, out);
    }
    shown_graphics_ = true;
    picture_valid_ = false;
  }
  if (picture_valid_ && picture_version_ == vga.version()) return;
  picture_valid_ = true;
  picture_version_ = vga.version();
  const int row0 = (size_.rows - kScreenRows) / 2, column0 = (size_.columns - kScreenColumns) / 2;
  switch (graphics_) {
    case GraphicsMode::kBraille:
      BrailleFrame(vga, colors_, grid_, &machine.graphics_text());
      writer_.Render(grid_, std::nullopt, out);
      return;
    case GraphicsMode::kKitty:
      out += "\x1b[" + std::to_string(row0 + 1) + ";" + std::to_string(column0 + 1) + "H";
      EncodeKittyFrame(vga, kScreenColumns, kScreenRows, out);
      break;
    case GraphicsMode::kSixel: {
      int cell_w = size_.width_px > 0 ? size_.width_px / size_.columns : answers_.cell_width_px;
      int cell_h = size_.height_px > 0 ? size_.height_px / size_.rows : answers_.cell_height_px;
      if (cell_w <= 0 || cell_h <= 0) {
        cell_w = 8;
        cell_h = 16;
      }
      // The picture must end above the terminal's last row, or showing it
      // would scroll the screen.
      const int area_w = kScreenColumns * cell_w;
      int area_h = kScreenRows * cell_h;
      if (row0 + kScreenRows >= size_.rows) area_h -= cell_h;
      double scale = std::min(area_w / 320.0, area_h / 200.0);
      if (scale >= 2) scale = static_cast<int>(scale);  // whole pixels where it can
      const int w = std::max(1, static_cast<int>(320 * scale));
      const int h = std::max(1, static_cast<int>(200 * scale));
      const int left = column0 + (area_w - w) / 2 / cell_w;
      const int top = row0 + (area_h - h) / 2 / cell_h;
      out += "\x1b[" + std::to_string(top + 1) + ";" + std::to_string(left + 1) + "H";
      sixel_.Encode(vga, w, h, out);
      break;
    }
  }
  writer_.ForgetCursor();
}

void TerminalHost::Present(Machine& machine) {
  std::string out;
  dirty_ = false;
  if (too_small_) {
    PresentNotice(out);
  } else if (machine.mode() == ScreenMode::kText) {
    PresentText(machine, out);
  } else {
    PresentGraphics(machine, out);
    if (!out.empty() && frame_queries_) {
      Send(out, kFrameQuery);
      unanswered_ms_.push_back(NowMs());
      return;
    }
  }
  Send(out);
}

bool TerminalHost::TerminalBehind() {
  if (!frame_queries_ || static_cast<int>(unanswered_ms_.size()) < kFramesInFlight) return false;
  if (NowMs() - unanswered_ms_.front() > kAnswerPatienceMs) {
    frame_queries_ = false;
    unanswered_ms_.clear();
    return false;
  }
  return true;
}

void TerminalHost::WaitForKey(Machine& machine) {
  CheckSignals();
  HandOver(&machine);
  if (!machine.keyboard().empty()) return;
  Present(machine);
  for (;;) {
    int64_t timeout = 1000;
    if (has_blink_ && machine.mode() == ScreenMode::kText) {
      const int64_t now = NowMs();
      timeout = kBlinkHalfPeriodMs - now % kBlinkHalfPeriodMs;
    }
    Pump(&machine, timeout);
    if (!machine.keyboard().empty()) return;
    CheckSignals();
    if (dirty_ || (has_blink_ && BlinkOn() != last_blink_on_)) Present(machine);
  }
}

void TerminalHost::EndFrame(Machine& machine) {
  CheckSignals();
  HandOver(&machine);
  if (!TerminalBehind()) Present(machine);
  // Frames at whole multiples of the period, counted in microseconds so
  // that 35 a second are 35 and not 1000 / 28; a frame more than a period
  // late starts the count afresh instead of hurrying to catch up.
  const int64_t frame_us = 1'000'000 / std::max(1, options_.fps);
  const int64_t now = NowUs();
  if (next_frame_us_ == 0 || next_frame_us_ < now - frame_us) next_frame_us_ = now;
  next_frame_us_ += frame_us;
  // A key ends the wait at once: the intro takes it at its next poll.
  Pump(&machine, 0);
  while (machine.keyboard().empty()) {
    const int64_t left_us = next_frame_us_ - NowUs();
    if (left_us <= 0) break;
    Pump(&machine, (left_us + 999) / 1000);
    CheckSignals();
  }
}

void TerminalHost::Bell(Machine&) {
  if (!session_.Write("\a")) throw FatalError(FailSite::kKeyboard, "Device I/O error");
}

void TerminalHost::Shutdown(Machine&) {
  if (shut_down_) return;
  shut_down_ = true;
  session_.Close();
}

}  // namespace

std::unique_ptr<Host> MakeTerminalHost(const Options& options, std::string& error) {
  auto host = std::make_unique<TerminalHost>(options);
  if (!host->Start(error)) return nullptr;
  return host;
}

}  // namespace zyr
