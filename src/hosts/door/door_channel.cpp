#include "hosts/door/door_channel.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

namespace zyr {
namespace {

// One caller a process: the signal state is the process's.
volatile sig_atomic_t g_end_signal = 0;
volatile sig_atomic_t g_resized = 0;
int g_wake_write = -1;
int g_wake_read = -1;

void WakeUp() {
  if (g_wake_write < 0) return;
  const char b = 1;
  [[maybe_unused]] const ssize_t n = ::write(g_wake_write, &b, 1);
}

void OnEndSignal(int sig) {
  const int saved = errno;
  if (g_end_signal == 0) g_end_signal = sig;
  WakeUp();
  errno = saved;
}

void OnResize(int) {
  const int saved = errno;
  g_resized = 1;
  WakeUp();
  errno = saved;
}

void DrainWake() {
  char buffer[64];
  while (::read(g_wake_read, buffer, sizeof buffer) > 0) {
  }
}

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool IsSocket(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

int DoorEndSignal() { return g_end_signal; }

std::unique_ptr<DoorChannel> DoorChannel::Open(int in_fd, int out_fd, DoorTransport transport,
                                               std::string& error) {
  for (const int fd : {in_fd, out_fd}) {
    if (::fcntl(fd, F_GETFD) < 0) {
      error = "the caller's line (descriptor " + std::to_string(fd) + ") is not open";
      return nullptr;
    }
  }
  std::unique_ptr<DoorChannel> channel(new DoorChannel(in_fd, out_fd));
  channel->socket_ = IsSocket(out_fd);
  channel->in_socket_ = IsSocket(in_fd);
  if (channel->socket_) {
    // Writes that wait are bounded (a caller who stops reading is gone
    // after a while); the board gets its socket back as it gave it.
    channel->saved_flags_ = ::fcntl(out_fd, F_GETFL);
    if (channel->saved_flags_ >= 0) ::fcntl(out_fd, F_SETFL, channel->saved_flags_ | O_NONBLOCK);
  }
  if (g_wake_read < 0) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
      error = std::string("cannot make a pipe: ") + std::strerror(errno);
      return nullptr;
    }
    g_wake_read = fds[0];
    g_wake_write = fds[1];
  }
  struct sigaction sa {};
  sa.sa_handler = OnEndSignal;
  sigemptyset(&sa.sa_mask);
  for (const int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) ::sigaction(sig, &sa, nullptr);
  sa.sa_handler = OnResize;
  ::sigaction(SIGWINCH, &sa, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  if (transport == DoorTransport::kTelnet) {
    channel->codec_ = std::make_unique<TelnetCodec>();
    channel->codec_->Start();
    if (!channel->WriteWire(channel->codec_->TakeWire())) {
      error = "the caller's line cannot be written";
      return nullptr;
    }
  } else if (transport == DoorTransport::kStdio && ::isatty(in_fd)) {
    // A board that gives its doors a pseudo-terminal: bytes as they come,
    // no echo, no signals from keys, no changes to what we write.
    termios tty{};
    if (::tcgetattr(in_fd, &tty) == 0) {
      channel->saved_tty_ = tty;
      ::cfmakeraw(&tty);
      ::tcsetattr(in_fd, TCSANOW, &tty);
    }
  }
  return channel;
}

DoorChannel::~DoorChannel() { Close(); }

ChannelRead DoorChannel::Read(std::string& into, int64_t timeout_ms) {
  const int64_t until = NowMs() + std::max<int64_t>(0, timeout_ms);
  for (;;) {
    if (g_end_signal != 0 || g_resized != 0) return ChannelRead::kWoken;
    if (hung_up_) return ChannelRead::kHungUp;
    const int64_t left = std::max<int64_t>(0, until - NowMs());
    // Past its limit the line is not read: what the caller sends waits in
    // it, and a sender who goes on is held back by the line itself. A
    // caller who hangs up on a socket is gone at once, however much of
    // what it sent is still waiting.
    const short wanted = static_cast<short>((read_limit_ > 0 ? POLLIN : 0) | POLLRDHUP);
    pollfd fds[2] = {{in_fd_, wanted, 0}, {g_wake_read, POLLIN, 0}};
    const int ready = ::poll(fds, 2, static_cast<int>(std::min<int64_t>(left, 1000)));
    if (ready < 0) {
      if (errno == EINTR) continue;
      hung_up_ = true;
      return ChannelRead::kHungUp;
    }
    if (fds[1].revents & POLLIN) {
      DrainWake();
      return ChannelRead::kWoken;
    }
    if (in_socket_ && (fds[0].revents & (POLLRDHUP | POLLHUP | POLLERR))) {
      hung_up_ = true;
      return ChannelRead::kHungUp;
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
      char buffer[4096];
      const ssize_t n = ::read(in_fd_, buffer, std::min(sizeof buffer, read_limit_));
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {
        hung_up_ = true;  // end of input, a reset, or a line that broke
        return ChannelRead::kHungUp;
      }
      bytes_read_ += static_cast<uint64_t>(n);
      read_limit_ -= std::min(read_limit_, static_cast<size_t>(n));
      const std::string_view wire(buffer, static_cast<size_t>(n));
      if (!codec_) {
        into.append(wire);
        return ChannelRead::kData;
      }
      const size_t before = into.size();
      codec_->Receive(wire, into);
      if (!WriteWire(codec_->TakeWire()) || codec_->failed()) {
        hung_up_ = true;
        return ChannelRead::kHungUp;
      }
      if (into.size() > before) return ChannelRead::kData;
      if (codec_->TakeResized()) {
        g_resized = 1;
        return ChannelRead::kWoken;
      }
      // Only negotiation: what the host waits for (the terminal's type)
      // may have come with it, so it looks again now rather than after the
      // rest of the time.
      return ChannelRead::kTimeout;
    }
    if (ready == 0 && NowMs() >= until) return ChannelRead::kTimeout;
  }
}

bool DoorChannel::WriteWire(std::string_view wire) {
  int64_t last_progress = NowMs();
  while (!wire.empty()) {
    if (hung_up_) return false;
    const ssize_t n = socket_ ? ::send(out_fd_, wire.data(), wire.size(), MSG_NOSIGNAL)
                              : ::write(out_fd_, wire.data(), wire.size());
    if (n > 0) {
      wire.remove_prefix(static_cast<size_t>(n));
      last_progress = NowMs();
      continue;
    }
    if (n < 0 && errno == EINTR) {
      // A signal that ends the run also ends a write the caller does not
      // take in.
      if (g_end_signal != 0) return false;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (NowMs() - last_progress > kStuckWriteMs || g_end_signal != 0) {
        hung_up_ = true;
        return false;
      }
      pollfd fd{out_fd_, POLLOUT, 0};
      ::poll(&fd, 1, 1000);
      continue;
    }
    hung_up_ = true;  // EPIPE, a reset: the caller is gone
    return false;
  }
  return true;
}

bool DoorChannel::Write(std::string_view bytes) {
  if (closed_) return false;
  if (!codec_) return WriteWire(bytes);
  codec_->Send(bytes);
  return WriteWire(codec_->TakeWire());
}

void DoorChannel::Wake() { WakeUp(); }

WindowSize DoorChannel::Size() {
  WindowSize size;  // a BBS terminal's 80x25 unless told otherwise
  if (codec_ && codec_->rows() > 0) {
    size.rows = codec_->rows();
    size.columns = codec_->columns();
    return size;
  }
  winsize ws{};
  if (!socket_ && ::ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    size.rows = ws.ws_row;
    size.columns = ws.ws_col;
    return size;
  }
  if (reported_) return *reported_;
  return size;
}

std::optional<size_t> DoorChannel::unsent() const {
  int bytes = 0;
  if (::ioctl(out_fd_, socket_ ? SIOCOUTQ : TIOCOUTQ, &bytes) != 0 || bytes < 0) {
    return std::nullopt;
  }
  return static_cast<size_t>(bytes);
}

void DoorChannel::SetReportedSize(int rows, int columns) { reported_ = WindowSize{rows, columns}; }

ChannelEvents DoorChannel::TakeEvents() {
  ChannelEvents events;
  events.end_signal = g_end_signal;
  if (hung_up_ && events.end_signal == 0) events.end_signal = SIGHUP;
  events.resized = g_resized != 0;
  g_resized = 0;
  return events;
}

std::string DoorChannel::terminal_type() const {
  return codec_ ? codec_->terminal_type() : std::string();
}

void DoorChannel::Close() {
  if (closed_) return;
  if (!hung_up_ && !restore_.empty()) Write(restore_);
  closed_ = true;
  if (saved_tty_) ::tcsetattr(in_fd_, TCSADRAIN, &*saved_tty_);
  if (saved_flags_ >= 0) ::fcntl(out_fd_, F_SETFL, saved_flags_);
}

}  // namespace zyr
