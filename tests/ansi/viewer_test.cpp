#include "ansi/viewer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "ansi/renderer.h"
#include "hosts/script/snapshot.h"
#include "support/corpus.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"
#include "support/test_host.h"

namespace zyr {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::RunZyrapp;
using testing::TempDir;
using testing::TestMachine;
using testing::WriteFile;

using testing::CorpusDir;

// The screen the viewer should leave: the file's bytes up to its end or a
// 1Ah byte, handed to a fresh renderer on a cleared screen.
std::string ExpectedSnapshot(const std::string& bytes) {
  TestMachine t;
  t.machine.screen().Clear();
  AnsiRenderer renderer;
  for (const char c : bytes) {
    if (c == '\x1a') break;
    AnsiPutChar(t.machine, renderer, std::string_view(&c, 1));
  }
  return TextSnapshot(t.machine, t.host.bells);
}

TEST(Viewer, DrawsRealArtFilesAsTheRendererDoes) {
  const fs::path corpus = CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the ANSI corpus is not beside the source tree";
  const std::vector<std::string> files = {
      "art/ansilove-examples/examples__burps__bs-ansilove.ans",  // SAUCE after 1Ah
      "art/kirkman-packs-blocktronics-6710/"
      "static__images__blocktronics__blocktronics-6710__N-FGRGUN.ANS",
      "art/enigma-bbs/art__general__NEWUSER1.ANS",  // LF line ends only
      "tests/image-textmode/t__ansi__data__saverestore.ans",
      "tests/icy_tools/test_scroll.ans",  // runs past the bottom row
      "tests/RetroTxt/ext__test__example_files__ecma48-cursor_position.ans",
  };
  TempDir dir;
  for (const std::string& name : files) {
    const fs::path file = corpus / name;
    ASSERT_TRUE(fs::exists(file)) << file;
    fs::remove_all("snaps");
    const auto r = RunZyrapp({"--view", file.string(), "--snapshots", "snaps"});
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    const std::string bytes = ReadFile(file);
    EXPECT_EQ(ReadFile("snaps/final.txt"), ExpectedSnapshot(bytes)) << name;
  }
}

TEST(Viewer, StopsAtTheEndOfFileByteBeforeSauce) {
  TempDir dir;
  WriteFile("art.ans",
            "hi\x1b[1;31mX\x1b[0m\x1a"
            "SAUCE00 title");
  const auto r = RunZyrapp({"--view", "art.ans", "--snapshots", "snaps"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string snap = ReadFile("snaps/final.txt");
  EXPECT_NE(snap.find("\n|hiX" + std::string(77, ' ') + "|\n"), std::string::npos) << snap;
  EXPECT_NE(snap.find("\n|77C" + std::string(77, '7') + "|\n"), std::string::npos) << snap;
  EXPECT_EQ(snap.find("SAUCE"), std::string::npos);
}

TEST(Viewer, WithAKeyScriptWaitsForAKeyFromIt) {
  TempDir dir;
  WriteFile("art.ans", "ok");
  WriteFile("key", "x");
  WriteFile("none", "");
  EXPECT_EQ(RunZyrapp({"--view", "art.ans", "--script", "key"}).status, 0);
  const auto r = RunZyrapp({"--view", "art.ans", "--script", "none", "--snapshots", "s"});
  EXPECT_EQ(r.status, 3);  // the script ran out while the viewer waited
  EXPECT_NE(ReadFile("s/final.txt").find("\n|ok "), std::string::npos);
}

TEST(Viewer, FollowsALinkToTheFile) {
  TempDir dir;
  WriteFile("art.ans", "linked");
  fs::create_symlink("art.ans", "link.ans");
  const auto r = RunZyrapp({"--view", "link.ans", "--snapshots", "s"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(ReadFile("s/final.txt").find("\n|linked "), std::string::npos);
}

TEST(Viewer, AFileThatCannotBeViewedGivesOneLineAndStatusTwo) {
  TempDir dir;
  fs::create_directory("folder");
  WriteFile("secret.ans", "x");
  ::chmod("secret.ans", 0);
  ::chmod(dir.path().c_str(), 0755);
  ASSERT_EQ(::mkfifo("fifo.ans", 0666), 0);  // opening it would wait for a writer
  // Sparse: 65 MiB of zero bytes, with no end-of-file byte before them all.
  WriteFile("huge.ans", "");
  fs::resize_file("huge.ans", (uint64_t{65} << 20));
  WriteFile("huge-after-end.ans", "ok\x1a");
  fs::resize_file("huge-after-end.ans", (uint64_t{65} << 20));
  const std::string too_large = "more than 64 MiB before its end: not an ANSI art file";
  struct Case {
    std::string file;
    bool unprivileged;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"missing.ans", false, "No such file or directory"},
      {"folder", false, "is a folder"},
      {"secret.ans", true, "Permission denied"},
      {"fifo.ans", false, "not a regular file"},
      {"/dev/zero", false, "not a regular file"},
      {"huge.ans", false, too_large},
      {"/proc/self/pagemap", false, too_large},  // a regular file without an end
  };
  for (const auto& c : cases) {
    const auto r =
        RunZyrapp({"--view", c.file, "--snapshots", "s"}, dir.path(), c.unprivileged, 20);
    EXPECT_EQ(r.status, kExitCannotView) << c.file;
    EXPECT_EQ(r.err, "zyrapp: cannot view " + c.file + ": " + c.reason + "\n");
    EXPECT_EQ(r.err.find("ZIRODU"), std::string::npos);
    EXPECT_FALSE(fs::exists("s/final.txt"));
  }
  // What lies past the end-of-file byte is never read, however much it is.
  const auto r = RunZyrapp({"--view", "huge-after-end.ans", "--snapshots", "s"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(ReadFile("s/final.txt").find("\n|ok "), std::string::npos);
}

}  // namespace
}  // namespace zyr
