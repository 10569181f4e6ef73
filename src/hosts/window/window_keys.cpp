#include "hosts/window/window_keys.h"

#include <algorithm>
#include <cctype>

#include "machine/cp437.h"
#include "machine/key_names.h"

namespace zyr {
namespace {

// The key-name table's name for a key by its place on the keyboard. Letters
// and digits are named by the US layout's legends, as the PC's scan codes
// are. With Num Lock off the keypad's digits are its cursor keys; with it
// on they type digits through the text events.
std::string_view KeyName(SDL_Scancode code, bool num_lock) {
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) {
    static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz";
    return kLetters.substr(code - SDL_SCANCODE_A, 1);
  }
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_0) {
    static constexpr std::string_view kDigits = "1234567890";
    return kDigits.substr(code - SDL_SCANCODE_1, 1);
  }
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) {
    static constexpr std::string_view kF[] = {"f1", "f2", "f3", "f4",  "f5",  "f6",
                                              "f7", "f8", "f9", "f10", "f11", "f12"};
    return kF[code - SDL_SCANCODE_F1];
  }
  switch (code) {
    case SDL_SCANCODE_MINUS:
      return "-";
    case SDL_SCANCODE_EQUALS:
      return "=";
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return "enter";
    case SDL_SCANCODE_ESCAPE:
      return "esc";
    case SDL_SCANCODE_BACKSPACE:
      return "backspace";
    case SDL_SCANCODE_TAB:
      return "tab";
    case SDL_SCANCODE_SPACE:
      return "space";
    case SDL_SCANCODE_UP:
      return "up";
    case SDL_SCANCODE_DOWN:
      return "down";
    case SDL_SCANCODE_LEFT:
      return "left";
    case SDL_SCANCODE_RIGHT:
      return "right";
    case SDL_SCANCODE_HOME:
      return "home";
    case SDL_SCANCODE_END:
      return "end";
    case SDL_SCANCODE_PAGEUP:
      return "pgup";
    case SDL_SCANCODE_PAGEDOWN:
      return "pgdn";
    case SDL_SCANCODE_INSERT:
      return "ins";
    case SDL_SCANCODE_DELETE:
      return "del";
    case SDL_SCANCODE_PRINTSCREEN:
      return "prtsc";
    default:
      break;
  }
  if (num_lock) return {};
  switch (code) {
    case SDL_SCANCODE_KP_7:
      return "home";
    case SDL_SCANCODE_KP_8:
      return "up";
    case SDL_SCANCODE_KP_9:
      return "pgup";
    case SDL_SCANCODE_KP_4:
      return "left";
    case SDL_SCANCODE_KP_6:
      return "right";
    case SDL_SCANCODE_KP_1:
      return "end";
    case SDL_SCANCODE_KP_2:
      return "down";
    case SDL_SCANCODE_KP_3:
      return "pgdn";
    case SDL_SCANCODE_KP_0:
      return "ins";
    case SDL_SCANCODE_KP_PERIOD:
      return "del";
    default:
      return {};
  }
}

// The digit of a keypad key, or -1.
int KeypadDigit(SDL_Scancode code) {
  if (code == SDL_SCANCODE_KP_0) return 0;
  if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9) return code - SDL_SCANCODE_KP_1 + 1;
  return -1;
}

// Keys that type a character: alone or with Shift they come as text.
bool TypesText(std::string_view name) { return name.size() == 1 || name == "space"; }

}  // namespace

bool WindowKeys::IsPaste(const SDL_Keysym& key) {
  const bool shift = (key.mod & KMOD_SHIFT) != 0, ctrl = (key.mod & KMOD_CTRL) != 0;
  const bool alt = (key.mod & KMOD_ALT) != 0;
  return !alt && ((shift && !ctrl && key.scancode == SDL_SCANCODE_INSERT) ||
                  (shift && ctrl && key.scancode == SDL_SCANCODE_V));
}

std::vector<std::string> WindowKeys::Paste(std::string_view utf8) {
  std::vector<std::string> out = Flush();
  drop_text_ = true;  // the paste key's own text, where one comes
  utf8 = utf8.substr(0, kPasteLimit);
  bool after_cr = false;
  size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<uint8_t>(utf8[i]);
    const size_t len = std::min(Utf8SequenceLength(b), utf8.size() - i);
    if (b == '\r' || b == '\n') {
      // Every line break of the pasted text is one Enter.
      if (!(b == '\n' && after_cr)) out.emplace_back("\r");
      after_cr = b == '\r';
    } else if (b == '\t') {
      out.emplace_back("\t");
    } else if (b >= 0x20 && b != 0x7F) {
      // Control characters of pasted text are not keys.
      for (const char byte : Utf8ToCp437(utf8.substr(i, len))) out.emplace_back(1, byte);
    }
    if (b != '\r') after_cr = false;
    i += len;
  }
  return out;
}

