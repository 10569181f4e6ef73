#include "hosts/terminal/terminal_host.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "hosts/terminal/terminal_session.h"

namespace zyr {
namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The tty session as the text host's channel.
class TtyChannel : public TextChannel {
 public:
  bool Open(bool mouse_wheel, std::string& error) {
    session_.AskMouseWheel(mouse_wheel);
    if (!session_.Open(error)) return false;
    session_.Enter();
    return true;
  }

  ChannelRead Read(std::string& into, int64_t timeout_ms) override {
    pollfd fds[2] = {{session_.input_fd(), POLLIN, 0}, {session_.wake_fd(), POLLIN, 0}};
    const int ready = ::poll(fds, 2, static_cast<int>(timeout_ms));
    if (ready < 0) return errno == EINTR ? ChannelRead::kWoken : ChannelRead::kHungUp;
    if (ready == 0) return ChannelRead::kTimeout;
    ChannelRead result = ChannelRead::kTimeout;
    // The handlers' flags stay set for TakeEvents; the pipe only wakes.
    if (fds[1].revents & POLLIN) {
      session_.DrainWake();
      result = ChannelRead::kWoken;
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
      char buffer[4096];
      const ssize_t n = ::read(session_.input_fd(), buffer, sizeof(buffer));
      if (n > 0) {
        session_.NoteInput(std::string_view(buffer, static_cast<size_t>(n)));
        into.append(buffer, static_cast<size_t>(n));
        result = ChannelRead::kData;
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        return ChannelRead::kHungUp;
      }
    }
    return result;
  }

  bool Write(std::string_view bytes) override { return session_.Write(bytes); }

  void Wake() override { session_.Wake(); }

  WindowSize Size() override {
    const TerminalSize s = session_.Size();
    return WindowSize{s.rows, s.columns, s.width_px, s.height_px};
  }

  ChannelEvents TakeEvents() override {
    // Asked twice a frame: the pipe is read only when a handler wrote to
    // it, not to learn that it is empty. A byte left by anything else wakes
    // the next Read, which empties the pipe then.
    if (session_.SignalPending()) session_.DrainWake();
    ChannelEvents events;
    events.end_signal = session_.TakeTerminationSignal();
    if (events.end_signal != 0) return events;
    if (session_.TakeContinue()) {
      // Back from a suspend: the terminal is the shell's again until we
      // take it over once more and draw everything.
      session_.Enter();
      events.resumed = true;
    }
    events.resized = session_.TakeResize();
    return events;
  }

  void SetRestore(const std::string& bytes) override { session_.SetExtraRestore(bytes); }
  bool Suspend() override {
    session_.Suspend();
    return true;
  }
  void Close() override { session_.Close(); }
  // Intro frames wait for a slow serial line as they do for a caller's.
  std::optional<size_t> unsent() const override {
    const int bytes = session_.Unsent();
    if (bytes < 0) return std::nullopt;
    return static_cast<size_t>(bytes);
  }

 private:
  TerminalSession session_;
};

}  // namespace

std::unique_ptr<Host> MakeTerminalHost(const TerminalSettings& settings, std::string& error) {
  if (Env("TERM") == "dumb") {
    error = "needs a terminal that can move its cursor (TERM is \"dumb\")";
    return nullptr;
  }
  auto channel = std::make_unique<TtyChannel>();
  if (!channel->Open(settings.mouse_wheel, error)) return nullptr;
  TextHostSetup setup;
  setup.channel = std::move(channel);
  setup.profile = TerminalProfile::Xterm();
  setup.settings = settings;
  setup.env = Env;
  return MakeTextHost(std::move(setup), error);
}

}  // namespace zyr
