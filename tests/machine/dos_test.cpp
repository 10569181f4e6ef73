/*
 * Tests Dos, the layer that gives the program its files, commands, clock and random numbers, and
 * the texts of its error reports. File tests work on bare names in a fresh TempDir and compare
 * what lies on disk with what Dos was told to write. They follow a file from Open through Write or
 * the read calls to Close, and check what happens to links, special files and a run that stops
 * half way. Cases that need other user rights, might block or end in a crash run in a forked
 * child, which reports through its exit status because its failed expectations would not reach the
 * parent's test result.
 */
#include "machine/dos.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "machine/failure.h"
#include "support/temp_dir.h"

namespace zyr {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Passes only if `body` throws a FatalError from the given site, and hands back its message for a
// closer check. Without a failure it records one and returns an empty string, so the calling test
// goes on.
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
  // The literal is split because \x1A followed directly by e would be read as one longer hex
  // escape. The length is given so that the string holds exactly d, 1Ah and e.
  dos.Write(
      std::string("d\x1A"
                  "e",
                  3));
  dos.Close();
  // Eight bytes reach the disk: abc, the CR and LF that WriteLine adds, d, 1Ah and e. Writing does
  // not stop at 1Ah; reading does, which is why the e is absent below.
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
  // Opening for writing empties a file, so the link has to be refused at Open; by the first Write
  // the target's content would be gone.
  const std::string message =
      ExpectFailure([&] { dos.Open("tmp.$$$", OpenMode::kWrite); }, FailSite::kFileOpenWrite);
  EXPECT_EQ(message, "Path/File access error");
  EXPECT_EQ(ReadFile("target"), "keep");
}

TEST(DosFiles, ReplaceSwapsInTheNewFileOnlyOnClose) {
  TempDir dir;
  // The earlier text is longer than the new one, so leftovers of it would show if the file were
  // overwritten without being cut.
  WriteFile("app", "earlier application, longer than the new one");
  Dos dos;
  dos.Open("app", OpenMode::kReplace);
  dos.WriteLine("new");
  // Until Close the name still shows the earlier content, so a run that stops here has lost
  // nothing.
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
  // The link's own name gets the new file. Following the link instead would have changed `target`.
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
    // The inner scope destroys Dos with the file still open. Without a Close the replace is
    // dropped: the earlier content stays and the half-written copy goes too, which the count of
    // one file shows.
    Dos dos;
    dos.Open("app", OpenMode::kReplace);
    dos.Write("half");
  }
  EXPECT_EQ(ReadFile("app"), "earlier");
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(".")) ++files;
  EXPECT_EQ(files, 1);
}

// Blocks give exactly the bytes ReadChar gives one by one, the 1Ah rule
// included, and a closed file is a failure either way.
TEST(DosFiles, BlocksReadWhatBytesRead) {
  TempDir dir;
  const std::string big(10000, 'x');
  const std::vector<std::string> contents = {"", "plain",
                                             std::string("ab\x1A"
                                                         "cd",
                                                         5),
                                             std::string("\x1A", 1), big,
                                             big.substr(0, 4096) + std::string("\x1A"
                                                                               "tail",
                                                                               5),
                                             big + std::string("\x1A"
                                                               "z",
                                                               2),
                                             // Around the 64 KiB of one read.
                                             std::string(65535, 'y'), std::string(65536, 'y'),
                                             std::string(65537, 'y'),
                                             std::string(2 * 65536 + 3, 'y')};
  for (const std::string& content : contents) {
    WriteFile("f", content);
    Dos dos;
    dos.Open("f", OpenMode::kRead);
    std::string by_byte;
    while (!dos.Eof()) by_byte += static_cast<char>(dos.ReadChar());
    // Opening again without a Close starts over at the first byte, so both ways read the same
    // content.
    dos.Open("f", OpenMode::kRead);
    std::string by_block;
    while (!dos.Eof()) {
      const std::string_view block = dos.ReadBlock();
      // While Eof is false a block must hold at least one byte; an empty one would keep this loop
      // running for ever.
      ASSERT_FALSE(block.empty());
      by_block += block;
    }
    // At the end an open file gives an empty block, whereas ReadChar fails there, as
    // ReadingPastTheEndFails shows.
    EXPECT_TRUE(dos.ReadBlock().empty());
    EXPECT_EQ(by_block, by_byte) << content.size();
    // Without a 1Ah, find gives npos and substr keeps the whole content; for ab, 1Ah, cd it keeps
    // ab, and for a lone 1Ah nothing.
    EXPECT_EQ(by_block, content.substr(0, content.find('\x1A')));
    dos.Close();
    ExpectFailure([&] { dos.ReadBlock(); }, FailSite::kFileRead);
    ExpectFailure([&] { dos.Eof(); }, FailSite::kFileRead);
    ExpectFailure([&] { dos.ReadChar(); }, FailSite::kFileRead);
  }
}

