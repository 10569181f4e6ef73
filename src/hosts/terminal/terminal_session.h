// The terminal as a session: raw mode, the alternate screen and bracketed
// paste while the program runs, and the terminal given back on every way
// out, signals and crashes included.
//
// Signal handlers only record what happened and write a byte to a pipe
// (the host's poll() wakes on it); a crash or a suspend restores the
// terminal from the handler itself, with write() and tcsetattr() alone.
#pragma once

#include <string>

namespace zyr {

struct TerminalSize {
  int rows = 0, columns = 0;
  int width_px = 0, height_px = 0;  // 0 when the terminal does not say
};

class TerminalSession {
 public:
  TerminalSession() = default;
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Takes over the terminal of standard input and output. Only one session
  // exists at a time.
  bool Open(std::string& error);
  // Raw mode, alternate screen, bracketed paste, no autowrap, hidden
  // cursor; again after a suspend.
  void Enter();
  // Everything back as it was; harmless when already done.
  void Leave();
  // Leave, and the signal handlers of before restored.
  void Close();

  // What Leave writes besides the standard modes (the kitty image's
  // removal), fixed before the first Enter.
  void SetExtraRestore(const std::string& bytes);

  int input_fd() const;
  int wake_fd() const;  // readable when a signal came
  TerminalSize Size() const;

  // Writes everything; false when the terminal is gone.
  bool Write(const std::string& bytes);

  // What the signal handlers recorded, each taken once.
  int TakeTerminationSignal();  // 0 when none
  bool TakeResize();
  bool TakeContinue();
  // Empties the wake pipe.
  void DrainWake();
  // Makes the wake pipe readable, as a signal does.
  void Wake();

 private:
  bool open_ = false;
};

}  // namespace zyr
