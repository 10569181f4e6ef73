#include "hosts/window/display_watch.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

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

bool XDisplayAnswers(const char* display) {
  // Xlib reports a refused connection itself; the caller says it in its
  // own words.
  Display* d = XOpenDisplay(display);
  if (d == nullptr) return false;
  XCloseDisplay(d);
  return true;
}

bool WaylandDisplayAnswers(const char* display) {
  std::string path = display;
  if (path.empty()) return false;
  if (path[0] != '/') {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') return false;
    path = std::string(runtime) + "/" + path;
  }
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool answers =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return answers;
}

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
