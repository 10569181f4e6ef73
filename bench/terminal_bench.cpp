// What the terminal host writes: bytes and CPU time per intro frame in each
// graphics mode, and bytes for the text screen changes that matter, side
// by side with ncurses drawing the same screens in the same run.
#include <benchmark/benchmark.h>
#include <curses.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "hosts/terminal/graphics.h"
#include "hosts/terminal/screen_writer.h"
#include "machine/cp437.h"
#include "machine/text_screen.h"
#include "machine/vga.h"

namespace zyr {
namespace {

// ---------------------------------------------------------------- intro --

// The intro's frames: 512 grey stars drifting up and left at 63 speeds,
// each new position drawn before the old one is cleared, and a scrolling
// row of 8x8 text at the top in colour 15.
class Starfield {
 public:
  Starfield() {
    for (int i = 0; i < 64; ++i) {
      vga_.Out(Vga::kDacWriteIndexPort, static_cast<uint8_t>(i));
      for (int k = 0; k < 3; ++k) vga_.Out(Vga::kDacDataPort, static_cast<uint8_t>(i));
    }
    for (Star& s : stars_) {
      s.x = std::floor(Random() * 320);
      s.y = std::floor(Random() * 200);
      s.z = std::floor(Random() * 63) + 1;
    }
    for (int i = 0; i < 100; ++i) Frame();
  }
  const Vga& vga() const { return vga_; }

  void Frame() {
    scroll_ += 0.5f;
    if (scroll_ + 40 >= 506) scroll_ = 1;
    const int first = static_cast<int>(std::nearbyint(scroll_));
    for (int column = 0; column < 40; ++column) {
      // A stand-in glyph for each character: a fixed 8x8 pattern.
      const uint32_t ch = static_cast<uint32_t>((first + column) * 2654435761u);
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          const bool lit =
              (first + column) % 7 != 0 && ((ch >> ((x + y * 3) % 29)) & 1) && x < 7 && y < 7;
          vga_.SetPixel(column * 8 + x, y, lit ? 15 : 0);
        }
      }
    }
    for (Star& s : stars_) {
      const float ox = s.x, oy = s.y;
      s.x -= s.z / 28;
      s.y -= s.z / 36;
      if (s.y < 0) s.y = 200;
      if (s.x < 0) {
        s.x = 320;
        s.y = std::floor(Random() * 200);
        s.z = std::floor(Random() * 63) + 1;
      }
      Plot(s.x, s.y, static_cast<uint8_t>(std::nearbyint(s.z / 2)));
      Plot(ox, oy, 0);
    }
  }

 private:
  struct Star {
    float x, y, z;
  };
  float Random() { return std::uniform_real_distribution<float>(0, 1)(rng_); }
  void Plot(float x, float y, uint8_t c) {
    vga_.SetPixel(static_cast<int>(std::nearbyint(x)), static_cast<int>(std::nearbyint(y)), c);
  }
  Vga vga_;
  std::mt19937 rng_{1996};
  Star stars_[512];
  float scroll_ = 0;
};

