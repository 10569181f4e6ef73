// `cmake --install` into a staging folder: the program, a man page made from
// its --help, and the licence.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace zyr {
namespace {

namespace fs = std::filesystem;

// Runs `program --window` here without a display, its standard error into
// err.txt; returns its exit status.
[[maybe_unused]] int WindowRunStatus(const fs::path& program) {
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '" +
                              program.string() + "' --window < /dev/null > /dev/null 2> err.txt";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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
#ifdef ZYR_WITH_WINDOW
  // The installed program finds its window module: without a display the
  // window itself says why it cannot open, not the loader.
  EXPECT_EQ(WindowRunStatus(stage / "bin/zyrapp"), 2);
  const std::string err = testing::ReadFile("err.txt");
  EXPECT_NE(err.find("zyrapp: cannot open a window: "), std::string::npos) << err;
  EXPECT_EQ(err.find("module"), std::string::npos) << err;
#endif
}

#ifdef ZYR_WITH_WINDOW
// A program without its window module, or with a file in its place that is
// no module, says so in one line and ends with the command line's status.
TEST(Install, AMissingOrBrokenWindowModuleIsOneClearLine) {
  testing::TempDir dir;
  fs::create_directories(dir.path() / "bin/lib/zyrapp");
  fs::copy_file(ZYRAPP_BINARY, dir.path() / "bin/zyrapp");
  const struct {
    const char* module;  // what lies where the module belongs; null: nothing
    const char* says;
  } cases[] = {
      {nullptr, "No such file"},
      {"not a module\n", "window.so"},
  };
  for (const auto& c : cases) {
    if (c.module) testing::WriteFile(dir.path() / "bin/lib/zyrapp/window.so", c.module);
    EXPECT_EQ(WindowRunStatus(dir.path() / "bin/zyrapp"), 2);
    const std::string err = testing::ReadFile("err.txt");
    EXPECT_EQ(err.rfind("zyrapp: cannot open a window: cannot load the window module (", 0), 0u)
        << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_NE(err.find("; reinstall zyrapp, or run it in a terminal\n"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_FALSE(fs::exists("tmp.$$$"));
  }
}
#endif

}  // namespace
}  // namespace zyr
