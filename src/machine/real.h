// Arithmetic of the program's 32-bit reals and its number parsing.
#pragma once

#include <cmath>
#include <cstdint>
#include <string_view>

namespace zyr {

// Rounds to the nearest whole number, an exact half to the even neighbour.
// std::nearbyint does exactly that under the default rounding mode, which the
// program never changes.
inline float RoundHalfEven(float value) { return std::nearbyint(value); }

// The same rounding, clamped into the 16-bit signed range that the program
// keeps its parameters, positions and counts in.
int16_t RoundToInt16(double value);

// The value of the decimal number at the start of `text`: leading blanks
// skipped, an optional sign, digits, an optional decimal point with more
// digits. Text that does not begin with a number gives 0.
double LeadingNumber(std::string_view text);

}  // namespace zyr
