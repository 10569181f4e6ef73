#include "machine/dos.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "machine/failure.h"
#include "support/temp_dir.h"

namespace zyr {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

std::string ExpectFailure(const std::function<void()>& body, FailSite site) {
  try {
    body();
  } catch (const FatalError& e) {
    EXPECT_EQ(e.site(), site);
    return e.what();
  }
  ADD_FAILURE() << "no failure";
  return {};
}

TEST(DosFiles, WriteThenReadStopsAtEndAndAtSub) {
  TempDir dir;
  Dos dos;
  dos.Open("a.txt", OpenMode::kWrite);
  dos.Write("ab");
  dos.WriteLine("c");
  dos.Write(
      std::string("d\x1A"
                  "e",
                  3));
  dos.Close();
  EXPECT_EQ(ReadFile("a.txt"), std::string("abc\r\nd\x1A"
                                           "e",
                                           8));
  dos.Open("a.txt", OpenMode::kRead);
  std::string read;
  while (!dos.Eof()) read += static_cast<char>(dos.ReadChar());
  dos.Close();
  EXPECT_EQ(read, "abc\r\nd");
}

TEST(DosFiles, WriteEmptiesAnExistingFile) {
  TempDir dir;
  WriteFile("a.txt", "a long earlier text");
  Dos dos;
  dos.Open("a.txt", OpenMode::kWrite);
  dos.Write("new");
  dos.Close();
  EXPECT_EQ(ReadFile("a.txt"), "new");
}

TEST(DosFiles, ASymbolicLinkIsNeverWrittenThrough) {
  TempDir dir;
  WriteFile("target", "keep");
  fs::create_symlink("target", "tmp.$$$");
  Dos dos;
  const std::string message =
      ExpectFailure([&] { dos.Open("tmp.$$$", OpenMode::kWrite); }, FailSite::kFileOpenWrite);
  EXPECT_EQ(message, "Path/File access error");
  EXPECT_EQ(ReadFile("target"), "keep");
}

TEST(DosFiles, ReplaceSwapsInTheNewFileOnlyOnClose) {
  TempDir dir;
  WriteFile("app", "earlier application, longer than the new one");
  Dos dos;
  dos.Open("app", OpenMode::kReplace);
  dos.WriteLine("new");
  EXPECT_EQ(ReadFile("app"), "earlier application, longer than the new one");
  dos.Close();
  EXPECT_EQ(ReadFile("app"), "new\r\n");
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(".")) ++files;
  EXPECT_EQ(files, 1) << "no temporary file is left";
}

TEST(DosFiles, ReplaceSwapsOutASymbolicLinkAndLeavesItsTarget) {
  TempDir dir;
  WriteFile("target", "keep");
  fs::create_symlink("target", "app");
  Dos dos;
  dos.Open("app", OpenMode::kReplace);
  dos.Write("new");
  dos.Close();
  EXPECT_FALSE(fs::is_symlink("app"));
  EXPECT_EQ(ReadFile("app"), "new");
  EXPECT_EQ(ReadFile("target"), "keep");
}

TEST(DosFiles, AnUnfinishedReplaceLeavesNothingBehind) {
  TempDir dir;
  WriteFile("app", "earlier");
  {
    Dos dos;
    dos.Open("app", OpenMode::kReplace);
    dos.Write("half");
  }
  EXPECT_EQ(ReadFile("app"), "earlier");
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(".")) ++files;
  EXPECT_EQ(files, 1);
}

TEST(DosFiles, ReadingAMissingFileIsFileNotFound) {
  TempDir dir;
  Dos dos;
  EXPECT_EQ(ExpectFailure([&] { dos.Open("none", OpenMode::kRead); }, FailSite::kFileOpenRead),
            "File not found");
}

TEST(DosFiles, ReadingPastTheEndFails) {
  TempDir dir;
  WriteFile("e", "");
  Dos dos;
  dos.Open("e", OpenMode::kRead);
  EXPECT_TRUE(dos.Eof());
  EXPECT_THROW(dos.ReadChar(), FatalError);
}

