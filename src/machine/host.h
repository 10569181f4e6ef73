// What a front end provides to the emulated PC: a place to show the screen
// and a source of keys. The program's procedures never see a host; they
// talk to the Machine, which calls its host only at presentation points.
#pragma once

namespace zyr {

class Machine;

class Host {
 public:
  virtual ~Host() = default;

  // The program waits for a key and none is in the buffer. Show the current
  // screen, then return once at least one key was pushed with
  // Machine::PushKey, or end the run by throwing RunEnded or FatalError.
  virtual void WaitForKey(Machine& machine) = 0;

  // One frame of the graphics-mode animation is complete. Show it, keep the
  // emulated machine's frame rate, and push any keys that arrived. Returns
  // without waiting for a key.
  virtual void EndFrame(Machine& machine) = 0;

  // The console bell.
  virtual void Bell(Machine& machine) = 0;

  // Gives back whatever the host took over (terminal modes, windows).
  // Called on every way out of the run; calling it twice is harmless.
  virtual void Shutdown(Machine& machine) = 0;
};

}  // namespace zyr
