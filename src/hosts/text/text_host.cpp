#include "hosts/text/text_host.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hosts/common/blink.h"
#include "hosts/common/frame_pacer.h"
#include "hosts/text/final_screen.h"
#include "hosts/text/half_blocks.h"
#include "hosts/text/key_decoder.h"
#include "machine/exit_status.h"
#include "machine/failure.h"
#include "machine/machine.h"

namespace zyr {
namespace {

// How long the start waits for the terminal's answers at most.
constexpr int64_t kQueryWaitMs = 300;
// A frame this large is wrapped in a synchronised update, so the terminal
// shows it whole; small ones are not worth the 16 bytes.
constexpr size_t kSynchronizeBytes = 512;
// What a frame is given room for at first: an intro frame, framed.
constexpr size_t kFrameRoom = 8192;
// Each intro frame ends with a device-attributes query, which a terminal
// answers once it has drawn everything before it (see BackPressure).
constexpr const char* kFrameQuery = "\x1b[c";
// An intro frame goes only while the line holds fewer unsent bytes.
constexpr size_t kLineRoomBytes = 512;
// A line that takes longer than this for an intro frame gets no more of
// them: the intro goes on unseen, and a key's screen never waits behind
// one (at 9,600 bps a frame takes over a second).
constexpr double kFrameBudgetS = 0.25;

int64_t SteadyNowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

class TextHost : public Host, PolicyHost {
 public:
  explicit TextHost(TextHostSetup setup)
      : channel_(std::move(setup.channel)),
        profile_(setup.profile),
        settings_(setup.settings),
        env_(std::move(setup.env)),
        now_us_(setup.now_us ? std::move(setup.now_us) : SteadyNowUs),
        writer_(ColorMode::k16, profile_),
        pacer_(settings_.fps),
        back_pressure_(pacer_.period_us()),
        policy_(std::move(setup.policy)) {
    if (!env_) env_ = [](const char*) { return std::string(); };
  }
  ~TextHost() override { channel_->Close(); }

  bool Start(std::string& error);

  void WaitForKey(Machine& machine) override;
  void EndFrame(Machine& machine) override;
  void Bell(Machine& machine) override;
  void Shutdown(Machine& machine) override;

 private:
  // What the line's policy asks of the host.
  TextChannel& channel() override { return *channel_; }
  int64_t NowUs() const override { return now_us_(); }
  void Pump(int64_t timeout_ms) override { Pump(nullptr, timeout_ms); }
  void AnswersQueries() override { back_pressure_.TerminalAnswers(); }
  void FrameAnswered() override { back_pressure_.Answered(NowUs()); }
  void SizeReported(int rows, int columns) override;
  void UseUtf8() override;
  int rows() const override { return size_.rows; }

  void Detect();
  // The terminal found by the line's policy instead.
  bool StartLine(std::string& error);
  void CheckEvents();
  // The line's speed, from how its unsent queue drains while it is busy.
  void MeasureLine(size_t unsent);
  [[noreturn]] void HungUp();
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

