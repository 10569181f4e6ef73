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

TEST(WindowOptions, ParsedAndRefused) {
  struct Case {
    std::vector<std::string> args;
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

// Asked for a window where none can open, the program says so and ends
// with the command line's status.
TEST(WindowOptions, NoDisplayIsAClearError) {
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    if (const char* v = std::getenv(name)) saved.emplace_back(name, v);
    ::unsetenv(name);
  }
  testing::TempDir dir;
  const auto result = testing::RunZyrapp({"--window"}, std::filesystem::current_path(), false, 20);
  for (const auto& [name, value] : saved) ::setenv(name.c_str(), value.c_str(), 1);
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("zyrapp: cannot open a window: "), std::string::npos) << result.err;
  EXPECT_FALSE(std::filesystem::exists("tmp.$$$"));
}

}  // namespace
}  // namespace zyr
