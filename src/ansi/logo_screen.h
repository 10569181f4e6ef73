// The logo screen: the group's logo written to the logo file, read back and
// drawn by the ANSI renderer.
#pragma once

namespace zyr {

class Machine;
struct AnsiRenderer;

void RunLogoScreen(Machine& machine, AnsiRenderer& renderer);

}  // namespace zyr
