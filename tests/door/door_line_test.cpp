// The door as a telnet service over loopback under systemd-socket-activate,
// with callers at its edges: those who hang up at the closing screen, flood
// the line before the start, have no ANSI, press Esc and a key together,
// or answer everything at once; and a board whose handle is no socket.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "caller.h"
#include "door_support.h"
#include "hosts/text/caller_policy.h"
#include "hosts/text/text_host.h"
#include "machine/cp437.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace zyr {
namespace {

namespace fs = std::filesystem;
using testing::Caller;
using testing::CallerKeys;
using testing::FreePort;
using testing::Read;
using Clock = std::chrono::steady_clock;

std::string ExpectedApplication(const std::string& handle) {
  return testing::ExpectedApplication("courier_empty.app", handle);
}

// The door behind systemd-socket-activate on a loopback port, one run a
// connection, its log in `log`, its applications in `spool`.
class Service {
 public:
  explicit Service(std::vector<std::string> door_args) : port_(FreePort()) {
    fs::create_directory("spool");
    std::vector<std::string> args = {
        kLauncher,     "-l",      "127.0.0.1:" + std::to_string(port_),    "-a",     "--inetd",
        ZYRAPP_BINARY, "--spool", (fs::current_path() / "spool").string(), "--date", "07-04-1996",
        "--seed",      "1"};
    args.insert(args.end(), door_args.begin(), door_args.end());
    log_ = fs::current_path() / "log";
    pid_ = ::fork();
    if (pid_ == 0) {
      const int err = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      ::dup2(err, 2);
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(122);
    }
  }
  ~Service() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }

  // A connection, once the launcher listens; -1 if it never does.
  int Connect() const {
    for (int i = 0; i < 200; ++i) {
      const int s = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<uint16_t>(port_));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return s;
      ::close(s);
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return -1;
  }

  // The run's process (the launcher's child), while it runs.
  pid_t Door() const {
    for (const auto& e : fs::directory_iterator("/proc")) {
      std::ifstream stat(e.path() / "stat");
      std::string pid, name, state;
      pid_t parent = 0;
      if (stat >> pid >> name >> state >> parent && parent == pid_) return std::stoi(pid);
    }
    return -1;
  }

