// PNG files of RGB images.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "render/image.h"

namespace zyr {

// The image as the bytes of a PNG file: a palette of its colours in the
// order they first appear (at the fewest bits a pixel) when it has at most
// 256 of them, which takes about half the bytes, 8-bit RGB otherwise; no
// interlacing and no time stamp, so the same image always gives the same
// bytes.
std::string EncodePng(const RgbImage& image);

// The same file for an image already given as indices into `colours` (at
// most 256), one byte a pixel, rows top to bottom: EncodePng of the image
// those colours make, without making it.
std::string EncodeIndexedPng(int width, int height, std::span<const uint8_t> pixels,
                             std::span<const Rgb> colours);

}  // namespace zyr
