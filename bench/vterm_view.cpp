// libvterm's side of `zyrapp --view FILE`: the same file read once, as the
// viewer reads it, up to its end or a 1Ah byte, drawn on an 80x25 libvterm
// screen. bench/view_cpu.py times the two processes side by side.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zyr_vterm_view FILE\n");
    return 2;
  }
  const int fd = ::open(argv[1], O_RDONLY);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    std::fprintf(stderr, "zyr_vterm_view: %s: %s\n", argv[1], std::strerror(errno));
    return 2;
  }
  std::string bytes(static_cast<size_t>(st.st_size), '\0');
  size_t have = 0;
  while (have < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    have += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.resize(std::min(have, bytes.find('\x1a')));
  VTerm* vt = vterm_new(25, 80);
  vterm_set_utf8(vt, 0);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  // In 64 KiB writes: libvterm 0.1.4 crashes on some long single writes.
  for (size_t at = 0; at < bytes.size(); at += 65536) {
    vterm_input_write(vt, bytes.data() + at, std::min<size_t>(65536, bytes.size() - at));
  }
  VTermScreenCell cell;
  vterm_screen_get_cell(screen, VTermPos{0, 0}, &cell);
  vterm_free(vt);
  return cell.chars[0] == 0xFFFFFFFF ? 1 : 0;
}
