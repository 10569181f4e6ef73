#include "hosts/terminal/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace zyr {
namespace {

// How long the way out reads input that is still arriving: until nothing
// has come for kQuietMs (inside a paste, until its end as well), and never
// longer than kDiscardLimitMs.
constexpr int64_t kQuietMs = 100;
constexpr int64_t kDiscardLimitMs = 2000;
// How long the way out waits for the terminal to take the bytes that give
// it back; a terminal that takes nothing for that long gets its modes back
// all the same.
constexpr int64_t kRestoreWriteMs = 500;

// State shared with the signal handlers: plain data only, written before
// the handlers are installed or as sig_atomic_t.
struct Shared {
  int input_fd = STDIN_FILENO;
  int output_fd = STDOUT_FILENO;
  termios saved{};
  int output_flags = -1;  // as the terminal's output was before Enter
  char restore[512] = {};
  size_t restore_length = 0;
  int wake[2] = {-1, -1};
  bool cursor_shape = false;  // the terminal takes DECSCUSR
  bool mouse_wheel = false;   // the terminal was asked for mouse reports
};
Shared g_shared;
volatile sig_atomic_t g_active = 0;  // the terminal is in our modes
volatile sig_atomic_t g_termination = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;
volatile sig_atomic_t g_in_paste = 0;  // the input read so far ends inside a paste

constexpr std::string_view kEnter =
    "\x1b[?1049h"  // alternate screen
    "\x1b[?2004h"  // bracketed paste
    "\x1b[?7l"     // no autowrap: the last column never scrolls
    "\x1b[?25l";   // cursor hidden until the first frame places it
// Button presses (the wheel's notches among them) in SGR form; switched
// off before the rest of the way out.
constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1000l";
constexpr std::string_view kUnderlineCursor = "\x1b[3 q";  // blinking underline
constexpr std::string_view kLeave =
    "\x1b[?2026l"  // a frame cut short ends
    "\x1b[0m"
    "\x1b[?2004l"
    "\x1b[?7h"
    "\x1b[?25h"
    "\x1b[?1049l";
constexpr std::string_view kDefaultCursor = "\x1b[0 q";  // the terminal's own shape
constexpr std::string_view kPasteStart = "\x1b[200~";
constexpr std::string_view kPasteEnd = "\x1b[201~";

// Signals that report a fault of the process itself: the terminal is
// restored, then the default action ends the process as it would have.
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
// Every other signal whose default action ends the process; the real-time
// signals are added at run time.
constexpr int kTerminationSignals[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1,
                                       SIGUSR2, SIGALRM,   SIGXCPU, SIGIO,   SIGVTALRM,
                                       SIGPROF, SIGSTKFLT, SIGPWR};
constexpr int kOtherSignals[] = {SIGWINCH, SIGCONT, SIGTSTP};

int g_installed[NSIG];
size_t g_installed_count = 0;
struct sigaction g_previous[NSIG];

int64_t MonotonicMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

void Wake() {
  if (g_shared.wake[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_shared.wake[1], &byte, 1);
  }
}

void EmptyWakePipe() {
  char buffer[64];
  while (g_shared.wake[0] >= 0 && ::read(g_shared.wake[0], buffer, sizeof(buffer)) > 0) {
  }
}

// Writes all of `bytes` to the terminal, waiting in poll() while it has no
// room. Gives up at `deadline_ms` (unless it is negative), when the
// terminal is gone, and, with `stop_on_signal`, once a signal has asked
// the run to end. Async-signal-safe.
bool WriteAll(const char* bytes, size_t length, int64_t deadline_ms, bool stop_on_signal) {
  size_t done = 0;
  while (done < length) {
    if (stop_on_signal && g_termination != 0) return false;
    const ssize_t n = ::write(g_shared.output_fd, bytes + done, length - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
    int timeout = 1000;
    if (deadline_ms >= 0) {
      const int64_t left = deadline_ms - MonotonicMs();
      if (left <= 0) return false;
      timeout = static_cast<int>(std::min<int64_t>(left, 1000));
    }
    pollfd fds[2] = {{g_shared.output_fd, POLLOUT, 0}, {g_shared.wake[0], POLLIN, 0}};
    const nfds_t count = stop_on_signal && g_shared.wake[0] >= 0 ? 2 : 1;
    if (::poll(fds, count, timeout) < 0 && errno != EINTR) return false;
    if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
    // The host reads the handlers' flags; the pipe only had to wake us.
    if (count == 2 && (fds[1].revents & POLLIN)) EmptyWakePipe();
  }
  return true;
}

// Follows a marker through bytes that arrive in pieces.
struct MarkerMatch {
  explicit MarkerMatch(std::string_view m) : marker(m) {}
  std::string_view marker;
  size_t matched = 0;
  bool Step(char c) {
    if (c == marker[matched]) {
      if (++matched == marker.size()) {
        matched = 0;
        return true;
      }
    } else {
      matched = c == marker[0] ? 1 : 0;
    }
    return false;
  }
};

// Reads and drops the input that is still arriving: to the end of a paste
// under way, then until the line has been quiet for kQuietMs, for at most
// kDiscardLimitMs. Async-signal-safe.
void DiscardInput(bool in_paste) {
  const int64_t start = MonotonicMs();
  int64_t last = start;
  MarkerMatch paste_start(kPasteStart), paste_end(kPasteEnd);
  char buffer[4096];
  for (;;) {
    const int64_t now = MonotonicMs();
    const int64_t limit_left = start + kDiscardLimitMs - now;
    const int64_t quiet_left = last + kQuietMs - now;
    if (limit_left <= 0 || (!in_paste && quiet_left <= 0)) break;
    const int64_t wait = in_paste ? limit_left : std::min(limit_left, quiet_left);
    pollfd fd{g_shared.input_fd, POLLIN, 0};
    const int ready = ::poll(&fd, 1, static_cast<int>(wait));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      if (ready == 0 && in_paste) continue;  // the limit is checked above
      break;
    }
    if (!(fd.revents & POLLIN)) break;  // the terminal is gone
    const ssize_t n = ::read(g_shared.input_fd, buffer, sizeof(buffer));
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (paste_start.Step(buffer[i])) in_paste = true;
      if (paste_end.Step(buffer[i])) in_paste = false;
    }
    last = MonotonicMs();
  }
  ::tcflush(g_shared.input_fd, TCIFLUSH);
}

