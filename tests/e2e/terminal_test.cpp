// The program in a real terminal (a private tmux server): what a person
// sees, and every way out leaving the terminal as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "support/run_binary.h"
#include "support/temp_dir.h"
#include "support/tmux.h"

namespace zyr {
namespace {

using testing::CapturedScreen;
using testing::ReadFile;
using testing::TempDir;
using testing::TmuxServer;
using testing::WaitUntil;

namespace fs = std::filesystem;

constexpr const char* kApp = "zyr1996.app";
constexpr const char* kLogo = "tmp.$$$";
constexpr const char* kPauseLabel = "[pause]";
// A slow intro costs the tests little; keys leave it at once all the same.
constexpr const char* kFps = "--fps=20";

// The VGA's colours as tmux reports them in truecolour.
constexpr const char* kBlack = "48;2;0;0;0";
constexpr const char* kBrown = "48;2;170;85;0";
constexpr const char* kGreen = "38;2;0;170;0";
constexpr const char* kRed = "38;2;170;0;0";
constexpr const char* kLightGrey = "38;2;170;170;170";
constexpr const char* kDarkGrey = "38;2;85;85;85";
constexpr const char* kLightGreen = "38;2;85;255;85";
constexpr const char* kLightRed = "38;2;255;85;85";
constexpr const char* kYellow = "38;2;255;255;85";
constexpr const char* kWhite = "38;2;255;255;255";

// Whether `stty -a` lists a mode as set.
bool HasMode(const std::string& stty, const std::string& mode) {
  std::istringstream words(stty);
  std::string w;
  while (words >> w) {
    if (w == mode) return true;
  }
  return false;
}

// A braille glyph, as the intro is drawn inside tmux.
bool HasBraille(const CapturedScreen& s) {
  const std::string text = s.AllText();
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i + 1]);
    if (static_cast<unsigned char>(text[i]) == 0xE2 && b >= 0xA0 && b <= 0xA3) return true;
  }
  return false;
}

// How the program is started: its arguments, the window, shell lines run
// before it, where its streams go, and a command that runs it.
struct Launch {
  std::string arguments = kFps;
  int columns = 80;
  int rows = 25;
  std::string before;
  std::string after;
  std::string redirect = "2> err.txt";
  std::string runner;
  std::string binary = ZYRAPP_BINARY;

  Launch& Arguments(const std::string& more) {
    arguments += " " + more;
    return *this;
  }
  Launch& Window(int c, int r) {
    columns = c;
    rows = r;
    return *this;
  }
  Launch& Before(const std::string& lines) {
    before = lines;
    return *this;
  }
  // Shell lines run once the program has ended and the terminal's modes
  // are recorded.
  Launch& After(const std::string& lines) {
    after = lines;
    return *this;
  }
  Launch& Redirect(const std::string& r) {
    redirect = r;
    return *this;
  }
  // A runner that drops root's rights also runs a copy of the binary that
  // any user may reach.
  Launch& Runner(const std::string& r) {
    runner = r;
    binary = testing::ZyrappForAnyUser();
    return *this;
  }
};

// The program started in a terminal by a small script that records the
// terminal's modes before and after, the exit status, and the program's
// process id, then keeps the window open.
class TerminalRun {
 public:
  explicit TerminalRun(const Launch& launch = Launch()) {
    // Job control as in an interactive shell: the program has a process
    // group of its own, and a stopped program is brought back with fg
    // once the test asks for it.
    testing::WriteFile(dir_.path() / "run.sh",
                       "set -m\n"
                       "echo $$ > shell.pid\n"
                       "ulimit -c 0\n" +
                           launch.before +
                           "stty -g > before.stty\n"
                           "sh -c 'echo $$ > app.pid; exec \"$0\" \"$@\"' " +
                           launch.runner + " " + launch.binary + " " + launch.arguments + " " +
                           launch.redirect +
                           "\n"
                           "s=$?\n"
                           "while [ $s = 148 ] || [ $s = 147 ]; do\n"
                           "  stty -a > stopped.stty\n"
                           "  while [ ! -e resume ]; do sleep 0.05; done\n"
                           "  rm -f resume stopped.stty\n"
                           "  fg > /dev/null\n"
                           "  s=$?\n"
                           "done\n"
                           "echo $s > status.txt\n"
                           "stty -g > after.stty\n"
                           "stty -a > after-a.stty\n"
                           // A blocking terminal keeps cat waiting (124);
                           // a non-blocking one fails it at once.
                           "timeout 0.3 cat > /dev/null 2>&1; echo $? > blocking.txt\n" +
                           launch.after + "exec sleep 600\n");
    tmux_ = std::make_unique<TmuxServer>("bash run.sh", dir_.path(), launch.columns, launch.rows);
    EXPECT_TRUE(WaitUntil([&] { return !ReadFile(dir_.path() / "app.pid").empty(); }));
    pid_ = std::stoi(ReadFile(dir_.path() / "app.pid"));
  }

  TmuxServer& tmux() { return *tmux_; }
  const fs::path& dir() const { return dir_.path(); }
  pid_t pid() const { return pid_; }
  CapturedScreen Screen() { return tmux_->Capture(); }

