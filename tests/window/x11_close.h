// Asking an X11 window to close as a window manager does, apart from the
// tests, since Xlib's macros clash with the test framework's names.
#pragma once

#include <string>

namespace zyr::testing {

// Sends the window WM_DELETE_WINDOW; false when the display cannot be
// opened.
bool AskWindowToClose(const std::string& display, unsigned long window);

}  // namespace zyr::testing
