// The terminal as a session: raw mode, the alternate screen and bracketed
// paste while the program runs, and the terminal given back on every way
// out, signals and crashes included.
//
// Signal handlers only record what happened and write a byte to a pipe
// (the host's poll() wakes on it); a crash or a suspend restores the
// terminal from the handler itself, with async-signal-safe calls alone.
//
// Every signal whose default action would end the process is caught:
// those that report a fault of the process (SIGSEGV, SIGABRT, SIGBUS,
// SIGFPE, SIGILL, SIGTRAP, SIGSYS) restore the terminal and then take
// their default action; all others end the run through the host, with
// 128 plus the signal's number. While the session is open the terminal's
// output is non-blocking, so that a write waits in poll() for room, and a
// terminal that stalls never keeps a signal from being acted on.
#pragma once

#include <string>
#include <string_view>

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
  // Whether Enter asks for the mouse wheel's reports too (xterm's SGR
  // mouse mode, which every way out turns off again); set before Open.
  void AskMouseWheel(bool ask) { mouse_wheel_ = ask; }
  // Raw mode, alternate screen, bracketed paste, no autowrap, hidden
  // cursor, the PC's blinking underline as its shape; again after a
  // suspend.
  void Enter();
  // Everything back as it was; harmless when already done. Input still
  // arriving is read and dropped first (to the end of a paste under way,
  // then until the line is quiet, within a bounded time), so that none of
  // it reaches the shell.
  void Leave();
  // Leave, and the signal handlers of before restored.
  void Close();
  // Stops the process as Ctrl+Z does in a shell, the terminal given back
  // meanwhile; returns once it is continued (TakeContinue tells).
  void Suspend();

  // What Leave writes besides the standard modes (the kitty image's
  // removal), fixed before the first Enter.
  void SetExtraRestore(const std::string& bytes);

  // Bytes read from input_fd(): they tell whether a paste is under way.
  void NoteInput(std::string_view bytes);

  int input_fd() const;
  int wake_fd() const;  // readable when a signal came
  TerminalSize Size() const;
  // Bytes written that the terminal's driver has not yet sent (a serial
  // line's queue; a pseudo-terminal always says 0), -1 where it cannot tell.
  int Unsent() const;

  // Writes everything, waiting for room as long as it takes; false when the
  // terminal is gone or a signal came that ends the run.
  bool Write(std::string_view bytes);

  // What the signal handlers recorded, each taken once.
  int TakeTerminationSignal();  // 0 when none
  bool TakeResize();
  bool TakeContinue();
  // Whether a handler recorded anything not yet taken. A handler sets its
  // flag before it writes to the wake pipe, on the thread it interrupted.
  bool SignalPending() const;
  // Empties the wake pipe.
  void DrainWake();
  // Makes the wake pipe readable, as a signal does.
  void Wake();

 private:
  bool open_ = false;
  bool mouse_wheel_ = false;
};

}  // namespace zyr
