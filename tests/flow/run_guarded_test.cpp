#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "flow/program.h"
#include "machine/failure.h"
#include "support/temp_dir.h"
#include "support/test_host.h"

namespace zyr {
namespace {

namespace fs = std::filesystem;

std::string Row(const Machine& m, int row) {
  std::string text;
  for (int c = 1; c <= TextScreen::kColumns; ++c)
    text += static_cast<char>(m.screen().at(row, c).ch);
  return text;
}

TEST(RunGuarded, EveryWayOutGivesItsStatusAfterTheHostIsShutDown) {
  struct Case {
    const char* what;
    std::function<int()> body;
    int status;
    bool logo_file_left;
  };
  const Case cases[] = {
      {"a finished run", [] { return 0; }, 0, true},
      {"the error report", []() -> int { Fail(FailSite::kFileWrite, "Disk full"); }, 255, true},
      {"the key script ran out", []() -> int { throw RunEnded(3, ""); }, 3, true},
      {"Ctrl+C", []() -> int { throw RunEnded(130, ""); }, 130, false},
      {"SIGTERM", []() -> int { throw RunEnded(143, ""); }, 143, false},
      {"a fault of ours", []() -> int { throw std::logic_error("oops"); }, 70, true},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    testing::WriteFile("tmp.$$$", "logo");
    testing::TestMachine t;
    EXPECT_EQ(RunGuarded(t.machine, c.body), c.status) << c.what;
    EXPECT_EQ(t.host.shutdowns, 1) << c.what;
    EXPECT_EQ(fs::exists("tmp.$$$"), c.logo_file_left) << c.what;
  }
}

TEST(RunGuarded, TheErrorReportStandsOnTheScreenBetweenLineEnds) {
  testing::TestMachine t;
  t.machine.screen().MoveCursor(5, 10);
  t.machine.screen().PrintText("text");
  RunGuarded(t.machine, []() -> int { Fail(FailSite::kFileOpenWrite, "Permission denied"); });
  EXPECT_EQ(Row(t.machine, 6).substr(0, 57),
            "Permission denied in module ZIRODU   at address 0002:01C0");
  EXPECT_EQ(t.machine.screen().cursor_row(), 7);
  EXPECT_EQ(t.machine.screen().cursor_column(), 1);
}

}  // namespace
}  // namespace zyr
