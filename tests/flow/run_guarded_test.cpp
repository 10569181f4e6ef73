/*
 * Checks the status, the clean-up and the report when a program runs inside RunGuarded. The
 * program is a function that may write the logo file through the machine's DOS layer and then
 * returns or throws, so each way out is tried both with a file of the run's own and with one that
 * was there before.
 */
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

// The run writes the logo file (or not), then leaves by `way_out`.
int WriteLogoThen(Machine& m, bool write_logo, const std::function<int()>& way_out) {
  if (write_logo) {
    m.dos().Open("tmp.$$$", OpenMode::kWrite);
    m.dos().Write("our logo");
    m.dos().Close();
  }
  return way_out();
}

TEST(RunGuarded, EveryWayOutGivesItsStatusAfterTheHostIsShutDown) {
  struct Case {
    const char* what;
    std::function<int()> way_out;
    int status;
  };
  // A plain return gives its own value, Fail gives 255, RunEnded gives the number it carries, and
  // another exception gives 70. 130 and 143 are 128 plus the signal numbers 2 and 15.
  const Case cases[] = {
      {"a finished run", [] { return 0; }, 0},
      {"the error report", []() -> int { Fail(FailSite::kFileWrite, "Disk full"); }, 255},
      {"the terminal went away", []() -> int { Fail(FailSite::kKeyboard, "Device I/O error"); },
       255},
      {"the key script ran out", []() -> int { throw RunEnded(3, ""); }, 3},
      {"a snapshot could not be written", []() -> int { throw RunEnded(2, "x"); }, 2},
      {"Ctrl+C", []() -> int { throw RunEnded(130, ""); }, 130},
      {"SIGTERM", []() -> int { throw RunEnded(143, ""); }, 143},
      {"a fault of ours", []() -> int { throw std::logic_error("oops"); }, 70},
  };
  for (const Case& c : cases) {
    for (const bool ours : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (ours ? ", logo file written by the run" : ", foreign"));
      testing::TempDir dir;
      // The foreign file exists in both rounds; a run that writes tmp.$$$ itself replaces it and
      // so makes it its own.
      testing::WriteFile("tmp.$$$", "someone else's");
      testing::TestMachine t;
      EXPECT_EQ(RunGuarded(t.machine, [&] { return WriteLogoThen(t.machine, ours, c.way_out); }),
                c.status);
      EXPECT_EQ(t.host.shutdowns, 1);
      // A finished run's file goes through the closing screen's own "del";
      // every other way out removes the file this run wrote, and only that.
      const bool removed = ours && c.status != 0;
      EXPECT_EQ(fs::exists("tmp.$$$"), !removed);
      if (!ours) {
        EXPECT_EQ(testing::ReadFile("tmp.$$$"), "someone else's");
      }
    }
  }
}

TEST(RunGuarded, TheErrorReportStandsOnTheScreenBetweenLineEnds) {
  testing::TestMachine t;
  t.machine.screen().MoveCursor(5, 10);
  t.machine.screen().PrintText("text");
  RunGuarded(t.machine, []() -> int { Fail(FailSite::kFileOpenWrite, "Permission denied"); });
  // The cursor stood behind the text on row 5, so a line end first moves the report to row 6 and
  // another leaves the cursor on row 7.
  EXPECT_EQ(Row(t.machine, 6).substr(0, 57),
            "Permission denied in module ZIRODU   at address 0002:01C0");
  EXPECT_EQ(t.machine.screen().cursor_row(), 7);
  EXPECT_EQ(t.machine.screen().cursor_column(), 1);
}

}  // namespace
}  // namespace zyr
