/*
 * Runs one table of texts through ParseWholeNumber and compares each result with the expected
 * value, where nullopt means the text was refused. The rows pin the inclusive bounds, the sign
 * rule and the hex prefix.
 */
#include "machine/whole_number.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zyr {
namespace {

TEST(WholeNumber, DigitsInRangeAndNothingElse) {
  const struct {
    std::string text;
    // Both bounds are themselves accepted: with high 1000, "1000" passes and "1001" gives nullopt.
    int64_t low, high;
    // Lets the 0x prefix in: "0x3B" is 3 * 16 + 11 = 59 with it and refused without it.
    bool hex;
    std::optional<int64_t> value;
  } cases[] = {
      {"35", 1, 1000, false, 35},
      {"1000", 1, 1000, false, 1000},
      {"1001", 1, 1000, false, std::nullopt},
      {"0", 1, 1000, false, std::nullopt},
      {"", 0, 10, false, std::nullopt},
      {" 5", 0, 10, false, std::nullopt},
      {"5 ", 0, 10, false, std::nullopt},
      {"+5", 0, 10, false, std::nullopt},
      {"-0", 0, 10, false, std::nullopt},  // no sign where none may be below 0
      {"-5", -10, 10, false, -5},
      {"4294967295", 0, 4294967295, false, 4294967295},
      {"99999999999999999999", 0, 4294967295, false, std::nullopt},  // past 64 bits
      {"0x3B", 0, 255, true, 59},
      {"0X3b", 0, 255, true, 59},
      {"0x3B", 0, 255, false, std::nullopt},
      {"0x", 0, 255, true, std::nullopt},
      {"0x-1", 0, 255, true, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseWholeNumber(c.text, c.low, c.high, c.hex), c.value) << "'" << c.text << "'";
  }
}

}  // namespace
}  // namespace zyr
