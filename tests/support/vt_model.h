// A small model of a terminal that understands what the terminal host
// writes (cursor moves, SGR colours, erases, UTF-8), so tests can check
// what a real terminal would show.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/text/screen_writer.h"
#include "machine/text_screen.h"

namespace zyr::testing {

// Plays a host's output back onto a grid of cells so that a test can read the glyph and colours at
// a position. Write handles text, CR and LF itself and passes escape sequences to Escape, which
// moves the cursor, erases, or hands an m sequence to Sgr; the colours set there go into the cells
// written or blanked afterwards. Control bytes and final letters it does not handle throw, which
// fails the test. The free Sgr function builds colour strings in the form the model stores, so the
// two can be compared directly.
struct VtCell {
  char32_t glyph = ' ';
  std::string fg = "default";  // the SGR parameters that set it, as written
  std::string bg = "default";
};

class VtModel {
 public:
  VtModel(int rows, int columns)
      : rows_(rows), columns_(columns), cells_(static_cast<size_t>(rows * columns)) {}

  const VtCell& at(int row, int column) const {  // 0-based
    return cells_[static_cast<size_t>(row * columns_ + column)];
  }
  int row() const { return row_; }
  int column() const { return column_; }
  bool cursor_visible() const { return cursor_visible_; }
  int scrolls() const { return scrolls_; }

  // A sequence or character must lie whole in one call, as nothing unfinished is kept for the
  // next; cursor, colours and scrolling region do carry over.
  void Write(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
      const auto b = static_cast<uint8_t>(s[i]);
      if (b == 0x1b) {
        i = Escape(s, i);
      } else if (b == '\r') {
        column_ = 0;
        ++i;
      } else if (b == '\n') {
        // LF keeps the column and scrolls on the region's last row alone. Below a shortened
        // region, the last row of the screen has nowhere to go and throws.
        if (row_ == bottom_) {
          // The scrolling region moves up; a blank line in the current
          // background comes in at its foot.
          for (int r = top_; r < bottom_; ++r) {
            for (int c = 0; c < columns_; ++c) {
              cells_[static_cast<size_t>(r * columns_ + c)] =
                  cells_[static_cast<size_t>((r + 1) * columns_ + c)];
            }
          }
          for (int c = 0; c < columns_; ++c) Blank(bottom_, c);
          ++scrolls_;
        } else if (row_ + 1 >= rows_) {
          throw std::runtime_error("LF on the last row would scroll");
        } else {
          ++row_;
        }
        ++i;
      } else if (b < 0x20) {
        throw std::runtime_error("unexpected control byte " + std::to_string(b));
      } else {
        // The lead byte gives the length and the top bits, and each further byte adds six: E2 96
        // 88 starts as 2, becomes 0x96, then 0x2588.
        size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t code = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
        for (size_t k = 1; k < len; ++k) code = (code << 6) | (s[i + k] & 0x3F);
        i += len;
        VtCell& c = cells_[static_cast<size_t>(row_ * columns_ + column_)];
        c = VtCell{code, fg_, bg_};
        if (column_ + 1 < columns_) ++column_;  // autowrap is off
      }
    }
  }

