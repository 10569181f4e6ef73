// The keyboard buffer: DOS key strings, one byte for a plain key, or a 0 byte
// and the scan code for an extended key.
#pragma once

#include <deque>
#include <string>

namespace zyr {

class Keyboard {
 public:
  void Push(std::string key) { keys_.push_back(std::move(key)); }
  bool empty() const { return keys_.empty(); }
  size_t size() const { return keys_.size(); }
  // The next key, taken out of the buffer; an empty string when none waits.
  std::string Take() {
    if (keys_.empty()) return {};
    std::string key = std::move(keys_.front());
    keys_.pop_front();
    return key;
  }
  void Clear() { keys_.clear(); }

 private:
  std::deque<std::string> keys_;
};

// Scan codes of the PC keyboard for the extended keys (the second byte after
// the 0). Shifted, Ctrl and Alt function keys have codes of their own.
namespace scan {
inline constexpr int kF1 = 59;  // F1-F10: 59-68
inline constexpr int kHome = 71;
inline constexpr int kUp = 72;
inline constexpr int kPageUp = 73;
inline constexpr int kLeft = 75;
inline constexpr int kRight = 77;
inline constexpr int kEnd = 79;
inline constexpr int kDown = 80;
inline constexpr int kPageDown = 81;
inline constexpr int kInsert = 82;
inline constexpr int kDelete = 83;
inline constexpr int kShiftF1 = 84;  // Shift+F1-F10: 84-93
inline constexpr int kCtrlF1 = 94;   // Ctrl+F1-F10: 94-103
inline constexpr int kAltF1 = 104;   // Alt+F1-F10: 104-113
inline constexpr int kCtrlPrtSc = 114;
inline constexpr int kCtrlLeft = 115;
inline constexpr int kCtrlRight = 116;
inline constexpr int kCtrlEnd = 117;
inline constexpr int kCtrlPageDown = 118;
inline constexpr int kCtrlHome = 119;
inline constexpr int kCtrlPageUp = 132;
inline constexpr int kF11 = 133;
inline constexpr int kF12 = 134;
inline constexpr int kShiftF11 = 135;
inline constexpr int kShiftF12 = 136;
inline constexpr int kCtrlF11 = 137;
inline constexpr int kCtrlF12 = 138;
inline constexpr int kAltF11 = 139;
inline constexpr int kAltF12 = 140;
inline constexpr int kCtrlUp = 141;
inline constexpr int kCtrlDown = 145;
inline constexpr int kCtrlInsert = 146;
inline constexpr int kCtrlDelete = 147;
inline constexpr int kAltHome = 151;
inline constexpr int kAltUp = 152;
inline constexpr int kAltPageUp = 153;
inline constexpr int kAltLeft = 155;
inline constexpr int kAltRight = 157;
inline constexpr int kAltEnd = 159;
inline constexpr int kAltDown = 160;
inline constexpr int kAltPageDown = 161;
inline constexpr int kAltInsert = 162;
inline constexpr int kAltDelete = 163;
inline constexpr int kShiftTab = 15;
}  // namespace scan

// The scan code that Alt with a letter gives (Alt+Q 16 ... Alt+M 50), or 0.
int AltLetterScanCode(char letter);
// The scan code of Alt with a digit row key ('1'-'9', '0', '-', '='), or 0.
int AltDigitScanCode(char key);

inline std::string ExtendedKey(int scan_code) {
  return std::string{'\0', static_cast<char>(scan_code)};
}

}  // namespace zyr
