#include <gtest/gtest.h>
#include <png.h>

#include <vector>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace zyr {
namespace {

using testing::ReadFile;
using testing::RunZyrapp;
using testing::TempDir;
using testing::WriteFile;

TEST(IntroRun, AScriptedIntroWritesAPictureOfItsFrame) {
  TempDir dir;
  // The snapshot is taken after the fourth frame, whose scroller shows the
  // message's "H" in the last cell.
  WriteFile("keys", "{wait 3}{snap intro vga2x}x");
  const auto r = RunZyrapp({"--script", "keys", "--snapshots", "snaps", "--seed", "7"});
  // The script ends after the intro, so the run stops where the next key is
  // wanted; only the snapshot matters here.
  ASSERT_TRUE(std::filesystem::exists("snaps/intro-vga2x.png")) << r.err;
  EXPECT_NE(ReadFile("snaps/intro.txt").find("mode graphics\n"), std::string::npos);

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, "snaps/intro-vga2x.png"));
  ASSERT_EQ(image.width, 640u);
  ASSERT_EQ(image.height, 400u);
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
  auto grey = [&](int x, int y) { return pixels[static_cast<size_t>((y * 640 + x) * 3)]; };
  // The H's top-left pixel at (312, 0), doubled, in colour 15 of the grey
  // ramp: level 15 of 63, 60 of 255.
  EXPECT_EQ(grey(624, 0), 60);
  EXPECT_EQ(grey(625, 1), 60);
  EXPECT_EQ(grey(628, 0), 0) << "the gap in the middle of the H";
}

TEST(IntroRun, PictureOptionsAreChecked) {
  TempDir dir;
  WriteFile("keys", "x");
  const std::vector<std::vector<std::string>> cases = {
      {"--script", "keys", "--snapshots", "s", "--png", "gif"},
      {"--script", "keys", "--png", "vga"},
  };
  for (const auto& args : cases) {
    const auto r = RunZyrapp(args);
    EXPECT_EQ(r.status, 2) << args.back();
    EXPECT_NE(r.err.find("--png"), std::string::npos) << r.err;
  }
}

TEST(IntroRun, VersionCreditsTheFonts) {
  const auto r = RunZyrapp({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("VileR"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("CC BY-SA 4.0"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace zyr
