/*
 * Turns a complete text into a range-checked integer through std::from_chars, which uses no locale
 * and throws nothing.
 */
#include "machine/whole_number.h"

#include <charconv>

namespace zyr {

std::optional<int64_t> ParseWholeNumber(std::string_view text, int64_t low, int64_t high,
                                        bool hex) {
  if (text.empty() || (text[0] == '-' && low >= 0)) return std::nullopt;
  int base = 10;
  // A bare "0x" is too short for this test, so it is read as decimal and refused at the "x".
  if (hex && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

}  // namespace zyr
