// Stand-ins until the renderer and the logo are written.
#include "ansi/logo_screen.h"
#include "ansi/renderer.h"
#include "machine/machine.h"

namespace zyr {

void AnsiPutChar(Machine&, AnsiRenderer&, std::string_view) {}

void RunLogoScreen(Machine& machine, AnsiRenderer&) {
  machine.screen().SetColors(7, 0);
  machine.screen().Clear();
}

}  // namespace zyr
