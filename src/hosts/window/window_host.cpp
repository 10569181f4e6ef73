#include "hosts/window/window_host.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <iterator>

#include "hosts/window/display_watch.h"
#include "machine/failure.h"
#include "machine/machine.h"

namespace zyr {
namespace {

// The longest the window waits for events at a time, so that a signal is
// noticed soon even where it does not cut the wait short.
constexpr int64_t kLongestWaitMs = 100;

// The bell: a square wave at the PC speaker's bell pitch (the BIOS's
// divisor 1331 of the 1.19 MHz timer), quiet and short.
constexpr int kBellRate = 44100;
constexpr double kBellHz = 1193182.0 / 1331;
constexpr int kBellSamples = kBellRate / 5;
constexpr int16_t kBellLevel = 3000;

// The termination signals end the run as in a terminal: 128 plus the
// signal's number, the logo file removed. SDL's own handlers would turn
// them into a quit event, which could not be told from a closed window.
volatile std::sig_atomic_t g_signal = 0;
constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction g_before[std::size(kEndSignals)];

extern "C" void OnEndSignal(int sig) { g_signal = sig; }

void InstallSignalHandlers() {
  struct sigaction action = {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < std::size(kEndSignals); ++i) {
    ::sigaction(kEndSignals[i], &action, &g_before[i]);
  }
}

void RestoreSignalHandlers() {
  for (size_t i = 0; i < std::size(kEndSignals); ++i) {
    ::sigaction(kEndSignals[i], &g_before[i], nullptr);
  }
}

}  // namespace

std::unique_ptr<Host> OpenWindowHost(const WindowOptions& options, std::string& error) {
  return WindowHost::Open(options, error);
}

WindowHost::WindowHost(const WindowOptions& options) : options_(options), pacer_(options.fps) {}

std::unique_ptr<WindowHost> WindowHost::Open(const WindowOptions& options, std::string& error) {
  std::unique_ptr<WindowHost> host(new WindowHost(options));
  if (!host->Start(error)) return nullptr;
  return host;
}

bool WindowHost::Start(std::string& error) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The picture is scaled by whole multiples only: the nearest pixel.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  // Without a display SDL falls back on drivers that show nothing: a run
  // there would wait for keys that nobody can type. Only a driver asked
  // for by name (as the tests do) is taken.
  const std::string driver = SDL_GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy") &&
      (asked == nullptr || std::string(asked).find(driver) == std::string::npos)) {
    error = "cannot open a window: there is no display (DISPLAY and WAYLAND_DISPLAY are not set)";
    return false;
  }
  g_signal = 0;
  InstallSignalHandlers();
  handlers_installed_ = true;
  const int frame_h = options_.aspect ? kAspectFrameHeight : kFrameHeight;
  int scale = options_.initial_scale;
  if (scale <= 0) {
    scale = 1;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w >= 2 * kFrameWidth &&
        usable.h >= 2 * frame_h) {
      scale = 2;
    }
  }
  window_ = SDL_CreateWindow("zyrapp", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kFrameWidth * scale, frame_h * scale,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    Close();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kFrameWidth, frame_h);
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ != nullptr) {
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 kFrameWidth, kFrameHeight);
  }
  if (texture_ == nullptr) {
    error = std::string("cannot draw in a window: ") + SDL_GetError();
    Close();
    return false;
  }
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  WatchDisplay();
  watching_display_ = true;
  SDL_StartTextInput();
  return true;
}

WindowHost::~WindowHost() { Close(); }

int64_t WindowHost::BlinkUs() const {
  if (options_.blink_clock_us) return options_.blink_clock_us();
  return NowUs();
}

int64_t WindowHost::NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void WindowHost::Draw(const Machine& machine) {
  const BlinkPhase phase = BlinkPhaseAt(BlinkUs());
  shown_phase_ = phase;
  // Drawn straight into the texture's memory where SDL lends it.
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) == 0) {
    ComposeFrame(machine, phase, static_cast<uint32_t*>(pixels), pitch / 4);
    SDL_UnlockTexture(texture_);
  } else {
    ComposeFrame(machine, phase, frame_);
    SDL_UpdateTexture(texture_, nullptr, frame_.data(), kFrameWidth * 4);
  }
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  rect_ = FitFrame(w, h, options_.aspect);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const SDL_Rect dest{rect_.x, rect_.y, rect_.w, rect_.h};
  SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
}

RgbImage WindowHost::ReadBack() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  std::vector<uint32_t> argb(static_cast<size_t>(w) * h);
  RgbImage image(w, h);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, argb.data(), w * 4) != 0) {
    return RgbImage();
  }
  std::transform(argb.begin(), argb.end(), image.pixels.begin(), [](uint32_t p) {
    return Rgb{static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
               static_cast<uint8_t>(p)};
  });
  return image;
}

void WindowHost::Show() {
  SDL_RenderPresent(renderer_);
  dirty_ = false;
}

void WindowHost::Present(const Machine& machine) {
  Draw(machine);
  Show();
}

void WindowHost::CheckSignals() {
  if (const int sig = g_signal) throw RunEnded(128 + sig, "");
}

void WindowHost::HandOver(Machine& machine, std::vector<std::string> keys) {
  for (std::string& key : keys) machine.PushKey(std::move(key));
}

