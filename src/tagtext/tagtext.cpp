#include "tagtext/tagtext.h"

#include <array>
#include <cstring>
#include <string>

#include "machine/machine.h"
#include "machine/real.h"

namespace zyr {
namespace {

constexpr int kDarkGrey = 8;
constexpr int kLightGrey = 7;

struct ColourRun {
  const char* name;
  int length;
  std::array<int, 6> colours;
};

// Each tag fades from bright colours into dark grey over a few characters.
constexpr ColourRun kRuns[] = {
    {"grey", 2, {15, 7}},
    {"cyan", 2, {11, 3}},
    {"fire", 4, {15, 14, 12, 4}},
    {"acid", 4, {14, 13, 5, 8}},
    {"acd2", 6, {14, 13, 5, 13, 5, 8}},
    {"bcyn", 4, {15, 11, 3, 8}},
    {"gren", 4, {15, 10, 2, 8}},
};

const ColourRun* FindRun(std::string_view name) {
  for (const ColourRun& run : kRuns) {
    if (name == run.name) return &run;
  }
  return nullptr;
}

void Print(Machine& m, char c) { m.screen().PrintChar(static_cast<uint8_t>(c)); }

void SetForeground(Machine& m, int colour) { m.screen().SetColors(colour, std::nullopt); }

}  // namespace

int TaggedLength(std::string_view s) {
  const size_t n = s.size();
  int count = 0;
  size_t p = 0;
  while (p < n) {
    switch (s[p]) {
      case '<':
        p += 6;
        break;
      case '*':
        p += 2;
        break;
      case '~':
        if (p + 1 < n) ++count;
        p += 2;
        break;
      case '`':
        p += 3;
        break;
      case '\\':
      case '@':
        p += 1;
        break;
      default:
        ++count;
        p += 1;
        break;
    }
  }
  return count;
}

void PrintTagged(Machine& m, std::string_view s) {
  const size_t n = s.size();
  auto char_at = [&](size_t i) -> int { return i < n ? static_cast<unsigned char>(s[i]) : -1; };
  size_t p = 0;
  while (p < n) {
    switch (s[p]) {
      case '*': {
        const int command = char_at(p + 1);
        p += 2;
        if (command == 'c') {
          const float column = RoundHalfEven(40.0f - static_cast<float>(TaggedLength(s)) / 2.0f);
          // Past 78 visible characters the centre would fall left of the
          // screen; such a line starts at column 1 instead.
          m.screen().MoveCursor(std::nullopt, column < 1.0f ? 1 : static_cast<int>(column));
        } else if (command == 'p') {
          m.WaitKey();
        } else if (command == 'l') {
          m.screen().MoveCursor(std::nullopt, 1);
          for (int i = 0; i < TextScreen::kColumns; ++i) m.screen().PrintChar(' ');
          m.screen().MoveCursor(std::nullopt, 1);
        }
        break;
      }
      case '<': {
        // A tag cut short by the end of the string (fewer than five
        // characters after the "<") is no tag.
        const std::string_view name = p + 5 < n ? s.substr(p + 1, 4) : std::string_view{};
        p += 6;
        if (const ColourRun* run = name.empty() ? nullptr : FindRun(name)) {
          for (int k = 0; k < run->length; ++k) {
            SetForeground(m, run->colours[k]);
            if (p + k < n) Print(m, s[p + k]);
          }
          SetForeground(m, kDarkGrey);
          p += static_cast<size_t>(run->length);
        }
        break;
      }
      case '~':
        if (p + 1 < n) Print(m, s[p + 1]);
        p += 2;
        break;
      case '`': {
        // Two characters always belong to the code. What they spell is read
        // as a number would be; anything that is not a colour 0-15 wraps
        // into that range.
        const double value = LeadingNumber(s.substr(p + 1, 2));
        SetForeground(m, static_cast<int>(value) & 15);
        p += 3;
        break;
      }
      case '@':
        m.screen().LineEnd();
        p += 1;
        break;
      case '\\':
        SetForeground(m, kLightGrey);
        if (p + 1 < n) Print(m, s[p + 1]);
        SetForeground(m, kDarkGrey);
        p += 2;
        break;
      default:
        Print(m, s[p]);
        p += 1;
        break;
    }
  }
}

}  // namespace zyr
