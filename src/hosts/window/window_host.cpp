#include "hosts/window/window_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string_view>
#include <utility>

#include "hosts/window/display_watch.h"
#include "hosts/window/window_title.h"
#include "machine/exit_status.h"
#include "machine/failure.h"
#include "machine/machine.h"

namespace zyr {
namespace {

// The longest the window waits for events at a time, so that a signal is
// noticed soon even where it does not cut the wait short.
constexpr int64_t kLongestWaitMs = 100;

// The application file, whose completion the window reports.
constexpr std::string_view kApplicationFile = "zyr1996.app";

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

// Standard error sent nowhere for as long as it lives, around the calls of
// SDL whose libraries print lines of their own.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
  }
  ~QuietStderr() {
    std::fflush(stderr);
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

// Whether the kernel offers a graphics card's render node, without which
// no renderer is drawn by hardware.
bool GraphicsCardPresent() {
  for (int i = 128; i < 136; ++i) {
    if (::access(("/dev/dri/renderD" + std::to_string(i)).c_str(), R_OK | W_OK) == 0) return true;
  }
  return false;
}

// Whether an OpenGL renderer runs on the CPU after all (Mesa's llvmpipe,
// softpipe or swrast), where the window's surface is the cheaper way.
bool RendererIsEmulated(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0) return true;
  if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) return true;
  const std::string_view name = info.name;
  if (name.rfind("opengl", 0) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned int);
  constexpr unsigned int kGlRenderer = 0x1F01;
  const auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (get == nullptr) return true;
  const unsigned char* text = get(kGlRenderer);
  if (text == nullptr) return true;
  const std::string_view gl = reinterpret_cast<const char*>(text);
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "SWR"}) {
    if (gl.find(soft) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

bool DisplayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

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
  // The window's own surface is drawn into as it is, not through a texture.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A close of the window is the window's event alone (the run decides
  // what it means), not a quit as well.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // In full screen the keyboard is grabbed whole, so that the menu's Alt
  // keys reach the program rather than the window manager.
  SDL_SetHint(SDL_HINT_GRAB_KEYBOARD, "1");
  SDL_SetHint(SDL_HINT_APP_NAME, "zyrapp");
  if (!StartVideo(error)) return false;
  g_signal = 0;
  InstallSignalHandlers();
  handlers_installed_ = true;
  const int frame_h = options_.aspect ? kAspectFrameHeight : kFrameHeight;
  int scale = options_.initial_scale;
  if (scale <= 0) {
    SDL_Rect usable;
    scale = SDL_GetDisplayUsableBounds(0, &usable) == 0
                ? FirstScale(usable.w, usable.h, options_.aspect)
                : 1;
  }
  const char* named = std::getenv("SDL_RENDER_DRIVER");
  const bool renderer_named =
      named != nullptr && *named != '\0' && std::string_view(named) != "software";
  const bool try_gpu = renderer_named || GraphicsCardPresent();
  // Hidden until it can be drawn in and its minimum size holds: SDL would
  // otherwise show it once as it is made and again as the renderer needs.
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  if (try_gpu && !(renderer_named && std::string_view(named).rfind("opengl", 0) != 0)) {
    flags |= SDL_WINDOW_OPENGL;
  }
  {
    QuietStderr quiet;
    window_ = SDL_CreateWindow("zyrapp", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kFrameWidth * scale, frame_h * scale, flags);
  }
  if (window_ == nullptr) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    Close();
    return false;
  }
  if (try_gpu && !StartRenderer(renderer_named ? named : nullptr, error)) {
    Close();
    return false;
  }
  if (renderer_ == nullptr && SDL_GetWindowSurface(window_) == nullptr) {
    error = std::string("cannot draw in a window: ") + SDL_GetError();
    Close();
    return false;
  }
  WatchDisplay();
  watching_display_ = true;
  // Set only now: making a renderer may make the window anew, without it.
  SDL_SetWindowMinimumSize(window_, kFrameWidth, frame_h);
  SDL_ShowWindow(window_);
  WatchCovering(window_);
  SDL_StartTextInput();
  return true;
}

