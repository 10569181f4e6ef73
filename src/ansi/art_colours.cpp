/*
 * Brings palette numbers and 24-bit colours down to the text screen's 16. ExtendedColour and
 * ExtendedColourNumber call each other, but each only for numbers the other answers without
 * calling back, so the recursion ends after one step.
 */
#include "ansi/art_colours.h"

#include <cstddef>

namespace zyr {
namespace {

// The PC colour number of ANSI colour n (0-7): red is 4, blue 1, ...
constexpr std::array<int, 8> kPcOfAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

int NearestVgaColour(int32_t rgb) {
  const int r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
  int best = 0;
  int best_distance = 1 << 30;
  for (int k = 0; k < 16; ++k) {
    const int dr = r - (kVgaColours[k] >> 16 & 0xFF);
    const int dg = g - (kVgaColours[k] >> 8 & 0xFF);
    const int db = b - (kVgaColours[k] & 0xFF);
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) {
      best = k;
      best_distance = distance;
    }
  }
  return best;
}

int ExtendedColourNumber(int n) {
  // ANSI 9 gives 9 % 8 = 1, which is 4, plus 8: 12, bright red.
  if (n < 16) return kPcOfAnsi[n % 8] + (n >= 8 ? 8 : 0);
  return NearestVgaColour(ExtendedColour(n));
}

int32_t ExtendedColour(int n) {
  if (n < 16) return kVgaColours[static_cast<size_t>(ExtendedColourNumber(n))];
  if (n >= 232) {
    const int grey = 8 + 10 * (n - 232);
    return grey << 16 | grey << 8 | grey;
  }
  constexpr std::array<int, 6> kLevels = {0, 95, 135, 175, 215, 255};
  // For n = 208, cube is 192: levels 5, 2 and 0, so 0xFF8700.
  const int cube = n - 16;
  return kLevels[static_cast<size_t>(cube / 36)] << 16 |
         kLevels[static_cast<size_t>(cube / 6 % 6)] << 8 | kLevels[static_cast<size_t>(cube % 6)];
}

}  // namespace zyr