// Gives the terminal back. Async-signal-safe: poll(), read(), write(),
// fcntl(), tcflush() and tcsetattr() only.
void Restore() {
  if (!g_active) return;
  g_active = 0;
  DiscardInput(g_in_paste != 0);
  WriteAll(g_shared.restore, g_shared.restore_length, MonotonicMs() + kRestoreWriteMs, false);
  if (g_shared.output_flags >= 0) ::fcntl(g_shared.output_fd, F_SETFL, g_shared.output_flags);
  // Not TCSAFLUSH: on a stalled terminal that would wait for its output.
  ::tcsetattr(g_shared.input_fd, TCSANOW, &g_shared.saved);
}

void OnTermination(int sig) {
  const int saved_errno = errno;
  if (g_termination == 0) g_termination = sig;
  Wake();
  errno = saved_errno;
}

void OnResize(int) {
  const int saved_errno = errno;
  g_resized = 1;
  Wake();
  errno = saved_errno;
}

void OnContinue(int) {
  const int saved_errno = errno;
  g_continued = 1;
  Wake();
  errno = saved_errno;
}

void OnSuspend(int) {
  const int saved_errno = errno;
  Restore();
  // Stop for real, with the default action; on SIGCONT this returns.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  struct sigaction ours {};
  ::sigaction(SIGTSTP, &dfl, &ours);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(SIGTSTP);
  ::sigaction(SIGTSTP, &ours, nullptr);
  g_continued = 1;
  Wake();
  errno = saved_errno;
}

void OnCrash(int sig) {
  Restore();
  // SA_RESETHAND put the default action back; SA_NODEFER lets it act now.
  ::raise(sig);
}

void Install(int sig, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  struct sigaction& previous = g_previous[g_installed_count];
  ::sigaction(sig, nullptr, &previous);
  // A signal that ends the run and was ignored when we started (nohup, a
  // background job) stays ignored.
  if (previous.sa_handler == SIG_IGN && handler == OnTermination) return;
  if (::sigaction(sig, &action, nullptr) == 0) g_installed[g_installed_count++] = sig;
}

// Terminals known to lack DECSCUSR, which might show it as text.
bool TakesCursorShape() {
  const char* term = std::getenv("TERM");
  if (term == nullptr) return false;
  const std::string_view t(term);
  return !(t == "linux" || t.rfind("vt", 0) == 0 || t == "cons25" || t == "ansi");
}

bool g_session_open = false;

}  // namespace

TerminalSession::~TerminalSession() { Close(); }

