// The starfield intro with its scroller.
#pragma once

namespace zyr {

class Machine;

// Runs until a key is pressed; the key is taken and thrown away.
void RunStarfieldIntro(Machine& machine);

// Sets one palette entry through the DAC's ports; each argument is rounded
// to the nearest whole number, halves to even.
void SetDacColor(Machine& machine, float index, float red, float green, float blue);

}  // namespace zyr