 private:
  size_t Escape(std::string_view s, size_t i) {
    if (s[i + 1] != '[') throw std::runtime_error("unexpected escape");
    size_t j = i + 2;
    bool priv = s[j] == '?';
    if (priv) ++j;
    // Starts with one empty entry, so that CSI m reaches Sgr as a reset and params[0] exists even
    // without digits.
    std::vector<std::string> params{""};
    while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';')) {
      if (s[j] == ';') {
        params.emplace_back();
      } else {
        params.back() += s[j];
      }
      ++j;
    }
    const char f = s[j];
    // A missing or empty parameter takes the default: CSI H goes to row 0, column 0, and CSI 5;H
    // to row 4, column 0.
    auto p = [&](size_t k, int def) {
      return k < params.size() && !params[k].empty() ? std::stoi(params[k]) : def;
    };
    if (priv) {
      if (params[0] == "25") cursor_visible_ = f == 'h';
      return j + 1;
    }
    switch (f) {
      case 'H':
        row_ = p(0, 1) - 1;
        column_ = p(1, 1) - 1;
        break;
      case 'G':
        column_ = p(0, 1) - 1;
        break;
      case 'd':
        row_ = p(0, 1) - 1;
        break;
      case 'C':
        column_ += p(0, 1);
        break;
      case 'D':
        column_ -= p(0, 1);
        break;
      case 'A':
        row_ -= p(0, 1);
        break;
      case 'B':
        row_ += p(0, 1);
        break;
      case 'X':
        for (int k = 0; k < p(0, 1) && column_ + k < columns_; ++k) Blank(row_, column_ + k);
        break;
      case 'K':
        for (int k = column_; k < columns_; ++k) Blank(row_, k);
        break;
      case 'J':
        for (int r = 0; r < rows_; ++r) {
          for (int c = 0; c < columns_; ++c) Blank(r, c);
        }
        break;
      case 'm':
        Sgr(params);
        break;
      case 'r':
        // CSI 2;24r gives top_ 1 and bottom_ 23, and a bare CSI r restores the full height. The
        // cursor goes home as well.
        top_ = p(0, 1) - 1;
        bottom_ = p(1, rows_) - 1;
        row_ = column_ = 0;
        break;
      default:
        throw std::runtime_error(std::string("unexpected CSI final ") + f);
    }
    // Moves are not clamped at the edges, so a miscounted one fails the test instead of landing in
    // a plausible cell.
    if (row_ < 0 || row_ >= rows_ || column_ < 0 || column_ >= columns_) {
      throw std::runtime_error("cursor moved off the terminal");
    }
    return j + 1;
  }

  void Blank(int r, int c) {
    cells_[static_cast<size_t>(r * columns_ + c)] = VtCell{' ', fg_, bg_};
  }

  void Sgr(const std::vector<std::string>& params) {
    for (size_t k = 0; k < params.size(); ++k) {
      const int v = params[k].empty() ? 0 : std::stoi(params[k]);
      if (v == 0) {
        fg_ = bg_ = "default";
      } else if (v == 38 || v == 48) {
        std::string& target = v == 38 ? fg_ : bg_;
        // 38;5;n has two entries after the 38 and 38;2;r;g;b has four. They are stored without the
        // 38 or 48, and skipping them keeps a component of 0 from being read as a reset.
        const size_t n = params[k + 1] == "5" ? 2 : 4;
        target.clear();
        for (size_t m = 1; m <= n; ++m) target += (m > 1 ? ";" : "") + params[k + m];
        k += n;
      } else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) {
        fg_ = params[k];
      } else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107)) {
        bg_ = params[k];
      } else {
        throw std::runtime_error("unexpected SGR " + params[k]);
      }
    }
  }

  int rows_, columns_;
  std::vector<VtCell> cells_;
  int row_ = 0, column_ = 0;
  // Both are 0-based and inclusive. rows_ has to be declared earlier, since members are
  // initialised in declaration order.
  int top_ = 0, bottom_ = rows_ - 1;  // the scrolling region
  int scrolls_ = 0;
  bool cursor_visible_ = true;
  std::string fg_ = "default", bg_ = "default";
};

// The SGR parameters that show VGA colour `vga` in `mode`, as the model
// records them for a cell's foreground or background.
inline std::string Sgr(ColorMode mode, int vga, bool background) {
  const Rgb c = kTextColors[vga];
  switch (mode) {
    case ColorMode::k16: {
      const int ansi = VgaToAnsi(vga);
      // Bright colours sit 60 above the plain ones: an ansi of 12 gives 30 + 4 + 60 = 94 as
      // foreground and 104 as background.
      return std::to_string((background ? 40 : 30) + (ansi & 7) + (ansi & 8 ? 60 : 0));
    }
    case ColorMode::k256:
      return "5;" + std::to_string(Nearest256(c));
    case ColorMode::kTrueColor:
      return "2;" + std::to_string(c.r) + ";" + std::to_string(c.g) + ";" + std::to_string(c.b);
  }
  return {};
}

}  // namespace zyr::testing
