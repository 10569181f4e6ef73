// `cmake --install` puts the window on the desktop: an application entry
// that desktop-file-validate accepts, launching the installed program, and
// its icon in the hicolor theme at every size from 16 to 256 pixels.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace zyr {
namespace {

namespace fs = std::filesystem;

// The command's exit status and what it printed (both streams).
std::pair<int, std::string> RunCommand(const std::string& command) {
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return {-1, ""};
  std::string out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
  const int status = ::pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// The width and height in a PNG file's header, 0 when it is not one.
std::pair<int, int> PngSize(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char h[24] = {};
  if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return {0, 0};
  if (h[0] != 0x89 || h[1] != 'P' || h[2] != 'N' || h[3] != 'G') return {0, 0};
  const auto be = [&](int at) {
    return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3];
  };
  return {be(16), be(20)};
}

TEST(DesktopEntry, InstallsAValidEntryAndTheIconAtEverySize) {
  if (RunCommand("command -v desktop-file-validate").first != 0) {
    GTEST_SKIP() << "desktop-file-validate is not installed (tools/deps installs it)";
  }
  testing::TempDir dir;
  const fs::path prefix = fs::current_path() / "prefix";
  const std::string build = fs::path(ZYRAPP_BINARY).parent_path().string();
  const auto [status, out] =
      RunCommand("cmake --install '" + build + "' --prefix '" + prefix.string() + "'");
  ASSERT_EQ(status, 0) << out;

  const fs::path entry = prefix / "share/applications/zyrapp.desktop";
  ASSERT_TRUE(fs::exists(entry)) << out;
  const auto [valid, complaints] = RunCommand("desktop-file-validate '" + entry.string() + "'");
  EXPECT_EQ(valid, 0) << complaints;
  EXPECT_EQ(complaints, "");
  const std::string text = testing::ReadFile(entry.string());
  EXPECT_NE(text.find("\nExec=zyrapp --window\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nIcon=zyrapp\n"), std::string::npos) << text;
  EXPECT_TRUE(fs::exists(prefix / "bin/zyrapp"));

  // A build without libpng draws no icon, and says so when it is configured.
  if (!ZYR_WINDOW_ICONS) return;
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const fs::path icon = prefix / "share/icons/hicolor" / name / "apps/zyrapp.png";
    EXPECT_EQ(PngSize(icon), std::make_pair(size, size)) << icon;
  }
}

}  // namespace
}  // namespace zyr
