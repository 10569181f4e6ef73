/*
 * Follows picture requests from their words in a script to PNG files on disk. A word such as vga2x
 * parses to a source and a scale, which also decide the file name. A ScriptHost then combines the
 * kinds asked for by one snapshot with those given to its constructor, and the sizes of the files
 * written show which source and scale were drawn.
 */
#include "hosts/script/pictures.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>

#include "hosts/script/key_script.h"
#include "hosts/script/script_host.h"
#include "machine/failure.h"
#include "machine/machine.h"
#include "support/temp_dir.h"

namespace zyr {
namespace {

using Source = PictureKind::Source;

// Width and height of a PNG file, or 0 x 0 when it cannot be read.
std::pair<unsigned, unsigned> PngSize(const std::filesystem::path& path) {
  // libpng's simplified reader requires a zeroed structure with the version set before the first
  // call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {0, 0};
  const std::pair<unsigned, unsigned> size{image.width, image.height};
  // Only the header is read, so libpng's state has to be released by hand.
  png_image_free(&image);
  return size;
}

TEST(PictureKinds, NamesScalesAndFileNames) {
  // Scale 1 may be written or left out and gives the same kind and file name. Text at scale 1
  // takes the bare name.
  const std::tuple<const char*, PictureKind, const char*> good[] = {
      {"text", {Source::kText, 1}, "s.png"},          {"text1x", {Source::kText, 1}, "s.png"},
      {"text2x", {Source::kText, 2}, "s-text2x.png"}, {"vga", {Source::kVga, 1}, "s-vga.png"},
      {"vga1x", {Source::kVga, 1}, "s-vga.png"},      {"vga3x", {Source::kVga, 3}, "s-vga3x.png"},
      {"vga8x", {Source::kVga, 8}, "s-vga8x.png"},
  };
  for (const auto& [word, kind, file] : good) {
    const auto parsed = ParsePictureKind(word);
    ASSERT_TRUE(parsed) << word;
    EXPECT_EQ(*parsed, kind) << word;
    EXPECT_EQ(PictureFileName("s", *parsed), file);
  }
  // Words are case-sensitive, and a scale is one digit from 1 to 8 followed by x.
  for (const char* bad :
       {"", "png", "VGA", "vga0x", "vga9x", "vga10x", "vgax", "text2", "vga 2x"}) {
    EXPECT_FALSE(ParsePictureKind(bad)) << bad;
  }
}

TEST(PictureKinds, ASnapshotInAScriptCanAskForPictures) {
  ScriptError error;
  // Extra blanks between the words are skipped, and the pictures keep the order in which they were
  // written.
  const auto items = ParseKeyScript("{snap intro vga2x  text}{snap plain}", error);
  ASSERT_TRUE(items) << error.message;
  ASSERT_EQ(items->size(), 2u);
  EXPECT_EQ((*items)[0].name, "intro");
  EXPECT_EQ((*items)[0].pictures,
            (std::vector<PictureKind>{{Source::kVga, 2}, {Source::kText, 1}}));
  EXPECT_TRUE((*items)[1].pictures.empty());

  EXPECT_FALSE(ParseKeyScript("x\n{snap intro gif}", error));
  EXPECT_EQ(error.line, 2);
  EXPECT_NE(error.message.find("\"gif\""), std::string::npos) << error.message;
}

TEST(ScriptHost, WritesThePicturesOfEverySnapshotBesideItsText) {
  testing::TempDir dir;
  ScriptError error;
  auto items = ParseKeyScript("{snap both vga2x vga}k", error);
  ASSERT_TRUE(items);
  // These two kinds apply to the closing snapshot as well; the script's own vga repeats one of
  // them, and vga2x is added for that snapshot alone.
  ScriptHost host(*items, dir.path(), {PictureKind{Source::kVga, 1}, PictureKind{}});
  Machine m(host);
  // The snapshot is taken inside WaitKey, so the mode must be set before it.
  m.SetGraphicsMode();
  EXPECT_EQ(m.WaitKey(), "k");
  // Shutdown writes the final pictures, so it must precede the checks. They open files by relative
  // name and rely on the host's directory being the current one.
  host.Shutdown(m);
  using Size = std::pair<unsigned, unsigned>;
  // Text cells are 9 by 16 pixels: 80 columns make 720 and 25 rows make 400, even in graphics
  // mode.
  EXPECT_EQ(PngSize("both.png"), (Size{720, 400}));
  EXPECT_EQ(PngSize("both-vga.png"), (Size{320, 200}));
  EXPECT_EQ(PngSize("both-vga2x.png"), (Size{640, 400}));
  EXPECT_EQ(PngSize("final.png"), (Size{720, 400}));
  EXPECT_EQ(PngSize("final-vga.png"), (Size{320, 200}));
  EXPECT_FALSE(std::filesystem::exists("final-vga2x.png")) << "asked for by one snapshot only";
  EXPECT_TRUE(std::filesystem::exists("both.txt"));
}

}  // namespace
}  // namespace zyr
