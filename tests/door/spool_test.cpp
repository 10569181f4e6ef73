/*
 * Checks how a finished application gets from a door's private work folder into the spool under a
 * name made from node and alias, and what happens to work folders whose door is gone. The
 * application is written as zyr1996.app in the work folder, published from there, and the folder
 * is removed last. Publishing must come before removal, or the application would go with the
 * folder.
 */
#include "hosts/door/spool.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <set>

#include "support/temp_dir.h"

namespace zyr {
namespace {

// A file that cannot be opened reads as empty, so a missing file fails the comparison with its
// expected text.
std::string Read(const std::filesystem::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Letters become lower case, and a run of other characters becomes one underscore, with none kept
// at either end: ESC and [ together give the single one in a_31mb. If nothing remains the part is
// caller. The 30 characters of the last alias are cut to 24.
TEST(Spool, AliasesBecomeHarmlessNameParts) {
  const std::pair<std::string, std::string> cases[] = {
      {"Night Owl", "night_owl"},
      {"../../etc/passwd", "etc_passwd"},
      {"/", "caller"},
      {"", "caller"},
      {"..", "caller"},
      {"a\x1b[31mb", "a_31mb"},
      {"\x8e\x99"
       "ber Cool",
       "ber_cool"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "abcdefghijklmnopqrstuvwx"},
  };
  for (const auto& [alias, part] : cases) EXPECT_EQ(SafeNamePart(alias), part) << alias;
}

TEST(Spool, PublishesWholeUnderAFreshNameAndNeverOverAnother) {
  testing::TempDir dir;
  std::string error;
  auto work = WorkFolder::Make(dir.path(), error);
  ASSERT_TRUE(work) << error;
  struct stat st {};
  ASSERT_EQ(::stat(work->path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const auto app = work->path() / "zyr1996.app";
  std::ofstream(app) << "first";
  const std::string base = ApplicationBaseName(0, 3, "Night Owl");
  EXPECT_NE(base.find("-n3-night_owl"), std::string::npos);
  const auto first = PublishApplication(app, dir.path(), base, error);
  ASSERT_TRUE(first) << error;
  EXPECT_EQ(*first, base + ".app");
  // The second application must be a new file. If the published one were a hard link to this,
  // truncating it in place would change both.
  std::filesystem::remove(app);
  std::ofstream(app) << "second";
  // The base is the same as before, so the name is taken and a -2 has to be added.
  const auto second = PublishApplication(app, dir.path(), base, error);
  ASSERT_TRUE(second) << error;
  EXPECT_EQ(*second, base + "-2.app");
  EXPECT_EQ(Read(dir.path() / *first), "first");
  EXPECT_EQ(Read(dir.path() / *second), "second");
  ASSERT_EQ(::stat((dir.path() / *second).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const auto folder = work->path();
  work->Remove();
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_EQ(Read(dir.path() / *second), "second");
}

// A folder whose door was killed (its lock is free) is cleaned by the next
// door, and a complete application in it is published under its caller's
// name first; a folder whose door still runs is left alone.
TEST(Spool, FoldersOfDoorsThatAreGoneAreCleanedAndTheirApplicationsKept) {
  testing::TempDir dir;
  std::string error;
  // Stays in scope to the end of the test, so this folder counts as one whose door still runs.
  auto running = WorkFolder::Make(dir.path(), error, RunCaller{5, "Still Here"});
  ASSERT_TRUE(running) << error;
  std::ofstream(running->path() / "zyr1996.app") << "not yet";
  const auto killed_with_application = dir.path() / ".zyrapp-run-aaaaaa";
  const auto killed_before_it = dir.path() / ".zyrapp-run-bbbbbb";
  for (const auto& folder : {killed_with_application, killed_before_it}) {
    std::filesystem::create_directory(folder);
    // Node on the first line and alias on the second: this is where the name -n4-night_owl comes
    // from.
    std::ofstream(folder / ".caller") << "4\nNight Owl\n";
    std::ofstream(folder / "tmp.$$$") << "logo";
  }
  std::ofstream(killed_with_application / "zyr1996.app") << "answers";
  std::ofstream(dir.path() / ".zyrapp-run-cccccc") << "a file, not a folder of ours";

  const auto saved = CleanStaleRuns(dir.path());
  // The folder without zyr1996.app is cleaned too, but gives no entry here.
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_NE(saved[0].find("-n4-night_owl.app of node 4"), std::string::npos) << saved[0];
  std::set<std::string> left;
  std::string published;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = e.path().filename();
    if (name.find("-n4-night_owl.app") != std::string::npos) published = name;
    left.insert(name);
  }
  ASSERT_FALSE(published.empty());
  EXPECT_EQ(Read(dir.path() / published), "answers");
  // Comparing the full set proves that both abandoned folders are gone and nothing else was
  // touched.
  EXPECT_EQ(left, (std::set<std::string>{published, ".zyrapp-run-cccccc",
                                         running->path().filename().string()}));
  EXPECT_EQ(Read(running->path() / "zyr1996.app"), "not yet");
}

}  // namespace
}  // namespace zyr
