// Any markup, printed onto a console: nothing crashes, the cursor stays on
// the screen and the visible length is never more than the markup's length.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_host.h"
#include "tagtext/tagtext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zyr;
  const std::string_view markup(reinterpret_cast<const char*>(data), size);
  const int length = TaggedLength(markup);
  fuzzing::Check(length >= 0 && static_cast<size_t>(length) <= size);
  fuzzing::FuzzHost host;
  Machine machine(host);
  try {
    PrintTagged(machine, markup);
  } catch (const RunEnded&) {
    // More pauses than the host answers: fine.
  }
  fuzzing::CheckConsole(machine.screen());
  return 0;
}
