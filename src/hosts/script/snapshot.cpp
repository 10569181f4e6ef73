/*
 * Builds the snapshot as one string, header lines first and then the three grids, from the
 * machine's current screen and the caller's bell count.
 */
#include "hosts/script/snapshot.h"

#include "machine/cp437.h"
#include "machine/machine.h"

namespace zyr {

std::string TextSnapshot(const Machine& m, int bells) {
  const TextScreen& s = m.screen();
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "zyrapp text screen 80x25\n";
  out += std::string("mode ") + (m.mode() == ScreenMode::kText ? "text" : "graphics") + "\n";
  out +=
      "cursor " + std::to_string(s.cursor_row()) + " " + std::to_string(s.cursor_column()) + "\n";
  out += "colours " + std::to_string(s.foreground()) + " " + std::to_string(s.background()) + "\n";
  out += "bells " + std::to_string(bells) + "\n";
  out += "glyphs\n";
  // Rows and columns count from 1 here, so both loops include their upper bound.
  for (int r = 1; r <= TextScreen::kRows; ++r) {
    out += '|';
    for (int c = 1; c <= TextScreen::kColumns; ++c) out += Cp437ToUtf8(s.at(r, c).ch);
    out += "|\n";
  }
  for (const bool foreground : {true, false}) {
    out += foreground ? "foreground\n" : "background\n";
    for (int r = 1; r <= TextScreen::kRows; ++r) {
      out += '|';
      for (int c = 1; c <= TextScreen::kColumns; ++c) {
        const uint8_t attr = s.at(r, c).attr;
        // The low four bits are the foreground and the high four the background: 0x1F gives "F" in
        // the first grid and "1" in the second.
        out += kHex[foreground ? (attr & 15) : (attr >> 4)];
      }
      out += "|\n";
    }
  }
  return out;
}

}  // namespace zyr
