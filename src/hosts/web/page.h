// What the page's script provides to the program (page_library.js): the
// canvas, the waits for frames and keys, the download link and the button
// that starts another run. Every wait returns to the browser's event loop.
#pragma once

#include <cstddef>
#include <cstdint>

// The longest input entry the page hands over: a paste cut to 256
// characters, each at most 4 bytes of UTF-8.
inline constexpr int kPageInputMax = 1 + 256 * 4;

extern "C" {
// Puts `width` x `height` RGBA pixels on the canvas; `intro` counts the
// frame as one of the animation's.
void zyr_page_present(const uint8_t* rgba, int width, int height, int intro);
// Milliseconds of the page's steady clock.
double zyr_page_now();
// Waits for the next animation frame of the browser and returns its time
// in milliseconds.
double zyr_page_wait_frame();
// Waits until input is queued, or at most `timeout_ms` (< 0: no limit).
void zyr_page_wait_input(double timeout_ms);
// Takes the oldest queued input as text into `out` (at most `size` bytes
// with the terminating zero) and returns its length, 0 when none waits.
// "k" + modifier digit + key name for a key, "t" + UTF-8 for typed text
// (at most kPageInputMax bytes).
int zyr_page_take_input(char* out, int size);
// Offers the finished application as a download.
void zyr_page_offer_file(const uint8_t* bytes, size_t length);
void zyr_page_bell();
// The text screen's meaningful line changed to `utf8` (for screen readers).
void zyr_page_say(const char* utf8);
// A run begins (the link of the last one goes) or ends with `status`.
void zyr_page_run_started();
void zyr_page_run_ended(int status);
// Waits until the visitor asks for another run.
void zyr_page_wait_restart();
}
