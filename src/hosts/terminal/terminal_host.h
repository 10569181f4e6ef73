// The terminal front end, the default host.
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
