/*
 * Runs the built zyrapp program as a process of its own and checks what its user meets: exit
 * status, both output streams and the snapshot files. Most tests go through RunZyrapp; the one
 * that needs a terminal forks with a pseudo-terminal instead. In these tests status 0 is a run
 * that finished, 2 a mistake in the options, the script or the surroundings, and 3 a script that
 * ended before the program did.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace zyr {
namespace {

using testing::ReadFile;
using testing::RunZyrapp;
using testing::TempDir;
using testing::WriteFile;

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
  for (const char* flag : {"--help", "-h"}) {
    const auto r = RunZyrapp({flag});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Usage: zyrapp"), std::string::npos);
    EXPECT_TRUE(r.err.empty());
  }
  const auto v = RunZyrapp({"--version"});
  EXPECT_EQ(v.status, 0);
  // A backward search limited to position 0 matches only at the start, so this is a test for a
  // prefix.
  EXPECT_EQ(v.out.rfind("zyrapp ", 0), 0u);
}

// The rows mix unknown options, stray arguments, values out of range and a missing value. The date
// is refused for its order, since a run further down passes 07-04-1996.
TEST(CommandLine, MistakesGiveOneLineAndAHintWithStatusTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},    {"extra"},      {"--date", "1996-07-04"}, {"--seed", "x"},
      {"--fps", "0"}, {"--colors=8"}, {"--graphics=ascii"},     {"--script"}};
  for (const auto& args : cases) {
    const auto r = RunZyrapp(args);
    EXPECT_EQ(r.status, 2) << args[0];
    // Nothing may reach standard output, where a caller may be collecting the program's real
    // output.
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(r.err.rfind("zyrapp: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("\nTry 'zyrapp --help'"), std::string::npos) << r.err;
  }
}

TEST(CommandLine, WithoutATerminalOrScriptItSaysSo) {
  // Where a display is, the window would be the way to run instead.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) ::unsetenv(name);
  const auto r = RunZyrapp({});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("standard input is not a terminal"), std::string::npos) << r.err;

  // `zyrapp > file` from a terminal: it is the output that is not one.
  TempDir dir;
  int master = -1;
  // The child starts with the new terminal as its input, output and error. Redirecting the last
  // two to a file leaves input as the only terminal, which is the situation wanted.
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int out = ::open("out", O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execl(ZYRAPP_BINARY, ZYRAPP_BINARY, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(master);
  // A failed exec leaves the child with status 127, so it cannot pass for the expected refusal.
  EXPECT_EQ(WEXITSTATUS(status), 2);
  // The message is found in this file because the child's standard error was sent there as well.
  EXPECT_NE(ReadFile("out").find("standard output is not a terminal"), std::string::npos)
      << ReadFile("out");
}

TEST(CommandLine, SnapshotsMakeOnlyTheLastFolderOfTheirPath) {
  TempDir dir;
  WriteFile("keys", "x{Esc}");
  WriteFile("file", "");
  struct Row {
    const char* folder;
    int status;
    const char* error;
  };
  // An empty error means that the run must succeed and print nothing to standard error. In the
  // last row an ordinary file is in the way of the folder.
  const Row rows[] = {
      {"snaps", 0, ""},
      {"snaps", 0, ""},  // there already
      {"missing/snaps", 2, "cannot create snapshot folder missing/snaps"},
      {"file", 2, "cannot create snapshot folder file"},
  };
  for (const Row& r : rows) {
    const auto run = RunZyrapp({"--script", "keys", "--snapshots", r.folder});
    EXPECT_EQ(run.status, r.status) << r.folder << ": " << run.err;
    if (*r.error) {
      EXPECT_EQ(run.err.find(std::string("zyrapp: ") + r.error), 0u) << r.folder << ": " << run.err;
    } else {
      EXPECT_EQ(run.err, "") << r.folder;
    }
  }
  // The refused run must not leave the parent folder behind either.
  EXPECT_FALSE(std::filesystem::exists("missing"));
  EXPECT_TRUE(std::filesystem::exists("snaps/final.txt"));
}

TEST(ScriptedRun, ScriptMistakesNameFileAndLine) {
  TempDir dir;
  WriteFile("keys", "x\n{Bogus}\n");
  const auto r = RunZyrapp({"--script", "keys"});
  EXPECT_EQ(r.status, 2);
  // Script lines count from 1, so the key on the second line is reported as keys:2.
  EXPECT_NE(r.err.find("keys:2: unknown key {Bogus}"), std::string::npos) << r.err;
  EXPECT_EQ(RunZyrapp({"--script", "missing"}).status, 2);
}

TEST(ScriptedRun, ARunThatOutlastsItsScriptEndsWithStatusThree) {
  TempDir dir;
  // Nothing in this script ends the program, so it is still running when the keys are used up.
  WriteFile("keys", "{wait 2}{snap intro}");
  const auto r = RunZyrapp({"--script", "keys", "--snapshots", "snaps", "--seed", "1"});
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("ran out"), std::string::npos);
  // One line break means one line of error, without the hint that follows a mistake in the
  // options.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
  EXPECT_TRUE(std::filesystem::exists("snaps/intro.txt"));
  // The final snapshot is written even though the run did not finish.
  EXPECT_TRUE(std::filesystem::exists("snaps/final.txt"));
}

TEST(ScriptedRun, SnapshotShowsGlyphsColoursAndCursor) {
  TempDir dir;
  // The intro's key, Courier, 52 empty answers, then the pause label.
  std::string keys = "x{Enter}";
  for (int i = 0; i < 52; ++i) keys += "{Enter}";
  WriteFile("keys", keys + "{snap pause}y");
  const auto r = RunZyrapp({"--script", "keys", "--snapshots", "snaps", "--date", "07-04-1996"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string snap = ReadFile("snaps/pause.txt");
  EXPECT_NE(snap.find("mode text\n"), std::string::npos);
  // The row is 80 cells wide: 35 blanks, the 7 characters of [pause] and 38 blanks.
  EXPECT_NE(snap.find("|" + std::string(35, ' ') + "[pause]" + std::string(38, ' ') + "|"),
            std::string::npos)
      << snap;
  // The colour row has one character for each cell, so these 7 line up with those of [pause] and
  // the rest of the row shows 8.
  EXPECT_NE(snap.find("|" + std::string(35, '8') + "82AFA28" + std::string(38, '8') + "|"),
            std::string::npos)
      << snap;
  const std::string final_snap = ReadFile("snaps/final.txt");
  EXPECT_NE(final_snap.find("cursor 25 1\n"), std::string::npos) << final_snap;
}

}  // namespace
}  // namespace zyr
