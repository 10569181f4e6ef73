// The program in a real terminal (a private tmux server): what a person
// sees, and every way out leaving the terminal as it was.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <sstream>

#include "support/temp_dir.h"
#include "support/tmux.h"

namespace zyr {
namespace {

using testing::CapturedScreen;
using testing::ReadFile;
using testing::TempDir;
using testing::TmuxServer;
using testing::WaitUntil;

// Whether `stty -a` lists a mode as set.
bool HasMode(const std::string& stty, const std::string& mode) {
  std::istringstream words(stty);
  std::string w;
  while (words >> w) {
    if (w == mode) return true;
  }
  return false;
}

// The program started in a terminal by a small script that records the
// terminal's modes before and after, the exit status, and the program's
// process id, then keeps the window open.
class TerminalRun {
 public:
  explicit TerminalRun(const std::string& arguments = "", int columns = 80, int rows = 25,
                       const std::string& before = "", const std::string& redirect = "2> err.txt") {
    // Job control as in an interactive shell: the program has a process
    // group of its own, and a stopped program is brought back with fg
    // once the test asks for it.
    testing::WriteFile(dir_.path() / "run.sh",
                       "set -m\n"
                       "ulimit -c 0\n" +
                           before +
                           "stty -g > before.stty\n"
                           "sh -c 'echo $$ > app.pid; exec \"$0\" \"$@\"' " ZYRAPP_BINARY " " +
                           arguments + " " + redirect +
                           "\n"
                           "s=$?\n"
                           "while [ $s = 148 ]; do\n"
                           "  stty -a > stopped.stty\n"
                           "  while [ ! -e resume ]; do sleep 0.05; done\n"
                           "  rm -f resume stopped.stty\n"
                           "  fg > /dev/null\n"
                           "  s=$?\n"
                           "done\n"
                           "echo $s > status.txt\n"
                           "stty -g > after.stty\n"
                           "stty -a > after-a.stty\n"
                           "exec sleep 600\n");
    tmux_ = std::make_unique<TmuxServer>("bash run.sh", dir_.path(), columns, rows);
    EXPECT_TRUE(WaitUntil([&] { return !ReadFile(dir_.path() / "app.pid").empty(); }));
    pid_ = std::stoi(ReadFile(dir_.path() / "app.pid"));
  }

  TmuxServer& tmux() { return *tmux_; }
  const std::filesystem::path& dir() const { return dir_.path(); }
  pid_t pid() const { return pid_; }

  bool ScreenShows(const std::string& text) {
    return WaitUntil([&] { return tmux_->Capture().AllText().find(text) != std::string::npos; });
  }
  bool InAlternateScreen() {
    return WaitUntil([&] { return tmux_->Format("alternate_on") == "1"; });
  }
  // Waits for the end of the program and returns its exit status.
  int Status(double seconds = 5) {
    const auto path = dir_.path() / "status.txt";
    if (!WaitUntil([&] { return ReadFile(path).find('\n') != std::string::npos; }, seconds)) {
      return -1;
    }
    return std::stoi(ReadFile(path));
  }
  // The terminal as it was before the program: its modes, the normal
  // screen, the cursor shown, autowrap on.
  void ExpectSane(const std::string& what) {
    EXPECT_TRUE(WaitUntil([&] { return !ReadFile(dir_.path() / "after-a.stty").empty(); })) << what;
    EXPECT_EQ(ReadFile(dir_.path() / "after.stty"), ReadFile(dir_.path() / "before.stty")) << what;
    const std::string modes = ReadFile(dir_.path() / "after-a.stty");
    for (const char* mode : {"icanon", "echo", "isig", "icrnl", "opost", "ixon"}) {
      EXPECT_TRUE(HasMode(modes, mode)) << what << ": " << mode << " in " << modes;
    }
    EXPECT_EQ(tmux_->Format("alternate_on"), "0") << what;
    EXPECT_EQ(tmux_->Format("cursor_flag"), "1") << what;
    EXPECT_EQ(tmux_->Format("wrap_flag"), "1") << what;
  }
  std::string Err() { return ReadFile(dir_.path() / "err.txt"); }

