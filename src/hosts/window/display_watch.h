// Noticing that the window's display went away (an X server that ended) or
// refused the window (another client destroyed it: a protocol error)
// without the whole process ending at once, as X11's own handling would
// have it, with a dump of the error: the run can then end as a hang-up,
// its files tidied up. And noticing that the window is fully covered,
// which SDL does not report, so that it can stop drawing.
#pragma once

#include <SDL.h>

#include <optional>

namespace zyr {

// Starts watching the X11 displays: one that goes away ends the run as a
// hang-up (RunEnded with 129) from inside the X11 call that found it; a
// protocol error is noted for DisplayRefused.
void WatchDisplay();
// Puts back the handling there was before.
void StopWatchingDisplay();
// Whether a display has gone away; nothing of SDL may be called then.
bool DisplayLost();
// Whether the X server answered a request with an error since WatchDisplay:
// the window is gone or unusable.
bool DisplayRefused();

// Whether an X server answers at `display` ("DISPLAY"'s value), asked
// apart from SDL, so that a display that is not there costs nothing of
// SDL's (which would load the message bus's library and keep it).
bool XDisplayAnswers(const char* display);
// Whether a Wayland compositor listens at `display` (WAYLAND_DISPLAY's
// value: a name in XDG_RUNTIME_DIR, or a path).
bool WaylandDisplayAnswers(const char* display);

// Asks the X server to tell when `window` is covered or uncovered (nothing
// on other systems).
void WatchCovering(SDL_Window* window);
// What an event says of the covering: true once fully covered, false once
// partly visible again, nothing for other events.
std::optional<bool> CoveredBy(const SDL_Event& event);

}  // namespace zyr
