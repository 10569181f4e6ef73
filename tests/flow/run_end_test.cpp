/*
 * Checks the lines that tell the user how a run ended, and where KeepApplication stores an
 * application. AdviceLine, ApplicationFileLine, KeptLine and Printable build text from their
 * arguments and are compared with expected strings. KeepApplication works on real folders found
 * through XDG_STATE_HOME, HOME and TMPDIR, so the tests point these variables into a temporary
 * folder and the fixture puts the old values back.
 */
#include "flow/run_end.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "machine/failure.h"
#include "support/temp_dir.h"

namespace zyr {
namespace {

namespace fs = std::filesystem;

TEST(RunEnd, TheAdviceLineSaysWhatFailedAndWhatToDo) {
  struct Case {
    FatalError error;
    std::string line;
  };
  // Builds a file error from an action, a name and an errno value; a reason text is given where
  // there is no errno, as in the case with 0.
  const auto file = [](const char* action, const char* name, int error, const char* reason = "") {
    return FatalError(FailSite::kFileOpenWrite, DosErrorMessage(error),
                      FailDetail{action, name, error, reason});
  };
  // The advice depends on the action as well as the error: EACCES on create points to the folder,
  // while EACCES on write points to the file.
  const Case cases[] = {
      {file("create", "tmp.$$$", EACCES),
       "zyrapp: cannot create tmp.$$$ in /home/x/apps (permission denied): run zyrapp in a "
       "folder you can write to"},
      {file("write", "zyr1996.app", EACCES),
       "zyrapp: cannot write zyr1996.app in /home/x/apps (permission denied): make it writable "
       "or remove it, or run zyrapp in another folder"},
      {file("write", "zyr1996.app", ENOSPC),
       "zyrapp: cannot write zyr1996.app in /home/x/apps (no space left on device): make room "
       "on the disk and run zyrapp again"},
      {file("write", "tmp.$$$", 0, "not a regular file"),
       "zyrapp: cannot write tmp.$$$ in /home/x/apps (not a regular file): remove or rename it, "
       "or run zyrapp in another folder"},
      {file("read", "tmp.$$$", ELOOP),
       "zyrapp: cannot read tmp.$$$ in /home/x/apps (it is a symbolic link): remove or rename "
       "it, or run zyrapp in another folder"},
      {file("create", "zyr1996.app", EROFS),
       "zyrapp: cannot create zyr1996.app in /home/x/apps (read-only file system): run zyrapp "
       "in a folder on a disk you can write to"},
      {FatalError(FailSite::kKeyboard, "Device I/O error"),
       "zyrapp: the terminal went away (Device I/O error): run zyrapp again in a terminal that "
       "stays open"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AdviceLine(c.error, "/home/x/apps"), c.line);
  }
}

TEST(RunEnd, TheFileLineNamesTheApplicationOnceAndHowToReadIt) {
  struct Case {
    const char* folder;
    const char* home;
    const char* line;
  };
  // The home folder is shortened to ~ only at a whole path component: /home/xy is not inside
  // /home/x. A slash at the end of the home changes nothing, and a home of / or an empty one
  // shortens nothing.
  const Case cases[] = {
      {"/home/x/apps", "/home/x",
       "zyrapp: wrote ~/apps/zyr1996.app (CP437: iconv -f CP437 shows it)"},
      {"/home/x", "/home/x/", "zyrapp: wrote ~/zyr1996.app (CP437: iconv -f CP437 shows it)"},
      {"/home/xy/apps", "/home/x",
       "zyrapp: wrote /home/xy/apps/zyr1996.app (CP437: iconv -f CP437 shows it)"},
      {"/srv/bbs/uploads", "/",
       "zyrapp: wrote /srv/bbs/uploads/zyr1996.app (CP437: iconv -f CP437 "
       "shows it)"},
      {"/srv/bbs/uploads", "",
       "zyrapp: wrote /srv/bbs/uploads/zyr1996.app (CP437: iconv -f CP437 "
       "shows it)"},
  };
  for (const Case& c : cases) {
    const std::string line = ApplicationFileLine(c.folder, "zyr1996.app", c.home);
    EXPECT_EQ(line, c.line);
    // The line has to fit the 80 columns of a terminal.
    EXPECT_LE(line.size(), 80u) << line;
  }
}

// A private folder of the test's own, for the state and temporary folders.
class KeepApplication : public ::testing::Test {
 protected:
  // The environment belongs to the whole process, so what one test sets would otherwise reach the
  // tests after it.
  void SetUp() override {
    saved_state_ = Get("XDG_STATE_HOME");
    saved_tmp_ = Get("TMPDIR");
    saved_home_ = Get("HOME");
  }
  void TearDown() override {
    Put("XDG_STATE_HOME", saved_state_);
    Put("TMPDIR", saved_tmp_);
    Put("HOME", saved_home_);
  }
  // Copies the value, since the pointer from getenv may not survive a later setenv; nullopt keeps
  // an unset variable apart from an empty one.
  static std::optional<std::string> Get(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }
  static void Put(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  testing::TempDir dir_;

 private:
  std::optional<std::string> saved_state_, saved_tmp_, saved_home_;
};

TEST_F(KeepApplication, InANewPrivateFileOfTheStateFolderNeverReplacingOne) {
  const fs::path state = dir_.path() / "state";
  ::setenv("XDG_STATE_HOME", state.c_str(), 1);
  // The zyr:: is needed: inside the test body the plain name means the fixture class.
  const KeptFile first = zyr::KeepApplication("zyr1996.app", "first\r\n");
  const KeptFile second = zyr::KeepApplication("zyr1996.app", "second\r\n");
  EXPECT_EQ(first.path, (state / "zyrapp/zyr1996.app").string()) << first.problem;
  // The name is taken by the first file, so a number goes before the extension and the first file
  // stays as it was.
  EXPECT_EQ(second.path, (state / "zyrapp/zyr1996-2.app").string()) << second.problem;
  EXPECT_EQ(testing::ReadFile(first.path), "first\r\n");
  EXPECT_EQ(testing::ReadFile(second.path), "second\r\n");
  EXPECT_EQ(KeptLine(first), "your application is kept in " + first.path);
  // Made private, folders and file alike.
  for (const fs::path& made : {state, state / "zyrapp", fs::path(first.path)}) {
    struct stat st {};
    ASSERT_EQ(::stat(made.c_str(), &st), 0) << made;
    // The mask 077 covers group and others, so no permission bit of theirs may be set.
    EXPECT_EQ(st.st_mode & 077, 0u) << made;
  }

  // Without XDG_STATE_HOME, the home folder's.
  ::unsetenv("XDG_STATE_HOME");
  ::setenv("HOME", dir_.path().c_str(), 1);
  EXPECT_EQ(zyr::KeepApplication("zyr1996.app", "third").path,
            (dir_.path() / ".local/state/zyrapp/zyr1996.app").string());
}

TEST_F(KeepApplication, AFolderOthersMayWriteIsPassedOverForATemporaryOne) {
  const fs::path state = dir_.path() / "state";
  fs::create_directories(state / "zyrapp");
  fs::permissions(state / "zyrapp", fs::perms::all);  // 0777: anyone could swap the file
  fs::create_directory(dir_.path() / "tmp");
  ::setenv("XDG_STATE_HOME", state.c_str(), 1);
  ::setenv("TMPDIR", (dir_.path() / "tmp").c_str(), 1);
  const KeptFile kept = zyr::KeepApplication("zyr1996.app", "answers");
  ASSERT_FALSE(kept.path.empty()) << kept.problem;
  // rfind at position 0 tests for a prefix; what follows zyrapp- is left open.
  EXPECT_EQ(kept.path.rfind((dir_.path() / "tmp/zyrapp-").string(), 0), 0u) << kept.path;
  EXPECT_EQ(testing::ReadFile(kept.path), "answers");
  EXPECT_TRUE(fs::is_empty(state / "zyrapp"));

  // Nowhere to keep it: the line says so, and why.
  testing::WriteFile(dir_.path() / "file", "");
  ::setenv("XDG_STATE_HOME", (dir_.path() / "file/state").c_str(), 1);
  ::setenv("TMPDIR", (dir_.path() / "file").c_str(), 1);
  // Both variables now lead through a regular file, so no folder can be made under either.
  const KeptFile lost = zyr::KeepApplication("zyr1996.app", "answers");
  EXPECT_EQ(lost.path, "");
  EXPECT_EQ(KeptLine(lost).rfind("your application could not be kept either (cannot make ", 0), 0u)
      << KeptLine(lost);
}

TEST(RunEnd, AFolderNameCannotDriveTheTerminal) {
  // ESC, carriage return and DEL come out as \x and two hex digits, while the UTF-8 bytes of an
  // accented letter and the quotes pass unchanged.
  EXPECT_EQ(Printable("/home/x/\x1b[2J\rapps\x7f"), "/home/x/\\x1b[2J\\x0dapps\\x7f");
  EXPECT_EQ(Printable("/home/x/caf\xc3\xa9 \"1\""), "/home/x/caf\xc3\xa9 \"1\"");
}

}  // namespace
}  // namespace zyr
