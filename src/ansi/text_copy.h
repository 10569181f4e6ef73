// A run of visible characters copied into the screen's cells: sixteen bytes
// at a time where the machine has SSE2, and byte by byte in the plain twin,
// which draws exactly the same.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "machine/text_screen.h"

namespace zyr::ansi_detail {

// The bytes that the plain state acts on instead of drawing them.
inline constexpr uint8_t kEsc = 27;
inline constexpr uint8_t kBel = 7;
inline constexpr uint8_t kCr = 13;
inline constexpr uint8_t kLf = 10;

// Whether the plain state draws `byte` as its glyph: all but the four above.
constexpr bool IsDrawn(uint8_t byte) { return byte >= 32 || ((0x08002480u >> byte) & 1u) == 0; }

// The same as a table, where a loop asks it of byte after byte.
inline constexpr std::array<bool, 256> kDrawn = [] {
  std::array<bool, 256> table{};
  for (int b = 0; b < 256; ++b) table[static_cast<size_t>(b)] = IsDrawn(static_cast<uint8_t>(b));
  return table;
}();

// The visible characters from `i` up to `limit` or a byte the plain state
// acts on, as cells from `cell` on, each with `attr`; returns where it
// stopped.
inline size_t CopyTextPlain(const uint8_t* bytes, size_t i, size_t limit, Cell* cell,
                            uint8_t attr) {
  while (i < limit && kDrawn[bytes[i]]) *cell++ = Cell{bytes[i++], attr};
  return i;
}

#if defined(__SSE2__)

// As CopyTextPlain. Sixteen bytes are looked at together, and a run's cells
// are written with stores that overlap within it, never past it: no branch
// hangs on each byte.
inline size_t CopyText(const uint8_t* bytes, size_t i, size_t limit, Cell* cell, uint8_t attr) {
  const __m128i a = _mm_set1_epi8(static_cast<char>(attr));
  while (limit - i >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const __m128i controls = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(kEsc)), _mm_cmpeq_epi8(v, _mm_set1_epi8(kCr))),
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(kLf)),
                     _mm_cmpeq_epi8(v, _mm_set1_epi8(kBel))));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(controls));
    auto* out = reinterpret_cast<__m128i*>(cell);
    if (mask == 0) {
      _mm_storeu_si128(out, _mm_unpacklo_epi8(v, a));
      _mm_storeu_si128(out + 1, _mm_unpackhi_epi8(v, a));
      i += 16;
      cell += 16;
      continue;
    }
    const unsigned length = static_cast<unsigned>(std::countr_zero(mask));
    const uint8_t* const run_end = bytes + i + length;
    Cell* const cells_end = cell + length;
    if (length >= 8) {
      _mm_storeu_si128(out, _mm_unpacklo_epi8(v, a));
      const __m128i last = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(run_end - 8));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(cells_end - 8), _mm_unpacklo_epi8(last, a));
    } else if (length >= 4) {
      _mm_storel_epi64(out, _mm_unpacklo_epi8(v, a));
      uint32_t w;
      std::memcpy(&w, run_end - 4, 4);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(cells_end - 4),
                       _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(w)), a));
    } else if (length > 0) {
      cell[0] = Cell{bytes[i], attr};
      cells_end[-1] = Cell{run_end[-1], attr};
      cell[length / 2] = Cell{bytes[i + length / 2], attr};
    }
    return i + length;
  }
  return CopyTextPlain(bytes, i, limit, cell, attr);
}

#else

inline size_t CopyText(const uint8_t* bytes, size_t i, size_t limit, Cell* cell, uint8_t attr) {
  return CopyTextPlain(bytes, i, limit, cell, attr);
}

#endif

}  // namespace zyr::ansi_detail
