/*
 * Checks the path from VGA memory or text cells to an RgbImage and on to PNG bytes. Rendering is
 * tested by probing single pixels whose place follows from the cell size, scaling by a two-pixel
 * image. The encoder is tested by decoding its output with libpng, by reading header bytes
 * directly and by encoding twice to see that the bytes repeat.
 */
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
  // The index is written once, then red, green and blue go to the data port in that order.
  vga.Out(Vga::kDacWriteIndexPort, 200);
  for (const uint8_t v : {63, 32, 0}) vga.Out(Vga::kDacDataPort, v);
  vga.SetPixel(0, 0, 200);
  vga.SetPixel(319, 199, 4);
  const RgbImage image = RenderFramebuffer(vga);
  ASSERT_EQ(image.width_px, 320);
  ASSERT_EQ(image.height_px, 200);
  // A level v widens to v << 2 | v >> 4: 63 gives 255, and 32 gives 128 + 2 = 0x82.
  EXPECT_EQ(image.at(0, 0), (Rgb{0xFF, 0x82, 0x00})) << "6-bit levels widened to 8 bits";
  EXPECT_EQ(image.at(319, 199), (Rgb{0xAA, 0x00, 0x00}));
  EXPECT_EQ(image.at(1, 0), (Rgb{0, 0, 0}));
}

TEST(RenderTextScreen, CellsAtNineBySixteenLikeTheVgaWithBlinkShownSteady) {
  TextScreen screen;
  screen.at(1, 1) = Cell{'A', 0x1E};     // yellow on blue
  // 0x9C is the blink bit 0x80, background 1 and foreground 12.
  screen.at(2, 1) = Cell{0xC4, 0x9C};    // light red on blue, blinking
  screen.at(25, 80) = Cell{0xDB, 0x0E};  // a full block in the last cell
  const RgbImage image = RenderTextScreen(screen);
  // 80 columns of 9 pixels and 25 rows of 16.
  ASSERT_EQ(image.width_px, 720);
  ASSERT_EQ(image.height_px, 400);
  EXPECT_EQ(image.at(3, 2), kYellow) << "the tip of the A";
  EXPECT_EQ(image.at(0, 0), kBlue);
  EXPECT_EQ(image.at(8, 7), kBlue) << "letters leave the ninth column blank";
  // 0xC4 is a horizontal line character, whose ninth column repeats the eighth so that
  // neighbouring cells join up.
  for (int x = 0; x < 9; ++x) {
    EXPECT_EQ(image.at(x, 16 + 7), kLightRed) << "the line runs through column " << x;
  }
  // Read as brightness, the top bit would turn background 1 into 9.
  EXPECT_EQ(image.at(4, 16 + 6), kBlue) << "the blink bit gives no bright background";
  EXPECT_EQ(image.at(719, 399), kYellow);
  // The top left pixel of the last cell: 79 * 9 = 711 and 24 * 16 = 384.
  EXPECT_EQ(image.at(711, 384), kYellow);
  EXPECT_EQ(image.at(710, 384), kTextColors[0]) << "the cell before it: a blank, grey on black";

  // With the font given, cells are 8 pixels wide, so 80 of them take 640.
  const RgbImage narrow = RenderTextScreen(screen, Font8x16());
  EXPECT_EQ(narrow.width_px, 640);
  EXPECT_EQ(narrow.height_px, 400);
  EXPECT_EQ(narrow.at(639, 399), kYellow);
}

TEST(ScaleNearest, RepeatsEveryPixelAcrossAndDown) {
  RgbImage image(2, 1);
  image.at(0, 0) = kBlue;
  image.at(1, 0) = kYellow;
  // Factor 3 across and 2 down, so x from 0 to 2 comes from the left pixel.
  const RgbImage big = ScaleNearest(image, 3, 2);
  ASSERT_EQ(big.width_px, 6);
  ASSERT_EQ(big.height_px, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 6; ++x) EXPECT_EQ(big.at(x, y), x < 3 ? kBlue : kYellow) << x << "," << y;
  }
}

// Every pixel of the decoded PNG, as RGB.
std::vector<Rgb> Decode(const std::string& bytes, int width, int height) {
  png_image decoded{};
  // libpng's simplified reader refuses a structure without its version.
  decoded.version = PNG_IMAGE_VERSION;
  EXPECT_TRUE(png_image_begin_read_from_memory(&decoded, bytes.data(), bytes.size()));
  EXPECT_EQ(decoded.width, static_cast<png_uint_32>(width));
  EXPECT_EQ(decoded.height, static_cast<png_uint_32>(height));
  // Set between the two read calls, this makes libpng convert palette pictures to RGB too, so one
  // comparison serves both kinds.
  decoded.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(decoded));
  EXPECT_TRUE(png_image_finish_read(&decoded, nullptr, pixels.data(), 0, nullptr));
  std::vector<Rgb> out;
  for (size_t i = 0; i + 2 < pixels.size(); i += 3)
    out.push_back({pixels[i], pixels[i + 1], pixels[i + 2]});
  return out;
}

TEST(EncodePng, DecodesToTheSamePixelsAndIsTheSameEveryTime) {
  RgbImage image(3, 2);
  image.at(0, 0) = kBlue;
  image.at(2, 1) = kYellow;
  image.at(1, 1) = kLightRed;
  const std::string bytes = EncodePng(image);
  EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(EncodePng(image), bytes);
  EXPECT_EQ(Decode(bytes, 3, 2), image.pixels);
  EXPECT_THROW(EncodePng(RgbImage{}), std::invalid_argument);
}

// At most 256 colours make a palette picture at the fewest bits a pixel;
// more stay RGB. Either way the pixels come back as they were.
TEST(EncodePng, FewColoursMakeAPalettePicture) {
  struct Case {
    int colours;
    int colour_type;  // as the PNG header gives it: 3 palette, 2 RGB
    int bit_depth;
  };
  // PNG palettes use 1, 2, 4 or 8 bits, so 3 colours need 2 bits and 17 already need 8. At 257 a
  // palette no longer fits.
  const Case cases[] = {{1, 3, 1},  {2, 3, 1},   {3, 3, 2},  {16, 3, 4},
                        {17, 3, 8}, {256, 3, 8}, {257, 2, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colours);
    RgbImage image(40, 20);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
      // Colours that differ in every channel, each used more than once.
      const auto k = static_cast<unsigned>((i * 7) % static_cast<size_t>(c.colours));
      // Red alone repeats after 256 values: k = 256 has red 0 like k = 0, but its green and blue
      // differ.
      image.pixels[i] = Rgb{static_cast<uint8_t>(k), static_cast<uint8_t>(k >> 1 ^ 0x55),
                            static_cast<uint8_t>(k >> 8 | 0x80)};
    }
    const std::string bytes = EncodePng(image);
    ASSERT_GT(bytes.size(), 26u);
    EXPECT_EQ(bytes.substr(12, 4), "IHDR");
    // The signature takes 8 bytes, chunk length and type 8 more, width and height another 8, which
    // puts the bit depth at 24 and the colour type at 25.
    EXPECT_EQ(static_cast<uint8_t>(bytes[24]), c.bit_depth);
    EXPECT_EQ(static_cast<uint8_t>(bytes[25]), c.colour_type);
    EXPECT_EQ(Decode(bytes, 40, 20), image.pixels);
    EXPECT_EQ(EncodePng(image), bytes);
  }
}

}  // namespace
}  // namespace zyr
