#include "hosts/script/art_picture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "machine/regular_file.h"
#ifdef ZYR_WITH_PNG
#include "render/png.h"
#endif

namespace zyr {

namespace {

Rgb FromHex(int32_t colour) {
  return Rgb{static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
             static_cast<uint8_t>(colour)};
}

}  // namespace

RgbImage RenderArtPicture(std::span<const Cell> cells, int columns, int letter_spacing, bool ice,
                          std::span<const int32_t> exact) {
  const BitmapFont& font = letter_spacing == 9 ? Font9x16() : Font8x16();
  if (exact.size() != 2 * cells.size()) return RenderCells(cells, columns, font, !ice);
  const int rows = columns > 0 ? static_cast<int>(cells.size()) / columns : 0;
  const int background_mask = ice ? 15 : 7;
  RgbImage image(columns * font.width_px, rows * font.height_px);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const size_t at = static_cast<size_t>(row * columns + column);
      const Cell& cell = cells[at];
      const Rgb fg = exact[2 * at] >= 0 ? FromHex(exact[2 * at]) : kTextColors[cell.attr & 15];
      const Rgb bg = exact[2 * at + 1] >= 0 ? FromHex(exact[2 * at + 1])
                                            : kTextColors[(cell.attr >> 4) & background_mask];
      for (int y = 0; y < font.height_px; ++y) {
        const uint16_t bits = font.Row(cell.ch, y);
        Rgb* out = &image.at(column * font.width_px, row * font.height_px + y);
        for (int x = 0; x < font.width_px; ++x) {
          out[x] = ((bits >> (font.width_px - 1 - x)) & 1) != 0 ? fg : bg;
        }
      }
    }
  }
  return image;
}

bool WritePngFile(const std::string& path, const RgbImage& image, std::string& error) {
#ifndef ZYR_WITH_PNG
  (void)path;
  (void)image;
  error = "this zyrapp was built without PNG pictures (libpng-dev was missing)";
  return false;
#else
  const std::string bytes = EncodePng(image);
  // Only a regular file, or none yet: a FIFO or a device named by mistake
  // is refused rather than opened.
  const RegularOpen opened = OpenRegularFile(path, O_WRONLY | O_CREAT, /*follow_links=*/true);
  if (opened.fd < 0) {
    error = OpenFailureReason(opened);
    return false;
  }
  int failure = ::ftruncate(opened.fd, 0) == 0 ? 0 : errno;
  for (size_t done = 0; failure == 0 && done < bytes.size();) {
    const ssize_t n = ::write(opened.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failure = n < 0 ? errno : ENOSPC;
    } else {
      done += static_cast<size_t>(n);
    }
  }
  if (::close(opened.fd) != 0 && failure == 0 && errno != EINTR) failure = errno;
  if (failure != 0) {
    error = OpenFailureReason(RegularOpen{-1, failure, 0});
    return false;
  }
  return true;
#endif
}

}  // namespace zyr
