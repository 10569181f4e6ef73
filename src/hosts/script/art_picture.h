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

// Writes the image as a PNG file at `path`: a regular file, replaced, or a
// new one. On failure returns false and sets `error` to the reason.
bool WritePngFile(const std::string& path, const RgbImage& image, std::string& error);

}  // namespace zyr