bool WindowHost::StartVideo(std::string& error) {
  const auto value = [](const char* name) {
    const char* v = std::getenv(name);
    return std::string(v != nullptr ? v : "");
  };
  const std::string asked = value("SDL_VIDEODRIVER");
  const std::string x_display = value("DISPLAY");
  const std::string wayland = value("WAYLAND_DISPLAY");
  // SDL's own search would fall back on drivers that show nothing, and a
  // run there would wait for keys that nobody can type; each display named
  // is tried in turn instead, so that the message names the one that
  // failed. A driver asked for by name (as the tests do) is taken as it is.
  std::vector<std::pair<const char*, std::string>> tries;
  if (!asked.empty()) {
    tries.emplace_back(nullptr, "cannot open a window with SDL_VIDEODRIVER=" + asked);
  } else {
    if (!x_display.empty()) tries.emplace_back("x11", "cannot open display " + x_display);
    if (!wayland.empty()) {
      tries.emplace_back("wayland", "cannot reach the Wayland compositor " + wayland);
    }
  }
  if (tries.empty()) {
    error = "cannot open a window: there is no display (DISPLAY and WAYLAND_DISPLAY are not set)";
    return false;
  }
  std::string failed;
  for (const auto& [driver, message] : tries) {
    const std::string_view name = driver != nullptr ? driver : "";
    bool answers = true;
    {
      QuietStderr quiet;
      if (name == "x11") answers = XDisplayAnswers(x_display.c_str());
      if (name == "wayland") answers = WaylandDisplayAnswers(wayland.c_str());
    }
    if (!answers) {
      if (!failed.empty()) failed += ", ";
      failed += message;
      continue;
    }
    if (driver != nullptr) SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    int status = 0;
    {
      // The libraries under SDL write their own lines to standard error
      // (libwayland, Xlib's authorisation, D-Bus): the message below says
      // what went wrong in the program's words.
      QuietStderr quiet;
      status = SDL_InitSubSystem(SDL_INIT_VIDEO);
    }
    if (status == 0) return true;
    if (!failed.empty()) failed += ", ";
    failed += message + " (" + SDL_GetError() + ")";
  }
  error = failed;
  // What SDL holds for the whole process (its message-bus connection) is
  // let go of as well.
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  return false;
}

bool WindowHost::StartRenderer(const char* named, std::string& error) {
  {
    QuietStderr quiet;
    int index = -1;
    if (named != nullptr) {
      for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::string_view(info.name) == named)
          index = i;
      }
      if (index < 0) {
        error = std::string("cannot draw in a window: SDL has no renderer ") + named;
        return false;
      }
    }
    renderer_ =
        SDL_CreateRenderer(window_, index, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  }
  if (renderer_ == nullptr) {
    if (named == nullptr) return true;  // the window's surface, then
    error = std::string("cannot draw in a window: ") + SDL_GetError();
    return false;
  }
  if (named == nullptr && RendererIsEmulated(renderer_)) {
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    return true;
  }
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               kFrameWidth, kFrameHeight);
  if (texture_ == nullptr) {
    error = std::string("cannot draw in a window: ") + SDL_GetError();
    return false;
  }
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  return true;
}

std::string WindowHost::output_name() const {
  if (renderer_ == nullptr) return "surface";
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) != 0) return "?";
  return info.name;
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
  if (renderer_ == nullptr) {
    DrawSurface(machine, phase);
    return;
  }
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
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_RenderClear(renderer_);
  const SDL_Rect dest{rect_.x, rect_.y, rect_.w, rect_.h};
  const int whole = rect_.h / kFrameHeight;
  if (rect_.h == kFrameHeight * whole) {
    SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
    return;
  }
  // --aspect: whole multiples first, the nearest pixel, then the last step
  // to 4:3 filtered.
  if (whole_step_ == nullptr || whole_step_w_ != rect_.w || whole_step_h_ != kFrameHeight * whole) {
    if (whole_step_ != nullptr) SDL_DestroyTexture(whole_step_);
    whole_step_w_ = rect_.w;
    whole_step_h_ = kFrameHeight * whole;
    whole_step_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                    whole_step_w_, whole_step_h_);
    if (whole_step_ != nullptr) SDL_SetTextureScaleMode(whole_step_, SDL_ScaleModeLinear);
  }
  if (whole_step_ == nullptr || SDL_SetRenderTarget(renderer_, whole_step_) != 0) {
    SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
    return;
  }
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_RenderCopy(renderer_, whole_step_, nullptr, &dest);
}

