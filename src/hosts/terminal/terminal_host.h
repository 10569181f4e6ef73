// The terminal front end, the default host: the text host on the terminal
// of standard input and output (terminal_session: modes, signals), which
// speaks xterm's dialect in UTF-8.
#pragma once

#include <memory>
#include <string>

#include "hosts/text/text_host.h"
#include "machine/host.h"

namespace zyr {

// A host on the terminal of standard input and output, or nothing with a
// one-line reason in `error`.
std::unique_ptr<Host> MakeTerminalHost(const TerminalSettings& settings, std::string& error);

}  // namespace zyr
