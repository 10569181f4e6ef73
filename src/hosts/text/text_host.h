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
#include "hosts/text/line_policy.h"
#include "hosts/text/profile.h"
#include "hosts/text/screen_writer.h"
#include "machine/host.h"

namespace zyr {

// Keys that arrive before the run has started (while the line is
// negotiated and the terminal asked what it is) are kept up to this many
// bytes; the rest is dropped, so that a flood costs nothing.
inline constexpr size_t kEarlyKeyBytes = 4096;

// What the user chose for the terminal; nothing where it is detected.
struct TerminalSettings {
  std::optional<ColorMode> colors;
  std::optional<GraphicsMode> graphics;
  int fps = 35;  // frames a second of the intro
  // Whether the terminal is asked for its mouse wheel (the art viewer
  // pages with it); the program's own run never asks.
  bool mouse_wheel = false;
};

struct TextHostSetup {
  std::unique_ptr<TextChannel> channel;  // ready to use: modes set, if any
  TerminalProfile profile;
  TerminalSettings settings;
  Environment env;  // TERM and COLORTERM of the terminal
  // A steady clock in microseconds; the system's when empty.
  std::function<int64_t()> now_us;
  // The line's rules beyond the terminal (a caller's on a board's line:
  // MakeCallerPolicy), or nothing at a local terminal.
  std::unique_ptr<LinePolicy> policy;
};

// The host, after it asked the terminal what it can show, or nothing with
// a one-line reason in `error` (the channel is closed then).
std::unique_ptr<Host> MakeTextHost(TextHostSetup setup, std::string& error);

}  // namespace zyr
