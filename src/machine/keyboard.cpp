#include "machine/keyboard.h"

#include <cctype>
#include <cstring>

namespace zyr {

int AltLetterScanCode(char letter) {
  // The letter keys in the order of their scan codes: QWERTYUIOP from 16,
  // ASDFGHJKL from 30, ZXCVBNM from 44.
  static constexpr const char* kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static constexpr int kFirst[] = {16, 30, 44};
  const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  for (int r = 0; r < 3; ++r) {
    if (const char* hit = std::strchr(kRows[r], lower); hit != nullptr && lower != '\0') {
      return kFirst[r] + static_cast<int>(hit - kRows[r]);
    }
  }
  return 0;
}

int AltDigitScanCode(char key) {
  static constexpr const char* kRow = "1234567890-=";
  if (const char* hit = std::strchr(kRow, key); hit != nullptr && key != '\0') {
    return 120 + static_cast<int>(hit - kRow);
  }
  return 0;
}

}  // namespace zyr