  bool ScreenShows(const std::string& text) {
    return WaitUntil([&] { return Screen().AllText().find(text) != std::string::npos; });
  }
  bool InAlternateScreen() {
    return WaitUntil([&] { return tmux_->Format("alternate_on") == "1"; });
  }
  // Stars drawn: the program reads keys from now on.
  bool InIntro() {
    return InAlternateScreen() && WaitUntil([&] { return HasBraille(Screen()); });
  }
  // The logo under the menu, the highlight on Courier.
  bool AtMenu() {
    return WaitUntil([&] {
      const CapturedScreen s = Screen();
      return s.Text(20).find(".Quit.") != std::string::npos &&
             s.Text(22).find("Z y r a t h o n") == 0;
    });
  }
  bool LeaveIntro() {
    if (!InIntro()) return false;
    tmux_->Keys("x");
    return AtMenu();
  }
  // Courier chosen; the handle asked for.
  bool AtFirstQuestion() {
    if (!LeaveIntro()) return false;
    tmux_->Keys("Enter");
    return ScreenShows("Handle: ");
  }
  // Every answer left empty, up to the pause label of the closing screen.
  bool AtPause() {
    if (!AtFirstQuestion()) return false;
    EnterTimes(52);
    return ScreenShows(kPauseLabel);
  }
  void EnterTimes(int n) {
    std::string keys;
    for (int i = 0; i < n; ++i) keys += " Enter";
    tmux_->Keys(keys);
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
    EXPECT_TRUE(WaitUntil([&] { return !ReadFile(dir_.path() / "blocking.txt").empty(); })) << what;
    EXPECT_EQ(ReadFile(dir_.path() / "blocking.txt"), "124\n") << what << ": left non-blocking";
  }
  std::string Err() { return ReadFile(dir_.path() / "err.txt"); }
  bool Exists(const char* name) const { return fs::exists(fs::symlink_status(dir_.path() / name)); }

  // The shell that keeps the window open ends with the test, even one that
  // ignores hang-ups and so would outlive its tmux server.
  ~TerminalRun() {
    const std::string shell = ReadFile(dir_.path() / "shell.pid");
    if (!shell.empty()) ::kill(std::stoi(shell), SIGKILL);
  }

 private:
  TempDir dir_;
  std::unique_ptr<TmuxServer> tmux_;
  pid_t pid_ = 0;
};

// A cell of the screen as it should show: its glyph and colours.
struct Shown {
  int row, column;
  const char* glyph;
  const char* fg;
  const char* bg = kBlack;
};

void ExpectCells(const CapturedScreen& s, std::initializer_list<Shown> cells,
                 const std::string& what) {
  for (const Shown& c : cells) {
    const auto cell = s.at(c.row, c.column);
    const std::string where =
        what + " at " + std::to_string(c.row) + "," + std::to_string(c.column);
    EXPECT_EQ(cell.glyph, c.glyph) << where;
    EXPECT_EQ(cell.fg, c.fg) << where;
    EXPECT_EQ(cell.bg, c.bg) << where;
  }
}

long CpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string field;
  long ticks = 0;
  for (int i = 1; i <= 15 && stat >> field; ++i) {
    if (i >= 14) ticks += std::stol(field);
  }
  return ticks;
}

// The CRLF lines of a file.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(text.substr(at, end - at));
  }
  EXPECT_EQ(at, text.size()) << "every line ends with CR LF";
  return lines;
}

