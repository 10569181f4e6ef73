// A program built without one of its optional parts says so in one line
// when that part is asked for, and ends with the command line's status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace zyr {
namespace {

struct LeftOut {
  bool left_out;
  std::vector<std::string> args;
  std::string line;
};

TEST(LeftOut, AskingForAPartLeftOutOfTheBuildIsOneLine) {
  testing::TempDir dir;
  testing::WriteFile("keys", "{snap logo text}");
  const LeftOut cases[] = {
#ifndef ZYR_WITH_DOOR
      {true,
       {"--door", "--node", "1"},
       "zyrapp: this zyrapp was built without the BBS door (libtelnet-dev was missing)\n"},
#endif
#ifndef ZYR_WITH_PNG
      {true,
       {"--script", "keys", "--snapshots", "s"},
       "zyrapp: this zyrapp was built without PNG pictures (libpng-dev was missing)\n"},
      {true,
       {"--script", "/dev/null", "--snapshots", "s", "--png", "vga"},
       "zyrapp: this zyrapp was built without PNG pictures (libpng-dev was missing)\n"},
      {true,
       {"--view", "keys", "--snapshots", "s", "--png", "text"},
       "zyrapp: this zyrapp was built without PNG pictures (libpng-dev was missing)\n"},
#endif
#ifndef ZYR_WITH_WINDOW
      {true,
       {"--window"},
       "zyrapp: this zyrapp was built without windows (SDL2 was missing); run it in a "
       "terminal\n"},
#endif
      // Present in every build: the table is never empty.
      {false, {"--version"}, ""},
  };
  for (const LeftOut& c : cases) {
    const testing::RunResult r = testing::RunZyrapp(c.args);
    if (!c.left_out) {
      EXPECT_EQ(r.status, 0) << r.err;
      continue;
    }
    EXPECT_EQ(r.status, 2) << c.args[0];
    EXPECT_EQ(r.err, c.line);
    EXPECT_FALSE(std::filesystem::exists("tmp.$$$"));
  }
}

}  // namespace
}  // namespace zyr
