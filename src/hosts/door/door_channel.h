// The line to one caller: standard input and output as the board hands
// them over (raw mode only when they are a terminal), a socket that speaks
// telnet, or a socket that carries the caller's bytes alone.
#pragma once

#include <termios.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "hosts/door/drop_file.h"
#include "hosts/door/telnet_codec.h"
#include "hosts/text/channel.h"

namespace zyr {

// The signal that asked the door to end (SIGHUP, SIGTERM, SIGINT,
// SIGQUIT), or 0 while none came.
int DoorEndSignal();

class DoorChannel : public TextChannel {
 public:
  // A write that makes no progress for this long means the caller is gone.
  static constexpr int64_t kStuckWriteMs = 60'000;

  // Reads `in_fd` and writes `out_fd` (the same socket, or standard input
  // and output). Takes over SIGHUP, SIGTERM, SIGINT and SIGQUIT (each ends
  // the run), ignores SIGPIPE, and puts a terminal into raw mode. Nothing
  // with a one-line reason in `error` when the line cannot be used.
  static std::unique_ptr<DoorChannel> Open(int in_fd, int out_fd, DoorTransport transport,
                                           std::string& error);
  ~DoorChannel() override;

  ChannelRead Read(std::string& into, int64_t timeout_ms) override;
  bool Write(std::string_view bytes) override;
  void Wake() override;
  WindowSize Size() override;
  ChannelEvents TakeEvents() override;
  void SetRestore(const std::string& bytes) override { restore_ = bytes; }
  void Close() override;

  // What the caller's terminal said of itself over telnet.
  std::string terminal_type() const override;
  bool awaiting_terminal_type() const override {
    return codec_ && codec_->awaiting_terminal_type();
  }
  bool telnet() const { return codec_ != nullptr; }
  void SetReportedSize(int rows, int columns) override;
  void SetReadLimit(size_t bytes) override { read_limit_ = bytes; }
  uint64_t bytes_read() const override { return bytes_read_; }
  std::optional<size_t> unsent() const override;

 private:
  DoorChannel(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {}
  bool WriteWire(std::string_view wire);

  int in_fd_;
  int out_fd_;
  bool socket_ = false;
  bool in_socket_ = false;
  int saved_flags_ = -1;  // the socket's flags as the board gave it
  std::unique_ptr<TelnetCodec> codec_;
  std::optional<termios> saved_tty_;
  std::optional<WindowSize> reported_;
  std::string restore_;
  bool hung_up_ = false;
  bool closed_ = false;
  size_t read_limit_ = SIZE_MAX;
  uint64_t bytes_read_ = 0;
};

}  // namespace zyr
