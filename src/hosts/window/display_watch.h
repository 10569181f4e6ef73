// Noticing that the window's display went away (an X server that ended)
// without the whole process ending at once, as X11's own handling would
// have it: the run can then end as a hang-up, its files tidied up.
#pragma once

namespace zyr {

// Starts watching the X11 displays: one that goes away ends the run as a
// hang-up (RunEnded with 129) from inside the X11 call that found it.
void WatchDisplay();
// Puts back the handling there was before.
void StopWatchingDisplay();
// Whether a display has gone away; nothing of SDL may be called then.
bool DisplayLost();

}  // namespace zyr
