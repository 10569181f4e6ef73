// The group's logo as the program holds it: 23 texts with ANSI escape
// sequences, written to the logo file in order.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace zyr {

inline constexpr size_t kLogoPieceCount = 23;

extern const std::array<std::string_view, kLogoPieceCount> kLogoPieces;

// Whether a CR LF follows the piece at `index` (from 0) in the logo file.
// Pieces 9 and 12 (counted from 1) run on into the next piece.
constexpr bool LogoPieceEndsLine(size_t index) { return index != 8 && index != 11; }

}  // namespace zyr