bool TerminalSession::Open(std::string& error) {
  if (g_session_open) {
    error = "the terminal is already in use";
    return false;
  }
  if (::tcgetattr(g_shared.input_fd, &g_shared.saved) != 0) {
    error = std::string("cannot use the terminal: ") + std::strerror(errno);
    return false;
  }
  if (::pipe(g_shared.wake) != 0) {
    error = std::string("cannot create a pipe: ") + std::strerror(errno);
    return false;
  }
  for (const int fd : g_shared.wake) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  g_shared.cursor_shape = TakesCursorShape();
  g_shared.mouse_wheel = mouse_wheel_;
  SetExtraRestore("");
  g_termination = 0;
  g_resized = 0;
  g_continued = 0;
  g_in_paste = 0;
  g_installed_count = 0;
  for (const int sig : kCrashSignals) Install(sig, OnCrash, SA_RESETHAND | SA_NODEFER);
  // Without SA_RESTART: a write or a wait that a signal interrupts returns,
  // so that the run can end.
  for (const int sig : kTerminationSignals) Install(sig, OnTermination, 0);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) Install(sig, OnTermination, 0);
  for (const int sig : kOtherSignals) {
    Install(sig, sig == SIGWINCH ? OnResize : sig == SIGCONT ? OnContinue : OnSuspend, SA_RESTART);
  }
  g_session_open = open_ = true;
  return true;
}

void TerminalSession::SetExtraRestore(const std::string& bytes) {
  // Written while no handler can run in between: the handlers read it only
  // when g_active is set, and Enter sets that after this.
  const sig_atomic_t was = g_active;
  g_active = 0;
  std::string all = bytes;
  if (g_shared.mouse_wheel) all += kMouseOff;
  all += kLeave;
  if (g_shared.cursor_shape) all += kDefaultCursor;
  const size_t n = std::min(all.size(), sizeof(g_shared.restore));
  std::memcpy(g_shared.restore, all.data(), n);
  g_shared.restore_length = n;
  g_active = was;
}

void TerminalSession::Enter() {
  if (!open_) return;
  termios raw = g_shared.saved;
  ::cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(g_shared.input_fd, TCSAFLUSH, &raw);
  // Still in our modes after a SIGSTOP, whose stop no handler sees: the
  // flags of before are kept, not ours taken for them.
  if (!g_active) g_shared.output_flags = ::fcntl(g_shared.output_fd, F_GETFL);
  if (g_shared.output_flags >= 0) {
    ::fcntl(g_shared.output_fd, F_SETFL, g_shared.output_flags | O_NONBLOCK);
  }
  g_active = 1;
  std::string enter(kEnter);
  if (g_shared.cursor_shape) enter += kUnderlineCursor;
  if (g_shared.mouse_wheel) enter += kMouseOn;
  Write(enter);
}

void TerminalSession::Leave() {
  if (!open_) return;
  // The handlers must not restore a second time while this runs.
  sigset_t all, old;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &old);
  Restore();
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

void TerminalSession::Close() {
  if (!open_) return;
  Leave();
  for (size_t i = 0; i < g_installed_count; ++i) {
    ::sigaction(g_installed[i], &g_previous[i], nullptr);
  }
  g_installed_count = 0;
  for (int& fd : g_shared.wake) {
    ::close(fd);
    fd = -1;
  }
  open_ = g_session_open = false;
}

void TerminalSession::Suspend() {
  if (open_) ::raise(SIGTSTP);
}

void TerminalSession::NoteInput(std::string_view bytes) {
  // The markers may be cut between reads: the matches carry on.
  static MarkerMatch paste_start(kPasteStart), paste_end(kPasteEnd);
  for (const char c : bytes) {
    if (paste_start.Step(c)) g_in_paste = 1;
    if (paste_end.Step(c)) g_in_paste = 0;
  }
}

int TerminalSession::input_fd() const { return g_shared.input_fd; }
int TerminalSession::wake_fd() const { return g_shared.wake[0]; }

int TerminalSession::Unsent() const {
  int bytes = 0;
  if (::ioctl(g_shared.output_fd, TIOCOUTQ, &bytes) != 0 || bytes < 0) return -1;
  return bytes;
}

TerminalSize TerminalSession::Size() const {
  winsize ws{};
  if (::ioctl(g_shared.output_fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) {
    return TerminalSize{25, 80, 0, 0};
  }
  return TerminalSize{ws.ws_row, ws.ws_col, ws.ws_xpixel, ws.ws_ypixel};
}

bool TerminalSession::Write(std::string_view bytes) {
  return WriteAll(bytes.data(), bytes.size(), -1, true);
}

int TerminalSession::TakeTerminationSignal() { return g_termination; }

bool TerminalSession::TakeResize() {
  const bool r = g_resized != 0;
  g_resized = 0;
  return r;
}

bool TerminalSession::SignalPending() const {
  return g_termination != 0 || g_resized != 0 || g_continued != 0;
}

bool TerminalSession::TakeContinue() {
  const bool r = g_continued != 0;
  g_continued = 0;
  return r;
}

void TerminalSession::DrainWake() { EmptyWakePipe(); }

void TerminalSession::Wake() { zyr::Wake(); }

}  // namespace zyr
