// Whole pictures of ANSI art pieces, every row of them, as PNG files.
#pragma once

#include <span>
#include <string>

#include "render/image.h"

namespace zyr {

// Rows of `columns` cells with the VGA's font, its characters 8 or 9
// pixels wide (`letter_spacing`) and 16 high; with `ice` the blink bit
// gives bright backgrounds.
RgbImage RenderArtPicture(std::span<const Cell> cells, int columns, int letter_spacing, bool ice);

// Writes the image as a PNG file at `path`: a regular file, replaced, or a
// new one. On failure returns false and sets `error` to the reason.
bool WritePngFile(const std::string& path, const RgbImage& image, std::string& error);

}  // namespace zyr
