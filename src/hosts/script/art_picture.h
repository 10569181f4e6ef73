// Whole pictures of ANSI art pieces, every row of them, as PNG files.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "render/image.h"

namespace zyr {

// Rows of `columns` cells with the VGA's font, its characters 8 or 9
// pixels wide (`letter_spacing`) and 16 high; with `ice` the blink bit
// gives bright backgrounds. `exact`, when not empty, holds two colours for
// each cell, its foreground and background as 0xRRGGBB, each -1 where the
// cell's attribute gives the colour.
RgbImage RenderArtPicture(std::span<const Cell> cells, int columns, int letter_spacing, bool ice,
                          std::span<const int32_t> exact = {});

// The same picture as the bytes of a PNG file. In the sixteen colours
// alone it is made as palette indices, never as RGB pixels: a third of the
// memory, and faster.
std::string ArtPicturePng(std::span<const Cell> cells, int columns, int letter_spacing, bool ice,
                          std::span<const int32_t> exact = {});

}  // namespace zyr
