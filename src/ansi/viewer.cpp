#include "ansi/viewer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ansi/renderer.h"
#include "machine/failure.h"
#include "machine/machine.h"

namespace zyr {

std::optional<std::filesystem::path> ResolveViewFile(const std::string& file, std::string& error) {
  const std::string prefix = "cannot view " + file + ": ";
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = prefix + std::strerror(errno);
    return std::nullopt;
  }
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  if (!regular) {
    error = prefix + (S_ISDIR(st.st_mode) ? "is a folder" : "not a regular file");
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
    while (!dos.Eof()) {
      const char byte = static_cast<char>(dos.ReadChar());
      AnsiPutChar(m, renderer, std::string_view(&byte, 1));
    }
    dos.Close();
  } catch (const FatalError& error) {
    throw RunEnded(kExitCannotView, "zyrapp: cannot view " + file.string() + ": " + error.what());
  }
  if (wait_for_key) m.WaitKey();
  return 0;
}

}  // namespace zyr
