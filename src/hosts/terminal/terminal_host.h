// The terminal front end, the default host.
//
// Layers, each in a file of its own: terminal_session (modes, signals),
// capabilities (what the terminal can show), key_decoder (bytes to DOS
// keys), screen_writer (cells to bytes), graphics (the framebuffer as
// kitty, sixel or braille). This file ties them to the Host interface.
#pragma once

#include <memory>
#include <string>

#include "flow/options.h"
#include "machine/host.h"

namespace zyr {

// A host on the terminal of standard input and output, or nothing with a
// one-line reason in `error`.
std::unique_ptr<Host> MakeTerminalHost(const Options& options, std::string& error);

}  // namespace zyr
