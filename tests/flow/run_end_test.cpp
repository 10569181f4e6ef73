#include "flow/run_end.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "machine/failure.h"

namespace zyr {
namespace {

TEST(RunEnd, TheAdviceLineSaysWhatFailedAndWhatToDo) {
  struct Case {
    FatalError error;
    std::string line;
  };
  const auto file = [](const char* action, const char* name, int error, const char* reason = "") {
    return FatalError(FailSite::kFileOpenWrite, DosErrorMessage(error),
                      FailDetail{action, name, error, reason});
  };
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

TEST(RunEnd, TheFileLineNamesTheApplicationAndHowToReadIt) {
  EXPECT_EQ(ApplicationFileLine("/home/x/apps", "zyr1996.app"),
            "zyrapp: your application is in /home/x/apps/zyr1996.app, CP437 text with CR LF line "
            "ends (iconv -f CP437 /home/x/apps/zyr1996.app shows it in a UTF-8 terminal)");
  // The command in it can be copied as it stands, whatever the folder's name.
  EXPECT_EQ(ApplicationFileLine("/home/x/it's mine", "zyr1996.app"),
            "zyrapp: your application is in /home/x/it's mine/zyr1996.app, CP437 text with CR LF "
            "line ends (iconv -f CP437 '/home/x/it'\\''s mine/zyr1996.app' shows it in a UTF-8 "
            "terminal)");
}

TEST(RunEnd, AFolderNameCannotDriveTheTerminal) {
  EXPECT_EQ(Printable("/home/x/\x1b[2J\rapps\x7f"), "/home/x/\\x1b[2J\\x0dapps\\x7f");
  EXPECT_EQ(Printable("/home/x/caf\xc3\xa9 \"1\""), "/home/x/caf\xc3\xa9 \"1\"");
}

}  // namespace
}  // namespace zyr