// A whole run as a person makes it: the intro, the logo and the menu in
// their colours, a role, typed, corrected and pasted answers, the closing
// screen, and the application file.
TEST(Terminal, AWholeRunAsAPersonMakesIt) {
  TerminalRun run(Launch().Arguments("--colors=truecolor --date=07-04-1996"));
  ASSERT_TRUE(run.InIntro()) << run.Screen().AllText();
  EXPECT_EQ(run.tmux().Format("cursor_flag"), "0") << "no cursor over the intro";

  run.tmux().Keys("x");
  ASSERT_TRUE(run.AtMenu()) << run.Screen().AllText();
  CapturedScreen s = run.Screen();
  ExpectCells(s,
              {
                  // The logo: a shaded block of the sword, the name below.
                  {10, 80, "▒", kYellow, kBrown},
                  {22, 1, "Z", kDarkGrey},
                  {22, 7, "a", kLightGrey},
                  {22, 13, "o", kWhite},
                  // Courier highlighted: its first four cells in the
                  // highlight's colours, the rest dark grey.
                  {8, 4, ".", kWhite},
                  {8, 5, "C", kLightGreen},
                  {8, 6, "o", kGreen},
                  {8, 7, "u", kDarkGrey},
                  {8, 12, ".", kDarkGrey},
                  // Inet Courier in its fire colours.
                  {10, 5, "I", kWhite},
                  {10, 6, "n", kYellow},
                  {10, 7, "e", kLightRed},
                  {10, 8, "t", kRed},
              },
              "the first menu");
  EXPECT_EQ(s.Text(8).substr(3, 9), ".Courier.");
  EXPECT_EQ(s.Text(22).substr(0, 15), "Z y r a t h o n");
  // The console's cursor stands behind the highlighted row.
  EXPECT_EQ(run.tmux().Format("cursor_flag"), "1");
  EXPECT_EQ(run.tmux().Format("cursor_y") + "," + run.tmux().Format("cursor_x"), "7,20");

  // Waiting for a key costs no CPU time.
  const long before = CpuTicks(run.pid());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_LE(CpuTicks(run.pid()) - before, 2);

  run.tmux().Keys("Down");
  ASSERT_TRUE(WaitUntil([&] { return run.Screen().at(10, 5).fg == kLightGreen; }));
  ExpectCells(run.Screen(),
              {{10, 4, ".", kWhite},
               {10, 5, "I", kLightGreen},
               {10, 6, "n", kGreen},
               {10, 7, "e", kDarkGrey},
               {8, 4, ".", kDarkGrey},
               {8, 5, "C", kWhite},
               {8, 6, "o", kYellow}},
              "the highlight moved down");

  run.tmux().Keys("Down Enter");  // Distro Site
  ASSERT_TRUE(run.ScreenShows("Handle: ")) << run.Screen().AllText();
  s = run.Screen();
  EXPECT_NE(s.Text(2).find("::: ZYR APP GEN Coded By: Kelmor.ZYR :::"), std::string::npos);
  EXPECT_EQ(s.Text(5).substr(0, 24), "Current Date: 07-04-1996");

  run.tmux().Type("Kelmor");
  ASSERT_TRUE(run.ScreenShows("Handle: Kelmor"));
  EXPECT_EQ(run.Screen().at(7, 9).fg, kDarkGrey) << "answers in dark grey";
  run.tmux().Keys("Enter");
  run.tmux().Type("Vell Orrx");
  run.tmux().Keys("BSpace");
  run.tmux().Type("in");
  ASSERT_TRUE(run.ScreenShows("Vell Orrin")) << run.Screen().AllText();
  run.tmux().Keys("Enter");
  // A line pasted with its line end: typed keys, the line end an Enter. The
  // Ctrl+C inside it is part of the text, not a key (typed, it would end
  // the run), so it shows that the paste came bracketed.
  run.tmux().Run("set-buffer -b answer " + testing::Quote("(555) 123-\x03"
                                                          "4567\n"));
  run.tmux().Run("paste-buffer -p -d -b answer -t main");
  ASSERT_TRUE(run.ScreenShows("(555) 123-4567")) << run.Screen().AllText();
  ASSERT_TRUE(run.ScreenShows("If Any: ")) << "the paste's line end went on";

  run.EnterTimes(49);
  ASSERT_TRUE(run.ScreenShows(kPauseLabel)) << run.Screen().AllText();
  s = run.Screen();
  EXPECT_NE(s.AllText().find("The  file zyr1996.app has been created in the current dir!!!"),
            std::string::npos)
      << s.AllText();
  EXPECT_FALSE(run.Exists(kLogo)) << "deleted before the pause";
  int row = 1;
  while (row <= 25 && s.Text(row).find(kPauseLabel) == std::string::npos) ++row;
  const int column = static_cast<int>(s.Text(row).find(kPauseLabel)) + 1;
  EXPECT_EQ(column, 36) << "centred, as the closing screen centres";
  ExpectCells(s,
              {{row, column, "[", kDarkGrey},
               {row, column + 1, "p", kGreen},
               {row, column + 2, "a", kLightGreen},
               {row, column + 3, "u", kWhite},
               {row, column + 6, "]", kDarkGrey}},
              "the pause label");

  run.tmux().Keys("y");
  EXPECT_EQ(run.Status(), 0);
  run.ExpectSane("a finished run");
  // The closing screen stays on the normal screen, in its colours.
  s = run.Screen();
  row = 1;
  while (row <= 25 && s.Text(row).find("The  file") == std::string::npos) ++row;
  ASSERT_LE(row, 25) << s.AllText();
  const int file = static_cast<int>(s.Text(row).find("file")) + 1;
  ExpectCells(s, {{row, file, "f", kLightGrey}, {row, file + 1, "i", kDarkGrey}},
              "the closing line left on the normal screen");
  EXPECT_EQ(s.Text(row + 1).rfind("zyrapp: wrote ", 0), 0u)
      << "the file line follows the closing screen\n"
      << s.AllText();
  EXPECT_NE(s.Text(row + 1).find(kApp + std::string(" (CP437: iconv -f CP437 shows it)")),
            std::string::npos)
      << "the file named once, on one row of 80\n"
      << s.AllText();

  const std::vector<std::string> lines = Lines(ReadFile(run.dir() / kApp));
  ASSERT_EQ(lines.size(), 82u);
  EXPECT_EQ(lines[0],
            "::::::::::::::::::::::: Z Y R  A P P L I C A T I O N :::::::::::::::::::::::::");
  EXPECT_EQ(lines[1], "Current Date: 07-04-1996");
  EXPECT_EQ(lines[3], "Handle: Kelmor");
  EXPECT_EQ(lines[4], "Real First & Last Name: Vell Orrin");
  EXPECT_EQ(lines[5], "Phone# AC/Voice/Data: (555) 123-4567");
  EXPECT_EQ(lines[6], "What Is Your INET Address, If Any: ");
  EXPECT_EQ(lines[19], "What Are You Applying For: Distro Site");
  EXPECT_EQ(lines[81], "");
}

TEST(Terminal, ColoursFollowTheChosenMode) {
  struct Row {
    const char* option;
    const char* white;        // the highlight's first dot
    const char* light_green;  // and the C after it
    const char* black;
  };
  for (const Row r :
       {Row{"--colors=16", "97", "92", "40"}, Row{"--colors=256", "38;5;231", "38;5;83", "48;5;16"},
        Row{"", "38;5;231", "38;5;83", "48;5;16"}}) {  // tmux says 256 colours
    TerminalRun run(Launch().Arguments(r.option));
    ASSERT_TRUE(run.LeaveIntro()) << r.option;
    const CapturedScreen s = run.Screen();
    EXPECT_EQ(s.at(8, 4).fg, r.white) << r.option;
    EXPECT_EQ(s.at(8, 5).fg, r.light_green) << r.option;
    EXPECT_EQ(s.at(8, 5).bg, r.black) << r.option;
    run.tmux().Keys("C-c");
    EXPECT_EQ(run.Status(), 130) << r.option;
  }
}

// Every way out of the run, each followed by the terminal as it was.
enum class Stage { kIntro, kMenu, kQuestionnaire, kPause };

// What a way out leaves in the folder.
enum class Files { kNothing, kApplication, kUnchecked };

struct WayOut {
  const char* name;
  Stage stage;
  const char* keys;  // send-keys names, or nothing
  int signal;        // sent to the program, or 0
  int status;
  Files files;
  // What the program leaves on the normal screen: a text of its last
  // screen, or nothing at all.
  const char* left;
};

// Texts of the program's screens, none of which may stay after an
// interrupt or a signal.
constexpr const char* kScreenTexts[] = {"Z y r a t h o n", ".Quit.", "Handle:", kPauseLabel,
                                        "has been created"};

void PrintTo(const WayOut& w, std::ostream* os) { *os << w.name; }

class TerminalWayOut : public ::testing::TestWithParam<WayOut> {};

