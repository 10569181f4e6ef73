// What the window's tests share: SDL's headless drivers, a window host
// whose blink stands still, and SDL events made as a keyboard makes them.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "hosts/window/window_host.h"

namespace zyr::testing {

// Picks SDL's dummy video driver and its software renderer, unless the
// environment names others (a run under X11, say).
inline void UseHeadlessSdl() {
  ::setenv("SDL_VIDEODRIVER", "dummy", 0);
  ::setenv("SDL_RENDER_DRIVER", "software", 0);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
}

// The blink's time for the tests: blinking characters shown, the cursor in
// its hidden half, as the scripted host's pictures show the screen.
inline constexpr int64_t kSteadyBlinkUs = 150'000;

inline std::unique_ptr<WindowHost> OpenTestWindow(int64_t blink_us = kSteadyBlinkUs,
                                                  bool aspect = false, int fps = 1000) {
  UseHeadlessSdl();
  WindowOptions options;
  options.fps = fps;
  options.aspect = aspect;
  options.initial_scale = 1;
  options.blink_clock_us = [blink_us] { return blink_us; };
  std::string error;
  auto host = WindowHost::Open(options, error);
  if (!host) throw std::runtime_error(error);
  return host;
}

inline void PushKeyDown(SDL_Scancode code, SDL_Keycode sym, Uint16 mod, bool repeat = false) {
  SDL_Event e = {};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.scancode = code;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
}

inline void PushKeyUp(SDL_Scancode code, Uint16 mod) {
  SDL_Event e = {};
  e.type = SDL_KEYUP;
  e.key.state = SDL_RELEASED;
  e.key.keysym.scancode = code;
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
}

inline void PushText(std::string_view utf8) {
  SDL_Event e = {};
  e.type = SDL_TEXTINPUT;
  const size_t n = std::min(utf8.size(), sizeof(e.text.text) - 1);
  utf8.copy(e.text.text, n);
  e.text.text[n] = '\0';
  SDL_PushEvent(&e);
}

}  // namespace zyr::testing
