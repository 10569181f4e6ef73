// The window's keys as the PC's keyboard gives them: SDL's scan codes (the
// key's place on the keyboard) become the PC's named keys and chords with
// their scan codes, and typed text, taken from SDL's text events alone so
// that the keyboard layout and input methods are honoured, becomes code
// page 437 bytes.
#pragma once

#include <SDL.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zyr {

class WindowKeys {
 public:
  // A key went down (repeats included, as the keyboard sends them). Returns
  // the DOS keys to hand over now.
  std::vector<std::string> KeyDown(const SDL_Keysym& key);
  // A key went up: letting go of Alt gives the character that the keypad's
  // digits numbered while it was held (Alt+130 is é).
  std::vector<std::string> KeyUp(const SDL_Keysym& key);
  // Text that the keyboard typed, as UTF-8: one key per character that code
  // page 437 has; others are dropped. The text that follows an Alt or Ctrl
  // chord is dropped, since the chord was the key.
  std::vector<std::string> Text(std::string_view utf8);
  // No more events for now: a right-Alt chord that no text came with is the
  // Alt chord after all.
  std::vector<std::string> Flush();

  // Pasted text typed as keys: each line break one Enter (CR LF counted
  // once), tabs as Tab, other control characters dropped, characters that
  // code page 437 lacks dropped; at most kPasteLimit bytes of it.
  static constexpr size_t kPasteLimit = 64 * 1024;
  std::vector<std::string> Paste(std::string_view utf8);
  // The keys that paste the clipboard: Shift+Insert and Ctrl+Shift+V.
  static bool IsPaste(const SDL_Keysym& key);

  // Whether Alt and Enter are down together, which the window keeps for
  // switching to and from full screen.
  static bool IsFullscreenToggle(const SDL_Keysym& key);

 private:
  // The Alt chord of a key pressed with the right Alt alone: on many layouts
  // that key is AltGr, which types characters of its own ('@' with AltGr+Q
  // on a German keyboard). If the text that follows is the key's own
  // character, it was Alt; if it is another, it was AltGr and the text is
  // typed; with no text at all, it was Alt.
  struct PendingAlt {
    std::string dos_key;
    char32_t own_character = 0;
  };
  std::optional<PendingAlt> pending_alt_;
  std::optional<int> alt_number_;  // the keypad's number while Alt is held
  bool drop_text_ = false;
};

}  // namespace zyr
