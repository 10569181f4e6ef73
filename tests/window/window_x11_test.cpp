// The binary in a real X11 window on an X server of the test's own (Xvfb),
// typed at with xdotool as a person types: a whole run gives the same
// application as the scripted run with the same keys, and every way of
// ending it early (closing the window, the signals, Ctrl+C) leaves no
// application and no logo file behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/run_binary.h"
#include "support/temp_dir.h"
#include "x11_close.h"

namespace zyr {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::RunZyrapp;
using testing::TempDir;
using testing::WriteFile;

constexpr const char* kApp = "zyr1996.app";
constexpr const char* kLogo = "tmp.$$$";

bool OnPath(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// An X server for one test, on a display number it picks itself.
class XServer {
 public:
  XServer() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      const std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
               "-nolisten", "tcp", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    // The server writes its display number once it takes connections.
    pollfd p{fds[0], POLLIN, 0};
    std::string number;
    while (::poll(&p, 1, 10'000) > 0) {
      char c;
      if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~XServer() { Stop(); }
  // Ends the server, as when a desktop session ends.
  void Stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// zyrapp started on the X server without a terminal, so that the window
// is its choice of its own.
class WindowedRun {
 public:
  WindowedRun(const std::string& display, const std::vector<std::string>& args) {
    pid_ = ::fork();
    if (pid_ == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      const int err = ::open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int out = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(null, 0);
      ::dup2(out, 1);
      ::dup2(err, 2);
      ::setenv("DISPLAY", display.c_str(), 1);
      ::unsetenv("SDL_VIDEODRIVER");
      ::unsetenv("WAYLAND_DISPLAY");
      ::setenv("SDL_AUDIODRIVER", "dummy", 1);
      // In the sanitizer build: the message bus's library, which SDL loads
      // for X11, keeps process-wide state that only its own shutdown call
      // frees, and SDL unloads it before the exit; the leak checker would
      // count that as ours. The tests with SDL's dummy driver, in process,
      // still check our own code for leaks.
      ::setenv("LSAN_OPTIONS", "detect_leaks=0", 1);
      std::vector<std::string> copy = args;
      std::vector<char*> argv = {const_cast<char*>(ZYRAPP_BINARY)};
      for (std::string& a : copy) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(ZYRAPP_BINARY, argv.data());
      ::_exit(127);
    }
  }
  ~WindowedRun() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }

  // The exit status, or -1 when the run has not ended within a minute.
  int Wait() {
    for (int i = 0; i < 600; ++i) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
};

class WindowX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool"}) {
      if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed (tools/deps installs it)";
    }
    ASSERT_FALSE(server_.display().empty()) << "Xvfb did not start";
  }

  // Runs xdotool on the test's display; true when it succeeded.
  bool Xdotool(const std::string& args, std::string* out = nullptr) {
    const std::string command = "DISPLAY=" + server_.display() + " xdotool " + args;
    FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) return false;
    char buffer[256];
    std::string text;
    while (std::fgets(buffer, sizeof buffer, p) != nullptr) text += buffer;
    if (out != nullptr) *out = text;
    return ::pclose(p) == 0;
  }

  // Waits for the program's window and gives it the keyboard (as the
  // window manager does, where there is one).
  std::string FocusWindow() {
    std::string id;
    if (!Xdotool("search --sync --onlyvisible --name '^zyrapp'", &id)) return {};
    id = id.substr(0, id.find('\n'));
    if (!Xdotool((wm_running_ ? "windowactivate --sync " : "windowfocus --sync ") + id)) return {};
    return id;
  }

  // Waits until the window's title holds `word` (the run's phase); false
  // after ten seconds.
  bool WaitForTitle(const std::string& id, const std::string& word) {
    for (int i = 0; i < 100; ++i) {
      std::string title;
      if (Xdotool("getwindowname " + id, &title) && title.find(word) != std::string::npos) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  XServer server_;
  bool wm_running_ = false;
};

// The same keys, as xdotool types them ("key" or "type" and its words) and
// as a key script writes them.
struct Keys {
  const char* verb;
  const char* words;
  const char* script;
};

const std::vector<Keys> kWholeRun = {
    {"key", "x", "x"},
    {"key", "alt+x Down Down Up alt+F9 alt+F1 alt+F9",
     "{Alt+X}{Down}{Down}{Up}{Alt+F9}{Alt+F1}{Alt+F9}"},
    {"key", "KP_Enter", "{Enter}"},
    {"type", "'Kelmar'", "Kelmar"},
    {"key", "Left Left BackSpace End", "{Left}{Left}{Backspace}{End}"},
    {"type", "'!'", "!"},
    {"key", "Return", "{Enter}"},
    {"type", "'Vell Orrin'", "Vell Orrin"},
    {"key", "Return", "{Enter}"},
    {"type", "'(555) 12-34'", "(555) 12-34"},
    // Only characters of Xvfb's own US layout: xdotool types any other on a
    // spare key that it maps for a moment, which a client may see too late.
    // An accented letter comes as on the PC, by its number with Alt held.
    {"keydown", "Alt_L key KP_1 KP_3 KP_0 keyup Alt_L", "\xC3\xA9"},
    {"key", "Home Delete Return", "{Home}{Del}{Enter}"},
};

TEST_F(WindowX11, TypedRunWritesTheScriptedApplication) {
  std::string script;
  std::string typed;
  {
    TempDir dir;
    WindowedRun run(server_.display(), {"--date", "07-04-1996", "--seed", "1996"});
    const std::string id = FocusWindow();
    ASSERT_FALSE(id.empty()) << "no window came: " << ReadFile("err.txt");
    for (const Keys& k : kWholeRun) {
      ASSERT_TRUE(Xdotool(std::string(k.verb) + " --delay 20 " + k.words)) << k.words;
      script += k.script;
    }
    // The other questions left empty, then the key of the closing screen.
    std::string enters;
    for (int i = 0; i < 50; ++i) {
      enters += " Return";
      script += "{Enter}";
    }
    ASSERT_TRUE(Xdotool("key --delay 10" + enters));
    ASSERT_EQ(run.Wait(), 0) << ReadFile("err.txt");
    typed = ReadFile(kApp);
    EXPECT_FALSE(fs::exists(kLogo));
  }
  TempDir scripted;
  WriteFile("keys", script);
  const auto result = RunZyrapp({"--script", "keys", "--date", "07-04-1996", "--seed", "1996"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(typed, ReadFile(kApp));
  EXPECT_NE(typed.find("Handle: Kelar!"), std::string::npos) << typed;
}

TEST_F(WindowX11, EveryEarlyEndLeavesNothingBehind) {
  struct Case {
    const char* how;
    int status;
  };
  for (const Case c : {Case{"close", 129}, Case{"destroy", 129}, Case{"SIGHUP", 129},
                       Case{"SIGTERM", 143}, Case{"SIGINT", 130}, Case{"ctrl+c", 130}}) {
    TempDir dir;
    WindowedRun run(server_.display(), {"--window", "--date", "07-04-1996", "--seed", "1996"});
    const std::string id = FocusWindow();
    ASSERT_FALSE(id.empty()) << c.how << ": no window came: " << ReadFile("err.txt");
    // Into the questionnaire: the logo file is written by then.
    ASSERT_TRUE(Xdotool("key --delay 20 x Return"));
    ASSERT_TRUE(Xdotool("type --delay 20 'Kelmar'"));
    for (int i = 0; i < 50 && !fs::exists(kLogo); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(fs::exists(kLogo)) << c.how;
    ASSERT_TRUE(WaitForTitle(id, "questionnaire")) << c.how;
    const std::string how = c.how;
    if (how == "close") {
      ASSERT_TRUE(testing::AskWindowToClose(server_.display(), std::stoul(id)));
      // Answers are typed: the window asks first, and Enter confirms.
      const unsigned long box = testing::WaitForWindowNamed(server_.display(), "Quit zyrapp");
      ASSERT_NE(box, 0u) << "no confirmation came: " << run.Wait() << ReadFile("err.txt");
      ASSERT_TRUE(Xdotool("key --window " + std::to_string(box) + " Return"));
    } else if (how == "destroy") {
      // Another client destroys the window: X11 answers the program's next
      // request with an error, which ends the run as a hang-up.
      ASSERT_TRUE(testing::DestroyWindowFromOutside(server_.display(), std::stoul(id)));
    } else if (how == "ctrl+c") {
      ASSERT_TRUE(Xdotool("key ctrl+c"));
    } else {
      ::kill(run.pid(), how == "SIGHUP" ? SIGHUP : how == "SIGTERM" ? SIGTERM : SIGINT);
    }
    EXPECT_EQ(run.Wait(), c.status) << c.how << ": " << ReadFile("err.txt");
    EXPECT_FALSE(fs::exists(kLogo)) << c.how;
    EXPECT_FALSE(fs::exists(kApp)) << c.how;
  }
}

// An X server that ends under the window (the desktop session closed) is
// a hang-up too, in the intro and in the questionnaire alike.
TEST_F(WindowX11, ADisplayThatGoesAwayHangsUp) {
  for (const bool in_questions : {false, true}) {
    XServer server;
    ASSERT_FALSE(server.display().empty());
    const auto xdotool = [&](const std::string& args) {
      const std::string command = "DISPLAY=" + server.display() + " xdotool " + args;
      return std::system((command + " >/dev/null").c_str()) == 0;
    };
    TempDir dir;
    WindowedRun run(server.display(), {"--window"});
    ASSERT_TRUE(xdotool("search --sync --onlyvisible --name '^zyrapp' windowfocus --sync"));
    if (in_questions) {
      ASSERT_TRUE(xdotool("key --delay 20 x Return"));
      for (int i = 0; i < 50 && !fs::exists(kLogo); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      ASSERT_TRUE(fs::exists(kLogo));
    }
    server.Stop();
    EXPECT_EQ(run.Wait(), 129) << in_questions << ": " << ReadFile("err.txt");
    EXPECT_FALSE(fs::exists(kLogo)) << in_questions;
    EXPECT_FALSE(fs::exists(kApp)) << in_questions;
  }
}

// The process's CPU time in seconds, every thread's (schedstat, in
// nanoseconds).
double CpuSeconds(pid_t pid) {
  double total = 0;
  const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code ec;
  for (const auto& task : fs::directory_iterator(tasks, ec)) {
    std::ifstream in(task.path() / "schedstat");
    long long ns = 0;
    if (in >> ns) total += ns / 1e9;
  }
  return total;
}

// With a window manager (openbox), which minimises, resizes and closes as
// desktops do.
class WindowX11Wm : public WindowX11 {
 protected:
  void SetUp() override {
    WindowX11::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!OnPath("openbox")) GTEST_SKIP() << "openbox is not installed (tools/deps installs it)";
    wm_ = ::fork();
    if (wm_ == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::setenv("DISPLAY", server_.display().c_str(), 1);
      ::execlp("openbox", "openbox", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // The window manager has taken over once it names its window on the
    // root.
    for (int i = 0; i < 100 && !wm_running_; ++i) {
      wm_running_ = testing::WindowManagerRunning(server_.display());
      if (!wm_running_) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(wm_running_) << "openbox did not start";
  }
  void TearDown() override {
    if (wm_ > 0) {
      ::kill(wm_, SIGTERM);
      ::waitpid(wm_, nullptr, 0);
    }
  }

  // The window's inside size, as xdotool reports it.
  std::pair<int, int> SizeOf(const std::string& id) {
    std::string out;
    if (!Xdotool("getwindowgeometry " + id, &out)) return {0, 0};
    const size_t at = out.find("Geometry: ");
    int w = 0, h = 0;
    if (at != std::string::npos) std::sscanf(out.c_str() + at, "Geometry: %dx%d", &w, &h);
    return {w, h};
  }

  pid_t wm_ = -1;
};

TEST_F(WindowX11Wm, AResizeBelowTheFrameKeepsTheWholeFrame) {
  for (const bool aspect : {false, true}) {
    TempDir dir;
    std::vector<std::string> args = {"--window"};
    if (aspect) args.push_back("--aspect");
    WindowedRun run(server_.display(), args);
    const std::string id = FocusWindow();
    ASSERT_FALSE(id.empty()) << "no window came: " << ReadFile("err.txt");
    ASSERT_TRUE(Xdotool("windowsize " + id + " 300 200"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto [w, h] = SizeOf(id);
    EXPECT_GE(w, 720) << aspect;
    EXPECT_GE(h, aspect ? 540 : 400) << aspect;
  }
}

// Minimised, the window draws nothing and the intro stands still: the
// process sleeps until an event comes, and the key that leaves the intro
// still does.
TEST_F(WindowX11Wm, AMinimisedWindowSleepsAndAKeyStillLeavesTheIntro) {
  TempDir dir;
  WindowedRun run(server_.display(), {"--window"});
  const std::string id = FocusWindow();
  ASSERT_FALSE(id.empty()) << "no window came: " << ReadFile("err.txt");
  ASSERT_TRUE(WaitForTitle(id, "intro"));
  ASSERT_TRUE(Xdotool("windowminimize --sync " + id));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const double before = CpuSeconds(run.pid());
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const double used = CpuSeconds(run.pid()) - before;
  // Drawing, the intro takes several per cent of a core (bench/window
  // measures it); asleep, nearly nothing. A bound far from both.
  EXPECT_LT(used / 2, 0.01) << "minimised, the window still works";
  EXPECT_FALSE(fs::exists(kLogo)) << "the intro went on while minimised";
  ASSERT_TRUE(Xdotool("key --window " + id + " x"));
  ASSERT_TRUE(Xdotool("windowactivate --sync " + id));
  EXPECT_TRUE(WaitForTitle(id, "menu"));
}

// At the closing screen the application is complete: closing the window
// ends the run as the pause key would, the file kept and its place said,
// in the title beforehand and on standard output afterwards.
TEST_F(WindowX11Wm, ClosingAtTheClosingScreenKeepsTheApplication) {
  TempDir dir;
  WindowedRun run(server_.display(), {"--window", "--date", "07-04-1996", "--seed", "1996"});
  const std::string id = FocusWindow();
  ASSERT_FALSE(id.empty()) << "no window came: " << ReadFile("err.txt");
  std::string enters;
  for (int i = 0; i < 52; ++i) enters += " Return";
  ASSERT_TRUE(Xdotool("key --delay 20 x Return"));
  ASSERT_TRUE(WaitForTitle(id, "questionnaire"));
  ASSERT_TRUE(Xdotool("key --delay 10" + enters));
  const std::string path = (fs::current_path() / kApp).string();
  ASSERT_TRUE(WaitForTitle(id, "closing - saved as " + path));
  ASSERT_TRUE(testing::AskWindowToClose(server_.display(), std::stoul(id)));
  EXPECT_EQ(run.Wait(), 0) << ReadFile("err.txt");
  EXPECT_TRUE(fs::exists(kApp));
  EXPECT_FALSE(fs::exists(kLogo));
  EXPECT_NE(ReadFile("out.txt").find(path), std::string::npos) << ReadFile("out.txt");
}

// Covered whole by another window, the window draws nothing and the
// intro stands still, as when minimised; uncovered, a key leaves it.
TEST_F(WindowX11, ACoveredWindowSleeps) {
  TempDir dir;
  WindowedRun run(server_.display(), {"--window"});
  const std::string id = FocusWindow();
  ASSERT_FALSE(id.empty()) << "no window came: " << ReadFile("err.txt");
  ASSERT_TRUE(WaitForTitle(id, "intro"));
  {
    testing::ScreenCover cover(server_.display());
    ASSERT_TRUE(cover.ok());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double before = CpuSeconds(run.pid());
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_LT((CpuSeconds(run.pid()) - before) / 2, 0.01) << "covered, the window still works";
  }
  EXPECT_FALSE(fs::exists(kLogo)) << "the intro went on while covered";
  ASSERT_TRUE(Xdotool("windowfocus --sync " + id));
  ASSERT_TRUE(Xdotool("key x"));
  EXPECT_TRUE(WaitForTitle(id, "menu"));
}

}  // namespace
}  // namespace zyr
