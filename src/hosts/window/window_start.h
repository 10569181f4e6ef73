// How the command line opens the window front end, without SDL's headers.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "machine/host.h"

namespace zyr {

struct WindowOptions {
  int fps = 35;         // frames a second of the intro
  bool aspect = false;  // stretch to the 4:3 of a CRT
  // The window's first size as a multiple of 720x400; 0 picks the largest
  // of 1 and 2 that fits the screen.
  int initial_scale = 0;
  // The time in microseconds that the blink is drawn at; a steady clock
  // when empty. Tests hold it still to draw a chosen phase.
  std::function<int64_t()> blink_clock_us;
};

// Whether a window could be shown here: a display is named (DISPLAY,
// WAYLAND_DISPLAY) or a video driver is chosen (SDL_VIDEODRIVER). Asked
// before the window's module is loaded, so it needs nothing of SDL.
inline bool DisplayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

// The window host, or nothing with a one-line reason in `error`.
std::unique_ptr<Host> OpenWindowHost(const WindowOptions& options, std::string& error);

// The window front end is a module of its own (window.so), which the
// program loads only when it opens a window, so that every other run maps
// neither SDL nor the libraries behind it. Its one entry point, by this
// name: the program's version (a module of another build refuses), the
// options, and the host made or nothing with a one-line reason in `error`.
inline constexpr char kOpenWindowSymbol[] = "zyr_open_window";
using OpenWindowFunction = Host* (*)(const char* version, const WindowOptions& options,
                                     std::string& error);

}  // namespace zyr
