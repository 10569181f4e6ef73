// PNG files of RGB images.
#pragma once

#include <string>

#include "render/image.h"

namespace zyr {

// The image as the bytes of a PNG file: 8-bit RGB, no interlacing and no
// time stamp, so the same image always gives the same bytes.
std::string EncodePng(const RgbImage& image);

}  // namespace zyr
