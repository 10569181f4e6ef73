// CPU time of the starfield intro: one whole frame (the scroller line and
// 512 stars with a key poll after each), and the scroller line alone.
#include <benchmark/benchmark.h>

#include "intro/starfield.h"
#include "machine/host.h"
#include "machine/machine.h"

namespace {

class IdleHost : public zyr::Host {
 public:
  void WaitForKey(zyr::Machine&) override {}
  void EndFrame(zyr::Machine&) override {}
  void Bell(zyr::Machine&) override {}
  void Shutdown(zyr::Machine&) override {}
};

void BM_IntroFrame(benchmark::State& state) {
  IdleHost host;
  zyr::Machine machine(host, zyr::DosOptions{std::nullopt, 1u});
  machine.dos().Randomize(0);
  machine.SetGraphicsMode();
  zyr::Starfield field(machine);
  field.SetUp();
  for (auto _ : state) {
    benchmark::DoNotOptimize(field.RunFrame());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IntroFrame);

void BM_IntroScrollerLine(benchmark::State& state) {
  IdleHost host;
  zyr::Machine machine(host, zyr::DosOptions{std::nullopt, 1u});
  machine.SetGraphicsMode();
  zyr::Starfield field(machine);
  field.SetUp();
  for (auto _ : state) {
    field.StepScroller();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_IntroScrollerLine);

}  // namespace