// What is added to a file after it is opened is read as long as reading
// has not yet met the end.
TEST(DosFiles, AFileThatGrowsWhileOpenIsReadOn) {
  TempDir dir;
  for (const size_t first : {size_t{10}, size_t{65536}, size_t{70000}}) {
    WriteFile("g", std::string(first, 'a'));
    Dos dos;
    dos.Open("g", OpenMode::kRead);
    {
      // The inner scope closes the stream, so the added bytes are in the file before the first
      // read.
      std::ofstream more("g", std::ios::binary | std::ios::app);
      more << std::string(100000, 'b');
    }
    std::string read;
    while (!dos.Eof()) read += dos.ReadBlock();
    EXPECT_EQ(read, std::string(first, 'a') + std::string(100000, 'b')) << first;
    dos.Close();
  }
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
  // The rows run in this order on one Dos and one folder, so they depend on each other: the first
  // `del tmp.$$$` removes the file and the second no longer finds it. A bare `echo` answers "ECHO
  // is on" even after `ECHO Off`. `del` refuses folders, paths with a slash and wildcards, so it
  // reaches plain names in the current folder.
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
  // A Unix shell would replace $$ with its process number and look for a name such as tmp.1234$.
  // The empty answer shows that the literal name was found, since a miss prints "File not found".
  EXPECT_TRUE(dos.RunCommand("del tmp.$$$").empty());
  EXPECT_TRUE(fs::exists("tmp.1234$"));
}

TEST(DosClock, DateTimerAndRandomNumbers) {
  Dos fixed(DosOptions{std::string("12-21-1996"), 7u});
  EXPECT_EQ(fixed.Date(), "12-21-1996");
  Dos today;
  const std::string date = today.Date();
  // The form is MM-DD-YYYY: ten characters with dashes at positions 2 and 5.
  ASSERT_EQ(date.size(), 10u);
  EXPECT_EQ(date[2], '-');
  EXPECT_EQ(date[5], '-');
  const float timer = today.Timer();
  EXPECT_GE(timer, 0.0f);
  // 86400 is the number of seconds in a day, so the timer has to start again at midnight.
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
  // The site, not the message, decides the module and address in the report. The text is compared
  // to the letter, the three blanks after the module name included.
  const FatalError error(FailSite::kFileOpenWrite, "Permission denied");
  EXPECT_EQ(ErrorReport(error), "Permission denied in module ZIRODU   at address 0002:01C0");
}

TEST(ErrorReport, MessagesFromSystemErrors) {
  EXPECT_EQ(DosErrorMessage(EACCES), "Permission denied");
  EXPECT_EQ(DosErrorMessage(EROFS), "Permission denied");
  EXPECT_EQ(DosErrorMessage(ENOSPC), "Disk full");
  EXPECT_EQ(DosErrorMessage(ENOENT), "File not found");
  EXPECT_EQ(DosErrorMessage(EIO), "Device I/O error");
  // ELOOP is what the system reports when a path is a symbolic link that open was told not to
  // follow; it maps to the message the symbolic link test expects.
  EXPECT_EQ(DosErrorMessage(ELOOP), "Path/File access error");
}

}  // namespace
}  // namespace zyr

