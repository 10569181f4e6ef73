#include "hosts/window/display_watch.h"

#include <X11/Xlib.h>
#include <signal.h>

#include "machine/failure.h"

namespace zyr {
namespace {

bool g_lost = false;
XIOErrorHandler g_before = nullptr;

// X11 calls this once a connection to the server is broken, and would end
// the whole process as soon as it returns. The run ends as a hang-up
// instead, unwinding out of X11 and SDL (whose frames hold nothing to undo
// but the dead connection's lock, which is never taken again: the window
// is then let go of without a call to either).
[[noreturn]] int OnConnectionLost(Display*) {
  g_lost = true;
  throw RunEnded(128 + SIGHUP, "");
}

}  // namespace

void WatchDisplay() {
  g_lost = false;
  g_before = XSetIOErrorHandler(OnConnectionLost);
}

void StopWatchingDisplay() { XSetIOErrorHandler(g_before); }

bool DisplayLost() { return g_lost; }

}  // namespace zyr