void WindowHost::PasteFrom(Machine& machine, char* text) {
  const std::string utf8 = text != nullptr ? text : "";
  SDL_free(text);
  HandOver(machine, keys_.Paste(utf8));
}

void WindowHost::ToggleFullscreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  // The program has no use for a mouse: on the whole screen its pointer
  // would only stand in the picture.
  SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
  dirty_ = true;
}

void WindowHost::Handle(Machine& machine, const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      // Closing the window hangs up, as a terminal that goes away would.
      throw RunEnded(128 + SIGHUP, "");
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) throw RunEnded(128 + SIGHUP, "");
      dirty_ = true;
      return;
    case SDL_KEYDOWN:
      if (WindowKeys::IsFullscreenToggle(event.key.keysym)) {
        if (event.key.repeat == 0) ToggleFullscreen();
        return;
      }
      if (WindowKeys::IsPaste(event.key.keysym)) {
        PasteFrom(machine, SDL_GetClipboardText());
        return;
      }
      HandOver(machine, keys_.KeyDown(event.key.keysym));
      return;
    case SDL_MOUSEBUTTONDOWN:
      // The middle button pastes what is selected, as on X11 desktops.
      if (event.button.button == SDL_BUTTON_MIDDLE)
        PasteFrom(machine, SDL_GetPrimarySelectionText());
      return;
    case SDL_KEYUP:
      HandOver(machine, keys_.KeyUp(event.key.keysym));
      return;
    case SDL_TEXTINPUT:
      HandOver(machine, keys_.Text(event.text.text));
      return;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      dirty_ = true;
      return;
    default:
      return;
  }
}

void WindowHost::Pump(Machine& machine, int64_t timeout_ms) {
  timeout_ms = std::clamp<int64_t>(timeout_ms, 0, kLongestWaitMs);
  SDL_Event event;
  bool got = timeout_ms > 0 ? SDL_WaitEventTimeout(&event, static_cast<int>(timeout_ms)) != 0
                            : SDL_PollEvent(&event) != 0;
  while (got) {
    Handle(machine, event);
    got = SDL_PollEvent(&event) != 0;
  }
  // No more events for now: a key that waited for its text is decided.
  HandOver(machine, keys_.Flush());
  CheckSignals();
}

void WindowHost::WaitForKey(Machine& machine) {
  Pump(machine, 0);
  if (!machine.keyboard().empty()) return;
  Present(machine);
  for (;;) {
    // In the text mode the cursor blinks, so the window wakes for each of
    // its changes; the graphics mode stands still.
    int64_t timeout = kLongestWaitMs;
    if (machine.mode() == ScreenMode::kText) {
      const int64_t us = BlinkUs();
      timeout = (NextBlinkChangeUs(us) - us + 999) / 1000;
    }
    Pump(machine, std::max<int64_t>(timeout, 1));
    if (!machine.keyboard().empty()) return;
    const bool blink_changed =
        machine.mode() == ScreenMode::kText && BlinkPhaseAt(BlinkUs()) != shown_phase_;
    if (dirty_ || blink_changed) Present(machine);
  }
}

void WindowHost::EndFrame(Machine& machine) {
  Pump(machine, 0);
  Present(machine);
  const int64_t next_frame_us = pacer_.FrameShown(NowUs());
  // A key ends the wait at once: the intro takes it at its next poll.
  while (machine.keyboard().empty()) {
    const int64_t left_us = next_frame_us - NowUs();
    if (left_us <= 0) break;
    Pump(machine, (left_us + 999) / 1000);
  }
}

void WindowHost::Bell(Machine&) {
  if (!audio_tried_) {
    audio_tried_ = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      SDL_AudioSpec want = {};
      want.freq = kBellRate;
      want.format = AUDIO_S16SYS;
      want.channels = 1;
      want.samples = 1024;
      audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
      if (audio_ != 0) SDL_PauseAudioDevice(audio_, 0);
    }
  }
  if (audio_ == 0) return;
  // Bells that come faster than they sound ring once.
  if (SDL_GetQueuedAudioSize(audio_) > kBellSamples * sizeof(int16_t) / 2) return;
  std::vector<int16_t> wave(kBellSamples);
  for (int i = 0; i < kBellSamples; ++i) {
    const bool high = std::fmod(i * kBellHz / kBellRate, 1.0) < 0.5;
    wave[static_cast<size_t>(i)] = high ? kBellLevel : static_cast<int16_t>(-kBellLevel);
  }
  SDL_QueueAudio(audio_, wave.data(), static_cast<Uint32>(wave.size() * sizeof(int16_t)));
}

void WindowHost::Shutdown(Machine&) { Close(); }

void WindowHost::Close() {
  if (shut_down_) return;
  shut_down_ = true;
  if (DisplayLost()) {
    // Nothing is left to give back on a display that is gone, and SDL's
    // calls would wait on its connection.
    if (handlers_installed_) RestoreSignalHandlers();
    handlers_installed_ = false;
    return;
  }
  if (audio_ != 0) SDL_CloseAudioDevice(audio_);
  if (audio_tried_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audio_ = 0;
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  // With nothing of SDL left in use, what it holds for the whole process
  // (its message-bus connection) goes as well.
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  if (watching_display_) StopWatchingDisplay();
  watching_display_ = false;
  if (handlers_installed_) RestoreSignalHandlers();
  handlers_installed_ = false;
}

}  // namespace zyr
