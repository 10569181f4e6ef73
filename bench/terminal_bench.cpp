// What the terminal host writes: bytes and CPU time per frame of the real
// intro in each graphics mode, and bytes for the text screen changes that
// matter on the program's own screens, side by side with ncurses drawing
// the same screens in the same run.
#include <benchmark/benchmark.h>
#include <curses.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "flow/program.h"
#include "hosts/text/graphics.h"
#include "hosts/text/screen_writer.h"
#include "intro/starfield.h"
#include "intro_field.h"
#include "machine/cp437.h"
#include "machine/failure.h"
#include "machine/host.h"
#include "machine/machine.h"
#include "machine/text_screen.h"
#include "machine/vga.h"

namespace zyr {
namespace {

// ---------------------------------------------------------------- intro --

using Intro = bench::IntroField;

// The median bytes of a frame over one pass of the intro's frames (80 to
// 350), each from `encode` into an emptied string; the encoder's own state
// carried from frame to frame as in the host.
template <typename EncodeFrame>
double MedianFrameBytes(EncodeFrame encode) {
  Intro field;
  std::vector<size_t> sizes;
  std::string out;
  for (int frame = Intro::kFirstFrame; frame < Intro::kLastFrame; ++frame) {
    field.Frame();
    out.clear();
    encode(field.vga(), out);
    sizes.push_back(out.size());
  }
  std::sort(sizes.begin(), sizes.end());
  return static_cast<double>(sizes[sizes.size() / 2]);
}

// Bytes and CPU of one kitty frame from `encode`, the frame itself drawn
// outside the timing.
template <void (KittyEncoder::*Encode)(const Vga&, int, int, std::string&)>
void IntroKittyWith(benchmark::State& state) {
  Intro field;
  KittyEncoder encoder;
  size_t bytes = 0;
  std::string out;
  for (auto _ : state) {
    state.PauseTiming();
    field.Frame();
    out.clear();
    state.ResumeTiming();
    (encoder.*Encode)(field.vga(), 80, 25, out);
    bytes += out.size();
  }
  state.counters["bytes_per_frame"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
  KittyEncoder fresh;
  state.counters["median_bytes"] =
      MedianFrameBytes([&](const Vga& vga, std::string& o) { (fresh.*Encode)(vga, 80, 25, o); });
}
void IntroKitty(benchmark::State& state) { IntroKittyWith<&KittyEncoder::Encode>(state); }
BENCHMARK(IntroKitty);
void IntroKittyRgb(benchmark::State& state) { IntroKittyWith<&KittyEncoder::EncodeRgb>(state); }
BENCHMARK(IntroKittyRgb);

// Sixel at the frame's own size, and scaled for 8x16 cells (the 80x24 rows
// above the terminal's last) and for 10x20 cells.
void IntroSixel(benchmark::State& state) {
  Intro field;
  SixelEncoder encoder;
  size_t bytes = 0;
  std::string out;
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    field.Frame();
    out.clear();
    state.ResumeTiming();
    encoder.Encode(field.vga(), w, h, out);
    bytes += out.size();
  }
  state.counters["bytes_per_frame"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
  SixelEncoder fresh;
  state.counters["median_bytes"] =
      MedianFrameBytes([&](const Vga& vga, std::string& o) { fresh.Encode(vga, w, h, o); });
}
BENCHMARK(IntroSixel)->Args({320, 200})->Args({614, 384})->Args({640, 400})->Args({800, 480});

void IntroBraille(benchmark::State& state) {
  const auto mode = static_cast<ColorMode>(state.range(0));
  Intro field;
  ScreenWriter writer(mode);
  DisplayGrid grid;
  std::string out;
  BrailleEncoder braille;
  braille.Frame(field.vga(), mode, grid);
  writer.Render(grid, std::nullopt, out);
  size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    field.Frame();
    out.clear();
    state.ResumeTiming();
    braille.Frame(field.vga(), mode, grid);
    writer.Render(grid, std::nullopt, out);
    bytes += out.size();
  }
  state.counters["bytes_per_frame"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
  ScreenWriter fresh(mode);
  DisplayGrid fresh_grid;
  BrailleEncoder fresh_braille;
  state.counters["median_bytes"] = MedianFrameBytes([&](const Vga& vga, std::string& o) {
    fresh_braille.Frame(vga, mode, fresh_grid);
    fresh.Render(fresh_grid, std::nullopt, o);
  });
}
BENCHMARK(IntroBraille)
    ->Arg(static_cast<int>(ColorMode::k16))
    ->Arg(static_cast<int>(ColorMode::k256))
    ->Arg(static_cast<int>(ColorMode::kTrueColor));

// ----------------------------------------------------------------- text --

// The program's own screens, as it shows them whenever it waits for a key:
// the logo with the menu, the highlight moved down, the questionnaire
// before and after a typed character, and before and after an answer that
// scrolls it by one row.
class RecordingHost : public Host {
 public:
  explicit RecordingHost(std::vector<std::string> keys) : keys_(std::move(keys)) {}
  void WaitForKey(Machine& m) override {
    screens.push_back(m.screen());
    if (next_ == keys_.size()) throw RunEnded(0, "");
    m.PushKey(keys_[next_++]);
  }
  void EndFrame(Machine& m) override { m.PushKey("x"); }  // leaves the intro
  void Bell(Machine&) override {}
  void Shutdown(Machine&) override {}
  std::vector<TextScreen> screens;

 private:
  std::vector<std::string> keys_;
  size_t next_ = 0;
};

struct Screens {
  TextScreen blank, menu, menu_moved, question, typed, before_scroll, after_scroll;
};

// Whether `after` is `before` moved up by one row (rows 1-23 of it).
bool ScrolledByOne(const TextScreen& before, const TextScreen& after) {
  for (int r = 1; r < TextScreen::kScrollRows; ++r) {
    for (int c = 1; c <= TextScreen::kColumns; ++c) {
      if (!(after.at(r, c) == before.at(r + 1, c))) return false;
    }
  }
  return true;
}

const Screens& ProgramScreens() {
  static const Screens screens = [] {
    // The logo screen writes its file into the current folder.
    std::string folder = (std::filesystem::temp_directory_path() / "zyrbench.XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) std::abort();
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    std::vector<std::string> keys = {std::string("\0P", 2), "\r", "K"};
    for (int i = 0; i < 40; ++i) keys.push_back("\r");
    RecordingHost host(keys);
    Machine machine(host, DosOptions{"07-04-1996", 1996u});
    try {
      RunProgram(machine);
    } catch (const RunEnded&) {
    }
    std::filesystem::current_path(old);
    std::filesystem::remove_all(folder);
    const std::vector<TextScreen>& s = host.screens;
    Screens out;
    out.menu = s.at(0);
    out.menu_moved = s.at(1);
    out.question = s.at(2);
    out.typed = s.at(3);
    for (size_t i = 4; i + 1 < s.size(); ++i) {
      if (ScrolledByOne(s[i], s[i + 1])) {
        out.before_scroll = s[i];
        out.after_scroll = s[i + 1];
        return out;
      }
    }
    std::abort();  // the questionnaire never scrolled
  }();
  return screens;
}

// The same screens through ncurses, on an xterm-256color terminal of
// 80x25, writing to a file whose growth is what it sent.
class Curses {
 public:
  explicit Curses(bool colors256) {
    setlocale(LC_CTYPE, "C.UTF-8");
    setenv("LINES", "25", 1);
    setenv("COLUMNS", "80", 1);
    out_ = std::tmpfile();
    in_ = std::fopen("/dev/null", "r");
    screen_ = newterm("xterm-256color", out_, in_);
    set_term(screen_);
    start_color();
    for (int fg = 0; fg < 16; ++fg) {
      for (int bg = 0; bg < 8; ++bg) {
        const int f = colors256 ? Nearest256(kTextColors[fg]) : VgaToAnsi(fg);
        const int b = colors256 ? Nearest256(kTextColors[bg]) : VgaToAnsi(bg);
        init_pair(static_cast<short>(1 + fg * 8 + bg), static_cast<short>(f),
                  static_cast<short>(b));
      }
    }
    refresh();
  }
  ~Curses() {
    endwin();
    delscreen(screen_);
    std::fclose(out_);
    std::fclose(in_);
  }
  // Draws the text screen and returns the bytes that refresh() wrote.
  size_t Draw(const TextScreen& s) {
    for (int r = 1; r <= 25; ++r) {
      for (int c = 1; c <= 80; ++c) {
        const Cell cell = s.at(r, c);
        wchar_t glyph[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.ch)), 0};
        if (glyph[0] == 0) glyph[0] = ' ';
        cchar_t cc;
        const short pair = static_cast<short>(1 + (cell.attr & 15) * 8 + ((cell.attr >> 4) & 7));
        setcchar(&cc, glyph, (cell.attr & 0x80) ? A_BLINK : A_NORMAL, pair, nullptr);
        mvadd_wch(r - 1, c - 1, &cc);
      }
    }
    move(s.cursor_row() - 1, std::min(s.cursor_column(), 80) - 1);
    std::fflush(out_);
    const long before = std::ftell(out_);
    refresh();
    std::fflush(out_);
    std::fseek(out_, 0, SEEK_END);
    return static_cast<size_t>(std::ftell(out_) - before);
  }
  void ScrollLines(bool on) {
    idlok(stdscr, on);
    scrollok(stdscr, on);
  }

 private:
  FILE* out_;
  FILE* in_;
  SCREEN* screen_;
};

struct Change {
  const char* name;
  const TextScreen Screens::*before;
  const TextScreen Screens::*after;
};

const Change kChanges[] = {
    {"first_screen", &Screens::blank, &Screens::menu},
    {"menu_move", &Screens::menu, &Screens::menu_moved},
    {"typed_character", &Screens::question, &Screens::typed},
    {"questionnaire_scroll", &Screens::before_scroll, &Screens::after_scroll},
};

size_t WriterBytes(const Change& change, ColorMode mode) {
  const TextScreen& before = ProgramScreens().*change.before;
  const TextScreen& after = ProgramScreens().*change.after;
  ScreenWriter writer(mode);
  DisplayGrid grid;
  std::string out;
  if (change.before != &Screens::blank) {
    TextScreenToGrid(before, mode, true, grid);
    writer.Render(grid, ConsoleCursor(before, mode), out);
    out.clear();
  }
  TextScreenToGrid(after, mode, true, grid);
  writer.Render(grid, ConsoleCursor(after, mode), out);
  return out.size();
}

size_t CursesBytes(const Change& change, bool colors256, bool scroll_lines) {
  Curses curses(colors256);
  curses.ScrollLines(scroll_lines);
  if (change.before != &Screens::blank) curses.Draw(ProgramScreens().*change.before);
  return curses.Draw(ProgramScreens().*change.after);
}

void TextChange(benchmark::State& state) {
  const Change& change = kChanges[state.range(0)];
  size_t ours = 0;
  for (auto _ : state) ours = WriterBytes(change, ColorMode::k16);
  state.SetLabel(change.name);
  state.counters["bytes_16"] = static_cast<double>(ours);
  state.counters["bytes_256"] = static_cast<double>(WriterBytes(change, ColorMode::k256));
  state.counters["bytes_truecolor"] =
      static_cast<double>(WriterBytes(change, ColorMode::kTrueColor));
  state.counters["ncurses_16"] = static_cast<double>(CursesBytes(change, false, false));
  state.counters["ncurses_16_idlok"] = static_cast<double>(CursesBytes(change, false, true));
  state.counters["ncurses_256"] = static_cast<double>(CursesBytes(change, true, false));
}
BENCHMARK(TextChange)->DenseRange(0, 3)->Iterations(20);

}  // namespace
}  // namespace zyr
