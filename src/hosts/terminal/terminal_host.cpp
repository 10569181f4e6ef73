#include "hosts/terminal/terminal_host.h"

namespace zyr {

std::unique_ptr<Host> MakeTerminalHost(const Options&, std::string& error) {
  error = "the terminal front end is not available in this build; use --script FILE";
  return nullptr;
}

}  // namespace zyr
