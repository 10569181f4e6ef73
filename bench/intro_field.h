// The program's own starfield as a person sees it, for the benchmarks of
// what the hosts send: its first ten seconds at 35 frames a second, over
// and over. (Left running for minutes, the field fills with slow stars that
// seldom show, and frames grow smaller.) The first frames, before the
// scroller row has filled, are skipped.
#pragma once

#include <optional>

#include "intro/starfield.h"
#include "machine/failure.h"
#include "machine/host.h"
#include "machine/machine.h"

namespace zyr::bench {

// A host that shows nothing: the intro's frames are taken from its VGA.
class IdleHost : public Host {
 public:
  void WaitForKey(Machine&) override { throw RunEnded(0, ""); }
  void EndFrame(Machine&) override {}
  void Bell(Machine&) override {}
  void Shutdown(Machine&) override {}
};

class IntroField {
 public:
  static constexpr int kFirstFrame = 80;
  static constexpr int kLastFrame = 350;

  IntroField() { Restart(); }
  Machine& machine() { return machine_; }
  const Vga& vga() const { return machine_.vga(); }
  void Frame() {
    if (++frame_ > kLastFrame) Restart();
    field_.RunFrame();
  }

 private:
  void Restart() {
    machine_.SetGraphicsMode();
    field_.SetUp();
    for (frame_ = 0; frame_ < kFirstFrame; ++frame_) field_.RunFrame();
  }
  IdleHost host_;
  Machine machine_{host_, DosOptions{std::nullopt, 1996u}};
  Starfield field_{machine_};
  int frame_ = 0;
};

}  // namespace zyr::bench
