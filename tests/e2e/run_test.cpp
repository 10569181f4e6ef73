// Whole runs of the binary through the scripted host: the menu, every role,
// the answer rules, the application file, the closing screen, the quit
// sequence, Ctrl+C and the failures of a folder or file we may not write.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "machine/cp437.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace zyr {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::RunResult;
using testing::RunZyrapp;
using testing::TempDir;
using testing::WriteFile;

const fs::path kHere = fs::path(ZYR_SOURCE_DIR) / "tests" / "e2e";
constexpr const char* kApp = "zyr1996.app";
constexpr const char* kLogo = "tmp.$$$";

std::string Script(const std::string& name) {
  return ReadFile(kHere / "scripts" / (name + ".keys"));
}

// Runs a key script in the current folder with the date and seed fixed.
// The script lies in the folder and anyone may read it, so that a run as
// an unprivileged user can too. A logo file is left there first, so that
// its removal shows.
RunResult RunScript(const std::string& script, bool unprivileged = false, bool snapshots = true) {
  WriteFile("keys", script);
  fs::permissions("keys", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
  if (!fs::exists(kLogo)) WriteFile(kLogo, "logo");
  std::vector<std::string> args = {"--script", "keys", "--date", "07-04-1996", "--seed", "1"};
  if (snapshots) {
    args.push_back("--snapshots");
    args.push_back("snaps");
  }
  return RunZyrapp(args, fs::current_path(), unprivileged);
}

std::string Snapshot(const std::string& name) {
  return ReadFile(fs::path("snaps") / (name + ".txt"));
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Compares `actual` with a committed expected file, naming the first line
// that differs. With ZYR_UPDATE_EXPECTED set, the file is written instead.
void ExpectFile(const std::string& actual, const std::string& expected_name) {
  const fs::path path = kHere / "expected" / expected_name;
  if (std::getenv("ZYR_UPDATE_EXPECTED") != nullptr) {
    WriteFile(path, actual);
    return;
  }
  ASSERT_TRUE(fs::exists(path)) << path;
  const std::string expected = ReadFile(path);
  if (actual == expected) return;
  const auto a = SplitLines(actual), e = SplitLines(expected);
  for (size_t i = 0; i < std::max(a.size(), e.size()); ++i) {
    const std::string al = i < a.size() ? a[i] : "(none)", el = i < e.size() ? e[i] : "(none)";
    if (al != el) {
      ADD_FAILURE() << expected_name << " line " << i + 1 << "\n  actual:   " << al
                    << "\n  expected: " << el;
      return;
    }
  }
  ADD_FAILURE() << expected_name << ": the bytes differ (line ends or the last line end)";
}

// The cells of a snapshot in rows `first_row` to `last_row` and columns
// `first_column` to `last_column` from each of its three grids.
std::string Cells(const std::string& snapshot, int first_row, int last_row, int first_column,
                  int last_column) {
  const auto lines = SplitLines(snapshot);
  std::string out;
  for (const char* grid : {"glyphs", "foreground", "background"}) {
    size_t at = 0;
    while (at < lines.size() && lines[at] != grid) ++at;
    if (at == lines.size()) return "no " + std::string(grid) + " grid";
    out += std::string(grid) + "\n";
    for (int r = first_row; r <= last_row; ++r) {
      const std::string& line = lines[at + static_cast<size_t>(r)];
      // Glyphs are UTF-8: count characters, not bytes; skip the leading bar.
      std::string row;
      int column = 0;
      for (size_t i = 0; i < line.size();) {
        const size_t len = Utf8SequenceLength(static_cast<uint8_t>(line[i]));
        if (column >= first_column && column <= last_column) row += line.substr(i, len);
        ++column;
        i += len;
      }
      out += row + "\n";
    }
  }
  return out;
}

// The menu's own cells (rows 8-20, columns 1-21): the logo lies elsewhere.
std::string MenuCells(const std::string& snapshot) { return Cells(snapshot, 8, 20, 1, 21); }

bool HasLine(const std::string& snapshot, const std::string& line) {
  return snapshot.find("\n" + line + "\n") != std::string::npos;
}

// Files in the current folder other than the script, the snapshots and the
// application: a temporary file left behind shows here.
std::vector<std::string> StrayFiles() {
  std::vector<std::string> stray;
  for (const auto& entry : fs::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (name != "keys" && name != "snaps" && name != kApp) stray.push_back(name);
  }
  return stray;
}

struct RoleRun {
  const char* script;
  const char* app;
};

TEST(WholeRun, EveryRoleWritesItsApplicationFile) {
  const RoleRun runs[] = {
      {"courier_empty", "courier_empty.app"},   {"inet_courier_rules", "inet_courier_rules.app"},
      {"distro_editing", "distro_editing.app"}, {"programer_empty", "programer_empty.app"},
      {"ansi_empty", "ansi_empty.app"},         {"other", "other.app"},
  };
  for (const RoleRun& run : runs) {
    SCOPED_TRACE(run.script);
    TempDir dir;
    const RunResult r = RunScript(Script(run.script));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ExpectFile(ReadFile(kApp), run.app);
    EXPECT_EQ(StrayFiles(), std::vector<std::string>{}) << "the logo file is deleted";
    const std::string final_snap = Snapshot("final");
    EXPECT_TRUE(HasLine(final_snap, "cursor 25 1")) << final_snap;
  }
}

TEST(WholeRun, AllEmptyCourierIs1824BytesAndItsScreens) {
  TempDir dir;
  const RunResult r = RunScript(Script("courier_empty"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(kApp).size(), 1824u);
  // The menu: Up on the first row highlights Quit, Down on Quit Courier.
  const std::string quit = Snapshot("menu_quit"), courier = Snapshot("menu_courier");
  ExpectFile(MenuCells(quit), "menu_quit.txt");
  // The highlight's colour 8 stays in the blank cells of the Quit row: only
  // the item's own characters are drawn again.
  ExpectFile(MenuCells(courier), "menu_courier_again.txt");
  EXPECT_TRUE(HasLine(quit, "cursor 20 21")) << quit;
  EXPECT_TRUE(HasLine(courier, "cursor 8 21")) << courier;
  EXPECT_TRUE(HasLine(courier, "colours 8 0")) << courier;
  // The questionnaire starts from a cleared screen; its closing lines stand
  // centred below the last question, the pause label below them; the key
  // at the label is not echoed and the label's row is blanked.
  ExpectFile(Snapshot("header"), "header.txt");
  ExpectFile(Snapshot("pause"), "pause.txt");
  ExpectFile(Snapshot("final"), "final.txt");
}

TEST(WholeRun, AnswerRulesOnTheScreen) {
  TempDir dir;
  const RunResult r = RunScript(Script("inet_courier_rules"));
  ASSERT_EQ(r.status, 0) << r.err;
  ExpectFile(MenuCells(Snapshot("menu_inet")), "menu_inet.txt");
  ExpectFile(Snapshot("redo"), "redo.txt");
  const std::string long_snap = Snapshot("long");
  ExpectFile(long_snap, "long.txt");
  EXPECT_TRUE(HasLine(long_snap, "bells 1")) << "the 256th key rings the bell";
}

TEST(WholeRun, MenuIgnoresOtherKeysAndAltF1F9MoveLikeUpDown) {
  TempDir dir;
  const RunResult r = RunScript(Script("distro_editing"));
  ASSERT_EQ(r.status, 0) << r.err;
  ExpectFile(MenuCells(Snapshot("menu_ignored")), "menu_first.txt");
  ExpectFile(MenuCells(Snapshot("menu_alt")), "menu_distro.txt");
  EXPECT_TRUE(HasLine(Snapshot("menu_ignored"), "bells 0"));
}

TEST(WholeRun, OtherAsksItsDefinitionOnTheQuestionsLine) {
  TempDir dir;
  const RunResult r = RunScript(Script("other"));
  ASSERT_EQ(r.status, 0) << r.err;
  ExpectFile(Snapshot("other"), "other.txt");
}

TEST(QuitSequence, EscAndEnterOnQuitLeaveTheMenuAndWriteNothing) {
  const std::pair<const char*, const char*> runs[] = {{"quit_esc", "menu_inet.txt"},
                                                      {"quit_enter", "menu_quit.txt"}};
  for (const auto& [script, menu] : runs) {
    SCOPED_TRACE(script);
    TempDir dir;
    const RunResult r = RunScript(Script(script));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "") << "no application, so no line about it";
    EXPECT_FALSE(fs::exists(kApp));
    EXPECT_FALSE(fs::exists(kLogo));
    const std::string final_snap = Snapshot("final");
    // The menu as it was when the key came, a cursor at the bottom left.
    ExpectFile(MenuCells(final_snap), menu);
    EXPECT_TRUE(HasLine(final_snap, "cursor 25 1")) << final_snap;
    EXPECT_TRUE(HasLine(final_snap, "colours 15 0")) << final_snap;
  }
}

TEST(ApplicationFile, ASecondRunReplacesTheFirstAlsoWhenShorter) {
  TempDir dir;
  ASSERT_EQ(RunScript(Script("inet_courier_rules")).status, 0);
  ASSERT_GT(ReadFile(kApp).size(), 1824u);
  const RunResult r = RunScript(Script("courier_empty"));
  ASSERT_EQ(r.status, 0);
  // One line on standard output says where it is and how to read it.
  const std::string path = (fs::current_path() / kApp).string();
  EXPECT_EQ(r.out, "zyrapp: wrote " + path + " (CP437: iconv -f CP437 shows it)\n");
  ExpectFile(ReadFile(kApp), "courier_empty.app");
  EXPECT_EQ(StrayFiles(), std::vector<std::string>{});
}

TEST(ApplicationFile, ASymbolicLinkIsReplacedAndItsTargetKept) {
  TempDir dir;
  WriteFile("target", "keep");
  fs::create_symlink("target", kApp);
  ASSERT_EQ(RunScript(Script("courier_empty")).status, 0);
  EXPECT_FALSE(fs::is_symlink(kApp));
  ExpectFile(ReadFile(kApp), "courier_empty.app");
  EXPECT_EQ(ReadFile("target"), "keep");
}

// A writable application in a folder that keeps us from replacing it (no
// write access, or sticky and the file another user's): it is emptied and
// rewritten in place, and the run succeeds.
TEST(ApplicationFile, AWritableFileIsRewrittenWhereTheFolderForbidsAReplace) {
  for (const mode_t folder : {0555, 01777}) {
    SCOPED_TRACE(folder == 0555 ? "read-only folder" : "sticky folder");
    TempDir dir;
    WriteFile(kApp, "earlier application\r\n");
    WriteFile(kLogo, "logo");
    ASSERT_EQ(::chmod(kApp, 0666), 0);  // root's, and anyone may write it
    ASSERT_EQ(::chmod(kLogo, 0666), 0);
    WriteFile("keys", Script("courier_empty"));
    ASSERT_EQ(::chmod("keys", 0644), 0);
    ASSERT_EQ(::chmod(".", folder), 0);
    struct stat before {};
    ASSERT_EQ(::stat(kApp, &before), 0);
    const RunResult r = RunZyrapp({"--script", "keys", "--date", "07-04-1996", "--seed", "1"},
                                  fs::current_path(), /*unprivileged=*/true);
    EXPECT_EQ(r.status, 0) << r.err;
    ExpectFile(ReadFile(kApp), "courier_empty.app");
    struct stat after {};
    ASSERT_EQ(::stat(kApp, &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, rewritten";
    EXPECT_EQ(after.st_uid, 0u);
  }
}

// XDG_STATE_HOME for the runs of one test: a folder of the test's own that
// only the unprivileged user may write.
class StateHome {
 public:
  explicit StateHome(const fs::path& path) : path_(path) {
    const char* before = std::getenv("XDG_STATE_HOME");
    if (before != nullptr) before_ = before;
    fs::create_directory(path_);
    EXPECT_EQ(::chown(path_.c_str(), 65534, 65534), 0);
    fs::permissions(path_, fs::perms::owner_all);
    ::setenv("XDG_STATE_HOME", path_.c_str(), 1);
  }
  ~StateHome() {
    if (before_) {
      ::setenv("XDG_STATE_HOME", before_->c_str(), 1);
    } else {
      ::unsetenv("XDG_STATE_HOME");
    }
  }
  fs::path Kept(const std::string& name) const { return path_ / "zyrapp" / name; }

 private:
  fs::path path_;
  std::optional<std::string> before_;
};

// A folder or an application file the user may not write: the error report
// and status 255, the earlier application as it was, and the answers kept
// in the user's own state folder, which the line after the report names.
TEST(ApplicationFile, NotWritableGivesTheErrorReportAndKeepsTheAnswersElsewhere) {
  struct Case {
    const char* what;
    fs::perms folder;
    bool logo_stays;  // the folder keeps us from removing the logo file
  };
  const fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  const Case cases[] = {
      {"read-only folder", fs::perms::all & ~write, true},
      {"read-only file", fs::perms::all, false},
      {"sticky folder, another user's file", fs::perms::all | fs::perms::sticky_bit, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const StateHome state(dir.path() / "state");
    WriteFile(kApp, "earlier application\r\n");
    // A logo file anyone may write, so that the logo screen gets through
    // and the run fails at the application file itself.
    WriteFile(kLogo, "logo");
    fs::permissions(kLogo, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::group_write | fs::perms::others_read |
                               fs::perms::others_write);
    // root's, and only root may write it
    fs::permissions(kApp, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    WriteFile("keys", Script("courier_empty"));
    fs::permissions("keys", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(".", c.folder);
    const RunResult r = RunZyrapp({"--script", "keys", "--date", "07-04-1996", "--seed", "1"},
                                  fs::current_path(), /*unprivileged=*/true);
    EXPECT_EQ(r.status, 255) << r.err;
    // The report as it was, then one line of ours that says what to do and
    // where the answers are.
    EXPECT_EQ(r.err,
              "\nPermission denied in module ZIRODU   at address 0002:01C0\n"
              "zyrapp: cannot write zyr1996.app in " +
                  fs::current_path().string() +
                  " (permission denied): make it writable or remove it, or run zyrapp in "
                  "another folder; your application is kept in " +
                  state.Kept(kApp).string() + "\n");
    ExpectFile(ReadFile(state.Kept(kApp)), "courier_empty.app");
    EXPECT_EQ(ReadFile(kApp), "earlier application\r\n");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(".")) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    // No temporary file is left; the logo file this run wrote is removed
    // where the folder lets us.
    const std::vector<std::string> expected =
        c.logo_stays ? std::vector<std::string>{"keys", "state", kLogo, kApp}
                     : std::vector<std::string>{"keys", "state", kApp};
    EXPECT_EQ(names, expected);
  }
}

// A FIFO (or a folder) where the program's own files go would hold the run
// for good; the run ends at once with the error report instead, or with one
// line for a snapshot, and leaves the FIFO where it was.
TEST(OwnFiles, AFifoOrAFolderOfTheNameEndsTheRunAtOnce) {
  struct Case {
    const char* name;
    bool fifo;
    int status;
    const char* line;  // the start of the last line on standard error
  };
  const Case cases[] = {
      {kLogo, true, 255, "zyrapp: cannot write tmp.$$$ in "},
      {kApp, true, 255, "zyrapp: cannot write zyr1996.app in "},
      {kApp, false, 255, "zyrapp: cannot write zyr1996.app in "},
      {"snaps/final.txt", true, 2, "zyrapp: cannot write snapshot snaps/final.txt: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ASSERT_EQ(::chmod(".", 0777), 0);
    fs::create_directory("snaps");
    ASSERT_EQ(::chmod("snaps", 0777), 0);
    if (c.fifo) {
      ASSERT_EQ(::mkfifo(c.name, 0666), 0);
    } else {
      fs::create_directory(c.name);
    }
    WriteFile("keys", Script("courier_empty"));
    ASSERT_EQ(::chmod("keys", 0644), 0);
    const RunResult r = RunZyrapp(
        {"--script", "keys", "--date", "07-04-1996", "--seed", "1", "--snapshots", "snaps"},
        fs::current_path(), /*unprivileged=*/true, /*timeout_s=*/20);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 255) {
      EXPECT_NE(r.err.find("\nPath/File access error in module ZIRODU   at address 0002:01C0\n"),
                std::string::npos)
          << r.err;
    }
    const size_t last = r.err.rfind('\n', r.err.size() - 2);
    const std::string last_line = r.err.substr(last == std::string::npos ? 0 : last + 1);
    EXPECT_EQ(last_line.rfind(c.line, 0), 0u) << r.err;
    EXPECT_NE(last_line.find(c.fifo ? "not a regular file" : "it is a folder"), std::string::npos)
        << last_line;
    EXPECT_EQ(c.fifo ? fs::is_fifo(c.name) : fs::is_directory(c.name), true);
  }
}

// Once the logo file is written, every way out but the finished run and the
// quit (which delete it themselves) removes it; one that was there before
// the run and never written by it stays.
TEST(LogoFile, EveryWayOutRemovesTheOneThisRunWrote) {
  struct Case {
    const char* what;
    std::string script;
    bool snapshots_writable;
    int status;
    bool removed;
  };
  const std::vector<Case> cases = {
      {"the script ran out in the intro", "{wait 2}", true, 3, false},
      {"Ctrl+C in the intro", "{wait 2}{Ctrl+C}", true, 130, false},
      {"the script ran out at the menu", "x{Down}", true, 3, true},
      {"the script ran out in the questionnaire", "x{Enter}Kelmor{Enter}", true, 3, true},
      {"a snapshot could not be written", "x{snap menu}{Enter}", false, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ASSERT_EQ(::chmod(".", 0777), 0);
    fs::create_directory("snaps");
    ASSERT_EQ(::chmod("snaps", c.snapshots_writable ? 0777 : 0555), 0);
    WriteFile(kLogo, "someone else's");
    ASSERT_EQ(::chmod(kLogo, 0666), 0);
    const RunResult r = RunScript(c.script, /*unprivileged=*/true);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(fs::exists(kLogo), !c.removed);
    if (!c.removed) {
      EXPECT_EQ(ReadFile(kLogo), "someone else's");
    }
  }
}

TEST(Interrupt, CtrlCEndsTheRunAtOnceWithoutAnApplication) {
  std::string all_empty_to_pause = "x{Enter}";
  for (int i = 0; i < 52; ++i) all_empty_to_pause += "{Enter}";
  const std::pair<const char*, std::string> points[] = {
      {"menu", "x{Down}{Ctrl+C}"},
      {"questionnaire", "x{Enter}Kelmor{Enter}Vell Orr{Ctrl+C}"},
      {"last answer", all_empty_to_pause.substr(0, all_empty_to_pause.size() - 7) + "misc{Ctrl+C}"},
  };
  for (const auto& [where, script] : points) {
    SCOPED_TRACE(where);
    TempDir dir;
    WriteFile(kApp, "earlier application\r\n");
    const RunResult r = RunScript(script);
    EXPECT_EQ(r.status, 130);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(kLogo));
    EXPECT_EQ(ReadFile(kApp), "earlier application\r\n");
    EXPECT_EQ(StrayFiles(), std::vector<std::string>{});
    EXPECT_TRUE(fs::exists("snaps/final.txt")) << "the host was shut down";
  }
  // At the pause label the application is complete and stays.
  TempDir dir;
  WriteFile(kApp, "earlier application\r\n");
  const RunResult r = RunScript(all_empty_to_pause + "{Ctrl+C}");
  EXPECT_EQ(r.status, 130);
  ExpectFile(ReadFile(kApp), "courier_empty.app");
  EXPECT_FALSE(fs::exists(kLogo));
}

}  // namespace
}  // namespace zyr
