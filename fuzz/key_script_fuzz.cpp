// Any key script: the parser either names a line and a reason, or gives
// items that are all well formed.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_host.h"
#include "hosts/script/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zyr;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ScriptError error;
  const auto items = ParseKeyScript(text, error);
  if (!items) {
    fuzzing::Check(error.line >= 1 && !error.message.empty());
    return 0;
  }
  // A script within its bounds: never more items, nor more frames of waits.
  fuzzing::Check(items->size() <= kMaxScriptItems);
  uint64_t frames = 0;
  for (const ScriptItem& item : *items) {
    switch (item.kind) {
      case ScriptItem::Kind::kKey:
        fuzzing::Check(item.key.size() == 1 || (item.key.size() == 2 && item.key[0] == '\0'));
        break;
      case ScriptItem::Kind::kWait:
        fuzzing::Check(item.frames >= 0);
        frames += static_cast<uint64_t>(item.frames);
        fuzzing::Check(frames <= kMaxScriptWaitFrames);
        break;
      case ScriptItem::Kind::kSnapshot:
        fuzzing::Check(IsSnapshotName(item.name));
        break;
    }
  }
  return 0;
}
