#include "machine/key_names.h"

#include <charconv>

#include "machine/keyboard.h"

namespace zyr {
namespace {

struct Named {
  const char* name;
  int plain;  // scan code of the key alone, or -1 for a plain byte in `byte`
  int byte;
  int shift, ctrl, alt;  // scan codes with a modifier, 0 where the PC has none
};

// Extended keys and the scan codes the PC gives them with each modifier.
// Shift with a cursor key gives the key's own code.
constexpr Named kKeys[] = {
    {"up", 72, 0, 72, 141, 152},     {"down", 80, 0, 80, 145, 160},
    {"left", 75, 0, 75, 115, 155},   {"right", 77, 0, 77, 116, 157},
    {"home", 71, 0, 71, 119, 151},   {"end", 79, 0, 79, 117, 159},
    {"pgup", 73, 0, 73, 132, 153},   {"pgdn", 81, 0, 81, 118, 161},
    {"pageup", 73, 0, 73, 132, 153}, {"pagedown", 81, 0, 81, 118, 161},
    {"ins", 82, 0, 82, 146, 162},    {"insert", 82, 0, 82, 146, 162},
    {"del", 83, 0, 83, 147, 163},    {"delete", 83, 0, 83, 147, 163},
    {"f11", 133, 0, 135, 137, 139},  {"f12", 134, 0, 136, 138, 140},
    {"enter", -1, 13, 0, 0, 0},      {"esc", -1, 27, 0, 0, 0},
    {"escape", -1, 27, 0, 0, 0},     {"backspace", -1, 8, 0, 0, 14},
    {"bs", -1, 8, 0, 0, 14},         {"tab", -1, 9, 15, 148, 165},
    {"space", -1, 32, 0, 0, 57},
};

// The one modifier that counts when several are held.
int Strongest(int modifiers) {
  if (modifiers & kModAlt) return kModAlt;
  if (modifiers & kModCtrl) return kModCtrl;
  if (modifiers & kModShift) return kModShift;
  return 0;
}

}  // namespace

std::optional<std::string> DosKeyFor(std::string_view name, int modifiers) {
  const int modifier = Strongest(modifiers);
  // F1-F10 follow a pattern of their own.
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f' && name[1] >= '1' && name[1] <= '9') {
    int n = 0;
    const auto [end, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), n);
    if (ec == std::errc() && end == name.data() + name.size() && n >= 1 && n <= 10) {
      const int base = modifier == 0           ? scan::kF1
                       : modifier == kModShift ? scan::kShiftF1
                       : modifier == kModCtrl  ? scan::kCtrlF1
                                               : scan::kAltF1;
      return ExtendedKey(base + n - 1);
    }
  }
  for (const Named& k : kKeys) {
    if (name != k.name) continue;
    if (modifier == 0) {
      return k.plain >= 0 ? ExtendedKey(k.plain) : std::string(1, static_cast<char>(k.byte));
    }
    const int code = modifier == kModShift ? k.shift : modifier == kModCtrl ? k.ctrl : k.alt;
    if (code != 0) return ExtendedKey(code);
    // Plain keys with modifiers that the PC gives as bytes.
    if (name == "enter" && modifier == kModCtrl) return std::string(1, '\n');
    if ((name == "backspace" || name == "bs") && modifier == kModCtrl) {
      return std::string(1, '\x7F');
    }
    if (name == "space" && modifier == kModShift) return std::string(1, ' ');
    return std::nullopt;
  }
  if (name == "prtsc" && modifier == kModCtrl) return ExtendedKey(scan::kCtrlPrtSc);
  if (name.size() == 1) {
    const char c = name[0];
    if (modifier == kModCtrl && c >= 'a' && c <= 'z') {
      return std::string(1, static_cast<char>(c - 96));
    }
    if (modifier == kModAlt) {
      if (const int code = AltLetterScanCode(c)) return ExtendedKey(code);
      if (const int code = AltDigitScanCode(c)) return ExtendedKey(code);
    }
  }
  return std::nullopt;
}

}  // namespace zyr
