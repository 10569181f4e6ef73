// Asking an X11 window to close as a window manager does, apart from the
// tests, since Xlib's macros clash with the test framework's names.
#pragma once

#include <string>

namespace zyr::testing {

// Sends the window WM_DELETE_WINDOW; false when the display cannot be
// opened.
bool AskWindowToClose(const std::string& display, unsigned long window);

// Destroys the window from another client, as a misbehaving program or a
// window manager's kill can; false when the display cannot be opened.
bool DestroyWindowFromOutside(const std::string& display, unsigned long window);

// The id of a top-level window whose name begins with `prefix`, waiting up
// to ten seconds for it; 0 when none comes. (xdotool's search misses
// windows that carry no class, such as SDL's message boxes.)
// A window over the whole screen for as long as it lives, as another
// program's full-screen window covers the program's.
class ScreenCover {
 public:
  explicit ScreenCover(const std::string& display);
  ~ScreenCover();
  ScreenCover(const ScreenCover&) = delete;
  ScreenCover& operator=(const ScreenCover&) = delete;
  bool ok() const { return window_ != 0; }

 private:
  void* display_ = nullptr;
  unsigned long window_ = 0;
};

// Whether a window manager runs on the display (it has set
// _NET_SUPPORTING_WM_CHECK on the root window).
bool WindowManagerRunning(const std::string& display);

unsigned long WaitForWindowNamed(const std::string& display, const std::string& prefix);

}  // namespace zyr::testing