namespace zyr {
namespace {

// Runs `body` in a child process without root's rights (root may write into
// a read-only folder), and returns the child's exit status.
int AsUnprivilegedUser(const std::function<int()>& body) {
  // The child leaves through _exit, so it does not run the parent's destructors or exit handlers,
  // such as the TempDir's cleanup, a second time.
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The group has to go first: once the user is no longer root, setgid is not allowed. 99 tells
    // a failed switch from a result of `body`, and a run that is not root keeps its own user.
    if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // 98 stands for a child that ended without an exit status, as after a signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

int OpenFailsWith(const char* name, OpenMode mode, const char* message) {
  // Returns 0 for the expected message, 2 for another one and 1 if nothing failed. Write and Close
  // are inside the try as well, so a failure that shows up late counts too.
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
  // Read and search rights but no write right, for anyone: existing files can be reached, but no
  // name can be added, neither the file itself nor a temporary one for a replace.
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
  // Renaming over a file needs rights on the folder, not on the file. With the folder open to all,
  // a replace would succeed unless Open looks at the file's own permissions, and that is the case
  // tested here.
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
  // No Close comes before this: the reset itself has to write out all 10000 bytes and close the
  // file.
  dos.ResetDisk();
  EXPECT_FALSE(dos.file_open());
  EXPECT_EQ(testing::ReadFile("tmp.$$$"), std::string(10000, 'x'));
}

}  // namespace
}  // namespace zyr

namespace zyr {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Runs `body` in a child process, as the unprivileged user when asked, and
// returns its exit status; a child still busy after five seconds (an open
// that blocks) is ended by the alarm and shows as 97.
int InChild(const std::function<int()>& body, bool unprivileged = false) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The rights are dropped before the alarm and the body, so `body` runs wholly as the other
    // user; 99 again marks a failed switch.
    if (unprivileged && ::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(99);
    }
    ::alarm(5);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The alarm is checked first, because the next line would report it as 98 like any other signal.
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) return 97;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

// 0 when opening `name` in `mode` fails at once with the report's message
// for a name that is not a regular file.
int RefusedAtOnce(const char* name, OpenMode mode) {
  // Returns 0 only if both the message and the file named in the failure's detail match, 2 for a
  // different failure and 1 if the open went through.
  try {
    Dos dos;
    dos.Open(name, mode);
    dos.Close();
  } catch (const FatalError& e) {
    return std::string(e.what()) == "Path/File access error" && e.detail().file == name ? 0 : 2;
  }
  return 1;
}

TEST(DosFiles, AFifoOrAFolderOfTheNameIsRefusedWithoutWaiting) {
  for (const OpenMode mode : {OpenMode::kRead, OpenMode::kWrite, OpenMode::kReplace}) {
    SCOPED_TRACE(static_cast<int>(mode));
    TempDir dir;
    // Opening a fifo normally waits until another process opens its other end. Nobody does so
    // here, so an open that waits ends in the alarm and returns 97.
    ASSERT_EQ(::mkfifo("tmp.$$$", 0666), 0);
    fs::create_directory("zyr1996.app");
    EXPECT_EQ(InChild([&] { return RefusedAtOnce("tmp.$$$", mode); }), 0);
    EXPECT_EQ(InChild([&] { return RefusedAtOnce("zyr1996.app", mode); }), 0);
    // Still a fifo after each mode, kReplace included: a refused open must not have swapped the
    // name for a regular file.
    EXPECT_TRUE(fs::is_fifo("tmp.$$$"));
  }
}

TEST(DosFiles, TheFileThisRunWroteIsRemovedAndNothingElse) {
  TempDir dir;
  Dos dos;
  WriteFile("foreign", "theirs");
  // No failure is expected for a file this Dos did not write; the call simply leaves it alone.
  dos.RemoveWrittenFile("foreign");
  EXPECT_EQ(ReadFile("foreign"), "theirs") << "never written by this run";

  dos.Open("tmp.$$$", OpenMode::kWrite);
  dos.Write("logo");
  dos.Close();
  dos.RemoveWrittenFile("tmp.$$$");
  EXPECT_FALSE(fs::exists("tmp.$$$"));

  dos.Open("tmp.$$$", OpenMode::kWrite);
  dos.Close();
  fs::remove("tmp.$$$");
  WriteFile("other", "someone else's");
  // The name matches what this run wrote, but the file behind it is another one. Removal therefore
  // cannot go by the name alone.
  fs::rename("other", "tmp.$$$");  // a new file has taken the name
  dos.RemoveWrittenFile("tmp.$$$");
  EXPECT_EQ(ReadFile("tmp.$$$"), "someone else's");
}

// Runs `body` in a child process, without a core dump, and returns its exit
// status, or 128 plus the signal that ended it.
int StatusOf(const std::function<void()>& body) {
  // Adding 128 to the signal number follows the shell's convention, so SIGSEGV, signal 11, shows
  // as 139. A body that returns normally gives 0.
  const pid_t pid = ::fork();
  if (pid == 0) {
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

TEST(DosFiles, ACrashRemovesTheFileThisRunWroteAndDiesOfItsSignal) {
  TempDir dir;
  struct Case {
    const char* what;
    int signal;
    bool taken_over;  // another file has taken the name since
    bool removed;     // the run removed it before the crash
  };
  for (const Case c : {Case{"SIGSEGV", SIGSEGV, false, false},
                       Case{"SIGABRT", SIGABRT, false, false}, Case{"SIGBUS", SIGBUS, false, false},
                       Case{"SIGFPE", SIGFPE, false, false}, Case{"SIGILL", SIGILL, false, false},
                       Case{"a file that took the name", SIGSEGV, true, false},
                       Case{"after the run removed it", SIGSEGV, false, true}}) {
    // Each case starts without the file; one left by the case before would otherwise be mistaken
    // for this one's result.
    fs::remove("tmp.$$$");
    const int status = StatusOf([&] {
      // Nothing handles the signal before us (a sanitizer would).
      ::signal(c.signal, SIG_DFL);
      Dos dos;
      // Closing the file does not end its protection: the crash comes after Close, and the file
      // must still be removed.
      dos.Open("tmp.$$$", OpenMode::kWrite);
      dos.Write("logo");
      dos.Close();
      if (c.taken_over) {
        WriteFile("other", "someone else's");
        fs::rename("other", "tmp.$$$");
      }
      // Once the run has removed its file, the crash must forget the name too, or the later file
      // under it would be deleted.
      if (c.removed) {
        dos.RemoveWrittenFile("tmp.$$$");
        WriteFile("tmp.$$$", "a later one");
      }
      ::raise(c.signal);
    });
    // Cleaning up must not hide the crash: the child still has to die of the signal, not exit with
    // a status of its own.
    EXPECT_EQ(status, 128 + c.signal) << c.what;
    if (c.taken_over) {
      EXPECT_EQ(ReadFile("tmp.$$$"), "someone else's") << c.what;
    } else if (c.removed) {
      EXPECT_EQ(ReadFile("tmp.$$$"), "a later one") << c.what;
    } else {
      EXPECT_FALSE(fs::exists("tmp.$$$")) << c.what;
    }
  }

  // A handler that was there before still has its turn, after the file
  // has gone.
  fs::remove("tmp.$$$");
  const int status = StatusOf([] {
    struct sigaction before {};
    // Looks at the moment it is called: 42 if the file has already gone, 41 if it is still there.
    // This proves the order, not just that both things happen. It is installed before Dos exists,
    // so that it counts as the earlier handler.
    before.sa_handler = [](int) { ::_exit(fs::exists("tmp.$$$") ? 41 : 42); };
    sigemptyset(&before.sa_mask);
    ::sigaction(SIGSEGV, &before, nullptr);
    Dos dos;
    dos.Open("tmp.$$$", OpenMode::kWrite);
    dos.Close();
    ::kill(::getpid(), SIGSEGV);
  });
  EXPECT_EQ(status, 42);
}

// The word struct is needed because the function stat hides the type of the same name. If the call
// fails, the test is marked failed and a zeroed record comes back.
struct stat Stat(const char* name) {
  struct stat st {};
  EXPECT_EQ(::stat(name, &st), 0) << name;
  return st;
}

// Replaces (or rewrites) zyr1996.app with "new" and returns 0 on success.
int ReplaceApp() {
  // Returns 0 for success, 3 if the file was written but completed_replace does not name it, and 2
  // for a FatalError. Plain numbers let it serve as the body of InChild as well as a direct call.
  try {
    Dos dos;
    dos.Open("zyr1996.app", OpenMode::kReplace);
    dos.Write("new");
    dos.Close();
    return dos.completed_replace() == std::string("zyr1996.app") ? 0 : 3;
  } catch (const FatalError&) {
    return 2;
  }
}

TEST(DosReplace, KeepsPermissionBitsAndOwner) {
  TempDir dir;
  fs::permissions(dir.path(), fs::perms::all);
  WriteFile("zyr1996.app", "earlier");
  ASSERT_EQ(::chmod("zyr1996.app", 0600), 0);
  if (::getuid() == 0) {
    // Only root can give a file away. User 65534 is the one InChild switches to, so the child then
    // replaces a file of its own.
    ASSERT_EQ(::chown("zyr1996.app", 65534, 65534), 0);
  }
  // The inode number tells the two ways of writing apart: a swapped-in file has a new one, a file
  // rewritten in place keeps its old one.
  const ino_t before = Stat("zyr1996.app").st_ino;
  // As the file's owner when we are root: the folder lets nobody replace it.
  EXPECT_EQ(InChild(ReplaceApp, /*unprivileged=*/true), 0);
  EXPECT_EQ(ReadFile("zyr1996.app"), "new");
  const struct stat after = Stat("zyr1996.app");
  EXPECT_NE(after.st_ino, before) << "replaced, not rewritten";
  EXPECT_EQ(after.st_mode & 0777, 0600u);
  if (::getuid() != 0) return;
  // Root replacing nobody's file gives the new one nobody's owner and group.
  ASSERT_EQ(::chmod("zyr1996.app", 0640), 0);
  // This runs in the test process, as root. Without further care the new file would belong to
  // root, so the owner and group checks below have something to catch.
  EXPECT_EQ(ReplaceApp(), 0);
  const struct stat by_root = Stat("zyr1996.app");
  EXPECT_EQ(by_root.st_uid, 65534u);
  EXPECT_EQ(by_root.st_gid, 65534u);
  EXPECT_EQ(by_root.st_mode & 0777, 0640u);
}

TEST(DosReplace, ANewFileHasTheUsualPermissions) {
  TempDir dir;
  // A fixed mask makes the result independent of the caller's: 0666 without the bits of 022 is
  // 0644. EXPECT rather than ASSERT lets the test reach the line that puts the old mask back.
  const mode_t mask = ::umask(022);
  EXPECT_EQ(ReplaceApp(), 0);
  ::umask(mask);
  EXPECT_EQ(Stat("zyr1996.app").st_mode & 0777, 0644u);
}

TEST(DosReplace, RewritesInPlaceWhereAReplaceWouldLoseTheFileOrCannotBeMade) {
  struct Case {
    const char* what;
    mode_t folder_mode;
    bool hard_link;
  };
  // A swap would leave the second name with the old content. In a 0755 folder other users cannot
  // create a temporary file, and in a sticky one they cannot rename over a file they do not own.
  // In all three the file itself can still be written, so it is rewritten where it is.
  const Case cases[] = {
      {"a second name", 0777, true},
      {"a folder we may not write", 0755, false},
      {"a sticky folder and another user's file", 01777, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile("zyr1996.app", "earlier application");
    ASSERT_EQ(::chmod("zyr1996.app", 0666), 0);  // root's, but anyone may write it
    if (c.hard_link) fs::create_hard_link("zyr1996.app", "second name");
    ASSERT_EQ(::chmod(dir.path().c_str(), c.folder_mode), 0);
    const ino_t before = Stat("zyr1996.app").st_ino;
    EXPECT_EQ(InChild(ReplaceApp, /*unprivileged=*/true), 0);
    EXPECT_EQ(ReadFile("zyr1996.app"), "new");
    // The opposite of KeepsPermissionBitsAndOwner: the same inode shows that the content was
    // changed without a swap.
    EXPECT_EQ(Stat("zyr1996.app").st_ino, before);
    if (c.hard_link) {
      // Both names lead to one inode, so the new content has to appear under the second as well.
      EXPECT_EQ(ReadFile("second name"), "new");
    }
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(".")) ++files;
    EXPECT_EQ(files, c.hard_link ? 2 : 1) << "no temporary file is left";
  }
}

}  // namespace
}  // namespace zyr
