// The colours that art files name beyond the 16 of the text screen: the
// 256 of the extended palette and 24-bit ones, with the nearest of the 16.
#pragma once

#include <array>
#include <cstdint>

namespace zyr {

// The VGA text screen's 16 colours as 0xRRGGBB, by PC colour number.
inline constexpr std::array<int32_t, 16> kVgaColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The PC colour number (0-15) nearest to `rgb`, by the sum of the squared
// differences of red, green and blue; of two as near, the lower number.
int NearestVgaColour(int32_t rgb);

// Colour `n` (0-255) of the 256-colour palette as 0xRRGGBB: 0-15 the 16
// above in the ANSI order, 16-231 a 6x6x6 cube, 232-255 greys.
int32_t ExtendedColour(int n);

// The PC colour number of colour `n` (0-255) of the 256-colour palette:
// 0-15 their own, the others the nearest.
int ExtendedColourNumber(int n);

}  // namespace zyr