TEST(DosCommands, EchoAndDel) {
  TempDir dir;
  WriteFile("tmp.$$$", "logo");
  fs::create_directory("sub");
  WriteFile("sub/x", "x");
  WriteFile("target", "keep");
  fs::create_symlink("target", "link");
  Dos dos;
  struct Case {
    const char* command;
    std::vector<std::string> printed;
  };
  const Case cases[] = {
      {"echo off", {}},
      {"echo on", {}},
      {"ECHO Off", {}},
      {"echo hello there", {"hello there"}},
      {"echo", {"ECHO is on"}},
      {"del tmp.$$$", {}},
      {"del tmp.$$$", {"File not found"}},
      {"del link", {}},
      {"del sub", {"Access denied"}},
      {"del sub/x", {"Access denied"}},
      {"del ../x", {"Access denied"}},
      {"del *.*", {"Access denied"}},
      {"del", {"Required parameter missing"}},
      {"format c:", {"Bad command or file name"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(dos.RunCommand(c.command), c.printed) << c.command;
  EXPECT_FALSE(fs::exists("tmp.$$$"));
  EXPECT_FALSE(fs::is_symlink("link")) << "the link itself is deleted";
  EXPECT_EQ(ReadFile("target"), "keep") << "never what it points to";
  EXPECT_TRUE(fs::exists("sub/x"));
}

TEST(DosCommands, ShellDollarsAreNeverExpanded) {
  TempDir dir;
  WriteFile("tmp.$$$", "logo");
  WriteFile("tmp.1234$", "other");
  Dos dos;
  EXPECT_TRUE(dos.RunCommand("del tmp.$$$").empty());
  EXPECT_TRUE(fs::exists("tmp.1234$"));
}

TEST(DosClock, DateTimerAndRandomNumbers) {
  Dos fixed(DosOptions{std::string("12-21-1996"), 7u});
  EXPECT_EQ(fixed.Date(), "12-21-1996");
  Dos today;
  const std::string date = today.Date();
  ASSERT_EQ(date.size(), 10u);
  EXPECT_EQ(date[2], '-');
  EXPECT_EQ(date[5], '-');
  const float timer = today.Timer();
  EXPECT_GE(timer, 0.0f);
  EXPECT_LT(timer, 86400.0f);

  // A fixed seed wins over the timer's value, so runs repeat.
  Dos a(DosOptions{std::nullopt, 7u}), b(DosOptions{std::nullopt, 7u});
  a.Randomize(1.0f);
  b.Randomize(2.0f);
  for (int i = 0; i < 1000; ++i) {
    const float r = a.Random();
    EXPECT_EQ(r, b.Random());
    EXPECT_GE(r, 0.0f);
    EXPECT_LT(r, 1.0f);
  }
}

TEST(ErrorReport, TheProgramsOwnForm) {
  const FatalError error(FailSite::kFileOpenWrite, "Permission denied");
  EXPECT_EQ(ErrorReport(error), "Permission denied in module ZIRODU   at address 0002:01C0");
}

TEST(ErrorReport, MessagesFromSystemErrors) {
  EXPECT_EQ(DosErrorMessage(EACCES), "Permission denied");
  EXPECT_EQ(DosErrorMessage(EROFS), "Permission denied");
  EXPECT_EQ(DosErrorMessage(ENOSPC), "Disk full");
  EXPECT_EQ(DosErrorMessage(ENOENT), "File not found");
  EXPECT_EQ(DosErrorMessage(EIO), "Device I/O error");
  EXPECT_EQ(DosErrorMessage(ELOOP), "Path/File access error");
}

}  // namespace
}  // namespace zyr

namespace zyr {
namespace {

// Runs `body` in a child process without root's rights (root may write into
// a read-only folder), and returns the child's exit status.
int AsUnprivilegedUser(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

int OpenFailsWith(const char* name, OpenMode mode, const char* message) {
  try {
    Dos dos;
    dos.Open(name, mode);
    dos.Write("x");
    dos.Close();
  } catch (const FatalError& e) {
    return std::string(e.what()) == message ? 0 : 2;
  }
  return 1;
}

TEST(DosPermissions, CreatingAFileInAReadOnlyFolderIsAFailure) {
  TempDir dir;
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  EXPECT_EQ(AsUnprivilegedUser(
                [] { return OpenFailsWith("tmp.$$$", OpenMode::kWrite, "Permission denied"); }),
            0);
  EXPECT_EQ(AsUnprivilegedUser([] {
              return OpenFailsWith("zyr1996.app", OpenMode::kReplace, "Permission denied");
            }),
            0);
}

TEST(DosPermissions, AReadOnlyFileIsNotReplacedBehindItsBack) {
  TempDir dir;
  fs::permissions(dir.path(), fs::perms::all);
  WriteFile("zyr1996.app", "earlier");
  fs::permissions("zyr1996.app",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(AsUnprivilegedUser([] {
              return OpenFailsWith("zyr1996.app", OpenMode::kReplace, "Permission denied");
            }),
            0);
  EXPECT_EQ(ReadFile("zyr1996.app"), "earlier");
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(".")) ++files;
  EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace zyr

namespace zyr {
namespace {

TEST(DosFiles, DiskResetClosesAndKeepsEveryByte) {
  testing::TempDir dir;
  Dos dos;
  dos.Open("gone", OpenMode::kWrite);
  dos.Close();
  std::filesystem::remove("gone");  // a file deleted before the reset is no failure
  dos.Open("tmp.$$$", OpenMode::kWrite);
  dos.Write(std::string(10000, 'x'));
  dos.ResetDisk();
  EXPECT_FALSE(dos.file_open());
  EXPECT_EQ(testing::ReadFile("tmp.$$$"), std::string(10000, 'x'));
}

}  // namespace
}  // namespace zyr
