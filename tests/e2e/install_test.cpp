// `cmake --install` into a staging folder: the program, a man page made from
// its --help, and the licence.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace zyr {
namespace {

namespace fs = std::filesystem;

TEST(Install, TheProgramItsManPageAndTheLicence) {
  testing::TempDir dir;
  const fs::path build = fs::path(ZYRAPP_BINARY).parent_path();
  const std::string command = "cmake --install '" + build.string() + "' --prefix '" +
                              dir.path().string() + "/stage' > install.log 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << testing::ReadFile("install.log");
  const fs::path stage = dir.path() / "stage";

  const testing::RunResult version = testing::RunZyrapp({"--version"});
  EXPECT_EQ(std::system(("'" + (stage / "bin/zyrapp").string() + "' --version > v.txt").c_str()),
            0);
  EXPECT_EQ(testing::ReadFile("v.txt"), version.out);

  const std::string page = testing::ReadFile(stage / "share/man/man1/zyrapp.1");
  EXPECT_NE(page.find(".SH NAME\nzyrapp \\- fill in a membership application for ZYR\n"),
            std::string::npos)
      << page;
  // Every long option of --help is in the page.
  const std::string help = testing::RunZyrapp({"--help"}).out;
  for (size_t at = help.find("--"); at != std::string::npos; at = help.find("--", at + 2)) {
    const size_t end = help.find_first_of(" =\n,:", at);
    std::string option = help.substr(at + 2, end - at - 2);
    EXPECT_NE(page.find("\\-\\-" + option), std::string::npos) << option;
  }
  EXPECT_NE(testing::ReadFile(stage / "share/doc/zyrapp/LICENSE").find("MIT License"),
            std::string::npos);
}

}  // namespace
}  // namespace zyr
