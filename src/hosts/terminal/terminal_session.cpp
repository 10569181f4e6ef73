#include "hosts/terminal/terminal_session.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace zyr {
namespace {

// State shared with the signal handlers: plain data only, written before
// the handlers are installed or as sig_atomic_t.
struct Shared {
  int input_fd = STDIN_FILENO;
  int output_fd = STDOUT_FILENO;
  termios saved{};
  char restore[512] = {};
  size_t restore_length = 0;
  int wake[2] = {-1, -1};
};
Shared g_shared;
volatile sig_atomic_t g_active = 0;  // the terminal is in our modes
volatile sig_atomic_t g_termination = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;

constexpr const char* kEnter =
    "\x1b[?1049h"  // alternate screen
    "\x1b[?2004h"  // bracketed paste
    "\x1b[?7l"     // no autowrap: the last column never scrolls
    "\x1b[?25l";   // cursor hidden until the first frame places it
constexpr const char* kLeave =
    "\x1b[?2026l"  // a frame cut short ends
    "\x1b[0m"
    "\x1b[?2004l"
    "\x1b[?7h"
    "\x1b[?25h"
    "\x1b[?1049l";

constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int kAllSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGWINCH, SIGCONT,
                               SIGTSTP, SIGSEGV, SIGABRT, SIGBUS,  SIGFPE,   SIGILL};
struct sigaction g_previous[sizeof(kAllSignals) / sizeof(kAllSignals[0])];

void Wake() {
  if (g_shared.wake[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_shared.wake[1], &byte, 1);
  }
}

// Async-signal-safe: write() and tcsetattr() only.
void RestoreFromHandler() {
  if (!g_active) return;
  g_active = 0;
  size_t done = 0;
  while (done < g_shared.restore_length) {
    const ssize_t n =
        ::write(g_shared.output_fd, g_shared.restore + done, g_shared.restore_length - done);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    done += static_cast<size_t>(n);
  }
  ::tcsetattr(g_shared.input_fd, TCSAFLUSH, &g_shared.saved);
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
  RestoreFromHandler();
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
  RestoreFromHandler();
  // SA_RESETHAND put the default action back; SA_NODEFER lets it act now.
  ::raise(sig);
}

void Install(int sig, void (*handler)(int), int flags, struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  ::sigaction(sig, nullptr, previous);
  // A signal that was ignored when we started (nohup, a background job)
  // stays ignored.
  if (previous->sa_handler == SIG_IGN && sig != SIGWINCH && sig != SIGCONT) {
    for (const int t : kTerminationSignals) {
      if (t == sig) return;
    }
  }
  ::sigaction(sig, &action, nullptr);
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
  SetExtraRestore("");
  g_termination = 0;
  g_resized = 0;
  g_continued = 0;
  for (size_t i = 0; i < std::size(kAllSignals); ++i) {
    const int sig = kAllSignals[i];
    bool crash = false;
    for (const int c : kCrashSignals) crash |= c == sig;
    void (*handler)(int) = crash             ? OnCrash
                           : sig == SIGWINCH ? OnResize
                           : sig == SIGCONT  ? OnContinue
                           : sig == SIGTSTP  ? OnSuspend
                                             : OnTermination;
    const int flags = crash ? SA_RESETHAND | SA_NODEFER : SA_RESTART;
    Install(sig, handler, flags, &g_previous[i]);
  }
  g_session_open = open_ = true;
  return true;
}

void TerminalSession::SetExtraRestore(const std::string& bytes) {
  // Written while no handler can run in between: the handlers read it only
  // when g_active is set, and Enter sets that after this.
  const sig_atomic_t was = g_active;
  g_active = 0;
  const std::string all = bytes + kLeave;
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
  g_active = 1;
  Write(kEnter);
}

void TerminalSession::Leave() {
  if (!open_) return;
  // The handlers must not restore a second time while this runs.
  sigset_t all, old;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &old);
  RestoreFromHandler();
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

void TerminalSession::Close() {
  if (!open_) return;
  Leave();
  for (size_t i = 0; i < std::size(kAllSignals); ++i) {
    ::sigaction(kAllSignals[i], &g_previous[i], nullptr);
  }
  for (int& fd : g_shared.wake) {
    ::close(fd);
    fd = -1;
  }
  open_ = g_session_open = false;
}

int TerminalSession::input_fd() const { return g_shared.input_fd; }
int TerminalSession::wake_fd() const { return g_shared.wake[0]; }

TerminalSize TerminalSession::Size() const {
  winsize ws{};
  if (::ioctl(g_shared.output_fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) {
    return TerminalSize{25, 80, 0, 0};
  }
  return TerminalSize{ws.ws_row, ws.ws_col, ws.ws_xpixel, ws.ws_ypixel};
}

bool TerminalSession::Write(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(g_shared.output_fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

int TerminalSession::TakeTerminationSignal() { return g_termination; }

bool TerminalSession::TakeResize() {
  const bool r = g_resized != 0;
  g_resized = 0;
  return r;
}

bool TerminalSession::TakeContinue() {
  const bool r = g_continued != 0;
  g_continued = 0;
  return r;
}

void TerminalSession::DrainWake() {
  char buffer[64];
  while (::read(g_shared.wake[0], buffer, sizeof(buffer)) > 0) {
  }
}

void TerminalSession::Wake() { zyr::Wake(); }

}  // namespace zyr