  std::unique_ptr<TextChannel> channel_;
  TerminalProfile profile_;
  TerminalSettings settings_;
  Environment env_;
  std::function<int64_t()> now_us_;
  KeyDecoder decoder_;
  TerminalAnswers answers_;
  ColorMode colors_ = ColorMode::k16;
  GraphicsMode graphics_ = GraphicsMode::kBraille;
  ScreenWriter writer_;
  SixelEncoder sixel_;
  KittyEncoder kitty_;
  BrailleEncoder braille_;
  HalfBlockEncoder half_blocks_;
  DisplayGrid grid_{};
  WindowSize size_;
  bool too_small_ = false;
  bool view_ = false;  // 24 rows of the 25, following the cursor
  bool notice_shown_ = false;
  // What the terminal shows now, to know what must be drawn again.
  bool shown_graphics_ = false;
  bool picture_valid_ = false;
  uint64_t picture_version_ = 0;
  bool clear_under_picture_ = true;
  bool dirty_ = true;  // everything must be drawn again
  bool has_blink_ = false;
  bool last_blink_on_ = true;
  FramePacer pacer_;
  int64_t next_frame_us_ = 0;
  BackPressure back_pressure_;
  std::optional<int64_t> query_sent_us_;  // when the start-up queries went
  std::vector<std::string> early_keys_;   // typed before the machine asked
  // The console rang since the last frame: one bell goes with the next
  // frame, however many rang (a long paste into a full answer rings at
  // every key).
  bool bell_ = false;
  bool shut_down_ = false;
  // A signal that ended the wait for the start-up answers: the run ends
  // with it at its first step, where the way out restores the terminal.
  int start_signal_ = 0;
  // The line's rules beyond the terminal, or nothing at a local terminal.
  std::unique_ptr<LinePolicy> policy_;
  bool started_ = false;  // laid out for the first screen
  uint64_t written_ = 0;  // every byte written to the terminal
  size_t last_frame_bytes_ = 0;
  // The line's speed in bytes a second (0 while unknown), and the sample
  // it is measured from: when, what was unsent, what was written by then.
  double line_bytes_per_s_ = 0;
  int64_t line_sample_us_ = 0;
  size_t line_unsent_ = 0;
  uint64_t line_offered_ = 0;
  size_t early_bytes_ = 0;  // kept in early_keys_ before the start
};

bool TextHost::StartLine(std::string& error) {
  LineLook look;
  if (!policy_->Start(*this, look, error)) return false;
  decoder_.set_cp437_input(profile_.cp437());
  colors_ = look.colors;
  graphics_ = look.graphics;
  writer_.Restart(colors_, profile_);
  Relayout();
  started_ = true;
  return true;
}

void TextHost::SizeReported(int rows, int columns) {
  channel_->SetReportedSize(rows, columns);
  // An answer after the first screen: drawn again if the size differs.
  const WindowSize now = channel_->Size();
  if (started_ && (now.rows != size_.rows || now.columns != size_.columns)) Relayout();
}

void TextHost::UseUtf8() {
  if (!profile_.cp437()) return;
  profile_.encoding = OutputEncoding::kUtf8;
  decoder_.set_cp437_input(false);
  if (started_) {
    writer_.Restart(colors_, profile_);
    Relayout();
  }
}

bool TextHost::Start(std::string& error) {
  decoder_.set_cp437_input(profile_.cp437());
  decoder_.set_meta_prefix(profile_.xterm());
  if (policy_) return StartLine(error);
  try {
    Detect();
  } catch (const FatalError& e) {
    channel_->Close();
    error = std::string("the terminal went away: ") + e.what();
    return false;
  }
  colors_ = ChooseColors(settings_.colors, env_, answers_);
  graphics_ = ChooseGraphics(settings_.graphics, env_, answers_);
  if (!profile_.xterm()) {
    // Plain ANSI: 16 colours and pictures drawn in characters, unless the
    // user knows better.
    if (!settings_.colors) colors_ = ColorMode::k16;
    if (!settings_.graphics) graphics_ = GraphicsMode::kBraille;
  }
  writer_.Restart(colors_, profile_);
  if (graphics_ == GraphicsMode::kKitty) channel_->SetRestore(KittyDeleteImage());
  if (answers_.device_attributes) {
    back_pressure_.TerminalAnswers();
  } else if (profile_.queries()) {
    // Whether and how fast this terminal answers is learnt from the first
    // query, before any frame: a slow line then never loses its frame
    // queries to a first frame that takes over a second to arrive. With
    // nothing detected, the one query every terminal answers goes now.
    if (!query_sent_us_ && start_signal_ == 0) {
      if (!channel_->Write(kFrameQuery)) {
        channel_->Close();
        error = "the terminal went away: Device I/O error";
        return false;
      }
      query_sent_us_ = NowUs();
    }
    if (query_sent_us_) back_pressure_.Sent(*query_sent_us_);
  }
  Relayout();
  return true;
}

void TextHost::Detect() {
  const bool forced = settings_.colors && settings_.graphics;
  if (forced || !profile_.queries()) return;
  decoder_.set_expecting_replies(true);
  // A terminal of plain ANSI that announced queries is asked only the one
  // every terminal answers.
  const std::string queries = profile_.xterm() ? CapabilityQueries(env_("TERM")) : kFrameQuery;
  if (!channel_->Write(queries)) {
    start_signal_ = channel_->TakeEvents().end_signal;
    if (start_signal_ != 0) return;
    throw FatalError(FailSite::kKeyboard, "Device I/O error");
  }
  query_sent_us_ = NowUs();
  const int64_t until = NowMs() + kQueryWaitMs;
  while (!answers_.device_attributes && NowMs() < until && !shut_down_) {
    Pump(nullptr, until - NowMs());
    start_signal_ = channel_->TakeEvents().end_signal;
    if (start_signal_ != 0) break;
  }
  // Answers may still come late; until the last one has, sequences of the
  // kinds they use are given longer to complete.
  decoder_.set_expecting_replies(!answers_.device_attributes);
}

void TextHost::Relayout() {
  size_ = channel_->Size();
  // A terminal one row short (80x24, the default of many) shows the screen
  // through a view of 24 rows that follows the cursor.
  view_ = size_.rows == kScreenRows - 1 && size_.columns >= kScreenColumns;
  const int rows = view_ ? kScreenRows - 1 : kScreenRows;
  too_small_ = size_.rows < rows || size_.columns < kScreenColumns;
  const int row0 = too_small_ ? 0 : (size_.rows - rows) / 2;
  const int column0 = too_small_ ? 0 : (size_.columns - kScreenColumns) / 2;
  writer_.SetVisibleRows(rows);
  writer_.SetOrigin(row0, column0, column0 + kScreenColumns == size_.columns,
                    row0 + rows == size_.rows);
  writer_.Invalidate();
  picture_valid_ = false;
  clear_under_picture_ = true;
  notice_shown_ = false;
  dirty_ = true;
}

void TextHost::HungUp() {
  if (policy_) policy_->HungUp();
  // End of input: the terminal is gone or its input was closed.
  throw FatalError(FailSite::kKeyboard, "Device I/O error");
}

void TextHost::CheckEvents() {
  if (policy_) policy_->CheckEnded();
  if (start_signal_ != 0) throw RunEnded(kExitSignalBase + start_signal_, "");
  const ChannelEvents events = channel_->TakeEvents();
  if (events.end_signal != 0) throw RunEnded(kExitSignalBase + events.end_signal, "");
  if (events.resumed || events.resized) Relayout();
}

void TextHost::HandOver(Machine* machine) {
  if (policy_) policy_->HandOver(*this);
  for (TermInput& in : decoder_.Take()) {
    // The policy's questions are answered before the decoder; the host's
    // own were not asked.
    if (in.kind == TermInput::Kind::kReply && policy_) continue;
    if (in.kind == TermInput::Kind::kReply) {
      ReadAnswer(in.text, answers_);
      if (answers_.device_attributes) decoder_.set_expecting_replies(false);
      const bool device_attributes =
          in.text.size() > 3 && in.text.compare(0, 3, "\x1b[?") == 0 && in.text.back() == 'c';
      if (device_attributes) back_pressure_.Answered(NowUs());
      continue;
    }
    // Ctrl+Z suspends where the terminal is local, as in the shell's other
    // full-screen programs.
    if (in.text == "\x1a" && channel_->Suspend()) continue;
    if (machine == nullptr) {
      // Before the start: a bounded few, the rest dropped.
      if (early_bytes_ + in.text.size() > kEarlyKeyBytes) continue;
      early_bytes_ += in.text.size();
    }
    if (policy_) policy_->KeyTaken(NowMs());
    early_keys_.push_back(std::move(in.text));
  }
  if (machine == nullptr) return;
  std::vector<std::string> keys;
  keys.swap(early_keys_);
  for (std::string& key : keys) machine->PushKey(std::move(key));
}

void TextHost::Pump(Machine* machine, int64_t timeout_ms) {
  int64_t now = NowMs();
  for (const int64_t deadline : {decoder_.deadline_ms(), policy_ ? policy_->deadline_ms() : -1}) {
    if (deadline >= 0) timeout_ms = std::min(timeout_ms, std::max<int64_t>(0, deadline - now));
  }
  // Never longer than a second, so nothing is missed for long and the
  // line's limits are kept.
  timeout_ms = std::clamp<int64_t>(timeout_ms, 0, 1000);
  if (policy_) timeout_ms = policy_->BeforeRead(*this, timeout_ms);
  std::string bytes;
  const uint64_t read_before = channel_->bytes_read();
  const ChannelRead read = channel_->Read(bytes, timeout_ms);
  if (policy_) {
    policy_->Took(std::max<uint64_t>(channel_->bytes_read() - read_before, bytes.size()));
  }
  if (read == ChannelRead::kHungUp) HungUp();
  now = NowMs();
  if (policy_) {
    if (const std::optional<std::string> keys = policy_->Keys(std::move(bytes), now)) {
      decoder_.Feed(*keys, now);
    }
    if (const std::string held = policy_->Held(now); !held.empty()) decoder_.Feed(held, now);
  } else if (!bytes.empty()) {
    decoder_.Feed(bytes, now);
  }
  decoder_.Timeout(now);
  HandOver(machine);
  if (policy_) {
    CheckEvents();
    policy_->CheckLimits(*this);
  }
}

void TextHost::Send(std::string& out, std::string_view after) {
  if (out.empty() && !bell_) return;
  // Framed where it is, not copied into a second string.
  const bool synchronized = out.size() >= kSynchronizeBytes && profile_.xterm();
  if (synchronized) out.insert(0, "\x1b[?2026h");
  if (bell_) out.insert(0, 1, '\a');
  if (synchronized) out += "\x1b[?2026l";
  out += after;
  bell_ = false;
  written_ += out.size();
  const bool written = channel_->Write(out);
  out.clear();
  if (!written) {
    if (policy_) policy_->WriteFailed();
    CheckEvents();  // a signal that ends the run cut the write short
    HungUp();
  }
}

void TextHost::PresentNotice(std::string& out) {
  if (notice_shown_) return;
  notice_shown_ = true;
  if (shown_graphics_ && graphics_ == GraphicsMode::kKitty) out += KittyDeleteImage();
  shown_graphics_ = false;
  out += "\x1b[0m\x1b[2J";
  if (profile_.cursor_visibility()) out += "\x1b[?25l";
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

void TextHost::PresentText(Machine& machine, std::string& out) {
  if (shown_graphics_) {
    if (graphics_ == GraphicsMode::kKitty) out += KittyDeleteImage();
    // Half blocks are cells as the writer wrote them: it knows what is
    // on the screen and goes on from there.
    if (graphics_ != GraphicsMode::kHalfBlocks) writer_.Invalidate();
    shown_graphics_ = false;
  }
  const bool blink_on = BlinkClock::On(NowUs());
  has_blink_ = AnyBlinking(machine.screen());
  last_blink_on_ = blink_on;
  TextScreenToGrid(machine.screen(), colors_, blink_on, grid_);
  const TextScreen& s = machine.screen();
  ScreenWriter::Cursor cursor = ConsoleCursor(s, colors_);
  if (view_) {
    // Rows 1-24, or 2-25 while the cursor is on row 25.
    if (cursor.row >= kScreenRows) {
      std::copy(grid_.begin() + kScreenColumns, grid_.end(), grid_.begin());
      --cursor.row;
    }
  }
  writer_.Render(grid_, cursor, out);
}

void TextHost::PresentGraphics(Machine& machine, std::string& out) {
  const Vga& vga = machine.vga();
  if (!shown_graphics_ || clear_under_picture_) {
    // A black screen under the picture, the cursor hidden.
    clear_under_picture_ = false;
    if (graphics_ == GraphicsMode::kKitty || graphics_ == GraphicsMode::kSixel) {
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
      braille_.Frame(vga, colors_, grid_, &machine.graphics_text());
      writer_.Render(grid_, std::nullopt, out);
      return;
    case GraphicsMode::kHalfBlocks:
      half_blocks_.Frame(vga, profile_.bright_colors(), grid_, &machine.graphics_text());
      writer_.Render(grid_, std::nullopt, out);
      return;
    case GraphicsMode::kKitty:
      out += "\x1b[" + std::to_string(row0 + 1) + ";" + std::to_string(column0 + 1) + "H";
      kitty_.Encode(vga, kScreenColumns, view_ ? kScreenRows - 1 : kScreenRows, out);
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

void TextHost::Present(Machine& machine) {
  // Room for an intro frame from the start, not grown to it by doubling;
  // given back after each frame, so that a large one is not kept.
  std::string out;
  out.reserve(kFrameRoom);
  dirty_ = false;
  if (too_small_) {
    PresentNotice(out);
  } else if (machine.mode() == ScreenMode::kText) {
    PresentText(machine, out);
  } else {
    PresentGraphics(machine, out);
    const char* query =
        policy_ ? policy_->frame_query() : (profile_.queries() ? kFrameQuery : nullptr);
    if (!out.empty() && query != nullptr && back_pressure_.queries()) {
      Send(out, query);
      back_pressure_.Sent(NowUs());
      return;
    }
  }
  Send(out);
}

void TextHost::WaitForKey(Machine& machine) {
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
    CheckEvents();
    if (dirty_ || (has_blink_ && BlinkClock::On(NowUs()) != last_blink_on_)) Present(machine);
  }
}

void TextHost::EndFrame(Machine& machine) {
  CheckEvents();
  HandOver(&machine);
  // A frame goes only once the line has taken nearly all of the ones
  // before, answers to the frame queries or not: a slow line is never
  // buried under frames, and a key's screen waits behind one at most.
  const std::optional<size_t> unsent = channel_->unsent();
  if (unsent) MeasureLine(*unsent);
  const bool slow_line = line_bytes_per_s_ > 0 &&
                         static_cast<double>(last_frame_bytes_) / line_bytes_per_s_ > kFrameBudgetS;
  if (back_pressure_.MaySend(NowUs()) && (!unsent || *unsent < kLineRoomBytes) && !slow_line) {
    const uint64_t before = written_;
    Present(machine);
    last_frame_bytes_ = static_cast<size_t>(written_ - before);
  } else if (bell_) {
    std::string none;
    Send(none);
  }
  next_frame_us_ = pacer_.FrameShown(NowUs());
  // A key ends the wait at once: the intro takes it at its next poll. The
  // input is read at least once, even by a frame that is late already.
  for (bool first = true;; first = false) {
    const int64_t left_us = next_frame_us_ - NowUs();
    if (left_us <= 0 && !first) break;
    Pump(&machine, left_us > 0 ? (left_us + 999) / 1000 : 0);
    if (!machine.keyboard().empty()) break;
    if (left_us > 0) CheckEvents();
  }
}

void TextHost::MeasureLine(size_t unsent) {
  const int64_t now = NowUs();
  const uint64_t offered = line_unsent_ + (written_ - line_offered_);
  // Only while the line was busy all along (bytes waited at both ends of
  // the time) does what it took tell its speed; a line that took some in
  // one go (an acknowledgement) and is idle tells nothing.
  if (line_sample_us_ > 0 && unsent > 0 && offered > unsent && now - line_sample_us_ >= 50'000) {
    const double rate =
        static_cast<double>(offered - unsent) * 1e6 / static_cast<double>(now - line_sample_us_);
    line_bytes_per_s_ = line_bytes_per_s_ > 0 ? (line_bytes_per_s_ + rate) / 2 : rate;
  }
  if (line_sample_us_ == 0 || now - line_sample_us_ >= 50'000 || unsent == 0) {
    line_sample_us_ = now;
    line_unsent_ = unsent;
    line_offered_ = written_;
  }
}

void TextHost::Bell(Machine&) { bell_ = true; }

void TextHost::Shutdown(Machine& machine) {
  if (shut_down_) return;
  shut_down_ = true;
  if (policy_ && policy_->ShowsLastScreen()) {
    // Keys typed ahead leave screens undrawn; the last one at least the
    // caller must see before the board takes the line back.
    try {
      Present(machine);
    } catch (const std::exception&) {
      // The caller is gone; nothing more to show.
    }
  }
  if (bell_ && (!policy_ || policy_->line_open()))
    channel_->Write("\a");  // the last one still rings
  channel_->Close();
  // After a run that ended as the program ends (no error, no interrupt),
  // its last text screen stays on the normal screen, as it stayed on the
  // PC's, with the shell's prompt below it. Without an alternate screen it
  // is still there.
  if (profile_.xterm() && std::current_exception() == nullptr &&
      machine.mode() == ScreenMode::kText && size_.columns >= kScreenColumns) {
    TextScreenToGrid(machine.screen(), colors_, true, grid_);
    channel_->Write(FinalScreenLines(grid_, colors_));
  }
}

}  // namespace

std::unique_ptr<Host> MakeTextHost(TextHostSetup setup, std::string& error) {
  auto host = std::make_unique<TextHost>(std::move(setup));
  if (!host->Start(error)) return nullptr;
  return host;
}

}  // namespace zyr