void WindowHost::DrawSurface(const Machine& machine, BlinkPhase phase) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  shown_.swap(frame_);
  ComposeFrame(machine, phase, frame_);
  const FrameRect rect = FitFrame(surface->w, surface->h, options_.aspect);
  if (rect != rect_) clear_ = true;
  rect_ = rect;
  // The frame's pixels are 0xAARRGGBB, which 32-bit RGB surfaces take as
  // they are; any other goes through a copy that SDL converts.
  const Uint32 format = surface->format->format;
  SDL_Surface* target = surface;
  if (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888) {
    if (staging_ == nullptr || staging_->w != surface->w || staging_->h != surface->h) {
      if (staging_ != nullptr) SDL_FreeSurface(staging_);
      staging_ =
          SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_ARGB8888);
      clear_ = true;
      if (staging_ == nullptr) return;
    }
    target = staging_;
  }
  if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
  if (clear_) {
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    whole_update_ = true;
    clear_ = false;
  }
  // Only the rows that changed since the last frame are drawn and go to
  // the display: a blinking cursor is two lines of one row of cells.
  int top = 0, bottom = rect_.h;
  if (!whole_update_ && shown_.size() == frame_.size()) {
    int first = 0, last = kFrameHeight - 1;
    const auto row_equal = [&](int y) {
      const auto at = static_cast<ptrdiff_t>(y) * kFrameWidth;
      return std::equal(frame_.begin() + at, frame_.begin() + at + kFrameWidth,
                        shown_.begin() + at);
    };
    while (first <= last && row_equal(first)) ++first;
    while (last >= first && row_equal(last)) --last;
    if (first > last) {
      bottom = top = 0;
    } else {
      // The output rows those source rows reach, with one more each side
      // for the rows that --aspect shares between two.
      top = std::max(0, first * rect_.h / kFrameHeight - 1);
      bottom = std::min(rect_.h, ((last + 1) * rect_.h + kFrameHeight - 1) / kFrameHeight + 1);
    }
  }
  band_ = SDL_Rect{rect_.x, rect_.y + top, rect_.w, bottom - top};
  auto* pixels = static_cast<uint32_t*>(target->pixels);
  const int pitch = target->pitch / 4;
  ScaleFrame(frame_.data(), rect_,
             pixels + static_cast<ptrdiff_t>(std::max(rect_.y, 0)) * pitch + std::max(rect_.x, 0),
             pitch, top, bottom);
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  if (target != surface) SDL_BlitSurface(staging_, nullptr, surface, nullptr);
}

RgbImage WindowHost::ReadBack() const {
  int w = 0, h = 0;
  std::vector<uint32_t> argb;
  if (renderer_ != nullptr) {
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    argb.resize(static_cast<size_t>(w) * h);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, argb.data(), w * 4) !=
        0) {
      return RgbImage();
    }
  } else {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return RgbImage();
    w = surface->w;
    h = surface->h;
    argb.resize(static_cast<size_t>(w) * h);
    if (SDL_ConvertPixels(w, h, surface->format->format, surface->pixels, surface->pitch,
                          SDL_PIXELFORMAT_ARGB8888, argb.data(), w * 4) != 0) {
      return RgbImage();
    }
  }
  RgbImage image(w, h);
  std::transform(argb.begin(), argb.end(), image.pixels.begin(), [](uint32_t p) {
    return Rgb{static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
               static_cast<uint8_t>(p)};
  });
  return image;
}

void WindowHost::Show() {
  if (renderer_ != nullptr) {
    SDL_RenderPresent(renderer_);
  } else if (whole_update_) {
    SDL_UpdateWindowSurface(window_);
    whole_update_ = false;
  } else if (band_.h > 0) {
    // Only the frame changed; the black around it stands.
    SDL_UpdateWindowSurfaceRects(window_, &band_, 1);
  }
  dirty_ = false;
}

void WindowHost::Present(const Machine& machine) {
  if (asleep()) return;
  Draw(machine);
  Show();
}

void WindowHost::CheckEnds() {
  if (const int sig = g_signal) throw RunEnded(128 + sig, "");
  // The window is gone under the program (another client destroyed it):
  // as when the display goes away, a hang-up.
  if (DisplayRefused()) throw RunEnded(kExitHungUp, "");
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
  // On the whole screen the window manager's own Alt keys (Alt+F1, Alt+F9,
  // Alt+Tab) go to the program, which needs the first two for its menu.
  SDL_SetWindowKeyboardGrab(window_, full ? SDL_FALSE : SDL_TRUE);
  // The program has no use for a mouse: on the whole screen its pointer
  // would only stand in the picture.
  SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
  dirty_ = true;
  clear_ = true;
}

bool WindowHost::ApplicationComplete(Machine& machine) {
  return machine.dos().completed_replace() == kApplicationFile;
}

void WindowHost::CloseAsked(Machine& machine) {
  // At the closing screen the application is complete: closing the window
  // is as good as the key its pause waits for, and the run ends as a
  // finished one, saying where the file is.
  if (ApplicationComplete(machine)) {
    machine.PushKey("\r");
    return;
  }
  if (machine.line_input_begun() && !ConfirmDiscard()) return;
  // Closing the window hangs up, as a terminal that goes away would.
  throw RunEnded(kExitHungUp, "");
}

