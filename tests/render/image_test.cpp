#include "render/image.h"

#include <gtest/gtest.h>
#include <png.h>

#include <stdexcept>

#include "render/png.h"

namespace zyr {
namespace {

constexpr Rgb kBlue{0x00, 0x00, 0xAA};
constexpr Rgb kYellow{0xFF, 0xFF, 0x55};
constexpr Rgb kLightRed{0xFF, 0x55, 0x55};

TEST(RenderFramebuffer, EveryPixelInTheColourOfItsPaletteEntry) {
  Vga vga;
  vga.Out(Vga::kDacWriteIndexPort, 200);
  for (const uint8_t v : {63, 32, 0}) vga.Out(Vga::kDacDataPort, v);
  vga.SetPixel(0, 0, 200);
  vga.SetPixel(319, 199, 4);
  const RgbImage image = RenderFramebuffer(vga);
  ASSERT_EQ(image.width_px, 320);
  ASSERT_EQ(image.height_px, 200);
  EXPECT_EQ(image.at(0, 0), (Rgb{0xFF, 0x82, 0x00})) << "6-bit levels widened to 8 bits";
  EXPECT_EQ(image.at(319, 199), (Rgb{0xAA, 0x00, 0x00}));
  EXPECT_EQ(image.at(1, 0), (Rgb{0, 0, 0}));
}

TEST(RenderTextScreen, CellsAtNineBySixteenLikeTheVgaWithBlinkShownSteady) {
  TextScreen screen;
  screen.at(1, 1) = Cell{'A', 0x1E};     // yellow on blue
  screen.at(2, 1) = Cell{0xC4, 0x9C};    // light red on blue, blinking
  screen.at(25, 80) = Cell{0xDB, 0x0E};  // a full block in the last cell
  const RgbImage image = RenderTextScreen(screen);
  ASSERT_EQ(image.width_px, 720);
  ASSERT_EQ(image.height_px, 400);
  EXPECT_EQ(image.at(3, 2), kYellow) << "the tip of the A";
  EXPECT_EQ(image.at(0, 0), kBlue);
  EXPECT_EQ(image.at(8, 7), kBlue) << "letters leave the ninth column blank";
  for (int x = 0; x < 9; ++x) {
    EXPECT_EQ(image.at(x, 16 + 7), kLightRed) << "the line runs through column " << x;
  }
  EXPECT_EQ(image.at(4, 16 + 6), kBlue) << "the blink bit gives no bright background";
  EXPECT_EQ(image.at(719, 399), kYellow);
  EXPECT_EQ(image.at(711, 384), kYellow);
  EXPECT_EQ(image.at(710, 384), kTextColors[0]) << "the cell before it: a blank, grey on black";

  const RgbImage narrow = RenderTextScreen(screen, Font8x16());
  EXPECT_EQ(narrow.width_px, 640);
  EXPECT_EQ(narrow.height_px, 400);
  EXPECT_EQ(narrow.at(639, 399), kYellow);
}

TEST(ScaleNearest, RepeatsEveryPixelAcrossAndDown) {
  RgbImage image(2, 1);
  image.at(0, 0) = kBlue;
  image.at(1, 0) = kYellow;
  const RgbImage big = ScaleNearest(image, 3, 2);
  ASSERT_EQ(big.width_px, 6);
  ASSERT_EQ(big.height_px, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 6; ++x) EXPECT_EQ(big.at(x, y), x < 3 ? kBlue : kYellow) << x << "," << y;
  }
}

TEST(EncodePng, DecodesToTheSamePixelsAndIsTheSameEveryTime) {
  RgbImage image(3, 2);
  image.at(0, 0) = kBlue;
  image.at(2, 1) = kYellow;
  image.at(1, 1) = kLightRed;
  const std::string bytes = EncodePng(image);
  EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(EncodePng(image), bytes);

  png_image decoded{};
  decoded.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&decoded, bytes.data(), bytes.size()));
  EXPECT_EQ(decoded.width, 3u);
  EXPECT_EQ(decoded.height, 2u);
  decoded.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(decoded));
  ASSERT_TRUE(png_image_finish_read(&decoded, nullptr, pixels.data(), 0, nullptr));
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      const uint8_t* p = &pixels[static_cast<size_t>((y * 3 + x) * 3)];
      EXPECT_EQ((Rgb{p[0], p[1], p[2]}), image.at(x, y)) << x << "," << y;
    }
  }
  EXPECT_THROW(EncodePng(RgbImage{}), std::invalid_argument);
}

}  // namespace
}  // namespace zyr