 private:
  TempDir dir_;
  std::unique_ptr<TmuxServer> tmux_;
  pid_t pid_ = 0;
};

constexpr const char* kPause = "[pause]";

// The run as far as it goes today: the intro until a key, then the pause
// label of the end (the logo, menu and questionnaire come in between).
TEST(Terminal, IntroThenPauseThenEnd) {
  TerminalRun run("--colors=truecolor");
  ASSERT_TRUE(run.InAlternateScreen());
  EXPECT_EQ(run.tmux().Format("cursor_flag"), "0") << "no cursor over the intro";
  run.tmux().Keys("x");
  ASSERT_TRUE(run.ScreenShows(kPause)) << run.tmux().Capture().AllText();

  const CapturedScreen s = run.tmux().Capture();
  const size_t at = s.Text(1).find(kPause);
  ASSERT_NE(at, std::string::npos);
  const int column = static_cast<int>(at) + 1;
  struct Expected {
    int offset;
    const char* glyph;
    const char* fg;
  };
  for (const Expected e : {Expected{0, "[", "38;2;85;85;85"}, Expected{1, "p", "38;2;0;170;0"},
                           Expected{2, "a", "38;2;85;255;85"}, Expected{3, "u", "38;2;255;255;255"},
                           Expected{6, "]", "38;2;85;85;85"}}) {
    const auto cell = s.at(1, column + e.offset);
    EXPECT_EQ(cell.glyph, e.glyph);
    EXPECT_EQ(cell.fg, e.fg) << e.glyph;
    EXPECT_EQ(cell.bg, "48;2;0;0;0") << e.glyph;
  }
  EXPECT_EQ(run.tmux().Format("cursor_flag"), "1") << "the console's cursor shows in text mode";

  // Waiting for a key costs no CPU time.
  auto cpu_ticks = [&] {
    std::ifstream stat("/proc/" + std::to_string(run.pid()) + "/stat");
    std::string field;
    long ticks = 0;
    for (int i = 1; i <= 15 && stat >> field; ++i) {
      if (i >= 14) ticks += std::stol(field);
    }
    return ticks;
  };
  const long before = cpu_ticks();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_LE(cpu_ticks() - before, 3);

  run.tmux().Keys("y");
  EXPECT_EQ(run.Status(), 0);
  run.ExpectSane("a finished run");
}

TEST(Terminal, ColoursFollowTheChosenMode) {
  struct Row {
    const char* option;
    const char* green;  // the "p" of the pause label
    const char* black;
  };
  for (const Row r : {Row{"--colors=16", "32", "40"}, Row{"--colors=256", "38;5;34", "48;5;16"},
                      Row{"", "38;5;34", "48;5;16"}}) {  // tmux says 256 colours
    TerminalRun run(r.option);
    run.tmux().Keys("x");
    ASSERT_TRUE(run.ScreenShows(kPause)) << r.option;
    const CapturedScreen s = run.tmux().Capture();
    const int column = static_cast<int>(s.Text(1).find(kPause)) + 2;
    EXPECT_EQ(s.at(1, column).fg, r.green) << r.option;
    EXPECT_EQ(s.at(1, column).bg, r.black) << r.option;
    run.tmux().Keys("C-c");
    EXPECT_EQ(run.Status(), 130);
  }
}

// Every way out of the run, each followed by the terminal as it was.
TEST(Terminal, EveryWayOutRestoresTheTerminal) {
  struct Way {
    const char* what;
    bool at_pause;  // leave the intro first
    const char* keys;
    int signal;
    int status;
  };
  const Way ways[] = {
      {"the end of the run", true, "y", 0, 0},
      {"Ctrl+C in the intro", false, "C-c", 0, 130},
      {"Ctrl+C waiting for a key", true, "C-c", 0, 130},
      {"SIGINT", false, nullptr, SIGINT, 130},
      {"SIGTERM in the intro", false, nullptr, SIGTERM, 143},
      {"SIGTERM waiting for a key", true, nullptr, SIGTERM, 143},
      {"SIGHUP", true, nullptr, SIGHUP, 129},
      {"SIGQUIT", false, nullptr, SIGQUIT, 131},
      {"a crash: SIGSEGV", true, nullptr, SIGSEGV, 128 + SIGSEGV},
      {"a crash: SIGABRT", false, nullptr, SIGABRT, 128 + SIGABRT},
      {"a crash: SIGBUS", true, nullptr, SIGBUS, 128 + SIGBUS},
      {"a crash: SIGFPE", false, nullptr, SIGFPE, 128 + SIGFPE},
  };
  for (const Way& w : ways) {
    TerminalRun run;
    ASSERT_TRUE(run.InAlternateScreen()) << w.what;
    if (w.at_pause) {
      run.tmux().Keys("x");
      ASSERT_TRUE(run.ScreenShows(kPause)) << w.what;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));  // some intro frames
    }
    if (w.keys) run.tmux().Keys(w.keys);
    if (w.signal) ::kill(run.pid(), w.signal);
    EXPECT_EQ(run.Status(), w.status) << w.what;
    run.ExpectSane(w.what);
  }
}

