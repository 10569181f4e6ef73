#include "flow/read_key.h"

#include <string>

#include "machine/machine.h"

namespace zyr {
namespace {

struct ExtendedRow {
  uint8_t compared;  // the scan code after lower-casing
  int16_t code;
};

// The scan code is lower-cased along with everything else before it is
// looked up, so the rows are keyed by the lower-cased byte: Up (48h) is
// compared as 68h, which Alt+F1 delivers unchanged.
constexpr ExtendedRow kExtended[] = {
    {0x68, keycode::kUp},
    {0x70, keycode::kDown},
    {0x6D, keycode::kRight},
    {0x6B, keycode::kLeft},
    {0x67, keycode::kHome},
    {0x6F, keycode::kEnd},
    {0x69, keycode::kPageUp},
    {0x71, keycode::kPageDown},
    {0x72, keycode::kInsert},
    {0x73, keycode::kDelete},
    {0x3B, 559},
    {0x3C, 560},
    {0x3D, 561},
    {0x3E, 562},
    {0x3F, 563},
    {0x40, 564},
    {0x61, 565},
    {0x62, 566},
    {0x63, 567},
    {0x64, 568},
};

}  // namespace

int16_t KeyCodeOf(const std::string& key) {
  std::string lowered = key;
  for (char& c : lowered) {
    const auto b = static_cast<uint8_t>(c);
    if (b >= 65 && b <= 90) c = static_cast<char>(b + 32);
  }
  if (lowered.size() == 2) {
    const auto scan = static_cast<uint8_t>(lowered[1]);
    for (const ExtendedRow& row : kExtended) {
      if (row.compared == scan) return row.code;
    }
    return keycode::kOtherExtended;
  }
  const auto c = static_cast<uint8_t>(lowered.empty() ? 0 : lowered[0]);
  if (c == 27) return keycode::kEsc;
  if (c == 13) return keycode::kEnter;
  return c;
}

int16_t ReadKey(Machine& machine) { return KeyCodeOf(machine.WaitKey()); }

}  // namespace zyr
