#include "hosts/script/art_picture.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "render/png.h"

namespace zyr {
namespace {

// Made as palette indices, an art picture is the very file that the RGB
// image of the same cells gives, in either font, with blinking or iCE
// colours.
TEST(ArtPicture, IndexedIsTheSameFileAsTheRgbImage) {
  std::mt19937 rng(23);
  for (const int rows : {1, 3, 30}) {
    std::vector<Cell> cells(static_cast<size_t>(rows) * 80);
    for (Cell& c : cells) c = Cell{static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())};
    for (const int spacing : {8, 9}) {
      for (const bool ice : {false, true}) {
        EXPECT_EQ(ArtPicturePng(cells, 80, spacing, ice),
                  EncodePng(RenderArtPicture(cells, 80, spacing, ice)))
            << rows << " rows, " << spacing << " pixels, ice " << ice;
      }
    }
  }
  // A picture of one colour, and of two colours given by several indices.
  const std::vector<Cell> blank(80, Cell{' ', 0x00});
  EXPECT_EQ(ArtPicturePng(blank, 80, 8, false), EncodePng(RenderArtPicture(blank, 80, 8, false)));
  const std::vector<uint8_t> pixels = {0, 1, 2, 3};
  const std::vector<Rgb> same = {{1, 2, 3}, {1, 2, 3}, {9, 9, 9}, {9, 9, 9}};
  RgbImage image(2, 2);
  for (size_t i = 0; i < 4; ++i) image.pixels[i] = same[pixels[i]];
  EXPECT_EQ(EncodeIndexedPng(2, 2, pixels, same), EncodePng(image));
}

}  // namespace
}  // namespace zyr
