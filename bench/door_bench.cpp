// What the door sends a BBS caller: bytes per intro frame in code page 437
// half blocks under plain ANSI, beside the local terminal's braille frame
// of the same intro, and bytes for a move in the role menu.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "flow/program.h"
#include "hosts/text/graphics.h"
#include "hosts/text/half_blocks.h"
#include "hosts/text/profile.h"
#include "hosts/text/screen_writer.h"
#include "intro/starfield.h"
#include "intro_field.h"
#include "machine/failure.h"
#include "machine/host.h"
#include "machine/machine.h"
#include "machine/text_screen.h"

namespace zyr {
namespace {

using DoorIntro = bench::IntroField;

const TerminalProfile kBbs = TerminalProfile::AnsiBbs(OutputEncoding::kCp437);

void DoorIntroHalfBlocks(benchmark::State& state) {
  DoorIntro intro;
  ScreenWriter writer(ColorMode::k16, kBbs);
  writer.SetOrigin(0, 0, true, true);
  DisplayGrid grid;
  std::string out;
  HalfBlockEncoder half_blocks;
  half_blocks.Frame(intro.machine().vga(), false, grid, &intro.machine().graphics_text());
  writer.Render(grid, std::nullopt, out);
  size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    intro.Frame();
    out.clear();
    state.ResumeTiming();
    half_blocks.Frame(intro.machine().vga(), false, grid, &intro.machine().graphics_text());
    writer.Render(grid, std::nullopt, out);
    bytes += out.size() + 4;  // and the frame's cursor query
  }
  state.counters["bytes_per_frame"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(DoorIntroHalfBlocks);

// The local terminal's braille frame of the same intro, 16 colours, xterm.
void DoorIntroBrailleLocal(benchmark::State& state) {
  DoorIntro intro;
  ScreenWriter writer(ColorMode::k16);
  DisplayGrid grid;
  std::string out;
  BrailleEncoder braille;
  braille.Frame(intro.machine().vga(), ColorMode::k16, grid, &intro.machine().graphics_text());
  writer.Render(grid, std::nullopt, out);
  size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    intro.Frame();
    out.clear();
    state.ResumeTiming();
    braille.Frame(intro.machine().vga(), ColorMode::k16, grid, &intro.machine().graphics_text());
    writer.Render(grid, std::nullopt, out);
    bytes += out.size();
  }
  state.counters["bytes_per_frame"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(DoorIntroBrailleLocal);

// The program's screens as it shows them when it waits for a key: the role
// menu, the menu after one move down, then the questionnaire answered with
// Enter.
class MenuHost : public Host {
 public:
  explicit MenuHost(size_t count) : count_(count) {}
  void WaitForKey(Machine& m) override {
    screens.push_back(m.screen());
    if (screens.size() == count_) throw RunEnded(0, "");
    m.PushKey(screens.size() == 1 ? std::string("\0P", 2) : std::string("\r"));
  }
  void EndFrame(Machine& m) override { m.PushKey("x"); }
  void Bell(Machine&) override {}
  void Shutdown(Machine&) override {}
  std::vector<TextScreen> screens;

 private:
  size_t count_;
};

std::vector<TextScreen> ProgramScreens(size_t count) {
  std::string folder = (std::filesystem::temp_directory_path() / "zyrbench.XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) std::abort();
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  MenuHost host(count);
  Machine machine(host, DosOptions{"07-04-1996", 1996u});
  try {
    RunProgram(machine);
  } catch (const RunEnded&) {
  }
  std::filesystem::current_path(old);
  std::filesystem::remove_all(folder);
  return host.screens;
}

// Bytes for the change from screen `from` to screen `to` on a BBS terminal
// that shows `from`.
void MeasureChange(benchmark::State& state, const TextScreen& from, const TextScreen& to,
                   const char* counter) {
  DisplayGrid before, after;
  TextScreenToGrid(from, ColorMode::k16, true, before);
  TextScreenToGrid(to, ColorMode::k16, true, after);
  const auto cursor = ConsoleCursor(to, ColorMode::k16);
  size_t bytes = 0;
  std::string out;
  for (auto _ : state) {
    state.PauseTiming();
    ScreenWriter writer(ColorMode::k16, kBbs);
    writer.SetOrigin(0, 0, true, true);
    writer.Render(before, ConsoleCursor(from, ColorMode::k16), out);
    out.clear();
    state.ResumeTiming();
    writer.Render(after, cursor, out);
    bytes += out.size();
  }
  state.counters[counter] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

void DoorMenuMove(benchmark::State& state) {
  const std::vector<TextScreen> screens = ProgramScreens(2);
  MeasureChange(state, screens.at(0), screens.at(1), "bytes_per_move");
}
BENCHMARK(DoorMenuMove);

// An empty answer that moves the questionnaire up by one row: plain ANSI
// has no scrolling region, so the whole terminal is scrolled by a line feed
// and what moved up with it drawn again.
void DoorAnswerThatScrolls(benchmark::State& state) {
  const std::vector<TextScreen> screens = ProgramScreens(40);
  for (size_t i = 3; i + 1 < screens.size(); ++i) {
    bool scrolled = true;
    for (int r = 1; scrolled && r < TextScreen::kScrollRows; ++r) {
      for (int c = 1; scrolled && c <= TextScreen::kColumns; ++c) {
        scrolled = screens[i + 1].at(r, c) == screens[i].at(r + 1, c);
      }
    }
    if (scrolled && !(screens[i + 1].at(1, 1) == screens[i].at(1, 1) &&
                      screens[i + 1].at(2, 1) == screens[i].at(2, 1))) {
      MeasureChange(state, screens[i], screens[i + 1], "bytes_per_answer");
      return;
    }
  }
  state.SkipWithError("the questionnaire never scrolled");
}
BENCHMARK(DoorAnswerThatScrolls);

}  // namespace
}  // namespace zyr
