// Draws the desktop icon from the group's logo, as the logo screen draws
// it, at the sizes of the hicolor icon theme:
//   zyr_make_icon OUT_DIR   writes OUT_DIR/NxN/apps/zyrapp.png
// The logo stands in the right half of the screen; its square (padded with
// black above and below) is shrunk by averaging, so that the small sizes
// keep the logo's colours rather than a few of its pixels.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "ansi/logo_pieces.h"
#include "ansi/renderer.h"
#include "machine/machine.h"
#include "render/image.h"
#include "render/png.h"

namespace {

using namespace zyr;

class NoHost : public Host {
 public:
  void WaitForKey(Machine&) override {}
  void EndFrame(Machine&) override {}
  void Bell(Machine&) override {}
  void Shutdown(Machine&) override {}
};

// The cells the logo takes: columns 39-80, rows 1-21.
constexpr int kFirstColumn = 39;
constexpr int kLastRow = 21;

RgbImage LogoSquare() {
  NoHost host;
  Machine machine(host);
  AnsiRenderer renderer;
  renderer.screen_columns = TextScreen::kColumns;
  renderer.screen_rows = TextScreen::kRows;
  machine.SetTextMode();
  machine.screen().SetColors(7, 0);
  machine.screen().Clear();
  for (size_t i = 0; i < kLogoPieces.size(); ++i) {
    AnsiPutChar(machine, renderer, kLogoPieces[i]);
    if (LogoPieceEndsLine(i)) AnsiPutChar(machine, renderer, "\r\n");
  }
  const RgbImage screen = RenderTextScreen(machine.screen());
  const int cell_w = screen.width_px / TextScreen::kColumns;
  const int cell_h = screen.height_px / TextScreen::kRows;
  const int left = (kFirstColumn - 1) * cell_w;
  const int side = screen.width_px - left;
  const int height = kLastRow * cell_h;
  RgbImage square(side, side);
  const int top = (side - height) / 2;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < side; ++x) square.at(x, top + y) = screen.at(left + x, y);
  }
  return square;
}

// Each output pixel the mean of the source pixels its square covers, in
// parts where a source pixel straddles two.
RgbImage Shrink(const RgbImage& in, int size) {
  RgbImage out(size, size);
  const double step = static_cast<double>(in.width_px) / size;
  for (int oy = 0; oy < size; ++oy) {
    for (int ox = 0; ox < size; ++ox) {
      double r = 0, g = 0, b = 0, total = 0;
      const double x0 = ox * step, x1 = x0 + step, y0 = oy * step, y1 = y0 + step;
      for (int y = static_cast<int>(y0); y < std::min<double>(y1, in.height_px); ++y) {
        const double wy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
        for (int x = static_cast<int>(x0); x < std::min<double>(x1, in.width_px); ++x) {
          const double w = wy * (std::min<double>(x + 1, x1) - std::max<double>(x, x0));
          const Rgb& p = in.at(x, y);
          r += p.r * w;
          g += p.g * w;
          b += p.b * w;
          total += w;
        }
      }
      out.at(ox, oy) =
          Rgb{static_cast<uint8_t>(r / total + 0.5), static_cast<uint8_t>(g / total + 0.5),
              static_cast<uint8_t>(b / total + 0.5)};
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: zyr_make_icon OUT_DIR\n";
    return 2;
  }
  const RgbImage square = LogoSquare();
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / name / "apps";
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / "zyrapp.png", std::ios::binary);
    out << EncodePng(Shrink(square, size));
    if (!out) {
      std::cerr << "zyr_make_icon: cannot write " << (folder / "zyrapp.png").string() << "\n";
      return 1;
    }
  }
  return 0;
}