TEST(Terminal, SuspendLeavesAndContinueRepaints) {
  TerminalRun run;
  run.tmux().Keys("x");
  ASSERT_TRUE(run.ScreenShows(kPause));
  ::kill(run.pid(), SIGTSTP);
  // Stopped, with the shell's terminal back as it was.
  const auto stopped = run.dir() / "stopped.stty";
  ASSERT_TRUE(WaitUntil([&] { return !ReadFile(stopped).empty(); }));
  const std::string modes = ReadFile(stopped);
  EXPECT_TRUE(HasMode(modes, "icanon")) << modes;
  EXPECT_TRUE(HasMode(modes, "echo")) << modes;
  EXPECT_EQ(run.tmux().Format("alternate_on"), "0");
  EXPECT_EQ(run.tmux().Format("cursor_flag"), "1");

  testing::WriteFile(run.dir() / "resume", "");  // the shell's fg
  EXPECT_TRUE(run.InAlternateScreen());
  EXPECT_TRUE(run.ScreenShows(kPause)) << "everything drawn again";
  const std::string tty = run.tmux().Format("pane_tty");
  EXPECT_TRUE(HasMode(testing::Shell("stty -a < " + tty), "-icanon"));
  run.tmux().Keys("y");
  EXPECT_EQ(run.Status(), 0);
  run.ExpectSane("after a suspend");
}

TEST(Terminal, SmallTerminalShowsANoticeWhileTheRunGoesOn) {
  TerminalRun run("", 70, 20);
  EXPECT_TRUE(run.ScreenShows("needs a terminal of 80 columns and 25 rows"))
      << run.tmux().Capture().AllText();
  EXPECT_TRUE(run.ScreenShows("This one has 70 columns and 20 rows."));
  run.tmux().Keys("x");  // the intro ends behind the notice
  run.tmux().Run("resize-window -t main -x 100 -y 30");
  EXPECT_TRUE(run.ScreenShows(kPause)) << run.tmux().Capture().AllText();
  // The 80x25 screen stands in the middle of a larger terminal.
  const CapturedScreen s = run.tmux().Capture();
  EXPECT_EQ(s.Text(3).substr(10 + 35, 7), kPause) << s.AllText();
  run.tmux().Run("resize-window -t main -x 60 -y 25");
  EXPECT_TRUE(run.ScreenShows("This one has 60 columns and 25 rows."));
  run.tmux().Keys("y");
  EXPECT_EQ(run.Status(), 0);
  run.ExpectSane("after resizing");
}

TEST(Terminal, LostInputEndsWithTheErrorReport) {
  // Standard input from a second terminal that then goes away; the screen
  // stays, so the report shows on its normal screen.
  TempDir other_dir;
  TmuxServer other("exec sleep 600", other_dir.path());
  const std::string tty = other.Format("pane_tty");
  TerminalRun run("", 80, 25, "", "< " + tty);  // the report goes to the screen
  ASSERT_TRUE(run.InAlternateScreen());
  other.Keys("x");
  ASSERT_TRUE(run.ScreenShows(kPause));
  other.Run("kill-server");
  EXPECT_EQ(run.Status(2), 255) << "within a second or so";
  const std::string report = "Device I/O error in module ZIRODU   at address 0004:0010";
  EXPECT_TRUE(run.ScreenShows(report)) << "on the normal screen";
  EXPECT_EQ(run.tmux().Format("alternate_on"), "0");
  EXPECT_EQ(run.tmux().Format("cursor_flag"), "1");
}

TEST(Terminal, ClosedTerminalEndsWithTheErrorReport) {
  // The window closes under a program that ignores hangups (nohup).
  TerminalRun run("", 80, 25, "trap '' HUP\n");
  ASSERT_TRUE(run.InAlternateScreen());
  run.tmux().Run("kill-server");
  EXPECT_EQ(run.Status(2), 255);
  EXPECT_NE(run.Err().find("Device I/O error in module ZIRODU"), std::string::npos) << run.Err();
}

}  // namespace
}  // namespace zyr
