#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>

#include "hosts/web/web_host.h"
#include "machine/cp437.h"
#include "machine/font.h"
#include "machine/text_screen.h"
#include "machine/vga.h"

namespace zyr {
namespace {

// The text mode's cursor: scan lines 13 and 14 of the 16 of a cell.
constexpr int kCursorFirstLine = 13;
constexpr int kCursorLastLine = 14;
// Where the 640x400 picture of the 320x200 mode begins.
constexpr int kGraphicsLeft = (kPageWidth - 2 * Vga::kWidth) / 2;

// A pixel's four bytes (red, green, blue, opaque) as one word.
uint32_t Packed(Rgb c) {
  const uint8_t bytes[4] = {c.r, c.g, c.b, 0xFF};
  uint32_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

void Put(uint8_t* out, Rgb c) {
  out[0] = c.r;
  out[1] = c.g;
  out[2] = c.b;
  out[3] = 0xFF;
}

// Whether a character of the screen is read out: not the shades, blocks
// and line drawing (B0h-DFh) that the art is made of, nor the control
// glyphs; a no-break space is a blank.
bool Readable(uint8_t ch) { return ch >= 0x20 && ch != 0x7F && !(ch >= 0xB0 && ch <= 0xDF); }

// The readable text of rows `first` to `last` as one line, each run of
// blanks (and of art) one blank.
std::string RowsText(const TextScreen& screen, int first, int last) {
  std::string text;
  bool gap = false;
  for (int row = first; row <= last; ++row) {
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      const uint8_t ch = screen.ReadCell(row, column).ch;
      if (!Readable(ch) || ch == ' ' || ch == 0xFF) {
        gap = true;
        continue;
      }
      if (gap && !text.empty()) text += ' ';
      gap = false;
      text += Cp437ToUtf8(ch);
    }
  }
  return text;
}

}  // namespace

std::string SpokenLine(const TextScreen& screen) {
  // A line longer than a row goes on from the row above, which it filled
  // to its last columns (the last one may be a blank of the line).
  auto continues = [&](int row) {
    if (row <= 1) return false;
    for (const int column : {TextScreen::kColumns - 1, TextScreen::kColumns}) {
      const uint8_t ch = screen.ReadCell(row - 1, column).ch;
      if (Readable(ch) && ch != ' ') return true;
    }
    return false;
  };
  for (int row = std::min(screen.cursor_row(), TextScreen::kRows); row >= 1; --row) {
    int first = row;
    while (first > 1 && row - first < 4 && continues(first)) --first;
    std::string line = RowsText(screen, first, row);
    if (line.empty()) continue;
    // A prompt alone ("[pause]") waits under what it is about: the
    // paragraph above it is read with it (the closing message).
    if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
      int last = first - 1;
      while (last >= 1 && RowsText(screen, last, last).empty()) --last;
      int top = last;
      while (top > 1 && !RowsText(screen, top - 1, top - 1).empty()) --top;
      if (last >= 1) {
        std::string paragraph = RowsText(screen, top, last);
        paragraph += ' ';
        paragraph += line;
        line = std::move(paragraph);
      }
    }
    return line;
  }
  return {};
}

void ComposeText(const TextScreen& screen, bool blink_on, bool cursor_on,
                 std::vector<uint8_t>& rgba) {
  rgba.resize(size_t{kPageWidth} * kPageHeight * 4);
  const BitmapFont& font = Font9x16();
  // Drawn row by row of pixels straight into the picture, every colour as
  // its four bytes at once: each key typed draws the whole screen again.
  std::array<uint32_t, 16> colours;
  for (size_t i = 0; i < colours.size(); ++i) colours[i] = Packed(kTextColors[i]);
  const auto& cells = screen.cells();
  std::array<uint32_t, kPageWidth> line;
  const size_t line_bytes = sizeof line;
  for (int row = 0; row < TextScreen::kRows; ++row) {
    const Cell* first = &cells[size_t(row) * TextScreen::kColumns];
    for (int y = 0; y < font.height_px; ++y) {
      uint32_t* out = line.data();
      for (int column = 0; column < TextScreen::kColumns; ++column) {
        const Cell& cell = first[column];
        // In the off half a blinking character shows only its background.
        const uint8_t ch = !blink_on && (cell.attr & 0x80) != 0 ? uint8_t{' '} : cell.ch;
        const uint32_t fg = colours[cell.attr & 15];
        const uint32_t bg = colours[(cell.attr >> 4) & 7];
        const uint16_t bits = font.Row(ch, y);
        for (int x = 0; x < font.width_px; ++x) {
          *out++ = ((bits >> (font.width_px - 1 - x)) & 1) != 0 ? fg : bg;
        }
      }
      std::memcpy(&rgba[size_t(row * font.height_px + y) * line_bytes], line.data(), line_bytes);
    }
  }
  if (!cursor_on) return;
  // A cursor waiting past the end of a full row stays under its last cell.
  const int row = screen.cursor_row();
  const int column = std::min(screen.cursor_column(), TextScreen::kColumns);
  const Rgb fg = kTextColors[screen.at(row, column).attr & 15];
  for (int cursor_line = kCursorFirstLine; cursor_line <= kCursorLastLine; ++cursor_line) {
    const size_t at = size_t((row - 1) * font.height_px + cursor_line) * kPageWidth +
                      size_t((column - 1) * font.width_px);
    for (int x = 0; x < font.width_px; ++x) Put(&rgba[4 * (at + x)], fg);
  }
}

void ComposeGraphics(const Vga& vga, std::vector<uint8_t>& rgba) {
  rgba.resize(size_t{kPageWidth} * kPageHeight * 4);
  // Every colour as its four bytes at once, in the picture's byte order.
  std::array<uint32_t, 256> colours;
  for (int i = 0; i < 256; ++i) colours[size_t(i)] = Packed(vga.DisplayColour(uint8_t(i)));
  std::array<uint32_t, kPageWidth> row;
  row.fill(Packed(Rgb{0, 0, 0}));  // the black sides
  const size_t row_bytes = sizeof row;
  for (int y = 0; y < Vga::kHeight; ++y) {
    const uint8_t* in = &vga.pixels()[size_t(y) * Vga::kWidth];
    for (int x = 0; x < Vga::kWidth; ++x) {
      row[size_t(kGraphicsLeft + 2 * x)] = row[size_t(kGraphicsLeft + 2 * x + 1)] = colours[in[x]];
    }
    // Each row of the mode is two rows of the picture.
    std::memcpy(&rgba[size_t(2 * y) * row_bytes], row.data(), row_bytes);
    std::memcpy(&rgba[size_t(2 * y + 1) * row_bytes], row.data(), row_bytes);
  }
}

}  // namespace zyr
