#include "machine/real.h"

#include <cstdlib>
#include <string>

namespace zyr {

int16_t RoundToInt16(double value) {
  const double rounded = std::nearbyint(value);
  if (!(rounded >= -32768.0)) return -32768;  // also catches NaN
  if (rounded > 32767.0) return 32767;
  return static_cast<int16_t>(rounded);
}

double LeadingNumber(std::string_view text) {
  size_t p = 0;
  while (p < text.size() && text[p] == ' ') ++p;
  std::string number;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) number += text[p++];
  bool digits = false;
  while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
    number += text[p++];
    digits = true;
  }
  if (p < text.size() && text[p] == '.') {
    number += text[p++];
    while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
      number += text[p++];
      digits = true;
    }
  }
  if (!digits) return 0.0;
  // Cap the length so a hostile run of digits cannot cost more than a
  // bounded conversion; anything this long is far outside every range the
  // callers clamp to anyway.
  if (number.size() > 400) number.resize(400);
  return std::strtod(number.c_str(), nullptr);
}

}  // namespace zyr
