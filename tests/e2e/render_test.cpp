// `zyrapp --render OUT.png FILE`: whole pieces as pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/corpus.h"
#include "support/png_read.h"
#include "support/run_binary.h"
#include "support/snapshot_grid.h"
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
  // The viewer shows the text screen alone: a picture of the graphics mode
  // would be black, and is refused before anything is drawn.
  WriteFile("keys", "{snap one text}\n{snap two vga2x}q");
  auto r = RunZyrapp({"--view", "art.ans", "--script", "keys", "--snapshots", "s"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "zyrapp: keys:2: vga pictures show the graphics mode, which the viewer never shows: "
            "use text or textNx\n");
  r = RunZyrapp({"--view", "art.ans", "--snapshots", "s", "--png", "vga"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.find("zyrapp: --png vga pictures the graphics mode"), 0u) << r.err;
  EXPECT_FALSE(std::filesystem::exists("s/final-vga.png"));
}

// Whether each of a glyph row's 80 characters (UTF-8) is a blank.
std::vector<bool> Blanks(const std::string& row) {
  std::vector<bool> blanks;
  for (size_t i = 0; i < row.size(); ++i) {
    if ((static_cast<uint8_t>(row[i]) & 0xC0) != 0x80) blanks.push_back(row[i] == ' ');
  }
  return blanks;
}

// Real pieces, each chosen for what the art reading changes in it.
TEST(Render, ChosenCorpusFiles) {
  const std::filesystem::path corpus = testing::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the ANSI corpus is not beside the source tree";
  TempDir dir;
  const auto view = [&](const std::string& name, std::vector<std::string> extra = {}) {
    std::filesystem::remove_all("s");
    std::vector<std::string> args = {"--view", (corpus / name).string(), "--snapshots", "s"};
    args.insert(args.end(), extra.begin(), extra.end());
    const auto r = RunZyrapp(args);
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    return testing::ReadFile("s/final.txt");
  };

  // Unix line ends: no staircase. Each line starts in column 1, as with
  // --eol=unix, and not where the line above ended, as with --eol=dos.
  const std::string unix_ends = "art/enigma-bbs/art__general__NEWUSER1.ANS";
  const std::string as_read = view(unix_ends);
  EXPECT_EQ(as_read, view(unix_ends, {"--eol=unix"}));
  EXPECT_NE(as_read, view(unix_ends, {"--eol=dos"}));

  // iCE colours, as its SAUCE record asks: a blank cell with the blink bit
  // shows a bright background in the picture.
  const std::string ice =
      "art/kirkman-packs-blocktronics-6710/"
      "static__images__blocktronics__blocktronics-6710__om-farce.ans";
  const std::string snapshot = view(ice);
  const auto glyphs = testing::SnapshotGrid(snapshot, "glyphs");
  const auto backgrounds = testing::SnapshotGrid(snapshot, "background");
  ASSERT_EQ(backgrounds.size(), 25u);
  ASSERT_EQ(RunZyrapp({"--render", "ice.png", (corpus / ice).string()}).status, 0);
  const auto picture = ReadPng("ice.png");
  ASSERT_TRUE(picture);
  int bright = 0;
  for (int row = 0; row < 25; ++row) {
    const std::vector<bool> blanks = Blanks(glyphs[static_cast<size_t>(row)]);
    ASSERT_EQ(blanks.size(), 80u);
    for (int column = 0; column < 80; ++column) {
      const char b = backgrounds[static_cast<size_t>(row)][static_cast<size_t>(column)];
      if (b < '8' || !blanks[static_cast<size_t>(column)]) continue;
      constexpr uint32_t kBright[8] = {0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                       0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
      const uint32_t expected = kBright[b >= 'A' ? b - 'A' + 2 : b - '8'];
      EXPECT_EQ(picture->at(column * (picture->width / 80) + 3, row * 16 + 8), expected)
          << row << "," << column;
      ++bright;
    }
  }
  EXPECT_GT(bright, 0) << "no blank cell with a bright background";

  // 24-bit colours: the text after them is drawn, and the picture shows
  // them exactly, beyond the 16.
  const std::string true_colour = "art/RetroTxt/ext__test__example_files__ZII-RTXT.ans";
  const auto text = testing::SnapshotGrid(view(true_colour), "glyphs");
  ASSERT_EQ(text.size(), 25u);
  EXPECT_NE(text[0] + text[1] + text[2] + text[3], std::string(320, ' '));
  ASSERT_EQ(RunZyrapp({"--render", "true.png", (corpus / true_colour).string()}).status, 0);
  const auto exact = ReadPng("true.png");
  ASSERT_TRUE(exact);
  std::vector<uint32_t> colours;
  for (const uint32_t c : exact->pixels) {
    if (std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
  }
  EXPECT_GT(colours.size(), 16u);

  // The SAUCE fields in the title line.
  WriteFile("keys", "i{snap status}q");
  const std::string sauce = "art/ansilove-examples/examples__burps__bs-ansilove.ans";
  const auto r =
      RunZyrapp({"--view", (corpus / sauce).string(), "--script", "keys", "--snapshots", "s"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(testing::SnapshotGrid(testing::ReadFile("s/status.txt"), "glyphs")[24].find(
                " ansilove by burps/fuel, 2017-07-20"),
            0u);
}

}  // namespace
}  // namespace zyr
