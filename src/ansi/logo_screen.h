// The logo screen: the group's logo written to the logo file, read back and
// drawn by the ANSI renderer.
#pragma once

namespace zyr {

class Machine;

// The file the logo goes through on its way to the screen, in the current
// folder; removed when the run ends.
inline constexpr const char* kLogoFileName = "tmp.$$$";
struct AnsiRenderer;

void RunLogoScreen(Machine& machine, AnsiRenderer& renderer);

}  // namespace zyr