TEST_P(TerminalWayOut, RestoresTheTerminal) {
  const WayOut& w = GetParam();
  TerminalRun run;
  bool reached = false;
  switch (w.stage) {
    case Stage::kIntro:
      reached = run.InIntro();
      break;
    case Stage::kMenu:
      reached = run.LeaveIntro();
      break;
    case Stage::kQuestionnaire:
      reached = run.AtFirstQuestion();
      run.tmux().Type("Kelm");
      reached = reached && run.ScreenShows("Handle: Kelm");
      break;
    case Stage::kPause:
      reached = run.AtPause();
      break;
  }
  ASSERT_TRUE(reached) << run.Screen().AllText();
  if (w.keys) run.tmux().Keys(w.keys);
  if (w.signal) ::kill(run.pid(), w.signal);
  EXPECT_EQ(run.Status(), w.status);
  run.ExpectSane(w.name);
  if (w.files != Files::kUnchecked) {
    EXPECT_FALSE(run.Exists(kLogo));
    EXPECT_EQ(run.Exists(kApp), w.files == Files::kApplication);
  }
  if (w.status != 0) {
    EXPECT_EQ(run.Err().find("error"), std::string::npos) << "no error report: " << run.Err();
  }
  const std::string normal = run.Screen().AllText();
  if (w.left) {
    EXPECT_NE(normal.find(w.left), std::string::npos) << w.name << ":\n" << normal;
  } else {
    for (const char* text : kScreenTexts) {
      EXPECT_EQ(normal.find(text), std::string::npos) << w.name << ": " << text << "\n" << normal;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, TerminalWayOut,
    ::testing::Values(
        WayOut{"TheEndOfTheRun", Stage::kPause, "y", 0, 0, Files::kApplication,
               "The  file zyr1996.app has been created in the current dir!!!"},
        WayOut{"EscAtTheMenu", Stage::kMenu, "Escape", 0, 0, Files::kNothing, "Z y r a t h o n"},
        WayOut{"EnterOnQuit", Stage::kMenu, "Up Enter", 0, 0, Files::kNothing, ".Quit."},
        WayOut{"CtrlCInTheIntro", Stage::kIntro, "C-c", 0, 130, Files::kNothing, nullptr},
        WayOut{"CtrlCAtTheMenu", Stage::kMenu, "C-c", 0, 130, Files::kNothing, nullptr},
        WayOut{"CtrlCInTheQuestionnaire", Stage::kQuestionnaire, "C-c", 0, 130, Files::kNothing,
               nullptr},
        WayOut{"SigintInTheIntro", Stage::kIntro, nullptr, SIGINT, 130, Files::kNothing, nullptr},
        WayOut{"SigintInTheQuestionnaire", Stage::kQuestionnaire, nullptr, SIGINT, 130,
               Files::kNothing, nullptr},
        WayOut{"SigtermInTheIntro", Stage::kIntro, nullptr, SIGTERM, 143, Files::kNothing, nullptr},
        WayOut{"SigtermAtTheMenu", Stage::kMenu, nullptr, SIGTERM, 143, Files::kNothing, nullptr},
        WayOut{"SighupInTheQuestionnaire", Stage::kQuestionnaire, nullptr, SIGHUP, 129,
               Files::kNothing, nullptr},
        WayOut{"SigquitAtTheMenu", Stage::kMenu, nullptr, SIGQUIT, 131, Files::kNothing, nullptr},
        // Every other signal whose default would end the process ends the
        // run as SIGTERM does, with 128 and its number.
        WayOut{"Sigusr1AtTheMenu", Stage::kMenu, nullptr, SIGUSR1, 128 + SIGUSR1, Files::kNothing,
               nullptr},
        WayOut{"Sigusr2InTheIntro", Stage::kIntro, nullptr, SIGUSR2, 128 + SIGUSR2, Files::kNothing,
               nullptr},
        WayOut{"SigalrmInTheQuestionnaire", Stage::kQuestionnaire, nullptr, SIGALRM, 128 + SIGALRM,
               Files::kNothing, nullptr},
        WayOut{"SigxcpuAtTheMenu", Stage::kMenu, nullptr, SIGXCPU, 128 + SIGXCPU, Files::kNothing,
               nullptr},
        WayOut{"SigvtalrmAtTheMenu", Stage::kMenu, nullptr, SIGVTALRM, 128 + SIGVTALRM,
               Files::kNothing, nullptr},
        WayOut{"SigprofInTheIntro", Stage::kIntro, nullptr, SIGPROF, 128 + SIGPROF, Files::kNothing,
               nullptr},
        WayOut{"SigpwrAtTheMenu", Stage::kMenu, nullptr, SIGPWR, 128 + SIGPWR, Files::kNothing,
               nullptr},
        WayOut{"SigstkfltAtTheMenu", Stage::kMenu, nullptr, SIGSTKFLT, 128 + SIGSTKFLT,
               Files::kNothing, nullptr},
        WayOut{"SigioAtThePause", Stage::kPause, nullptr, SIGIO, 128 + SIGIO, Files::kApplication,
               nullptr},
        WayOut{"SigrtminAtTheMenu", Stage::kMenu, nullptr, SIGRTMIN, 128 + SIGRTMIN,
               Files::kNothing, nullptr},
        WayOut{"SigrtmaxInTheQuestionnaire", Stage::kQuestionnaire, nullptr, SIGRTMAX,
               128 + SIGRTMAX, Files::kNothing, nullptr},
        // A crash restores the terminal, then ends as the signal would.
        WayOut{"SigsegvAtTheMenu", Stage::kMenu, nullptr, SIGSEGV, 128 + SIGSEGV, Files::kUnchecked,
               nullptr},
        WayOut{"SigabrtInTheIntro", Stage::kIntro, nullptr, SIGABRT, 128 + SIGABRT,
               Files::kUnchecked, nullptr},
        WayOut{"SigbusInTheQuestionnaire", Stage::kQuestionnaire, nullptr, SIGBUS, 128 + SIGBUS,
               Files::kUnchecked, nullptr},
        WayOut{"SigfpeAtThePause", Stage::kPause, nullptr, SIGFPE, 128 + SIGFPE, Files::kUnchecked,
               nullptr},
        WayOut{"SigtrapAtTheMenu", Stage::kMenu, nullptr, SIGTRAP, 128 + SIGTRAP, Files::kUnchecked,
               nullptr},
        WayOut{"SigsysInTheIntro", Stage::kIntro, nullptr, SIGSYS, 128 + SIGSYS, Files::kUnchecked,
               nullptr}),
    [](const ::testing::TestParamInfo<WayOut>& way) { return std::string(way.param.name); });

// A folder the program may not use: the error report, on the normal screen
// once the alternate one is gone, and status 255.
TEST(Terminal, AFailureShowsTheErrorReportOnTheNormalScreen) {
  struct Case {
    const char* what;
    Launch launch;
    const char* report;
    bool logo_left;  // a tmp.$$$ is there afterwards (the one that was before)
  };
  const Case cases[] = {
      {"a link named like the logo file",
       Launch().Before("ln -s elsewhere 'tmp.$$$'\n").Redirect(""),
       "Path/File access error in module ZIRODU   at address ", true},
      // The logo file is larger than the limit: the write fails, and the
      // report says so instead of the process being killed; the part that
      // was written goes.
      {"a file-size limit", Launch().Before("ulimit -f 1\n").Redirect(""),
       "Disk full in module ZIRODU   at address ", false},
      // Root may write anywhere: the program runs as nobody.
      {"a read-only folder",
       Launch()
           .Before("chmod 555 .\n")
           .Redirect("")
           .Runner("setpriv --reuid=65534 --regid=65534 --clear-groups"),
       "Permission denied in module ZIRODU   at address ", false},
  };
  for (const Case& c : cases) {
    TerminalRun run(c.launch);
    ASSERT_TRUE(run.InIntro()) << c.what;
    run.tmux().Keys("x");  // the logo file is wanted next
    EXPECT_EQ(run.Status(), 255) << c.what;
    EXPECT_TRUE(run.ScreenShows(c.report)) << c.what << "\n" << run.Screen().AllText();
    run.ExpectSane(c.what);
    EXPECT_FALSE(run.Exists(kApp)) << c.what;
    EXPECT_EQ(run.Exists(kLogo), c.logo_left) << c.what;
  }
}

TEST(Terminal, SuspendLeavesAndContinueRepaints) {
  // Ctrl+Z in the program's raw mode is a key, and suspends all the same.
  for (const char* how : {"SIGTSTP", "Ctrl+Z"}) {
    TerminalRun run;
    ASSERT_TRUE(run.LeaveIntro()) << how;
    run.tmux().Keys("Down");
    ASSERT_TRUE(WaitUntil([&] { return run.Screen().at(10, 4).fg == "38;5;231"; })) << how;
    if (std::string(how) == "SIGTSTP") {
      ::kill(run.pid(), SIGTSTP);
    } else {
      run.tmux().Keys("C-z");
    }
    // Stopped, with the shell's terminal back as it was.
    const auto stopped = run.dir() / "stopped.stty";
    ASSERT_TRUE(WaitUntil([&] { return !ReadFile(stopped).empty(); })) << how;
    const std::string modes = ReadFile(stopped);
    EXPECT_TRUE(HasMode(modes, "icanon")) << how << ": " << modes;
    EXPECT_TRUE(HasMode(modes, "echo")) << how << ": " << modes;
    EXPECT_EQ(run.tmux().Format("alternate_on"), "0") << how;
    EXPECT_EQ(run.tmux().Format("cursor_flag"), "1") << how;

    testing::WriteFile(run.dir() / "resume", "");  // the shell's fg
    EXPECT_TRUE(run.InAlternateScreen()) << how;
    ASSERT_TRUE(run.AtMenu()) << how << ": everything drawn again\n" << run.Screen().AllText();
    const CapturedScreen s = run.Screen();
    EXPECT_EQ(s.at(10, 4).fg, "38;5;231") << how << ": with the highlight where it was";
    EXPECT_EQ(s.at(10, 5).fg, "38;5;83") << how;
    const std::string tty = run.tmux().Format("pane_tty");
    EXPECT_TRUE(HasMode(testing::Shell("stty -a < " + tty), "-icanon")) << how;
    run.tmux().Keys("Down");  // the menu still takes keys
    EXPECT_TRUE(WaitUntil([&] { return run.Screen().at(12, 5).fg == "38;5;83"; })) << how;
    run.tmux().Keys("Escape");
    EXPECT_EQ(run.Status(), 0) << how;
    run.ExpectSane(std::string("after a suspend by ") + how);
  }
}

// SIGSTOP stops the program where no handler sees it; once continued
// (the shell's fg), it takes the terminal again and draws everything, and
// at the end gives the terminal back blocking, as it was. (The modes are
// not checked: this script's shell keeps those of the stopped job as its
// own and sets them again when the job ends.)
TEST(Terminal, ContinuedAfterSigstopTheTerminalComesBackBlocking) {
  TerminalRun run;
  ASSERT_TRUE(run.LeaveIntro());
  ::kill(run.pid(), SIGSTOP);
  ASSERT_TRUE(WaitUntil([&] { return !ReadFile(run.dir() / "stopped.stty").empty(); }));
  testing::WriteFile(run.dir() / "resume", "");
  // The menu never left the screen, and what is typed before the program
  // has taken the terminal again is dropped: Esc until it ends.
  EXPECT_TRUE(WaitUntil([&] {
    run.tmux().Keys("Escape");
    return run.Exists("status.txt");
  }));
  EXPECT_EQ(run.Status(), 0);
  EXPECT_TRUE(WaitUntil([&] { return !ReadFile(run.dir() / "blocking.txt").empty(); }));
  EXPECT_EQ(ReadFile(run.dir() / "blocking.txt"), "124\n") << "left non-blocking";
  EXPECT_EQ(run.tmux().Format("alternate_on"), "0");
}

// A large paste that runs past the end of the program: its answers fill
// the questionnaire, a key in it ends the pause, and the shell commands
// after that key are read and dropped, not run by the shell.
TEST(Terminal, APasteThatOutlastsTheRunNeverReachesTheShell) {
  TerminalRun run(
      Launch().After("timeout --foreground -s KILL 2 bash --norc -i; echo > shell-done\n"));
  ASSERT_TRUE(run.AtFirstQuestion()) << run.Screen().AllText();
  std::string paste;
  for (int i = 0; i < 52; ++i) paste += "x\n";
  paste += "y";
  while (paste.size() < 200'000) paste += "\necho spilled >> spilled.txt";
  paste += "\n";
  testing::WriteFile(run.dir() / "paste.txt", paste);
  run.tmux().Run("load-buffer -b spill " + testing::Quote((run.dir() / "paste.txt").string()));
  run.tmux().Run("paste-buffer -p -d -b spill -t main");
  EXPECT_EQ(run.Status(10), 0) << run.Screen().AllText();
  run.ExpectSane("after a paste");
  EXPECT_TRUE(run.Exists(kApp));
  EXPECT_TRUE(WaitUntil([&] { return run.Exists("shell-done"); }, 10));
  EXPECT_FALSE(run.Exists("spilled.txt")) << "the shell ran what was pasted";
}

// SIGPIPE and SIGXFSZ would end the process in the middle of a write; they
// are ignored, so that the write fails and the program reports it.
TEST(Terminal, SigpipeAndSigxfszAreIgnored) {
  TerminalRun run;
  ASSERT_TRUE(run.LeaveIntro());
  ::kill(run.pid(), SIGPIPE);
  ::kill(run.pid(), SIGXFSZ);
  run.tmux().Keys("Down");
  EXPECT_TRUE(WaitUntil([&] { return run.Screen().at(10, 5).fg == "38;5;83"; })) << "still running";
  run.tmux().Keys("Escape");
  EXPECT_EQ(run.Status(), 0);
  run.ExpectSane("after SIGPIPE and SIGXFSZ");
}

TEST(Terminal, SmallTerminalShowsANoticeWhileTheRunGoesOn) {
  TerminalRun run(Launch().Window(70, 20));
  EXPECT_TRUE(run.ScreenShows("needs a terminal of 80 columns and 25 rows"))
      << run.Screen().AllText();
  EXPECT_TRUE(run.ScreenShows("This one has 70 columns and 20 rows."));
  run.tmux().Keys("x");  // the intro ends behind the notice
  run.tmux().Run("resize-window -t main -x 100 -y 30");
  // The 80x25 screen stands in the middle of a larger terminal.
  ASSERT_TRUE(run.ScreenShows(".Courier.")) << run.Screen().AllText();
  const CapturedScreen s = run.Screen();
  EXPECT_EQ(s.Text(8 + 2).substr(3 + 10, 9), ".Courier.") << s.AllText();
  EXPECT_EQ(s.Text(22 + 2).substr(10, 15), "Z y r a t h o n") << s.AllText();
  run.tmux().Run("resize-window -t main -x 60 -y 25");
  EXPECT_TRUE(run.ScreenShows("This one has 60 columns and 25 rows."));
  run.tmux().Keys("Escape");
  EXPECT_EQ(run.Status(), 0);
  run.ExpectSane("after resizing");
}

TEST(Terminal, LostInputEndsWithTheErrorReport) {
  // Standard input from a second terminal that then goes away; the screen
  // stays, so the report shows on its normal screen.
  TempDir other_dir;
  TmuxServer other("exec sleep 600", other_dir.path());
  const std::string tty = other.Format("pane_tty");
  TerminalRun run(Launch().Redirect("< " + tty));  // the report goes to the screen
  ASSERT_TRUE(run.InIntro());
  other.Keys("x");
  ASSERT_TRUE(run.AtMenu());
  other.Run("kill-server");
  EXPECT_EQ(run.Status(2), 255) << "within a second or so";
  const std::string report = "Device I/O error in module ZIRODU   at address 0004:0010";
  EXPECT_TRUE(run.ScreenShows(report)) << "on the normal screen";
  EXPECT_FALSE(fs::exists(run.dir() / "tmp.$$$")) << "the logo file this run wrote is removed";
  EXPECT_EQ(run.tmux().Format("alternate_on"), "0");
  EXPECT_EQ(run.tmux().Format("cursor_flag"), "1");
}

TEST(Terminal, ClosedTerminalEndsWithTheErrorReport) {
  // The window closes under a program that ignores hangups (nohup).
  TerminalRun run(Launch().Before("trap '' HUP\n"));
  ASSERT_TRUE(run.LeaveIntro());
  run.tmux().Run("kill-server");
  EXPECT_EQ(run.Status(2), 255) << "within a second or so";
  EXPECT_NE(run.Err().find("Device I/O error in module ZIRODU"), std::string::npos) << run.Err();
  EXPECT_FALSE(fs::exists(run.dir() / "tmp.$$$")) << "the logo file this run wrote is removed";
}

// The program on a terminal of our own (a pseudo-terminal), to answer its
// queries or not: a terminal at the far end of a slow line answers late.
class OwnTerminal {
 public:
  // `nonblocking`: the terminal as another program may leave it, its
  // writes failing with EAGAIN while it has no room.
  explicit OwnTerminal(const std::vector<std::string>& args, bool nonblocking = false) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (nonblocking)
        ::fcntl(STDOUT_FILENO, F_SETFL, ::fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
      ::setenv("TERM", "xterm-256color", 1);
      std::vector<char*> argv{const_cast<char*>(ZYRAPP_BINARY)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(ZYRAPP_BINARY, argv.data());
      ::_exit(127);
    }
  }
  ~OwnTerminal() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }
  // Reads what the program writes until `done` holds for what came, or
  // `seconds` pass.
  std::string ReadUntil(const std::function<bool(const std::string&)>& done, double seconds) {
    std::string got;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done(got)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            until - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) break;
      pollfd fd{master_, POLLIN, 0};
      if (::poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(master_, buffer, sizeof(buffer));
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }
  std::string ReadFor(double seconds) {
    return ReadUntil([](const std::string&) { return false; }, seconds);
  }
  void Send(const std::string& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  pid_t pid() const { return pid_; }
  // Bytes the program has written that nobody has read yet, as far as the
  // terminal's read buffer (4 KB) holds them.
  int Unread() const {
    int n = 0;
    ::ioctl(master_, FIONREAD, &n);
    return n;
  }
  // The exit status once the program ends within `seconds`, reading
  // nothing meanwhile; -1 when it does not.
  int WaitWithoutReading(double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
  }
  // The exit status, or -1 when the program has not ended within 5 s.
  int Wait() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      // Its output kept flowing; once the terminal is closed, a pause.
      if (ReadFor(0.02).empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

  const std::filesystem::path& dir() const { return dir_.path(); }

 private:
  testing::TempDir dir_;  // made, and made current, before the program starts
  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
};

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Each intro frame asks the terminal to answer once it has drawn it; with
// three queries unanswered (the start-up one and two frames) no more frames
// are sent, so a slow line never holds a backlog that would keep the logo
// waiting after a key. A terminal that answered is waited for however slow
// its line; one that never answers is not.
TEST(Terminal, IntroFramesWaitForASlowTerminal) {
  TempDir dir;
  const std::string query = "\x1b[c", answer = "\x1b[?62;22c";
  OwnTerminal term({"--fps=50", "--graphics=braille", "--colors=16"});
  auto queries = [&](size_t n) {
    return [&query, n](const std::string& got) { return Count(got, query) >= n; };
  };
  EXPECT_EQ(Count(term.ReadUntil(queries(3), 5), query), 3u);
  EXPECT_EQ(term.ReadFor(0.3), "") << "nothing more while three queries wait";

  term.Send(answer);
  EXPECT_EQ(Count(term.ReadUntil(queries(1), 2), query), 1u) << "one drawn, one more sent";
  // An answer more than a second late is a slow line, not a terminal that
  // does not answer: the frames still wait.
  EXPECT_EQ(term.ReadFor(1.5), "");

  term.Send("x");
  const auto key = std::chrono::steady_clock::now();
  const std::string logo = term.ReadUntil(
      [](const std::string& got) { return got.find("Z y r") != std::string::npos; }, 2);
  EXPECT_NE(logo.find("Z y r"), std::string::npos);
  EXPECT_LT(std::chrono::steady_clock::now() - key, std::chrono::seconds(1));
  term.Send("\x1b");
  EXPECT_EQ(term.Wait(), 0);

  // Never answered: after a second, frames go on without asking.
  OwnTerminal mute({"--fps=50", "--graphics=braille", "--colors=16"});
  EXPECT_EQ(Count(mute.ReadUntil(queries(3), 5), query), 3u);
  const std::string later =
      mute.ReadUntil([](const std::string& got) { return got.size() > 20000; }, 4);
  EXPECT_GT(later.size(), 20000u);
  EXPECT_EQ(Count(later, query), 0u);
  mute.Send("x");
  mute.ReadUntil([](const std::string& got) { return got.find("Z y r") != std::string::npos; }, 2);
  mute.Send("\x1b");
  EXPECT_EQ(mute.Wait(), 0);
}

// Answered at once, as a terminal nearby answers, the intro runs at its
// frame rate: one frame, and one query, each twentieth of a second.
TEST(Terminal, TheIntroKeepsItsFrameRate) {
  TempDir dir;
  const std::string query = "\x1b[c";
  OwnTerminal term({"--fps=20", "--graphics=braille", "--colors=16"});
  term.ReadUntil([&](const std::string& got) { return Count(got, query) > 0; }, 5);
  term.Send("\x1b[?62c");
  size_t answered = 0;
  const std::string second = term.ReadUntil(
      [&](const std::string& got) {
        for (; answered < Count(got, query); ++answered) term.Send("\x1b[?62c");
        return false;
      },
      1.0);
  // 20 in the second; fewer only on a machine too busy to keep up.
  EXPECT_LE(Count(second, query), 21u);
  EXPECT_GE(Count(second, query), 12u);
  term.Send("\x03");
  EXPECT_EQ(term.Wait(), 130);
}

// A terminal that takes nothing more (its reader stalled), blocking or left
// non-blocking by another program: the program waits for room without
// using the CPU, and a signal that ends the run still ends it within a
// second.
TEST(Terminal, AStalledTerminalCostsNoCpuAndSignalsStillAct) {
  struct Case {
    const char* what;
    bool nonblocking;
    int signal;
  };
  for (const Case c :
       {Case{"blocking, SIGTERM", false, SIGTERM}, Case{"non-blocking, SIGHUP", true, SIGHUP},
        Case{"blocking, SIGINT", false, SIGINT}}) {
    OwnTerminal term({"--fps=50", "--graphics=braille", "--colors=truecolor"}, c.nonblocking);
    // Every frame answered as a terminal nearby answers, but nothing read:
    // at 50 frames of some 3 KB a second, the terminal's buffers (some
    // 70 KB) are full well within the 1.5 s.
    for (int i = 0; i < 60; ++i) {
      term.Send("\x1b[?62c\x1b[?62c\x1b[?62c");
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_EQ(term.Unread(), 4095) << c.what << ": as much as the terminal holds";
    const long before = CpuTicks(term.pid());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_LE(CpuTicks(term.pid()) - before, 5) << c.what << ": waits, does not spin";
    ::kill(term.pid(), c.signal);
    EXPECT_EQ(term.WaitWithoutReading(1.0), 128 + c.signal) << c.what;
  }
}

// A signal while the start waits for the terminal's answers (one that
// never answers keeps it waiting longest) ends the run as that signal, with
// the terminal given back, not as a terminal that went away.
TEST(Terminal, ASignalDuringTheStartUpQueriesEndsTheRunAsThatSignal) {
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    OwnTerminal term({});
    const std::string start = term.ReadUntil(
        [](const std::string& got) { return got.find("\x1b[c") != std::string::npos; }, 5);
    ASSERT_NE(start.find("\x1b[c"), std::string::npos) << "the start-up asks the terminal";
    ::kill(term.pid(), signal);
    EXPECT_EQ(term.Wait(), 128 + signal) << strsignal(signal);
  }
}

// The cursor is the PC's blinking underline while the program runs, and
// the terminal's own shape again on every way out.
TEST(Terminal, TheCursorIsTheBlinkingUnderlineUntilTheEnd) {
  const std::string underline = "\x1b[3 q", own = "\x1b[0 q";
  struct Case {
    const char* what;
    const char* key;
    int signal;
    int status;
  };
  for (const Case c :
       {Case{"Esc at the menu", "\x1b", 0, 0}, Case{"SIGTERM", nullptr, SIGTERM, 143},
        Case{"a crash", nullptr, SIGSEGV, 128 + SIGSEGV},
        Case{"an abort", nullptr, SIGABRT, 128 + SIGABRT}}) {
    OwnTerminal term({"--graphics=braille", "--colors=16"});
    const std::string start = term.ReadUntil(
        [&](const std::string& got) { return got.find(underline) != std::string::npos; }, 5);
    EXPECT_NE(start.find(underline), std::string::npos) << c.what;
    term.Send("x");
    term.ReadUntil([](const std::string& got) { return got.find("Z y r") != std::string::npos; },
                   5);
    if (c.key) term.Send(c.key);
    if (c.signal) ::kill(term.pid(), c.signal);
    const std::string end = term.ReadUntil(
        [&](const std::string& got) { return got.find(own) != std::string::npos; }, 5);
    EXPECT_NE(end.find(own), std::string::npos) << c.what;
    EXPECT_EQ(term.Wait(), c.status) << c.what;
    // However the run ended, the logo file it wrote is gone.
    EXPECT_FALSE(std::filesystem::exists(term.dir() / "tmp.$$$")) << c.what;
  }
}

}  // namespace
}  // namespace zyr

namespace zyr {
namespace {

// An 80x24 terminal (the default window of many) shows the 80x25 screen
// through a view of 24 rows that follows the cursor, and the run is the
// run of any other size.
TEST(Terminal, An80x24TerminalShowsTheScreenThroughAView) {
  TerminalRun run(Launch().Window(80, 24).Arguments("--date=07-04-1996"));
  ASSERT_TRUE(run.AtPause()) << run.Screen().AllText();
  EXPECT_FALSE(run.ScreenShows("needs a terminal"));
  run.tmux().Keys("y");
  EXPECT_EQ(run.Status(), 0);
  EXPECT_EQ(ReadFile(run.dir() / kApp),
            ReadFile(fs::path(ZYR_SOURCE_DIR) / "tests/e2e/expected/courier_empty.app"));
}

}  // namespace
}  // namespace zyr

namespace zyr {
namespace {

// The viewer asks the terminal for its mouse wheel, pages three rows a
// notch, and turns the mouse off again however the view ends; the
// program's own run never asks for it.
TEST(Terminal, TheViewerPagesWithTheWheelAndTurnsTheMouseOff) {
  const std::string mouse_on = "\x1b[?1000h\x1b[?1006h", mouse_off = "\x1b[?1006l\x1b[?1000l";
  TempDir art;
  std::string piece;
  // Rows that differ in every column, so that a row scrolled in is
  // written whole.
  const auto row = [](int n) {
    return std::string(8, static_cast<char>('A' + n % 26)) +
           std::string(8, static_cast<char>('a' + n / 26));
  };
  for (int n = 1; n <= 60; ++n) piece += row(n) + "\r\n";
  const std::string file = (art.path() / "tall.ans").string();
  std::ofstream(file, std::ios::binary) << piece;
  for (const int signal : {0, SIGTERM}) {
    OwnTerminal term({"--view", file});
    const std::string start = term.ReadUntil(
        [&](const std::string& got) { return got.find(row(20)) != std::string::npos; }, 5);
    EXPECT_NE(start.find(mouse_on), std::string::npos) << signal;
    EXPECT_EQ(start.find(row(27)), std::string::npos) << signal;
    term.Send("\x1b[<0;5;5M\x1b[<0;5;5m");  // a click is no key
    term.Send("\x1b[<65;5;5M");
    const std::string paged = term.ReadUntil(
        [&](const std::string& got) { return got.find(row(27)) != std::string::npos; }, 5);
    EXPECT_NE(paged.find(row(27)), std::string::npos) << signal;
    if (signal) {
      ::kill(term.pid(), signal);
    } else {
      term.Send("q");
    }
    const std::string end = term.ReadUntil(
        [&](const std::string& got) { return got.find(mouse_off) != std::string::npos; }, 5);
    EXPECT_NE(end.find(mouse_off), std::string::npos) << signal;
    EXPECT_EQ(term.Wait(), signal ? 128 + signal : 0) << signal;
  }
  OwnTerminal run({"--colors=16"});
  const std::string menu = run.ReadUntil([](const std::string&) { return false; }, 1.5);
  EXPECT_FALSE(menu.empty());
  EXPECT_EQ(menu.find("\x1b[?1000"), std::string::npos);
}

}  // namespace
}  // namespace zyr