void IntroKitty(benchmark::State& state) {
  Starfield field;
  size_t bytes = 0;
  std::string out;
  for (auto _ : state) {
    state.PauseTiming();
    field.Frame();
    out.clear();
    state.ResumeTiming();
    EncodeKittyFrame(field.vga(), 80, 25, out);
    bytes += out.size();
  }
  state.counters["bytes_per_frame"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(IntroKitty);

void IntroKittyRgb(benchmark::State& state) {
  Starfield field;
  size_t bytes = 0;
  std::string out;
  for (auto _ : state) {
    state.PauseTiming();
    field.Frame();
    out.clear();
    state.ResumeTiming();
    EncodeKittyRgbFrame(field.vga(), 80, 25, out);
    bytes += out.size();
  }
  state.counters["bytes_per_frame"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(IntroKittyRgb);

// Sixel at the frame's own size, and scaled for 8x16 cells (the 80x24 rows
// above the terminal's last) and for 10x20 cells.
void IntroSixel(benchmark::State& state) {
  Starfield field;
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
}
BENCHMARK(IntroSixel)->Args({320, 200})->Args({614, 384})->Args({640, 400})->Args({800, 480});

void IntroBraille(benchmark::State& state) {
  const auto mode = static_cast<ColorMode>(state.range(0));
  Starfield field;
  ScreenWriter writer(mode);
  DisplayGrid grid;
  std::string out;
  BrailleFrame(field.vga(), mode, grid);
  writer.Render(grid, std::nullopt, out);
  size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    field.Frame();
    out.clear();
    state.ResumeTiming();
    BrailleFrame(field.vga(), mode, grid);
    writer.Render(grid, std::nullopt, out);
    bytes += out.size();
  }
  state.counters["bytes_per_frame"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(IntroBraille)
    ->Arg(static_cast<int>(ColorMode::k16))
    ->Arg(static_cast<int>(ColorMode::k256))
    ->Arg(static_cast<int>(ColorMode::kTrueColor));

// ----------------------------------------------------------------- text --

// Screens like the program's: a logo of shaded blocks in reds, browns and
// yellows with the menu over its left part, one item highlighted; and the
// questionnaire's coloured prompts with grey answers.
constexpr int kMenuTop = 14;

void DrawLogoAndMenu(TextScreen& s, int highlighted) {
  s.SetColors(7, 0);
  s.Clear();
  const uint8_t shades[] = {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDF};
  const uint8_t colours[] = {4, 12, 6, 14, 8};
  std::mt19937 rng(42);
  for (int r = 2; r <= 12; ++r) {
    for (int c = 6; c <= 76; ++c) {
      // Letters as wide strokes, shading at their edges.
      const int u = (c - 6) % 18;
      if (u > 14 || ((r + c) % 9 == 0 && u > 3 && u < 11)) continue;
      const uint8_t ch = u < 2 || u > 12 ? shades[rng() % 3] : shades[3 + rng() % 3];
      s.WriteCell(r, c, ch, colours[(r / 3 + u / 6) % 5]);
    }
  }
  const char* items[] = {"Courier",     "Inet Courier", "Distro Site", "Programer",
                         "Ansi Artist", "Other",        "Quit"};
  for (int i = 0; i < 7; ++i) {
    const bool on = i == highlighted;
    const uint8_t attr = on ? 0x1F : 0x07;
    const std::string text = std::string("  ") + items[i];
    for (int c = 1; c <= 20; ++c) {
      const uint8_t ch = c <= static_cast<int>(text.size()) ? text[c - 1] : ' ';
      s.WriteCell(kMenuTop + i, c, ch, attr);
    }
    s.WriteCell(kMenuTop + i, 2, on ? 0x10 : ' ', on ? 0x1E : 0x07);
  }
  s.MoveCursor(25, 1);
}

void DrawQuestionnaire(TextScreen& s, int first_question) {
  s.SetColors(7, 0);
  s.Clear();
  for (int r = 1; r <= 24; ++r) {
    const int q = first_question + r;
    if (q % 6 == 0) {
      s.MoveCursor(r, 1);
      s.SetColors(8, 0);
      s.PrintText(std::string(78, '.'));
      continue;
    }
    s.MoveCursor(r, 1);
    s.SetColors(11, 0);
    s.PrintText("Question " + std::to_string(q) + ": ");
    s.SetColors(15, 0);
    s.PrintText("What is your handle and where do you call from?");
    s.SetColors(8, 0);
    s.PrintText(" > ");
    s.SetColors(7, 0);
    s.PrintText(q % 3 == 0 ? "Some answer" : "");
  }
  s.MoveCursor(24, 62);
}

// The same screens through ncurses, on an xterm-256color terminal of
// 80x25, writing to a file whose growth is what it sent.
class Curses {
 public:
  Curses() {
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
        init_pair(static_cast<short>(1 + fg * 8 + bg), static_cast<short>(VgaToAnsi(fg)),
                  static_cast<short>(VgaToAnsi(bg)));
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
  void (*before)(TextScreen&);
  void (*after)(TextScreen&);
};

const Change kChanges[] = {
    {"first_screen", [](TextScreen&) {}, [](TextScreen& s) { DrawLogoAndMenu(s, 0); }},
    {"menu_move", [](TextScreen& s) { DrawLogoAndMenu(s, 0); },
     [](TextScreen& s) { DrawLogoAndMenu(s, 1); }},
    {"typed_character", [](TextScreen& s) { DrawQuestionnaire(s, 0); },
     [](TextScreen& s) {
       DrawQuestionnaire(s, 0);
       s.MoveCursor(24, 62);
       s.PrintChar('x');
     }},
    {"questionnaire_scroll", [](TextScreen& s) { DrawQuestionnaire(s, 0); },
     [](TextScreen& s) { DrawQuestionnaire(s, 1); }},
};

size_t WriterBytes(const Change& change, ColorMode mode) {
  TextScreen before, after;
  change.before(before);
  change.after(after);
  ScreenWriter writer(mode);
  DisplayGrid grid;
  std::string out;
  TextScreenToGrid(before, mode, true, grid);
  const bool first = std::string(change.name) == "first_screen";
  if (!first) {
    writer.Render(grid, ScreenWriter::Cursor{before.cursor_row(), before.cursor_column()}, out);
    out.clear();
  }
  TextScreenToGrid(after, mode, true, grid);
  writer.Render(grid, ScreenWriter::Cursor{after.cursor_row(), after.cursor_column()}, out);
  return out.size();
}

size_t CursesBytes(const Change& change, bool scroll_lines) {
  TextScreen before, after;
  change.before(before);
  change.after(after);
  Curses curses;
  curses.ScrollLines(scroll_lines);
  const bool first = std::string(change.name) == "first_screen";
  if (!first) curses.Draw(before);
  return curses.Draw(after);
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
  state.counters["ncurses"] = static_cast<double>(CursesBytes(change, false));
  state.counters["ncurses_idlok"] = static_cast<double>(CursesBytes(change, true));
}
BENCHMARK(TextChange)->DenseRange(0, 3)->Iterations(20);

}  // namespace
}  // namespace zyr