bool WindowKeys::IsFullscreenToggle(const SDL_Keysym& key) {
  return (key.mod & KMOD_ALT) != 0 &&
         (key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER);
}

std::vector<std::string> WindowKeys::KeyDown(const SDL_Keysym& key) {
  std::vector<std::string> out = Flush();
  drop_text_ = false;
  // Alt held and the keypad's digits typed: on the PC, a character by its
  // number, given when Alt is let go (the keypad's own keys not given).
  if ((key.mod & KMOD_ALT) != 0 && (key.mod & KMOD_CTRL) == 0) {
    if (const int digit = KeypadDigit(key.scancode); digit >= 0) {
      alt_number_ = ((alt_number_ ? *alt_number_ : 0) * 10 + digit) % 256;
      drop_text_ = true;
      return out;
    }
  }
  int modifiers = 0;
  if ((key.mod & KMOD_SHIFT) != 0) modifiers |= kModShift;
  if ((key.mod & KMOD_CTRL) != 0) modifiers |= kModCtrl;
  if ((key.mod & KMOD_ALT) != 0) modifiers |= kModAlt;
  const bool chord = (modifiers & (kModCtrl | kModAlt)) != 0;
  const bool right_alt_alone = (key.mod & (KMOD_LALT | KMOD_CTRL)) == 0;
  const std::string_view name = KeyName(key.scancode, (key.mod & KMOD_NUM) != 0);
  if (name.empty()) {
    // A key the PC gives no chord for: with Ctrl or the left Alt held its
    // text is not typed either; with the right Alt alone it may be AltGr.
    drop_text_ = chord && !right_alt_alone;
    return out;
  }
  if (TypesText(name) && !chord) return out;  // the text event brings it
  std::optional<std::string> dos_key = DosKeyFor(name, modifiers);
  // Where the PC has no code of its own for a key with Shift (Enter,
  // Backspace, Esc), it gives the key's plain one.
  if (!dos_key && modifiers == kModShift) dos_key = DosKeyFor(name, 0);
  if (chord && TypesText(name)) {
    if (right_alt_alone && dos_key) {
      const char32_t own = key.sym > 0 && key.sym < 0x110000 ? static_cast<char32_t>(key.sym) : 0;
      pending_alt_ = PendingAlt{*dos_key, own};
      return out;
    }
    drop_text_ = true;
  }
  if (dos_key) out.push_back(*dos_key);
  return out;
}

std::vector<std::string> WindowKeys::Text(std::string_view utf8) {
  std::vector<std::string> out;
  if (pending_alt_) {
    const PendingAlt pending = *pending_alt_;
    pending_alt_.reset();
    const std::string own_utf8 = [&] {
      std::string s;
      if (pending.own_character != 0) AppendUtf8(s, pending.own_character);
      return s;
    }();
    const bool own =
        !own_utf8.empty() &&
        (utf8 == own_utf8 || (own_utf8.size() == 1 && utf8.size() == 1 &&
                              std::tolower(static_cast<unsigned char>(utf8[0])) ==
                                  std::tolower(static_cast<unsigned char>(own_utf8[0]))));
    if (own) {
      out.push_back(pending.dos_key);
      return out;
    }
  } else if (drop_text_) {
    drop_text_ = false;
    return out;
  }
  for (const char byte : Utf8ToCp437(utf8)) out.emplace_back(1, byte);
  return out;
}

std::vector<std::string> WindowKeys::KeyUp(const SDL_Keysym& key) {
  std::vector<std::string> out;
  if (key.scancode != SDL_SCANCODE_LALT && key.scancode != SDL_SCANCODE_RALT) return out;
  if (alt_number_ && *alt_number_ != 0) out.emplace_back(1, static_cast<char>(*alt_number_));
  alt_number_.reset();
  return out;
}

std::vector<std::string> WindowKeys::Flush() {
  std::vector<std::string> out;
  if (pending_alt_) out.push_back(pending_alt_->dos_key);
  pending_alt_.reset();
  return out;
}

}  // namespace zyr
