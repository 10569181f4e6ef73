// `zyrapp --render` against Debian's ansilove over the corpus's art, cell
// by cell: the colours each cell shows must be the same (the two programs'
// fonts draw their glyphs a little differently, so pixels are not
// compared). Each file that differs is listed with its first differing
// cell, for the README's account of why.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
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

// Runs `args` (a program on the PATH) in `dir`, its output to `out` there;
// returns its exit status.
int RunCommand(const std::vector<std::string>& args, const fs::path& dir = ".",
               const std::string& out = "/dev/null") {
  const std::string out_path = out == "/dev/null" ? out : (dir / out).string();
  // Everything the child needs is made before the fork: the workers fork at
  // the same time, and a child of a threaded process that allocates can
  // wait for ever on a lock another thread held at the fork.
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    const int fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int null = ::open("/dev/null", O_RDWR);
    if (fd < 0 || null < 0) ::_exit(126);
    ::dup2(null, 0);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Whether ansilove reads the file's SAUCE flags as asking for iCE colours.
bool SauceAsksForIce(const fs::path& file, const fs::path& dir) {
  if (RunCommand({"ansilove", "-s", file.string()}, dir, "sauce.txt") != 0) return false;
  const std::string text = testing::ReadFile(dir / "sauce.txt");
  const size_t flags = text.find("Flags: 0b");
  if (flags == std::string::npos) return false;
  const size_t end = text.find('\n', flags);
  return end != std::string::npos && text[end - 1] == '1';
}

std::string Difference(const Picture& ours, const Picture& theirs);

// What comparing one file came to: empty when the two pictures agree.
std::string Compare(const fs::path& file, const fs::path& dir) {
  if (RunCommand({ZYRAPP_BINARY, "--render", "ours.png", file.string()}, dir, "ours.txt") != 0) {
    return "zyrapp failed: " + testing::ReadFile(dir / "ours.txt");
  }
  // ansilove takes the SAUCE flag for iCE colours only with -S, which also
  // takes SAUCE's width (a bogus 16 columns in 17 of these files); both
  // programs draw 80 columns, so the flag is handed over as -i.
  std::vector<std::string> ansilove = {"ansilove", "-q", "-o", "theirs.png"};
  if (SauceAsksForIce(file, dir)) ansilove.push_back("-i");
  ansilove.push_back(file.string());
  if (RunCommand(ansilove, dir) != 0) return "ansilove failed";
  const auto ours = ReadPng(dir / "ours.png");
  const auto theirs = ReadPng(dir / "theirs.png");
  if (!ours || !theirs) return "a picture could not be read";
  return Difference(*ours, *theirs);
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
  // Four files at a time, each worker in a folder of its own.
  constexpr size_t kWorkers = 4;
  std::vector<std::string> results(art.size());
  std::vector<std::thread> workers;
  for (size_t w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      const fs::path folder = dir.path() / ("worker" + std::to_string(w));
      fs::create_directory(folder);
      for (size_t i = w; i < art.size(); i += kWorkers) results[i] = Compare(art[i], folder);
    });
  }
  for (std::thread& t : workers) t.join();
  int agreeing = 0;
  std::string report;
  for (size_t i = 0; i < art.size(); ++i) {
    if (results[i].empty()) {
      ++agreeing;
    } else {
      report += fs::relative(art[i], corpus).string() + ": " + results[i] + "\n";
    }
  }
  std::printf("%d of %zu files agree with ansilove cell by cell\n%s", agreeing, art.size(),
              report.c_str());
  EXPECT_GE(agreeing, 570) << report;
}

}  // namespace
}  // namespace zyr
