// The options that the program and the door share are refused in the same
// words by both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace zyr {
namespace {

// The first line of standard error.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n') + 1); }

// Each case runs the real binary once as the program and, in builds with ZYR_WITH_DOOR, again as
// the door, holding both to one expected line so their wording can't drift apart.
TEST(SharedOptions, TheProgramAndTheDoorRefuseAFaultInTheSameWords) {
  testing::TempDir dir;
  // Numbers sit one step outside their range: 0 and 1001 around 1 to 1000, -1 and 4294967296
  // around 0-4294967295. 02-29-1900 fails because 1900, divisible by 100 but not by 400, is no
  // leap year.
  const struct {
    std::vector<std::string> args;
    // Must end in a newline, since FirstLine keeps it; output without one yields an empty string
    // and fails the match.
    std::string line;
  } cases[] = {
      {{"--fps", "0"}, "zyrapp: --fps wants a number of frames a second from 1 to 1000, not '0'\n"},
      {{"--fps=1001"},
       "zyrapp: --fps wants a number of frames a second from 1 to 1000, not '1001'\n"},
      {{"--fps", " 35"},
       "zyrapp: --fps wants a number of frames a second from 1 to 1000, not ' 35'\n"},
      {{"--date", "13-01-1996"},
       "zyrapp: --date wants a day that exists, as MM-DD-YYYY, not '13-01-1996'\n"},
      {{"--date", "02-29-1900"},
       "zyrapp: --date wants a day that exists, as MM-DD-YYYY, not '02-29-1900'\n"},
      {{"--seed", "-1"}, "zyrapp: --seed wants a whole number 0-4294967295, not '-1'\n"},
      {{"--seed", "4294967296"},
       "zyrapp: --seed wants a whole number 0-4294967295, not '4294967296'\n"},
      {{"--seed", "0x10"}, "zyrapp: --seed wants a whole number 0-4294967295, not '0x10'\n"},
  };
  for (const auto& c : cases) {
    const testing::RunResult program = testing::RunZyrapp(c.args);
    EXPECT_EQ(program.status, 2);
    EXPECT_EQ(FirstLine(program.err), c.line);
#ifdef ZYR_WITH_DOOR
    // The same binary becomes the door through this leading switch, so the message still begins
    // with "zyrapp:".
    std::vector<std::string> door_args = {"--door"};
    door_args.insert(door_args.end(), c.args.begin(), c.args.end());
    const testing::RunResult door = testing::RunZyrapp(door_args);
    EXPECT_EQ(door.status, 2);
    EXPECT_EQ(FirstLine(door.err), c.line);
#endif
  }
}

}  // namespace
}  // namespace zyr
