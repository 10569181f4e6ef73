// Stand-in until the intro is written: frames until a key.
#include "intro/starfield.h"
#include "machine/machine.h"

namespace zyr {

void RunStarfieldIntro(Machine& machine) {
  while (machine.PollKey().empty()) machine.EndFrame();
}

void SetDacColor(Machine&, float, float, float, float) {}

}  // namespace zyr
