// `cmake --install` into a staging folder: the program, a man page made from
// its --help that sets every option apart, and in share/doc/zyrapp the README
// with everything it links to, the changelog and the licence.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zyr
