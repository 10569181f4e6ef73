// The line to a character terminal, as the text host sees it: the local
// terminal's tty, a BBS caller's socket or the like. The host reads, writes
// and asks for the size; everything else (modes, signals, the transport) is
// the channel's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zyr {

struct WindowSize {
  int rows = 25, columns = 80;
  int width_px = 0, height_px = 0;  // 0 when the terminal does not say
};

// What Read found.
enum class ChannelRead {
  kData,     // bytes were appended
  kTimeout,  // nothing came in time
  kWoken,    // Wake was called or an event came (see TakeEvents)
  kHungUp,   // the far end is gone; nothing more will come
};

// What happened to the channel since it was last asked.
struct ChannelEvents {
  // A signal that asks the run to end (its number), 0 if none. Once it
  // came, it is reported on every call.
  int end_signal = 0;
  bool resized = false;  // the window changed its size
  bool resumed = false;  // the terminal was someone else's and must be drawn afresh
};

class TextChannel {
 public:
  virtual ~TextChannel() = default;

  // Waits at most `timeout_ms` (0: only what is there) for bytes from the
  // terminal and appends them to `into`.
  virtual ChannelRead Read(std::string& into, int64_t timeout_ms) = 0;
  // Writes all of `bytes`; false when the terminal is gone.
  virtual bool Write(std::string_view bytes) = 0;
  // Makes a Read that waits return at once; safe from a signal handler or
  // another thread.
  virtual void Wake() = 0;
  virtual WindowSize Size() = 0;
  virtual ChannelEvents TakeEvents() = 0;
  // Bytes to send when the terminal is given back, before the channel's own
  // (the removal of a picture, say).
  virtual void SetRestore(const std::string& bytes) = 0;
  // Gives the terminal back as it was; harmless when done already.
  virtual void Close() = 0;
  // Ctrl+Z: stops the program as a shell's job, where the channel is a
  // local terminal, and returns once it goes on (TakeEvents then reports
  // it resumed); false, and the key is a key, anywhere else.
  virtual bool Suspend() { return false; }
  // What the terminal said of itself on the line (its type), empty if
  // nothing, and whether that is still to come.
  virtual std::string terminal_type() const { return {}; }
  virtual bool awaiting_terminal_type() const { return false; }
  // The size a cursor-position report showed, for a line that tells none.
  virtual void SetReportedSize(int /*rows*/, int /*columns*/) {}
  // The most bytes the next Reads may take from the line (0: none, only
  // events wake them), where the line can leave the rest waiting in it.
  virtual void SetReadLimit(size_t /*bytes*/) {}
  // What was written and the line has not yet taken (a socket's or a
  // tty's unsent queue), or nothing where the channel cannot tell.
  virtual std::optional<size_t> unsent() const { return std::nullopt; }
  // Every byte taken from the line so far, the line's own (a protocol's)
  // included; 0 where the channel does not count them.
  virtual uint64_t bytes_read() const { return 0; }
};

}  // namespace zyr
