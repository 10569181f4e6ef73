// The bell through the system's sound: where there is no sound card (as on
// a build machine), it is silent, and nothing of ALSA's reports reaches
// standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "machine/machine.h"
#include "support/temp_dir.h"
#include "window_support.h"

namespace zyr {
namespace {

TEST(WindowBell, RingsWithoutALineOnStandardError) {
  testing::TempDir dir;
  const char* before = std::getenv("SDL_AUDIODRIVER");
  const std::string saved = before != nullptr ? before : "";
  ::setenv("SDL_AUDIODRIVER", "alsa", 1);
  std::string err;
  {
    auto host = testing::OpenTestWindow();
    Machine machine(*host);
    std::fflush(stderr);
    const int old = ::dup(STDERR_FILENO);
    const int file = ::open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
    host->Bell(machine);
    host->Bell(machine);
    std::fflush(stderr);
    ::dup2(old, STDERR_FILENO);
    ::close(old);
    err = testing::ReadFile("err.txt");
  }
  if (before != nullptr) {
    ::setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  } else {
    ::unsetenv("SDL_AUDIODRIVER");
  }
  EXPECT_EQ(err, "");
}

}  // namespace
}  // namespace zyr
