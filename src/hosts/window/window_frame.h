// The window's picture of the emulated PC: one 720x400 frame for both
// modes, so that nothing jumps when the intro gives way to the text screen.
// The text mode is the VGA's own 9x16 cells; the 320x200 mode shows every
// pixel as 2x2, 640x400 in the middle with black at the sides.
#pragma once

#include <cstdint>
#include <vector>

namespace zyr {

class Machine;

inline constexpr int kFrameWidth = 720;
inline constexpr int kFrameHeight = 400;

// Which half of its period each blinking thing is in.
struct BlinkPhase {
  bool characters_on = true;  // characters with the blink bit are drawn
  bool cursor_on = true;      // the cursor's underline is drawn
  bool operator==(const BlinkPhase&) const = default;
};

// The VGA's rates: blinking characters change every 267 ms (a little under
// 2 Hz), the cursor twice as often, both starting on at 0.
BlinkPhase BlinkPhaseAt(int64_t us);
// The first moment after `us` at which either changes.
int64_t NextBlinkChangeUs(int64_t us);

// 0xAARRGGBB with the alpha byte set, the layout of SDL's ARGB8888.
inline uint32_t PackPixel(uint8_t r, uint8_t g, uint8_t b) {
  return 0xFF000000u | (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
}

// Where the frame goes in a window's output of `width` x `height` pixels:
// the largest whole multiple of 720x400 that fits (with `aspect`, of
// 720x540, the 4:3 of a CRT), in the middle, and at least one multiple
// even where the output is smaller. The rest of the window stays black.
struct FrameRect {
  int x = 0, y = 0, w = kFrameWidth, h = kFrameHeight;
  bool operator==(const FrameRect&) const = default;
};
FrameRect FitFrame(int width, int height, bool aspect);

// The 4:3 frame's height: 720 across, as a CRT shows 640x480.
inline constexpr int kAspectFrameHeight = 540;

// The first window's size as a multiple of the frame: the largest whole
// one whose window, with room for a window manager's frame around it, fits
// the screen's usable area of `usable_w` x `usable_h`; at least 1.
int FirstScale(int usable_w, int usable_h, bool aspect);

// Draws the 720x400 `frame` at the size of `rect` into `out` (its first
// pixel, rows `pitch` pixels apart). Across, every pixel becomes
// rect.w / 720 of the same colour. Down, every row first becomes a whole
// number of rows, as many as fit; the last step to rect.h (the 4:3 of
// --aspect) then shares each output row between the at most two rows it
// covers, in proportion, so that every row of the picture keeps the same
// weight and strokes stay even. Without --aspect every row is a plain copy.
// Only output rows `first_row` to `end_row` (not included) are drawn, `out`
// still pointing at row 0.
void ScaleFrame(const uint32_t* frame, const FrameRect& rect, uint32_t* out, int pitch,
                int first_row = 0, int end_row = -1);

// Draws the machine's current screen into `frame` (kFrameWidth x
// kFrameHeight pixels, rows top to bottom; resized when it is not).
void ComposeFrame(const Machine& machine, BlinkPhase phase, std::vector<uint32_t>& frame);
// The same into `pixels`, rows `pitch` pixels apart (a texture's memory).
void ComposeFrame(const Machine& machine, BlinkPhase phase, uint32_t* pixels, int pitch);

}  // namespace zyr
