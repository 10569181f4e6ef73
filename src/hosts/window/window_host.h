// The window front end: the emulated PC's screen in a window of its own,
// drawn pixel for pixel as the VGA shows it, with the PC's keys.
//
// Pieces: window_frame (the 720x400 picture, its place in the window and
// its scaling), window_keys (SDL's keys and text to DOS keys), window_title
// (the phase and the finished file in the title bar), display_watch (an X
// server that goes away or refuses the window, a window fully covered);
// this file ties them to SDL and to the Host interface.
//
// The picture is composed by the program, so the window shows it the
// cheapest way there is: scaled into the window's own surface and handed
// to the display as it is (shared memory on X11). A renderer of SDL's is
// used only where a graphics card really does the work, or where one is
// named in SDL_RENDER_DRIVER: a GPU emulated in software (Mesa's llvmpipe)
// costs ten times the CPU and dozens of threads.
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
  // The name of the way the window is drawn: "surface", or the name of the
  // SDL renderer ("opengl", "software", ...).
  std::string output_name() const;
  // Whether the window is minimised, hidden or fully covered, and so draws
  // nothing.
  bool asleep() const { return hidden_ || covered_; }

 private:
  explicit WindowHost(const WindowOptions& options);
  bool Start(std::string& error);
  static int64_t NowUs();
  int64_t BlinkUs() const;
  // Waits up to `timeout_ms` for events, then handles every one there is.
  void Pump(Machine& machine, int64_t timeout_ms);
  void Handle(Machine& machine, const SDL_Event& event);
  void HandOver(Machine& machine, std::vector<std::string> keys);
  // Ends the run when a signal came or the display refused the window.
  void CheckEnds();
  // The window manager asked to close the window.
  void CloseAsked(Machine& machine);
  // The title bar follows the run's phase.
  void UpdateTitle(Machine& machine);
  bool StartVideo(std::string& error);
  bool StartRenderer(const char* named, std::string& error);
  void DrawSurface(const Machine& machine, BlinkPhase phase);
  static bool ApplicationComplete(Machine& machine);
  // Asks whether to quit with the answers unsaved; true to quit.
  bool ConfirmDiscard();
  void ToggleFullscreen();
  // Types the text that SDL handed over (and frees it).
  void PasteFrom(Machine& machine, char* text);
  void Present(const Machine& machine);
  // Gives back the window, the sound and the signals; twice is harmless.
  void Close();

  WindowOptions options_;
  SDL_Window* window_ = nullptr;
  // Without a renderer, the window's surface is drawn into.
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  // --aspect with a renderer: the whole-number step, filtered to 4:3.
  SDL_Texture* whole_step_ = nullptr;
  int whole_step_w_ = 0, whole_step_h_ = 0;
  // The window's surface where its pixels are not 32-bit RGB.
  SDL_Surface* staging_ = nullptr;
  bool clear_ = true;  // the black around the frame must be drawn again
  bool whole_update_ = true;
  bool hidden_ = false;
  bool covered_ = false;
  bool seen_graphics_ = false;
  std::string title_;
  SDL_AudioDeviceID audio_ = 0;
  bool audio_tried_ = false;
  std::vector<uint32_t> frame_;
  std::vector<uint32_t> shown_;  // the frame drawn before this one
  SDL_Rect band_{};              // what of the window changed with it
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
