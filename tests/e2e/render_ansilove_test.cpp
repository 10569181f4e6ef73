// `zyrapp --render` against Debian's ansilove over the corpus's art, cell
// by cell: the colours each cell shows must be the same (the two programs'
// fonts draw their glyphs a little differently, so pixels are not
// compared). Each file that differs is listed with its first differing
// cell, for the README's account of why.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/corpus.h"
#include "support/png_read.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace zyr {
namespace {

namespace fs = std::filesystem;

using testing::Picture;
using testing::ReadPng;

// The colours a cell shows, sorted.
std::vector<uint32_t> CellColours(const Picture& p, int column, int row, int cell_width) {
  std::vector<uint32_t> colours;
  for (int y = row * 16; y < row * 16 + 16; ++y) {
    for (int x = column * cell_width; x < column * cell_width + cell_width; ++x) {
      const uint32_t c = p.at(x, y);
      if (std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
    }
  }
  std::sort(colours.begin(), colours.end());
  return colours;
}

std::string Hex(const std::vector<uint32_t>& colours) {
  std::string out;
  char buffer[8];
  for (const uint32_t c : colours) {
    std::snprintf(buffer, sizeof buffer, "%06x", c);
    out += (out.empty() ? "" : ",") + std::string(buffer);
  }
  return out;
}

int RunCommand(const std::vector<std::string>& args) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> argv;
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Whether ansilove reads the file's SAUCE flags as asking for iCE colours.
bool SauceAsksForIce(const fs::path& file) {
  const std::string command = "ansilove -s '" + file.string() + "' > sauce.txt 2>&1";
  if (std::system(command.c_str()) != 0) return false;
  const std::string text = testing::ReadFile("sauce.txt");
  const size_t flags = text.find("Flags: 0b");
  if (flags == std::string::npos) return false;
  const size_t end = text.find('\n', flags);
  return end != std::string::npos && text[end - 1] == '1';
}

// Empty when the two pictures, both 80 columns wide, show the same colours
// in every cell, else where they first differ and how many cells do.
std::string Difference(const Picture& ours, const Picture& theirs) {
  constexpr int kColumns = 80;
  const int rows = (std::max(ours.height, theirs.height) + 15) / 16;
  std::string first;
  int differing = 0;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const auto a = CellColours(ours, column, row, ours.width / kColumns);
      const auto b = CellColours(theirs, column, row, theirs.width / kColumns);
      if (a == b) continue;
      if (differing++ == 0) {
        first = "row " + std::to_string(row + 1) + " column " + std::to_string(column + 1) +
                ": ours " + Hex(a) + ", ansilove " + Hex(b);
      }
    }
  }
  if (differing == 0) return "";
  return std::to_string(differing) + " cells differ, first at " + first;
}

TEST(RenderAgainstAnsilove, AgreesCellByCellOnNearlyAllTheArt) {
  const fs::path corpus = testing::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the ANSI corpus is not beside the source tree";
  if (RunCommand({"sh", "-c", "command -v ansilove >/dev/null"}) != 0) {
    GTEST_SKIP() << "ansilove is not installed (tools/deps installs it)";
  }
  std::vector<fs::path> art;
  for (const fs::path& file : testing::CorpusFiles()) {
    if (fs::relative(file, corpus).begin()->string() == "art") art.push_back(file);
  }
  ASSERT_EQ(art.size(), 600u);
  testing::TempDir dir;
  int agreeing = 0;
  std::string report;
  for (const fs::path& file : art) {
    const auto r = testing::RunZyrapp({"--render", "ours.png", file.string()});
    ASSERT_EQ(r.status, 0) << file << "\n" << r.err;
    // ansilove takes the SAUCE flag for iCE colours only with -S, which
    // also takes SAUCE's width (a bogus 16 columns in 17 of these files);
    // both programs draw 80 columns, so the flag is handed over as -i.
    std::vector<std::string> ansilove = {"ansilove", "-q", "-o", "theirs.png"};
    if (SauceAsksForIce(file)) ansilove.push_back("-i");
    ansilove.push_back(file.string());
    ASSERT_EQ(RunCommand(ansilove), 0) << file;
    const auto ours = ReadPng("ours.png");
    const auto theirs = ReadPng("theirs.png");
    ASSERT_TRUE(ours && theirs) << file;
    const std::string difference = Difference(*ours, *theirs);
    if (difference.empty()) {
      ++agreeing;
    } else {
      report += fs::relative(file, corpus).string() + ": " + difference + "\n";
    }
  }
  std::printf("%d of %zu files agree with ansilove cell by cell\n%s", agreeing, art.size(),
              report.c_str());
  EXPECT_GE(agreeing, 570) << report;
}

}  // namespace
}  // namespace zyr
