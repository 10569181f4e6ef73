#include "hosts/window/display_watch.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <signal.h>

#include "machine/failure.h"

namespace zyr {
namespace {

bool g_lost = false;
bool g_refused = false;
XIOErrorHandler g_before = nullptr;
XErrorHandler g_before_error = nullptr;

// X11 calls this once a connection to the server is broken, and would end
// the whole process as soon as it returns. The run ends as a hang-up
// instead, unwinding out of X11 and SDL (whose frames hold nothing to undo
// but the dead connection's lock, which is never taken again: the window
// is then let go of without a call to either).
[[noreturn]] int OnConnectionLost(Display*) {
  g_lost = true;
  throw RunEnded(128 + SIGHUP, "");
}

// X11's default would print the error and end the process. It can come
// while Xlib reads any reply, so it is only noted here: the window host
// ends the run once it is back in its own code. SDL catches the errors it
// expects (probing for extensions) with handlers of its own.
int OnProtocolError(Display*, XErrorEvent*) {
  g_refused = true;
  return 0;
}

}  // namespace

void WatchDisplay() {
  g_lost = false;
  g_refused = false;
  g_before = XSetIOErrorHandler(OnConnectionLost);
  g_before_error = XSetErrorHandler(OnProtocolError);
}

void StopWatchingDisplay() {
  XSetIOErrorHandler(g_before);
  XSetErrorHandler(g_before_error);
}

bool DisplayLost() { return g_lost; }

bool DisplayRefused() { return g_refused; }

void WatchCovering(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  const ::Window id = info.info.x11.window;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, id, &attributes) == 0) return;
  XSelectInput(display, id, attributes.your_event_mask | VisibilityChangeMask);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

std::optional<bool> CoveredBy(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr ||
      event.syswm.msg->subsystem != SDL_SYSWM_X11) {
    return std::nullopt;
  }
  const XEvent& x = event.syswm.msg->msg.x11.event;
  if (x.type != VisibilityNotify) return std::nullopt;
  return x.xvisibility.state == VisibilityFullyObscured;
}

}  // namespace zyr
