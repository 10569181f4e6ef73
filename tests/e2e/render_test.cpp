// `zyrapp --render OUT.png FILE`: whole pieces as pictures.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/png_read.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace zyr {
namespace {

using testing::ReadPng;
using testing::RunZyrapp;
using testing::TempDir;
using testing::WriteFile;

constexpr uint32_t kRed = 0xAA0000, kBrightRed = 0xFF5555;

// A SAUCE record with these flags after the art (bit 0 iCE, bits 1-2 the
// letter spacing: 1 for 8 pixels, 2 for 9).
std::string WithFlags(const std::string& art, uint8_t flags) {
  std::string record = "SAUCE00";
  record.resize(94, ' ');
  record += '\x01';  // character
  record += '\x01';  // ANSi
  record += '\x50';  // 80 columns
  record.resize(105, '\0');
  record += static_cast<char>(flags);
  record.resize(128, '\0');
  return art + "\x1a" + record;
}

TEST(Render, DrawsEveryRowAtTheCellWidthAsked) {
  TempDir dir;
  std::string tall;
  for (int k = 1; k <= 40; ++k) tall += "row " + std::to_string(k) + "\r\n";
  tall += "last";
  WriteFile("tall.ans", tall);
  WriteFile("nine.ans", WithFlags(tall, 0x04));
  struct Case {
    std::vector<std::string> args;
    int width, height;
  };
  const std::vector<Case> cases = {
      {{"--render", "p.png", "tall.ans"}, 640, 41 * 16},
      {{"--render", "p.png", "tall.ans", "--font", "9x16"}, 720, 41 * 16},
      {{"--render", "p.png", "nine.ans"}, 720, 41 * 16},                 // as SAUCE asks
      {{"--render", "p.png", "nine.ans", "--font=8x16"}, 640, 41 * 16},  // the option wins
  };
  for (const Case& c : cases) {
    const auto r = RunZyrapp(c.args);
    ASSERT_EQ(r.status, 0) << c.args.back() << ": " << r.err;
    EXPECT_EQ(r.err, "");
    const auto picture = ReadPng("p.png");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, c.width) << c.args[2];
    EXPECT_EQ(picture->height, c.height) << c.args[2];
  }
}

TEST(Render, ShowsTheBlinkBitAsABrightBackgroundWhenAsked) {
  TempDir dir;
  const std::string art = "\x1b[5;41m \x1b[0m";
  WriteFile("blink.ans", art);
  WriteFile("ice.ans", WithFlags(art, 0x01));
  struct Case {
    std::vector<std::string> args;
    uint32_t background;
  };
  const std::vector<Case> cases = {
      {{"--render", "p.png", "blink.ans"}, kRed},
      {{"--render", "p.png", "blink.ans", "--ice"}, kBrightRed},
      {{"--render", "p.png", "ice.ans"}, kBrightRed},
  };
  for (const Case& c : cases) {
    const auto r = RunZyrapp(c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto picture = ReadPng("p.png");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->at(3, 8), c.background) << c.args[2];
  }
  // The viewer's own pictures show the screen the same way.
  const auto r = RunZyrapp({"--view", "ice.ans", "--snapshots", "s", "--png", "text"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto picture = ReadPng("s/final.png");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->at(3, 8), kBrightRed);
}

TEST(Render, RefusesWhatItCannotDrawOrWrite) {
  TempDir dir;
  WriteFile("art.ans", "x");
  std::filesystem::create_directory("folder");
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{"--render", "p.png", "missing.ans"},
       "zyrapp: cannot view missing.ans: No such file or directory\n"},
      {{"--render", "folder", "art.ans"}, "zyrapp: cannot write folder: it is a folder\n"},
      {{"--render", "/dev/null", "art.ans"},
       "zyrapp: cannot write /dev/null: not a regular file\n"},
  };
  for (const Case& c : cases) {
    const auto r = RunZyrapp(c.args);
    EXPECT_EQ(r.status, 2) << c.args[1];
    EXPECT_EQ(r.err, c.error);
  }
}

}  // namespace
}  // namespace zyr
