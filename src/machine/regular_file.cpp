#include "machine/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zyr {

RegularOpen OpenRegularFile(const std::string& path, int flags, bool follow_links) {
  RegularOpen result;
  struct stat st {};
  const int looked = follow_links ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (looked == 0) {
    if (S_ISLNK(st.st_mode)) {
      result.error = ELOOP;
      return result;
    }
    if (!S_ISREG(st.st_mode)) {
      result.type = st.st_mode & S_IFMT;
      return result;
    }
  } else if (errno != ENOENT || (flags & O_CREAT) == 0) {
    result.error = errno;
    return result;
  }
  const int fd =
      ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | (follow_links ? 0 : O_NOFOLLOW), 0666);
  if (fd < 0) {
    // ENXIO: a FIFO without a reader took the name after our look.
    if (errno == ENXIO) {
      result.type = S_IFIFO;
    } else {
      result.error = errno;
    }
    return result;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    result.type = st.st_mode & S_IFMT;
    if (result.type == 0) result.type = S_IFIFO;  // whatever it is, it is not a regular file
    return result;
  }
  // Regular files never block; for writing the flag goes all the same, so
  // that writes behave as on any file. The status flags are the ones asked
  // for, so they need not be read back first.
  if ((flags & O_ACCMODE) != O_RDONLY) ::fcntl(fd, F_SETFL, flags & O_APPEND);
  result.fd = fd;
  result.size = st.st_size;
  return result;
}

std::string OpenFailureReason(const RegularOpen& result) {
  if (result.error == 0) return result.type == S_IFDIR ? "it is a folder" : "not a regular file";
  if (result.error == ELOOP) return "it is a symbolic link";
  std::string text = std::strerror(result.error);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] + 32);
  return text;
}

std::string WriteRegularFile(const std::string& path, std::string_view bytes) {
  const RegularOpen opened = OpenRegularFile(path, O_WRONLY | O_CREAT, /*follow_links=*/true);
  if (opened.fd < 0) return OpenFailureReason(opened);
  int error = ::ftruncate(opened.fd, 0) == 0 ? 0 : errno;
  for (size_t done = 0; error == 0 && done < bytes.size();) {
    const ssize_t n = ::write(opened.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : ENOSPC;
    } else {
      done += static_cast<size_t>(n);
    }
  }
  if (::close(opened.fd) != 0 && error == 0 && errno != EINTR) error = errno;
  return error == 0 ? std::string() : OpenFailureReason(RegularOpen{-1, error, 0});
}

}  // namespace zyr