bool WindowHost::ConfirmDiscard() {
  // Enter does what was asked, Esc takes it back.
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Go on answering"},
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Quit without saving"},
  };
  const SDL_MessageBoxData box = {SDL_MESSAGEBOX_WARNING,
                                  window_,
                                  "Quit zyrapp?",
                                  "The application is not finished. Quit now, and the "
                                  "answers typed so far are lost?",
                                  static_cast<int>(std::size(buttons)),
                                  buttons,
                                  nullptr};
  int chosen = -1;
  int status = 0;
  {
    QuietStderr quiet;
    status = SDL_ShowMessageBox(&box, &chosen);
  }
  dirty_ = true;
  clear_ = true;
  // Where no box can be shown, the close stands as asked.
  return status != 0 || chosen == 1;
}

void WindowHost::UpdateTitle(Machine& machine) {
  RunPhase phase = RunPhase::kStart;
  std::string saved;
  if (machine.mode() == ScreenMode::kGraphics) {
    seen_graphics_ = true;
    phase = RunPhase::kIntro;
  } else if (ApplicationComplete(machine)) {
    phase = RunPhase::kClosing;
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    if (!ec) saved = (here / kApplicationFile).string();
  } else if (machine.line_input_begun()) {
    phase = RunPhase::kQuestionnaire;
  } else if (seen_graphics_) {
    phase = RunPhase::kMenu;
  }
  std::string title = WindowTitle(phase, saved);
  if (title == title_) return;
  title_ = std::move(title);
  SDL_SetWindowTitle(window_, title_.c_str());
}

void WindowHost::Handle(Machine& machine, const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      CloseAsked(machine);
      return;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          CloseAsked(machine);
          return;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
          hidden_ = true;
          return;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_EXPOSED:
          hidden_ = false;
          break;
        default:
          break;
      }
      dirty_ = true;
      clear_ = true;
      return;
    case SDL_SYSWMEVENT:
      if (const std::optional<bool> covered = CoveredBy(event)) {
        covered_ = *covered;
        dirty_ = true;
      }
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
      clear_ = true;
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
  CheckEnds();
}

void WindowHost::WaitForKey(Machine& machine) {
  Pump(machine, 0);
  if (!machine.keyboard().empty()) return;
  UpdateTitle(machine);
  Present(machine);
  CheckEnds();
  for (;;) {
    // In the text mode the cursor blinks, so the window wakes for each of
    // its changes; the graphics mode stands still, and so does a window
    // that nobody can see.
    int64_t timeout = kLongestWaitMs;
    if (machine.mode() == ScreenMode::kText && !asleep()) {
      const int64_t us = BlinkUs();
      timeout = (NextBlinkChangeUs(us) - us + 999) / 1000;
    }
    Pump(machine, std::max<int64_t>(timeout, 1));
    if (!machine.keyboard().empty()) return;
    const bool blink_changed =
        machine.mode() == ScreenMode::kText && BlinkPhaseAt(BlinkUs()) != shown_phase_;
    if (dirty_ || blink_changed) Present(machine);
    CheckEnds();
  }
}

void WindowHost::EndFrame(Machine& machine) {
  Pump(machine, 0);
  UpdateTitle(machine);
  Present(machine);
  CheckEnds();
  const int64_t next_frame_us = pacer_.FrameShown(NowUs());
  // A key ends the wait at once: the intro takes it at its next poll.
  while (machine.keyboard().empty()) {
    // Out of sight the intro stands still, the window waiting for events
    // alone: for its return, or for the key that leaves the intro.
    if (asleep()) {
      Pump(machine, kLongestWaitMs);
      if (!asleep()) break;
      continue;
    }
    const int64_t left_us = next_frame_us - NowUs();
    if (left_us <= 0) break;
    Pump(machine, (left_us + 999) / 1000);
  }
}

void WindowHost::Bell(Machine&) {
  if (!audio_tried_) {
    audio_tried_ = true;
    // ALSA and the sound servers report a machine without sound at length;
    // there the bell is silent.
    QuietStderr quiet;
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
  if (DisplayLost() || DisplayRefused()) {
    // Nothing is left to give back on a display that is gone, and SDL's
    // calls would wait on its connection; a window destroyed from outside
    // would only answer SDL's teardown with more errors, the last of them
    // (at SDL's own end, its handler put back) fatal.
    if (handlers_installed_) RestoreSignalHandlers();
    handlers_installed_ = false;
    return;
  }
  if (audio_ != 0) SDL_CloseAudioDevice(audio_);
  if (audio_tried_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audio_ = 0;
  if (staging_ != nullptr) SDL_FreeSurface(staging_);
  if (whole_step_ != nullptr) SDL_DestroyTexture(whole_step_);
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  staging_ = nullptr;
  whole_step_ = nullptr;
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
