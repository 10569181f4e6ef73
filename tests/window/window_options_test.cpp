// The window's options on the command line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/options.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace zyr {
namespace {

// Checks the window's options at two levels: ParseOptions called directly on argument lists, and
// the built program run with no display it can reach. The first compares the parsed flags, or
// requires a message where the arguments are refused. The second changes this process's
// environment, which the program inherits, and puts it back at the end.
TEST(WindowOptions, ParsedAndRefused) {
  struct Case {
    std::vector<std::string> args;
    // For refused arguments only ok is compared; window and aspect are then just fillers.
    bool ok, window, aspect;
  };
  const std::vector<Case> cases = {
      {{}, true, false, false},
      {{"--window"}, true, true, false},
      {{"--aspect"}, true, false, true},
      {{"--window", "--aspect", "--fps", "70"}, true, true, true},
      {{"--win"}, true, true, false},
      {{"--window=yes"}, false, false, false},
      {{"--window", "--script", "keys"}, false, false, false},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto o = ParseOptions(c.args, error);
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    ASSERT_EQ(o.has_value(), c.ok) << line << error;
    if (!o) {
      EXPECT_FALSE(error.empty()) << line;
      continue;
    }
    EXPECT_EQ(o->window, c.window) << line;
    EXPECT_EQ(o->aspect, c.aspect) << line;
  }
}

// Asked for a window where none can open, the program names what is
// wrong, in one line of its own (none of the libraries' below it), and
// ends with the command line's status.
TEST(WindowOptions, NoDisplayIsAClearError) {
  struct Case {
    const char* display;
    const char* wayland;
    // The whole of standard error, compared exactly, so one extra line from a library fails the
    // case.
    const char* line;
  };
  // Display names that no server here answers to.
  const Case cases[] = {
      {nullptr, nullptr,
       "zyrapp: cannot open a window: there is no display (DISPLAY and WAYLAND_DISPLAY are not "
       "set)\n"},
      {":2947", nullptr, "zyrapp: cannot open display :2947\n"},
      {nullptr, "zyr-no-compositor",
       "zyrapp: cannot reach the Wayland compositor zyr-no-compositor\n"},
      {":2947", "zyr-no-compositor",
       "zyrapp: cannot open display :2947, cannot reach the Wayland compositor "
       "zyr-no-compositor\n"},
  };
  // The values are copied because unsetenv may invalidate what getenv returned. SDL_VIDEODRIVER is
  // cleared too, as it could choose a driver that needs no display.
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"}) {
    if (const char* v = std::getenv(name)) saved.emplace_back(name, v);
    ::unsetenv(name);
  }
  for (const Case& c : cases) {
    if (c.display != nullptr) ::setenv("DISPLAY", c.display, 1);
    if (c.wayland != nullptr) ::setenv("WAYLAND_DISPLAY", c.wayland, 1);
    testing::TempDir dir;
    const auto result =
        testing::RunZyrapp({"--window"}, std::filesystem::current_path(), false, 20);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    // These checks are EXPECT, not ASSERT: an early return would skip restoring the environment
    // below.
    EXPECT_EQ(result.status, 2) << c.line;
    EXPECT_EQ(result.err, c.line);
    // The failed start must leave no work file in this case's own directory.
    EXPECT_FALSE(std::filesystem::exists("tmp.$$$"));
  }
  // Variables that were not set before stay unset, since the loop above clears both displays after
  // each run.
  for (const auto& [name, value] : saved) ::setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace
}  // namespace zyr
