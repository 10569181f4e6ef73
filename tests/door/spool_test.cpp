#include "hosts/door/spool.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "support/temp_dir.h"

namespace zyr {
namespace {

std::string Read(const std::filesystem::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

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
  std::filesystem::remove(app);
  std::ofstream(app) << "second";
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

}  // namespace
}  // namespace zyr
