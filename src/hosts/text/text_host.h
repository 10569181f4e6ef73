// A host on a character terminal, whatever carries its bytes: the screen
// writer, the key decoder, the capability detection and the intro's
// pictures, driven through a channel and kept to what the terminal's
// profile allows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "hosts/text/capabilities.h"
#include "hosts/text/channel.h"
#include "hosts/text/graphics.h"
#include "hosts/text/profile.h"
#include "hosts/text/screen_writer.h"
#include "machine/host.h"

namespace zyr {

// A caller on a board's line rather than a user at a local terminal: the
// terminal is found by the one query an ANSI terminal answers uninvited (a
// cursor-position report, which also tells its size), the keys of BBS
// terminals are understood, the intro is drawn in half blocks, a hang-up
// ends the run with kExitHungUp, and the run has time limits, each ended
// with one line to the caller.
struct CallerLine {
  int idle_seconds = 300;
  std::optional<int64_t> seconds_left;  // nothing: no limit
  bool backspace_7f = false;            // 7Fh is the caller's Backspace
  // The board said the caller has no ANSI: before anything else, one
  // question that an ANSI terminal answers; without an answer the caller
  // gets kNoAnsiLine and the run ends with kExitNoAnsi.
  bool says_no_ansi = false;
};

// What the caller is told before the line is given back.
inline constexpr const char* kIdleLine =
    "No key for too long: the application ends here. Call again!";
inline constexpr const char* kTimeUpLine =
    "Your time on the board is up: the application ends here. Call again!";

inline constexpr const char* kNoAnsiLine =
    "This door needs an ANSI terminal: please turn ANSI on and call again.";

// Keys that arrive before the run has started (while the line is
// negotiated and the terminal asked what it is) are kept up to this many
// bytes; the rest is dropped, so that a flood costs nothing.
inline constexpr size_t kEarlyKeyBytes = 4096;

// What the user chose for the terminal; nothing where it is detected.
struct TerminalSettings {
  std::optional<ColorMode> colors;
  std::optional<GraphicsMode> graphics;
  int fps = 35;  // frames a second of the intro
};

struct TextHostSetup {
  std::unique_ptr<TextChannel> channel;  // ready to use: modes set, if any
  TerminalProfile profile;
  TerminalSettings settings;
  Environment env;  // TERM and COLORTERM of the terminal
  // A steady clock in microseconds; the system's when empty.
  std::function<int64_t()> now_us;
  std::optional<CallerLine> caller;  // a caller on a board's line, or nothing
};

// The host, after it asked the terminal what it can show, or nothing with
// a one-line reason in `error` (the channel is closed then). A caller's
// terminal that says its type asks for UTF-8 gets it, whatever the
// profile's encoding.
std::unique_ptr<Host> MakeTextHost(TextHostSetup setup, std::string& error);

}  // namespace zyr
