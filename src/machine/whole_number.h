// Whole numbers as people write them on the command line and in key
// scripts: one parser, so that every number is read alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zyr {

// `text` as a whole number from `low` to `high`: decimal digits, a minus
// sign first only where `low` is below 0, and with `hex` also 0x and hex
// digits. Nothing else (no blanks, no plus sign, no other trailing text);
// nothing when the text is not such a number or the number is outside.
std::optional<int64_t> ParseWholeNumber(std::string_view text, int64_t low, int64_t high,
                                        bool hex = false);

}  // namespace zyr
