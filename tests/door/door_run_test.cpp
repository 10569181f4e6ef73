// The door run as a board runs it: on a pseudo-terminal as a stdio door,
// and over loopback TCP with telnet under an inetd-style launcher, with a
// simulated caller at the far end.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "caller.h"
#include "door_support.h"
#include "hosts/common/frame_pacer.h"
#include "hosts/text/caller_policy.h"
#include "hosts/text/text_host.h"
#include "machine/cp437.h"
#include "machine/exit_status.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace zyr {
namespace {

namespace fs = std::filesystem;
using testing::Caller;
using testing::CallerKeys;
using testing::ExpectedApplication;
using testing::FreePort;
using testing::Read;
using testing::SpoolEntries;

const std::vector<std::string> kDoorSettings = {"--date", "07-04-1996", "--seed", "1"};

struct PtyRun {
  pid_t pid = -1;
  int master = -1;
};

// Starts the door on a pseudo-terminal of 80x25 in `cwd`, its standard
// error into `log`.
PtyRun StartOnPty(const fs::path& cwd, std::vector<std::string> args, const fs::path& log) {
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  PtyRun run;
  std::string binary = ZYRAPP_BINARY;
  run.pid = ::forkpty(&run.master, nullptr, nullptr, &ws);
  if (run.pid == 0) {
    if (::chdir(cwd.c_str()) != 0) ::_exit(120);
    const int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ::dup2(err, 2);
    std::vector<char*> argv{binary.data()};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    ::_exit(122);
  }
  return run;
}

// Starts the door in the current folder with `fd` as its descriptor 3 and
// standard error into "log".
pid_t StartWithSocket(int fd, std::vector<std::string> args) {
  std::string binary = ZYRAPP_BINARY;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int err = ::open("log", O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ::dup2(err, 2);
    ::dup2(fd, 3);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    std::vector<char*> argv{binary.data()};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    ::_exit(122);
  }
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void WriteDoor32(const fs::path& path, const std::string& alias, int node) {
  std::ofstream(path, std::ios::binary) << "0\r\n0\r\n38400\r\nCinder Vault\r\n17\r\nJane Doe\r\n"
                                        << alias << "\r\n20\r\n45\r\n1\r\n"
                                        << node << "\r\n";
}

TEST(DoorRun, AStdioDoorOnAPseudoTerminalSendsOnlyAnsiBbsAndSpoolsTheApplication) {
  testing::TempDir dir;
  fs::create_directory("spool");
  WriteDoor32("DOOR32.SYS", "Night Owl", 3);
  std::vector<std::string> args = {"--door", "DOOR32.SYS", "--spool", "spool"};
  args.insert(args.end(), kDoorSettings.begin(), kDoorSettings.end());
  const PtyRun run = StartOnPty(dir.path(), args, dir.path() / "log");
  Caller caller(run.master, false);
  // The intro until its scroller's first words can be read (each letter
  // over two cells), then the application.
  ASSERT_TRUE(caller.RunUntil([&] { return caller.screen().Shows("H e y   t h e r e"); }, 30));
  // The intro ends at the first key, the role's Enter shows the
  // questionnaire, the rest is typed ahead.
  const std::string keys = CallerKeys("courier_empty.keys");
  const size_t role_enter = keys.find('\r');
  auto shows = [&](const char* text) {
    return caller.RunUntil([&] { return caller.screen().Shows(text); }, 30);
  };
  caller.Type(keys.substr(0, 1));
  EXPECT_TRUE(shows(".Quit.")) << "the role menu:\n" << caller.screen().Dump();
  caller.Type(keys.substr(1, role_enter));
  EXPECT_TRUE(shows("Handle:")) << "the questionnaire";
  caller.Type(keys.substr(role_enter + 1));
  EXPECT_TRUE(caller.RunUntilClosed(60));
  ::close(run.master);
  EXPECT_EQ(Wait(run.pid), 0);

  const std::string& t = caller.transcript();
  EXPECT_EQ(t.find("\x1b[?"), std::string::npos) << "a private mode";
  std::string bad;
  EXPECT_TRUE(testing::OnlyAnsiBbs(t, bad)) << bad;
  EXPECT_NE(t.find('\xdf'), std::string::npos) << "the intro's half blocks";
  EXPECT_EQ(t.find("\xe2\x96"), std::string::npos) << "UTF-8 blocks";
  // The closing screen as the local program leaves it, and never a scroll.
  std::istringstream final_snapshot(
      Read(fs::path(ZYR_SOURCE_DIR) / "tests/e2e/expected/final.txt"));
  std::string line;
  while (std::getline(final_snapshot, line) && line != "glyphs") {
  }
  for (int r = 0; r < testing::BbsScreen::kRows && std::getline(final_snapshot, line); ++r) {
    std::string shown;
    for (const char c : caller.screen().Row(r)) {
      AppendUtf8(shown, Cp437ToUnicode(static_cast<uint8_t>(c)));
    }
    EXPECT_EQ("|" + shown + "|", line) << "row " << r + 1;
  }
  EXPECT_EQ(caller.screen().scrolls(), 0);

  const auto entries = SpoolEntries("spool");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_NE(entries[0].find("-n3-night_owl.app"), std::string::npos) << entries[0];
  EXPECT_EQ(Read(fs::path("spool") / entries[0]), ExpectedApplication("courier_empty.app"));
  struct stat st {};
  ASSERT_EQ(::stat((fs::path("spool") / entries[0]).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(Read("log"), "zyrapp: node 3, alias \"Night Owl\": application " + entries[0] + "\n");
}

TEST(DoorRun, EarlyEndsLeaveNothingBehindAndTellTheCaller) {
  enum class Do { kHangUpMidAnswer, kTerminateMidAnswer, kNothing };
  struct Case {
    const char* name;
    std::vector<std::string> options;
    Do action;
    int status;
    std::string line;  // what the caller is told last
    std::string log;   // the log line's outcome
  };
  const Case cases[] = {
      {"hang up", {}, Do::kHangUpMidAnswer, kExitHungUp, "", "hung up"},
      {"SIGTERM from the board",
       {},
       Do::kTerminateMidAnswer,
       128 + SIGTERM,
       "",
       "ended by signal 15"},
      {"idle", {"--idle", "1"}, Do::kNothing, kExitIdle, kIdleLine, "idle too long"},
      {"time up", {"--minutes", "0"}, Do::kNothing, kExitTimeUp, kTimeUpLine, "time up"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    fs::create_directory("spool");
    WriteDoor32("door32.sys", "Night Owl", 2);
    std::vector<std::string> args = {"--door", "door32.sys", "--spool", "spool"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const PtyRun run = StartOnPty(dir.path(), args, dir.path() / "log");
    Caller caller(run.master, false);
    if (c.action != Do::kNothing) {
      ASSERT_TRUE(caller.RunUntil([&] { return caller.queries() >= 2; }, 30));
      caller.Type("x\rHalf an ans");
      ASSERT_TRUE(caller.RunUntil(
          [&] { return caller.transcript().find("Half an ans") != std::string::npos; }, 30));
      if (c.action == Do::kTerminateMidAnswer) {
        ::kill(run.pid, SIGTERM);
        EXPECT_TRUE(caller.RunUntilClosed(30));
      }
      ::close(run.master);
    } else {
      EXPECT_TRUE(caller.RunUntilClosed(30));
      ::close(run.master);
      EXPECT_NE(caller.transcript().find(c.line), std::string::npos);
    }
    EXPECT_EQ(Wait(run.pid), c.status);
    EXPECT_TRUE(SpoolEntries("spool").empty());
    EXPECT_EQ(Read("log"), "zyrapp: node 2, alias \"Night Owl\": " + c.log + "\n");
  }
}

int Connect(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(s);
    return -1;
  }
  return s;
}

// One telnet caller through a whole application; its transcript.
struct TelnetCall {
  bool completed = false;
  std::string transcript, negotiation;
};
TelnetCall CallAndApply(int port, const std::string& handle) {
  TelnetCall call;
  const int s = Connect(port);
  if (s < 0) return call;
  Caller caller(s, true);
  if (caller.RunUntil([&] { return caller.queries() >= 3; }, 60)) {
    caller.Type(CallerKeys("courier_empty.keys", handle));
    call.completed = caller.RunUntilClosed(120);
  }
  ::close(s);
  call.transcript = caller.transcript();
  call.negotiation = caller.negotiation();
  return call;
}

TEST(DoorRun, TelnetCallersOverLoopbackEachGetTheirOwnApplication) {
  const char* launcher = "/usr/bin/systemd-socket-activate";
  ASSERT_EQ(::access(launcher, X_OK), 0)
      << launcher << " is missing: install systemd (tools/deps does)";
  testing::TempDir dir;
  fs::create_directory("spool");
  const int port = FreePort();
  std::vector<std::string> args = {launcher, "-l",       "127.0.0.1:" + std::to_string(port),
                                   "-a",     "--inetd",  ZYRAPP_BINARY,
                                   "--door", "--telnet", "--node",
                                   "7",      "--spool",  (dir.path() / "spool").string()};
  args.insert(args.end(), kDoorSettings.begin(), kDoorSettings.end());
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int err = ::open((dir.path() / "log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ::dup2(err, 2);
    const int out = ::open("/dev/null", O_WRONLY);
    ::dup2(out, 1);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(122);
  }
  // The launcher listens once it is up.
  for (int i = 0; i < 100; ++i) {
    const int s = Connect(port);
    if (s >= 0) {
      ::close(s);  // a caller who hangs up at once: a run that ends at once
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  const TelnetCall first = CallAndApply(port, "first caller");
  EXPECT_TRUE(first.completed);
  for (const std::string& offer :
       {std::string("\xff\xfb\x01"), std::string("\xff\xfb\x03"), std::string("\xff\xfb\x00"),
        std::string("\xff\xfd\x1f"), std::string("\xff\xfd\x18")}) {
    EXPECT_NE(first.negotiation.find(offer), std::string::npos);
  }
  std::string bad;
  EXPECT_TRUE(testing::OnlyAnsiBbs(first.transcript, bad)) << bad;

  constexpr int kCallers = 50;
  std::vector<TelnetCall> calls(kCallers);
  std::vector<std::thread> threads;
  for (int i = 0; i < kCallers; ++i) {
    threads.emplace_back([&, i] { calls[i] = CallAndApply(port, "caller " + std::to_string(i)); });
  }
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < kCallers; ++i) EXPECT_TRUE(calls[i].completed) << "caller " << i;

  // Every run has ended once its log line is there: the one who hung up at
  // once, the first caller and the fifty.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  auto log_lines = [&] {
    const std::string log = Read(dir.path() / "log");
    return std::count(log.begin(), log.end(), '\n');
  };
  while (log_lines() < kCallers + 2 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(pid, SIGTERM);
  Wait(pid);

  std::set<std::string> expected;
  expected.insert(ExpectedApplication("courier_empty.app", "first caller"));
  for (int i = 0; i < kCallers; ++i) {
    expected.insert(ExpectedApplication("courier_empty.app", "caller " + std::to_string(i)));
  }
  std::set<std::string> found;
  const auto entries = SpoolEntries(dir.path() / "spool");
  for (const std::string& name : entries) {
    EXPECT_NE(name.find("-n7-caller"), std::string::npos) << name << " (no working folder)";
    found.insert(Read(dir.path() / "spool" / name));
  }
  EXPECT_EQ(entries.size(), static_cast<size_t>(kCallers + 1));
  EXPECT_EQ(found, expected);
}

}  // namespace
}  // namespace zyr

namespace zyr {
namespace {

// A board that hands the door the caller's socket: on the command line
// (a socket without telnet) or in a DOOR32.SYS (telnet on it).
TEST(DoorRun, ASocketFromTheBoardCarriesTheCaller) {
  struct Case {
    const char* name;
    bool telnet;
    std::string terminal_type;
    std::vector<std::string> args;
    bool utf8;  // what the caller gets
  };
  const Case cases[] = {
      {"--raw --socket", false, "", {"--door", "--raw", "--socket", "3", "--node", "2"}, false},
      {"DOOR32.SYS comm type 2", true, "ANSI", {"--door", "door32.sys"}, false},
      {"a terminal type that says UTF-8", true, "XTERM-UTF8", {"--door", "door32.sys"}, true},
      {"--charset=utf8",
       false,
       "",
       {"--door", "--raw", "--socket=3", "--node=2", "--charset=utf8"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    std::ofstream("door32.sys") << "2\n3\n38400\nBoard\n1\nJane Doe\nNight Owl\n20\n45\n1\n2\n";
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    const pid_t pid = StartWithSocket(sv[1], c.args);
    ::close(sv[1]);
    Caller caller(sv[0], c.telnet);
    caller.set_terminal_type(c.terminal_type);
    ASSERT_TRUE(caller.RunUntil([&] { return caller.queries() >= 3; }, 30));
    caller.Type("x");
    // The logo's blocks: one byte each in code page 437, three in UTF-8.
    // (The model terminal reads code page 437, so UTF-8 is found as bytes.)
    ASSERT_TRUE(caller.RunUntil(
        [&] {
          return c.utf8 ? caller.transcript().find("\xe2\x96\x88") != std::string::npos
                        : caller.screen().Shows(".Quit.");
        },
        30));
    EXPECT_EQ(caller.transcript().find("\xe2\x96\x88") != std::string::npos, c.utf8);
    EXPECT_EQ(caller.transcript().find("\x1b[0m\xdb") != std::string::npos ||
                  caller.transcript().find("m\xdb") != std::string::npos,
              !c.utf8);
    caller.Type("\x1b[A\r");  // Up to Quit, Enter
    EXPECT_TRUE(caller.RunUntilClosed(30));
    ::close(sv[0]);
    EXPECT_EQ(Wait(pid), 0);
    EXPECT_EQ(caller.negotiation().empty(), !c.telnet);
    EXPECT_EQ(SpoolEntries("."), (std::vector<std::string>{"door32.sys", "log"}));
    EXPECT_EQ(Read("log"), "zyrapp: node 2, alias \"" + std::string(c.telnet ? "Night Owl" : "") +
                               "\": quit at the menu\n");
  }
}

}  // namespace
}  // namespace zyr

namespace zyr {
namespace {

// A line too slow for the intro: once the answers to the frame queries stop
// coming, at most three frames go unanswered, and a key still shows the
// menu without a backlog of frames before it.
TEST(DoorRun, OnASlowLineFramesAreDroppedNotQueued) {
  testing::TempDir dir;
  const PtyRun run = StartOnPty(dir.path(), {"--door"}, dir.path() / "log");
  Caller caller(run.master, false);
  ASSERT_TRUE(caller.RunUntil([&] { return caller.queries() >= 4; }, 30));
  caller.set_answering(false);
  const int answered = caller.queries();
  for (int i = 0; i < 15; ++i) caller.Pump(100);
  EXPECT_LE(caller.queries() - answered, BackPressure::kMaxInFlight);
  const size_t before_key = caller.transcript().size();
  caller.Type("x");
  EXPECT_TRUE(caller.RunUntil([&] { return caller.screen().Shows(".Quit."); }, 30));
  EXPECT_LE(caller.queries() - answered, BackPressure::kMaxInFlight);
  EXPECT_LT(caller.transcript().size() - before_key, 16'000u) << "only the menu after the key";
  ::close(run.master);
  EXPECT_EQ(Wait(run.pid), kExitHungUp);
}

}  // namespace
}  // namespace zyr

namespace zyr {
namespace {

// What the door refuses before the caller sees anything: one line on
// standard error, status 2, not a byte on the line, no folder made.
TEST(DoorRun, RefusalsAreOneLineAndStatusTwo) {
  struct Case {
    const char* name;
    std::string drop_file;  // written as door32.sys when not empty
    std::vector<std::string> args;
    std::string says;
  };
  const Case cases[] = {
      {"a broken DOOR32.SYS", "7\nx\n", {"--door", "door32.sys"}, "door32.sys"},
      {"a drop file that is not there", "", {"--door", "nowhere/DOOR.SYS"}, "cannot read"},
      {"a spool that is not there", "", {"--door", "--spool", "nowhere"}, "spool folder nowhere"},
      {"an unknown option", "", {"--door", "--colour"}, "--colour"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    if (!c.drop_file.empty()) std::ofstream("door32.sys") << c.drop_file;
    const testing::RunResult r = testing::RunZyrapp(c.args, dir.path(), false, 30);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    const size_t lines = static_cast<size_t>(std::count(r.err.begin(), r.err.end(), '\n'));
    EXPECT_EQ(lines, c.args.back() == "--colour" ? 2u : 1u) << r.err;  // a usage hint follows
    EXPECT_EQ(SpoolEntries(".").size(), c.drop_file.empty() ? 0u : 1u);
  }
}

}  // namespace
}  // namespace zyr

namespace zyr {
namespace {

// A telnet window of 80x23 is told that it is too small; once the caller
// makes it 100x30, the program shows in its middle.
TEST(DoorRun, TheWindowSizeCountsWheneverTheCallerTellsIt) {
  testing::TempDir dir;
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  const pid_t pid = StartWithSocket(sv[1], {"--door", "--socket", "3"});
  ::close(sv[1]);
  Caller caller(sv[0], true, 23, 80);
  ASSERT_TRUE(caller.RunUntil([&] { return caller.screen().Shows("80 columns and 25 rows"); }, 30))
      << caller.screen().Dump();
  caller.Resize(30, 100);
  ASSERT_TRUE(caller.RunUntil([&] { return caller.queries() >= 4; }, 30));
  caller.Type("x");
  ASSERT_TRUE(caller.RunUntil([&] { return caller.screen().Shows(".Quit."); }, 30));
  // The menu's last item stands at row 20, column 4 of the 80x25 screen.
  EXPECT_EQ(caller.screen().Find(".Quit."), std::make_pair(19 + 2, 3 + 10))
      << caller.screen().Dump();
  EXPECT_EQ(caller.screen().scrolls(), 0);
  caller.Type("\x1b[A\r");
  EXPECT_TRUE(caller.RunUntilClosed(30));
  ::close(sv[0]);
  EXPECT_EQ(Wait(pid), 0);
}

}  // namespace
}  // namespace zyr