  // The door's lines of the log (the launcher writes its own there too)
  // once there are `lines` of them, or after 30 s.
  std::string Log(size_t lines = 1) const {
    const auto until = Clock::now() + std::chrono::seconds(30);
    for (;;) {
      std::istringstream all(Read(log_));
      std::string log, line;
      size_t count = 0;
      while (std::getline(all, line)) {
        if (line.rfind("zyrapp: ", 0) != 0) continue;
        log += line + "\n";
        ++count;
      }
      if (count >= lines || Clock::now() >= until) return log;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

 private:
  static constexpr const char* kLauncher = "/usr/bin/systemd-socket-activate";
  int port_;
  pid_t pid_ = -1;
  fs::path log_;
};

// The most a hostile caller may make the door hold: 16 MB, or under the
// address sanitizer (whose shadow and quarantine hold several times what
// the program does) 64 MB, still far below what keeping the bytes took.
#ifdef __SANITIZE_ADDRESS__
constexpr long kPeakLimitKb = 64 * 1024;
#else
constexpr long kPeakLimitKb = 16 * 1024;
#endif

// Peak resident memory of a running process, in kB.
long PeakKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

bool ShowsIntro(const Caller& caller) {
  return caller.transcript().find('\xdf') != std::string::npos ||
         caller.transcript().find('\xdc') != std::string::npos;
}

// The closing screen says the file "has been created": a caller who hangs
// up there, or leaves the line idle, still has the application sent.
TEST(DoorLine, AnApplicationCompleteAtTheClosingScreenIsKeptHoweverTheCallEnds) {
  for (const bool hang_up : {true, false}) {
    SCOPED_TRACE(hang_up ? "hang up" : "idle");
    testing::TempDir dir;
    Service service(hang_up ? std::vector<std::string>{"--door", "--telnet"}
                            : std::vector<std::string>{"--door", "--telnet", "--idle", "2"});
    const int s = service.Connect();
    ASSERT_GE(s, 0);
    Caller caller(s, true);
    ASSERT_TRUE(caller.RunUntil([&] { return ShowsIntro(caller); }, 30));
    std::string keys = CallerKeys("courier_empty.keys", "at the pause");
    keys.pop_back();  // the key the pause label waits for
    caller.Type(keys);
    ASSERT_TRUE(caller.RunUntil([&] { return caller.screen().Shows("[pause]"); }, 60))
        << caller.screen().Dump();
    if (hang_up) {
      ::close(s);
    } else {
      EXPECT_TRUE(caller.RunUntilClosed(30));
      EXPECT_NE(caller.transcript().find(kIdleLine), std::string::npos);
      ::close(s);
    }
    const std::string log = service.Log();
    const auto apps = testing::SpoolEntries("spool");
    ASSERT_EQ(apps.size(), 1u) << log;
    EXPECT_EQ(Read(fs::path("spool") / apps[0]), ExpectedApplication("at the pause"));
    EXPECT_EQ(log, "zyrapp: node 1, alias \"\": application " + apps[0] + " (then " +
                       (hang_up ? "hung up" : "idle too long") + ")\n");
  }
}

// Four MiB typed at once while the door still asks what the terminal is:
// a few keys are kept, the rest dropped or left waiting in the line, and
// the caller is then served.
TEST(DoorLine, AFloodBeforeTheStartIsBoundedAndTheCallerThenServed) {
  testing::TempDir dir;
  Service service({"--door", "--telnet"});
  const int s = service.Connect();
  ASSERT_GE(s, 0);
  // The caller says who it is, then only reads: its answers would queue
  // behind the flood, as any real client's would.
  Caller caller(s, true);
  caller.set_answering(false);
  std::thread flood([s] {
    const std::string chunk(64 * 1024, 'a');
    for (int i = 0; i < 64; ++i) {
      if (::send(s, chunk.data(), chunk.size(), MSG_NOSIGNAL) <= 0) return;
    }
  });
  // Reads (and so lets the flood through) until the menu shows: the
  // flood's first key ends the intro.
  const bool menu = caller.RunUntil([&] { return caller.screen().Shows(".Quit."); }, 60);
  if (!menu) {
    ::shutdown(s, SHUT_RDWR);
    flood.join();
  }
  ASSERT_TRUE(menu) << caller.screen().Dump();
  const pid_t door = service.Door();
  ASSERT_GT(door, 0);
  EXPECT_LT(PeakKb(door), kPeakLimitKb);
  // The flood is still in the line, the end of the connection behind it:
  // the caller's line drops (a reset), and the door is gone at once.
  const linger drop{1, 0};
  ::setsockopt(s, SOL_SOCKET, SO_LINGER, &drop, sizeof drop);
  ::shutdown(s, SHUT_RDWR);  // the flood's send ends
  flood.join();
  ::close(s);
  EXPECT_EQ(service.Log(), "zyrapp: node 1, alias \"\": hung up\n");
}

// A terminal type and a subnegotiation past every bound:
// neither is kept, neither is typed.
TEST(DoorLine, OversizedNegotiationIsDroppedWhole) {
  testing::TempDir dir;
  Service service({"--door", "--telnet"});
  const int s = service.Connect();
  ASSERT_GE(s, 0);
  Caller caller(s, true);
  caller.set_terminal_type(std::string(20 * 1024, 'T'));
  // An unknown option's subnegotiation of letters that would be keys.
  std::string sub = {'\xff', '\xfa', '\x42'};
  sub += std::string(20 * 1024, 'q');
  sub += {'\xff', '\xf0'};
  ASSERT_EQ(::send(s, sub.data(), sub.size(), MSG_NOSIGNAL), static_cast<ssize_t>(sub.size()));
  ASSERT_TRUE(caller.RunUntil([&] { return ShowsIntro(caller); }, 30));
  caller.Type("x");
  ASSERT_TRUE(caller.RunUntil([&] { return caller.screen().Shows(".Quit."); }, 30));
  const pid_t door = service.Door();
  ASSERT_GT(door, 0);
  EXPECT_LT(PeakKb(door), kPeakLimitKb);
  caller.Type("\x1b[A\r");
  EXPECT_TRUE(caller.RunUntilClosed(30));
  ::close(s);
  EXPECT_EQ(service.Log(), "zyrapp: node 1, alias \"\": quit at the menu\n");
}

// The board says the caller has no ANSI: the caller's terminal is asked
// once; without an answer it gets one plain line, with one it gets ANSI.
TEST(DoorLine, ACallerWithoutAnsiIsToldInPlainText) {
  for (const bool answers : {false, true}) {
    SCOPED_TRACE(answers ? "answers the question" : "no answer");
    testing::TempDir dir;
    std::ofstream("door32.sys") << "0\n0\n38400\nBoard\n1\nJane Doe\nNight Owl\n20\n45\n0\n2\n";
    Service service({"--door", (dir.path() / "door32.sys").string()});
    const int s = service.Connect();
    ASSERT_GE(s, 0);
    Caller caller(s, false);
    caller.set_answering(answers);
    if (!answers) {
      EXPECT_TRUE(caller.RunUntilClosed(30));
      const std::string& t = caller.transcript();
      // The one question, blanked over, then the line.
      EXPECT_EQ(t, std::string("\x1b[6n\r      \r") + kNoAnsiLine + "\r\n");
      EXPECT_EQ(std::count(t.begin(), t.end(), '\x1b'), 1);
      ::close(s);
      EXPECT_EQ(
          service.Log(),
          "zyrapp: node 2, alias \"Night Owl\": no ANSI terminal: told the caller and ended\n");
    } else {
      ASSERT_TRUE(caller.RunUntil([&] { return ShowsIntro(caller); }, 30));
      caller.Type("x");
      ASSERT_TRUE(caller.RunUntil([&] { return caller.screen().Shows(".Quit."); }, 30));
      caller.Type("\x1b[A\r");
      EXPECT_TRUE(caller.RunUntilClosed(30));
      ::close(s);
      EXPECT_EQ(service.Log(), "zyrapp: node 2, alias \"Night Owl\": quit at the menu\n");
    }
  }
}

// A BBS terminal has no Meta prefix: Esc and a key in one packet are Esc
// (which clears the answer) and that key. Ctrl+C is the caller's.
TEST(DoorLine, EscThenAKeyInOnePacketAreBothKeys) {
  testing::TempDir dir;
  Service service({"--door", "--telnet"});
  const int s = service.Connect();
  ASSERT_GE(s, 0);
  Caller caller(s, true);
  ASSERT_TRUE(caller.RunUntil([&] { return ShowsIntro(caller); }, 30));
  caller.Type(CallerKeys("courier_empty.keys", "wrong\x1bright"));
  EXPECT_TRUE(caller.RunUntilClosed(60));
  ::close(s);
  const std::string log = service.Log();
  const auto apps = testing::SpoolEntries("spool");
  ASSERT_EQ(apps.size(), 1u) << log;
  EXPECT_EQ(Read(fs::path("spool") / apps[0]), ExpectedApplication("right"));

  const int again = service.Connect();
  ASSERT_GE(again, 0);
  Caller second(again, true);
  ASSERT_TRUE(second.RunUntil([&] { return ShowsIntro(second); }, 30));
  second.Type("\x03");
  EXPECT_TRUE(second.RunUntilClosed(30));
  ::close(again);
  const std::string both = service.Log(2);
  EXPECT_EQ(both.substr(both.find('\n') + 1),
            "zyrapp: node 1, alias \"\": the caller pressed Ctrl+C\n");
}

// Whatever the client answers, or leaves unanswered, the first screen
// comes at once rather than after the door's wait for answers.
TEST(DoorLine, TheFirstScreenDoesNotWaitForAnswers) {
  for (const bool answering : {true, false}) {
    SCOPED_TRACE(answering ? "answers everything at once" : "answers nothing");
    testing::TempDir dir;
    Service service({"--door", "--telnet"});
    const int s = service.Connect();
    ASSERT_GE(s, 0);
    const auto connected = Clock::now();
    Caller caller(s, true);
    caller.set_answering(answering);
    ASSERT_TRUE(caller.RunUntil([&] { return ShowsIntro(caller); }, 30));
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - connected).count();
    // The waits for answers were 1 and 1.5 s; bench/door_start.py measures
    // the time itself.
    EXPECT_LT(ms, 500);
    ::close(s);
    service.Log();
  }
}

// A caller's window of 80x24 shows the 80x25 screen through a view of 24
// rows that follows the cursor: rows 2-25 at the end, where the cursor is
// on row 25, as the local program leaves them, and never a scroll.
TEST(DoorLine, An80x24CallerFinishesThroughAView) {
  testing::TempDir dir;
  Service service({"--door", "--telnet"});
  const int s = service.Connect();
  ASSERT_GE(s, 0);
  Caller caller(s, true, 24, 80);
  ASSERT_TRUE(caller.RunUntil([&] { return ShowsIntro(caller); }, 30));
  caller.Type(CallerKeys("courier_empty.keys", "short window"));
  EXPECT_TRUE(caller.RunUntilClosed(60));
  ::close(s);
  const std::string log = service.Log();
  const auto apps = testing::SpoolEntries("spool");
  ASSERT_EQ(apps.size(), 1u) << log;
  EXPECT_EQ(Read(fs::path("spool") / apps[0]), ExpectedApplication("short window"));
  std::istringstream final_snapshot(
      Read(fs::path(ZYR_SOURCE_DIR) / "tests/e2e/expected/final.txt"));
  std::string line;
  while (std::getline(final_snapshot, line) && line != "glyphs") {
  }
  std::getline(final_snapshot, line);  // row 1, above the view
  for (int r = 0; r < 24 && std::getline(final_snapshot, line); ++r) {
    std::string shown;
    for (const char c : caller.screen().Row(r)) {
      AppendUtf8(shown, Cp437ToUnicode(static_cast<uint8_t>(c)));
    }
    EXPECT_EQ("|" + shown + "|", line) << "row " << r + 2;
  }
  EXPECT_EQ(caller.screen().scrolls(), 0);
}

// A door killed mid-run (SIGKILL: nothing of its own runs) leaves its
// working folder; the next door to start removes it.
TEST(DoorLine, TheFolderOfAKilledDoorIsRemovedByTheNext) {
  testing::TempDir dir;
  Service service({"--door", "--telnet"});
  const int s = service.Connect();
  ASSERT_GE(s, 0);
  Caller caller(s, true);
  ASSERT_TRUE(caller.RunUntil([&] { return ShowsIntro(caller); }, 30));
  caller.Type("x\rHalf an answ");
  ASSERT_TRUE(caller.RunUntil([&] { return caller.screen().Shows("Half an answ"); }, 30));
  const pid_t door = service.Door();
  ASSERT_GT(door, 0);
  ::kill(door, SIGKILL);
  EXPECT_TRUE(caller.RunUntilClosed(30));
  ::close(s);
  auto folders = [] {
    int n = 0;
    for (const auto& e : fs::directory_iterator("spool")) {
      n += e.path().filename().string().rfind(".zyrapp-run-", 0) == 0;
    }
    return n;
  };
  EXPECT_EQ(folders(), 1) << "the killed door's folder";

  const int again = service.Connect();
  ASSERT_GE(again, 0);
  Caller next(again, true);
  ASSERT_TRUE(next.RunUntil([&] { return ShowsIntro(next); }, 30));
  EXPECT_EQ(folders(), 1) << "only the new door's own";
  next.Type("x\x1b[A\r");
  EXPECT_TRUE(next.RunUntilClosed(30));
  ::close(again);
  EXPECT_EQ(service.Log(), "zyrapp: node 1, alias \"\": quit at the menu\n");
  EXPECT_EQ(folders(), 0);
  EXPECT_TRUE(testing::SpoolEntries("spool").empty());
}

// NULs, the filler of many lines, are no keys: they neither end the intro
// nor keep the caller from the idle limit.
TEST(DoorLine, NulsAreNoKeysToTheIdleLimit) {
  testing::TempDir dir;
  Service service({"--door", "--telnet", "--idle", "2"});
  const int s = service.Connect();
  ASSERT_GE(s, 0);
  Caller caller(s, true);
  ASSERT_TRUE(caller.RunUntil([&] { return ShowsIntro(caller); }, 30));
  for (int i = 0; i < 40 && !caller.closed(); ++i) {
    caller.Type(std::string(1, '\0'));
    caller.Pump(250);
  }
  EXPECT_TRUE(caller.RunUntilClosed(5));
  ::close(s);
  EXPECT_NE(caller.transcript().find(kIdleLine), std::string::npos);
  EXPECT_FALSE(caller.screen().Shows(".Quit.")) << "a NUL ended the intro";
  EXPECT_EQ(service.Log(), "zyrapp: node 1, alias \"\": idle too long\n");
}

// A DOOR32.SYS whose comm handle is open but no socket (here the board's
// log on descriptor 2) is refused before a byte goes anywhere.
TEST(DoorLine, AHandleThatIsNoSocketIsRefused) {
  testing::TempDir dir;
  std::ofstream("door32.sys") << "2\n2\n38400\nBoard\n1\nJane Doe\nNight Owl\n20\n45\n1\n2\n";
  const testing::RunResult r = testing::RunZyrapp({"--door", "door32.sys"}, dir.path(), false, 30);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.err.find("descriptor 2) is not an open socket"), std::string::npos) << r.err;
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(".")) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"door32.sys"});
}

}  // namespace
}  // namespace zyr
