/*
 * Acts on an X server as a client separate from the program under test, using window ids, which
 * hold across the whole server and so can come from another tool. Each free function opens its own
 * connection and closes it before returning, so calls share no state and can come in any order.
 * ScreenCover instead keeps its connection for its lifetime, because its window belongs to that
 * connection.
 */
#include "x11_close.h"

#include <X11/Xlib.h>

#include <chrono>
#include <thread>

namespace zyr::testing {

bool AskWindowToClose(const std::string& display, unsigned long window) {
  Display* d = XOpenDisplay(display.c_str());
  if (d == nullptr) return false;
  XEvent e = {};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  // Format 32 means the payload is read as the longs of data.l: first the protocol's atom, then a
  // timestamp.
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window,
  // whatever events it selected.
  XSendEvent(d, window, False, NoEventMask, &e);
  XCloseDisplay(d);
  return true;
}

bool DestroyWindowFromOutside(const std::string& display, unsigned long window) {
  Display* d = XOpenDisplay(display.c_str());
  if (d == nullptr) return false;
  XDestroyWindow(d, window);
  // Xlib only queues the request above; closing the display flushes it to the server.
  XCloseDisplay(d);
  return true;
}

namespace {

// The window's name as a window manager reads it: _NET_WM_NAME, else
// WM_NAME.
std::string NameOf(Display* d, Window w) {
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  std::string name;
  // The length counts 32-bit units, so 1024 reads up to 4096 bytes. A missing property still
  // returns Success, and the name then stays empty for the fallback below.
  if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 1024, False,
                         AnyPropertyType, &type, &format, &n, &after, &data) == Success &&
      data != nullptr) {
    name.assign(reinterpret_cast<const char*>(data), n);
    XFree(data);
  }
  if (name.empty()) {
    char* fetched = nullptr;
    if (XFetchName(d, w, &fetched) != 0 && fetched != nullptr) {
      name = fetched;
      XFree(fetched);
    }
  }
  return name;
}

}  // namespace

ScreenCover::ScreenCover(const std::string& display) {
  Display* d = XOpenDisplay(display.c_str());
  if (d == nullptr) return;
  display_ = d;
  const int screen = DefaultScreen(d);
  XSetWindowAttributes attributes = {};
  // Keeps a window manager from framing, moving or resizing the cover.
  attributes.override_redirect = True;
  attributes.background_pixel = WhitePixel(d, screen);
  const Window w = XCreateWindow(d, DefaultRootWindow(d), 0, 0, DisplayWidth(d, screen),
                                 DisplayHeight(d, screen), 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(d, w);
  // Waits until the server has handled the create and map requests, so the cover is up when the
  // constructor returns.
  XSync(d, False);
  window_ = w;
}

ScreenCover::~ScreenCover() {
  auto* d = static_cast<Display*>(display_);
  if (d == nullptr) return;
  if (window_ != 0) XDestroyWindow(d, window_);
  XCloseDisplay(d);
}

bool WindowManagerRunning(const std::string& display) {
  Display* d = XOpenDisplay(display.c_str());
  if (d == nullptr) return false;
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  const bool found =
      XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False),
                         0, 1, False, AnyPropertyType, &type, &format, &n, &after,
                         &data) == Success &&
      n == 1;
  if (data != nullptr) XFree(data);
  XCloseDisplay(d);
  return found;
}

unsigned long WaitForWindowNamed(const std::string& display, const std::string& prefix) {
  Display* d = XOpenDisplay(display.c_str());
  if (d == nullptr) return 0;
  unsigned long found = 0;
  for (int attempt = 0; attempt < 100 && found == 0; ++attempt) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n) != 0) {
      for (unsigned int i = 0; i < n && found == 0; ++i) {
        // Searching back from position 0 can match only at the start, making this a prefix test.
        if (NameOf(d, children[i]).rfind(prefix, 0) == 0) found = children[i];
      }
      if (children != nullptr) XFree(children);
    }
    if (found == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  XCloseDisplay(d);
  return found;
}

}  // namespace zyr::testing
