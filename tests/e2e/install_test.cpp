// `cmake --install` into a staging folder: the program, a man page made from
// its --help that sets every option apart, and in share/doc/zyrapp the README
// with everything it links to, the changelog and the licence.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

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

// What follows each `start` in `text`, up to the first of `ends`.
std::vector<std::string> Quoted(const std::string& text, const std::string& start,
                                const char* ends) {
  std::vector<std::string> found;
  for (size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1)) {
    const size_t from = at + start.size();
    found.push_back(text.substr(from, text.find_first_of(ends, from) - from));
  }
  return found;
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

  // The installed README finds what it links to beside it: its pictures and
  // the door's guide.
  const fs::path doc = stage / "share/doc/zyrapp";
  const std::string readme = testing::ReadFile(doc / "README.md");
  ASSERT_FALSE(readme.empty());
  EXPECT_TRUE(fs::exists(doc / "CHANGELOG.md"));
  int links = 0;
  for (const std::string& target : Quoted(readme, "](docs/", ")#")) {
    EXPECT_TRUE(fs::exists(doc / ("docs/" + target))) << target;
    ++links;
  }
  EXPECT_GE(links, 4) << "the pictures and the door's guide";
  EXPECT_NE(testing::ReadFile(doc / "docs/door.md").find("# "), std::string::npos);
}

// help2man takes an option's text from after two blanks; with one, the text
// runs into the option's name. As man shows the page, every option stands
// on a line of its own, its text below it.
TEST(Install, TheManPageSetsEveryOptionApartFromItsText) {
  const fs::path page = fs::path(ZYRAPP_BINARY).parent_path() / "zyrapp.1";
  ASSERT_TRUE(fs::exists(page));
  testing::TempDir dir;
  const std::string command =
      "MANWIDTH=80 MAN_KEEP_FORMATTING= man -l '" + page.string() + "' 2>&1 | col -bx > page.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string shown = testing::ReadFile("page.txt");
  EXPECT_NE(
      shown.find("\n       --date MM-DD-YYYY\n              use this date instead of today's"),
      std::string::npos)
      << shown;

  const std::string help = testing::RunZyrapp({"--help"}).out;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  -", 0) != 0) continue;
    // An option, then its text after two blanks or on the next line.
    const size_t end = line.find("  ", 2);
    const std::string option = line.substr(
        line.find('-'), end == std::string::npos ? std::string::npos : end - line.find('-'));
    EXPECT_NE(shown.find("\n       " + option + "\n"), std::string::npos)
        << "\"" << option << "\" is not set apart in\n"
        << shown;
  }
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
