// Files the program opens for itself (the logo file, the application, the
// snapshots, a file to view): regular files only, and never a wait. Opening
// a FIFO waits for its other end and opening a device may do things of its
// own, so a name that is anything else is refused before it is opened, and
// once more after it in case the name changed hands in between.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace zyr {

struct RegularOpen {
  int fd = -1;      // the open file, or -1
  int error = 0;    // when fd is -1: the system's error number, or 0 when...
  mode_t type = 0;  // ...the name is not a regular file: its type (S_IFIFO, S_IFDIR, ...)
  off_t size = 0;   // the open file's size when it was opened
};

// Opens `path` with `flags` (O_RDONLY, or O_WRONLY with O_CREAT and the
// like; the file is created with 0666 less the umask) without waiting and
// close-on-exec. With `follow_links` false a symbolic link is refused
// (ELOOP). A descriptor open for writing blocks again, as any regular
// file's does; one open only for reading keeps O_NONBLOCK, which a regular
// file's reads never heed, and so costs no further call.
RegularOpen OpenRegularFile(const std::string& path, int flags, bool follow_links);

// Why an open failed, for a message: "it is a folder", "not a regular file"
// or the system's text for the error, starting in lower case.
std::string OpenFailureReason(const RegularOpen& result);

// Makes `bytes` the whole of the regular file `path` (following a link),
// created when missing; anything else of that name is left alone. Returns
// an empty string, or why it failed as OpenFailureReason words it (a full
// disk as "no space left on device").
std::string WriteRegularFile(const std::string& path, std::string_view bytes);

}  // namespace zyr
