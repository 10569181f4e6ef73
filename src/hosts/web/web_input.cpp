#include <cstdlib>

#include "hosts/web/web_host.h"
#include "machine/cp437.h"
#include "machine/key_names.h"

namespace zyr {

std::vector<std::string> DosKeysForInput(std::string_view input) {
  std::vector<std::string> keys;
  if (input.size() >= 3 && input[0] == 'k' && input[1] >= '0' && input[1] <= '7') {
    if (auto key = DosKeyFor(input.substr(2), input[1] - '0')) keys.push_back(std::move(*key));
  } else if (!input.empty() && input[0] == 't') {
    // Control characters never come as text: they are keys, and Ctrl+C
    // among them must not end a run because it was pasted.
    for (const char byte : Utf8ToCp437(input.substr(1))) {
      if (static_cast<uint8_t>(byte) >= 0x20 && byte != 0x7F) keys.emplace_back(1, byte);
    }
  }
  return keys;
}

}  // namespace zyr
