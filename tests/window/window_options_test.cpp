// The window's options on the command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/options.h"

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

}  // namespace
}  // namespace zyr
