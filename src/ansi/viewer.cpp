#include "ansi/viewer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ansi/renderer.h"
#include "machine/failure.h"
#include "machine/machine.h"
#include "machine/regular_file.h"

namespace zyr {

namespace {

std::string TooLarge() {
  return "more than " + std::to_string(kMaxViewBytes >> 20) +
         " MiB before its end: not an ANSI art file";
}

}  // namespace

std::optional<std::filesystem::path> ResolveViewFile(const std::string& file, std::string& error) {
  const std::string prefix = "cannot view " + file + ": ";
  const RegularOpen opened = OpenRegularFile(file, O_RDONLY, /*follow_links=*/true);
  if (opened.fd < 0) {
    if (opened.error != 0) {
      error = prefix + std::strerror(opened.error);
    } else {
      error = prefix + (opened.type == S_IFDIR ? "is a folder" : "not a regular file");
    }
    return std::nullopt;
  }
  // Read through once, as far as the viewer will, before the terminal is
  // taken over: a file that never ends (some of /proc) is refused here,
  // where an interrupt still simply ends the program.
  std::vector<char> buffer(64 * 1024);
  uint64_t seen = 0;
  bool too_large = false;
  for (;;) {
    const ssize_t n = ::read(opened.fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = prefix + std::strerror(errno);
      ::close(opened.fd);
      return std::nullopt;
    }
    const auto end = std::find(buffer.begin(), buffer.begin() + n, '\x1a');
    seen += static_cast<uint64_t>(end - buffer.begin());
    if (seen > kMaxViewBytes) {
      too_large = true;
      break;
    }
    if (n == 0 || end != buffer.begin() + n) break;
  }
  ::close(opened.fd);
  if (too_large) {
    error = prefix + TooLarge();
    return std::nullopt;
  }
  std::error_code ec;
  auto real = std::filesystem::canonical(file, ec);
  if (ec) {
    error = prefix + ec.message();
    return std::nullopt;
  }
  return real;
}

int ViewAnsiFile(Machine& m, const std::filesystem::path& file, bool wait_for_key) {
  m.SetTextMode();
  m.screen().SetColors(7, 0);
  m.screen().Clear();
  AnsiRenderer renderer;
  renderer.screen_columns = TextScreen::kColumns;
  renderer.screen_rows = TextScreen::kRows;
  Dos& dos = m.dos();
  try {
    dos.Open(file.string(), OpenMode::kRead);
    uint64_t read = 0;
    while (!dos.Eof()) {
      // The file may have grown since it was looked at: what lies past the
      // bound is never drawn.
      const std::string_view block = dos.ReadBlock();
      if (block.size() > kMaxViewBytes - read) {
        AnsiPutChar(m, renderer, block.substr(0, static_cast<size_t>(kMaxViewBytes - read)));
        dos.Close();
        throw RunEnded(kExitCannotView, "zyrapp: cannot view " + file.string() + ": " + TooLarge());
      }
      read += block.size();
      AnsiPutChar(m, renderer, block);
    }
    dos.Close();
  } catch (const FatalError& error) {
    throw RunEnded(kExitCannotView, "zyrapp: cannot view " + file.string() + ": " + error.what());
  }
  if (wait_for_key) m.WaitKey();
  return 0;
}

}  // namespace zyr
