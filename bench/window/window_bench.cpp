// The window's cost: CPU time to draw and show one frame of the text screen
// (the logo with the menu) and of the intro, and the time from opening the
// window to its first frame. SDL's dummy video driver with its software
// renderer unless the environment chooses others (SDL_VIDEODRIVER=x11 on a
// display, SDL_RENDER_DRIVER).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "flow/program.h"
#include "hosts/window/window_host.h"
#include "machine/machine.h"

namespace zyr {
namespace {

void UseHeadlessSdl() {
  ::setenv("SDL_VIDEODRIVER", "dummy", 0);
  ::setenv("SDL_RENDER_DRIVER", "software", 0);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
}

// Runs the program until its first wait for a key in the text mode (the
// menu over the logo) or until intro frame `frame`, and keeps the machine
// as it stands there.
class StopAt : public Host {
 public:
  struct Stopped {};
  explicit StopAt(long frame) : frame_(frame) {}
  void WaitForKey(Machine& machine) override {
    if (machine.mode() == ScreenMode::kText && frame_ == 0) throw Stopped{};
    machine.PushKey("x");
  }
  void EndFrame(Machine& machine) override {
    if (++frames_ == frame_) throw Stopped{};
    if (frame_ == 0) machine.PushKey("x");
  }
  void Bell(Machine&) override {}
  void Shutdown(Machine&) override {}

 private:
  long frame_;
  long frames_ = 0;
};

// Runs the program up to the stop in a scratch folder (it writes its logo
// file), which is removed again.
void RunUntil(Machine& machine) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "zyrwindowbench.XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  const fs::path old = fs::current_path();
  fs::current_path(pattern);
  try {
    RunProgram(machine);
  } catch (const StopAt::Stopped&) {
  }
  fs::current_path(old);
  fs::remove_all(pattern);
}

std::unique_ptr<WindowHost> OpenWindow() {
  UseHeadlessSdl();
  WindowOptions options;
  options.initial_scale = 1;
  std::string error;
  auto window = WindowHost::Open(options, error);
  if (!window) throw std::runtime_error(error);
  return window;
}

void DrawAndShow(benchmark::State& state, long stop_frame) {
  StopAt stop(stop_frame);
  Machine machine(stop, DosOptions{"07-04-1996", 1996});
  RunUntil(machine);
  auto window = OpenWindow();
  for (auto _ : state) {
    window->Draw(machine);
    window->Show();
  }
}

void BM_WindowTextFrame(benchmark::State& state) { DrawAndShow(state, 0); }
BENCHMARK(BM_WindowTextFrame)->Unit(benchmark::kMicrosecond);

void BM_WindowIntroFrame(benchmark::State& state) { DrawAndShow(state, 120); }
BENCHMARK(BM_WindowIntroFrame)->Unit(benchmark::kMicrosecond);

// The text frame's picture alone, without SDL's copies.
void BM_WindowComposeText(benchmark::State& state) {
  StopAt stop(0);
  Machine machine(stop, DosOptions{"07-04-1996", 1996});
  RunUntil(machine);
  std::vector<uint32_t> frame;
  for (auto _ : state) {
    ComposeFrame(machine, BlinkPhase{}, frame);
    benchmark::DoNotOptimize(frame.data());
  }
}
BENCHMARK(BM_WindowComposeText)->Unit(benchmark::kMicrosecond);

// From SDL's start to the first frame shown, window and renderer included.
void BM_WindowStartToFirstFrame(benchmark::State& state) {
  StopAt stop(1);
  Machine machine(stop, DosOptions{"07-04-1996", 1996});
  RunUntil(machine);
  for (auto _ : state) {
    auto window = OpenWindow();
    window->Draw(machine);
    window->Show();
    state.PauseTiming();
    window.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WindowStartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace zyr
