#include "hosts/script/art_picture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "machine/regular_file.h"
#include "render/png.h"

namespace zyr {

RgbImage RenderArtPicture(std::span<const Cell> cells, int columns, int letter_spacing, bool ice) {
  return RenderCells(cells, columns, letter_spacing == 9 ? Font9x16() : Font8x16(), !ice);
}

bool WritePngFile(const std::string& path, const RgbImage& image, std::string& error) {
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
}

}  // namespace zyr
