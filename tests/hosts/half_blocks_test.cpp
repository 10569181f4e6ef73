/*
 * Checks the encoder that shows a VGA frame as 80 columns of half-block characters, where a cell
 * covers 4x8 pixels split into a top and a bottom 4x4 block. A table fixes the glyph and colours
 * for chosen pixels, a random frame checks that no visible pixel vanishes, and a palette change
 * checks an encoder that is kept between frames.
 */
#include "hosts/text/half_blocks.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>

#include "machine/vga.h"

namespace zyr {
namespace {

constexpr char32_t kUpper = U'\u2580', kLower = U'\u2584', kFull = U'\u2588';

struct Pixel {
  int x, y;
  uint8_t colour;
};

// Pixels outside x 4-7, y 0-7 have no part in the returned cell.
DisplayCell CellFor(const std::vector<Pixel>& pixels, bool bright_backgrounds) {
  Vga vga;
  vga.Reset();
  for (const Pixel& p : pixels) vga.SetPixel(p.x, p.y, p.colour);
  DisplayGrid grid;
  HalfBlockEncoder().Frame(vga, bright_backgrounds, grid);
  return grid[1];  // row 1, column 2: pixels x 4-7, y 0-7
}

TEST(HalfBlocks, EachCellShowsItsTwoBlocksWithoutBrightBackgrounds) {
  struct Case {
    const char* name;
    std::vector<Pixel> pixels;
    bool bright_backgrounds;
    DisplayCell cell;
  };
  // The expected cell is glyph, foreground, background. Without bright backgrounds the background
  // must stay below 8: for 15 over 9 it becomes 9 - 8 = 1, but 8 would become 0 and vanish, so 7
  // is used.
  const Case cases[] = {
      {"nothing lit", {}, false, {' ', 0, 0}},
      {"a pixel in the top block", {{5, 1, 15}}, false, {kUpper, 15, 0}},
      {"a pixel in the bottom block", {{7, 7, 15}}, false, {kLower, 15, 0}},
      {"both blocks alike", {{4, 0, 14}, {6, 5, 14}}, false, {kFull, 14, 0}},
      {"a dim bottom goes behind", {{4, 0, 12}, {4, 4, 1}}, false, {kUpper, 12, 1}},
      {"a dim top goes behind", {{4, 0, 1}, {4, 4, 12}}, false, {kLower, 12, 1}},
      {"both bright: the bottom's dim twin", {{4, 0, 15}, {4, 4, 9}}, false, {kUpper, 15, 1}},
      {"dark grey behind shows as grey", {{4, 0, 15}, {4, 4, 8}}, false, {kUpper, 15, 7}},
      {"bright backgrounds where announced", {{4, 0, 15}, {4, 4, 9}}, true, {kUpper, 15, 9}},
      {"the brightest pixel colours a block", {{4, 0, 1}, {5, 1, 15}}, false, {kUpper, 15, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CellFor(c.pixels, c.bright_backgrounds), c.cell) << c.name;
  }
}

TEST(HalfBlocks, EveryLitPixelStaysVisible) {
  std::mt19937 random(1996);
  for (const bool bright_backgrounds : {false, true}) {
    Vga vga;
    vga.Reset();
    std::vector<Pixel> lit;
    for (int i = 0; i < 3000; ++i) {
      const Pixel p{static_cast<int>(random() % 320), static_cast<int>(random() % 200),
                    static_cast<uint8_t>(1 + random() % 255)};
      vga.SetPixel(p.x, p.y, p.colour);
    }
    // Collected after all the drawing, because later pixels overwrite earlier ones. Colours the
    // palette shows as black are left out, as they cannot be seen anyway.
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        if (!(vga.DisplayColour(vga.Pixel(x, y)) == Rgb{})) lit.push_back({x, y, vga.Pixel(x, y)});
      }
    }
    DisplayGrid grid;
    HalfBlockEncoder().Frame(vga, bright_backgrounds, grid);
    for (const Pixel& p : lit) {
      const DisplayCell& cell = grid[static_cast<size_t>((p.y / 8) * kScreenColumns + p.x / 4)];
      // For y = 150 the row is 18 and 150 / 4 = 37 is odd, so the pixel is in the bottom block. It
      // shows in the foreground if the glyph covers that block, otherwise in the background, and
      // that colour must not be 0.
      const bool top = (p.y / 4) % 2 == 0;
      const bool covered = cell.glyph == kFull || cell.glyph == (top ? kUpper : kLower);
      EXPECT_NE(covered ? cell.fg : cell.bg, 0u) << "pixel " << p.x << "," << p.y;
      if (!bright_backgrounds) {
        EXPECT_LT(cell.bg, 8u);
      }
    }
  }
}

// The encoder a host keeps draws every frame as a new one would, when the
// palette changes between frames too (the intro fades its colours).
TEST(HalfBlocks, AKeptEncoderFollowsThePalette) {
  Vga vga;
  vga.Reset();
  vga.SetPixel(5, 1, 20);
  vga.SetPixel(200, 150, 0);
  HalfBlockEncoder kept;
  DisplayGrid first, again, fresh;
  kept.Frame(vga, false, first);
  EXPECT_EQ(first[1].glyph, kUpper);
  // Colour 20 to bright red, colour 0 to blue: no longer dark.
  for (const auto& [entry, rgb] : {std::pair{20, Rgb{63, 0, 0}}, std::pair{0, Rgb{0, 0, 42}}}) {
    vga.Out(Vga::kDacWriteIndexPort, static_cast<uint8_t>(entry));
    // These are 6-bit DAC values, written in the order red, green, blue.
    for (const uint8_t v : {rgb.r, rgb.g, rgb.b}) vga.Out(Vga::kDacDataPort, v);
  }
  kept.Frame(vga, false, again);
  HalfBlockEncoder().Frame(vga, false, fresh);
  EXPECT_EQ(again, fresh);
  // Without this the comparison above could pass on a palette change that alters nothing.
  EXPECT_NE(again, first);
  EXPECT_EQ(again[0].glyph, kFull);  // colour 0 shows now
}

}  // namespace
}  // namespace zyr
