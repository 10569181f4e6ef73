// The nearest whole number to a real, halves to even, as RoundHalfEven
// rounds: with SSE the conversion itself rounds that way in the default
// mode, where a call to the library costs more than the rest of a star's
// step; the plain twin rounds through RoundHalfEven.
#pragma once

#if defined(__SSE__)
#include <immintrin.h>
#endif

#include "machine/real.h"

namespace zyr::intro_detail {

#if defined(__SSE__)

// Anything outside int's range comes out as INT_MIN, off the screen.
inline int Nearest(float value) { return _mm_cvtss_si32(_mm_set_ss(value)); }

#else

inline int Nearest(float value) { return static_cast<int>(RoundHalfEven(value)); }

#endif

}  // namespace zyr::intro_detail
