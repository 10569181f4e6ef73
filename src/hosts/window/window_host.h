// The window front end: the emulated PC's screen in a window of its own,
// drawn pixel for pixel as the VGA shows it, with the PC's keys.
//
// Pieces: window_frame (the 720x400 picture and its place in the window),
// window_keys (SDL's keys and text to DOS keys), display_watch (an X server
// that goes away); this file ties them to SDL and to the Host interface.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hosts/common/frame_pacer.h"
#include "hosts/window/window_frame.h"
#include "hosts/window/window_keys.h"
#include "hosts/window/window_start.h"
#include "machine/host.h"
#include "render/image.h"

namespace zyr {

class WindowHost : public Host {
 public:
  // Opens the window, or returns nothing with a one-line reason in `error`.
  static std::unique_ptr<WindowHost> Open(const WindowOptions& options, std::string& error);
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  void WaitForKey(Machine& machine) override;
  void EndFrame(Machine& machine) override;
  void Bell(Machine& machine) override;
  void Shutdown(Machine& machine) override;

  // Draws the machine's screen as it looks now (blink included) into the
  // renderer's back buffer, without showing it yet.
  void Draw(const Machine& machine);
  // What Draw left in the back buffer, every pixel of the window's output.
  RgbImage ReadBack() const;
  // Where the 720x400 frame lies in the output, in output pixels.
  FrameRect frame_rect() const { return rect_; }
  // Shows what was drawn.
  void Show();

  SDL_Window* window() const { return window_; }

 private:
  explicit WindowHost(const WindowOptions& options);
  bool Start(std::string& error);
  static int64_t NowUs();
  int64_t BlinkUs() const;
  // Waits up to `timeout_ms` for events, then handles every one there is.
  void Pump(Machine& machine, int64_t timeout_ms);
  void Handle(Machine& machine, const SDL_Event& event);
  void HandOver(Machine& machine, std::vector<std::string> keys);
  void CheckSignals();
  void ToggleFullscreen();
  // Types the text that SDL handed over (and frees it).
  void PasteFrom(Machine& machine, char* text);
  void Present(const Machine& machine);
  // Gives back the window, the sound and the signals; twice is harmless.
  void Close();

  WindowOptions options_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_AudioDeviceID audio_ = 0;
  bool audio_tried_ = false;
  std::vector<uint32_t> frame_;
  FrameRect rect_;
  WindowKeys keys_;
  bool dirty_ = true;  // the window must be drawn again
  BlinkPhase shown_phase_;
  FramePacer pacer_;
  bool handlers_installed_ = false;
  bool watching_display_ = false;
  bool shut_down_ = false;
};

}  // namespace zyr
