// A host for fuzz targets: every wait for a key is answered with a key, up to
// a limit, after which the run ends as a key script's end would.
#pragma once

#include <cstdlib>

#include "machine/failure.h"
#include "machine/host.h"
#include "machine/machine.h"

namespace zyr::fuzzing {

class FuzzHost : public Host {
 public:
  void WaitForKey(Machine& m) override {
    if (++waits > 64) throw RunEnded(kExitScriptRanOut, "");
    m.PushKey("\r");
  }
  void EndFrame(Machine&) override {}
  void Bell(Machine&) override {}
  void Shutdown(Machine&) override {}
  int waits = 0;
};

// Stops the fuzzer with a report when an invariant does not hold.
inline void Check(bool ok) {
  if (!ok) std::abort();
}

// The console's cursor and colours are always somewhere valid.
inline void CheckConsole(const TextScreen& s) {
  Check(s.cursor_row() >= 1 && s.cursor_row() <= TextScreen::kRows);
  Check(s.cursor_column() >= 1 && s.cursor_column() <= TextScreen::kColumns + 1);
  Check(s.foreground() >= 0 && s.foreground() <= 15);
  Check(s.background() >= 0 && s.background() <= 15);
}

}  // namespace zyr::fuzzing
