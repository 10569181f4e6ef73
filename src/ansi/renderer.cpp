#include "ansi/renderer.h"

#include <algorithm>
#include <array>

#include "machine/machine.h"
#include "machine/real.h"

namespace zyr {
namespace {

// From the ANSI colour number n (0-7) to the PC colour number: the code of
// the (n + 1)-th character, taken modulo 8.
constexpr std::string_view kColorTable = "@DBFAECG";

// The letters that end a sequence, compared with case. Every other byte,
// a second ESC included, stays in the sequence.
constexpr std::string_view kCommandLetters = "HfABCDsuJKmhlp";

constexpr std::array<bool, 256> MakeCommandTable() {
  std::array<bool, 256> table{};
  for (const char c : kCommandLetters) table[static_cast<uint8_t>(c)] = true;
  return table;
}
constexpr std::array<bool, 256> kIsCommandLetter = MakeCommandTable();

constexpr int PcColor(int ansi) { return static_cast<uint8_t>(kColorTable[ansi]) % 8; }

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number at the start of `text`. Plain digits that end in something
// that cannot go on as a number (";", a letter) are by far the commonest
// case and are read here; blanks, a sign, a decimal point or a long run of
// digits take the general rule.
double Number(std::string_view text) {
  size_t i = 0;
  int value = 0;
  while (i < text.size() && i < 5 && IsDigit(text[i])) value = value * 10 + (text[i++] - '0');
  if (i < text.size()) {
    const char next = text[i];
    if (i == 0 ? (next != ' ' && next != '+' && next != '-' && next != '.' && !IsDigit(next))
               : (next != '.' && !IsDigit(next))) {
      return value;
    }
  }
  return LeadingNumber(text);
}

int Clamp(int value, int low, int high) { return std::min(std::max(value, low), high); }

void SetUp(AnsiRenderer& r) {
  const int columns = Clamp(r.screen_columns, 1, TextScreen::kColumns);
  const int rows = Clamp(r.screen_rows, 1, TextScreen::kRows);
  r.width = static_cast<int16_t>(columns);
  r.last_row = static_cast<int16_t>(rows - 1);
  r.last_column = static_cast<int16_t>(columns - 1);
  r.cursor = 0;
  r.foreground = 7;
  r.background = 0;
}

// Rows 2-25 move up to rows 1-24 and row 25 is emptied; the cursor keeps
// its column on the last row.
void Scroll(Machine& m, AnsiRenderer& r) {
  auto& cells = m.screen().cells();
  const int width = r.width;
  const int end = (r.last_row + 1) * width;
  std::copy(cells.begin() + width, cells.begin() + end, cells.begin());
  // With background 0 the new row is all zero bytes, an empty black row;
  // with another background it is empty in that background.
  const Cell empty{0, static_cast<uint8_t>(r.background << 4)};
  std::fill(cells.begin() + (end - width), cells.begin() + end, empty);
  r.cursor = static_cast<int16_t>(r.cursor - width);
  m.screen().MoveCursor(std::max<int>(r.last_row, 1), 1);
}

void ApplyRendition(AnsiRenderer& r, int value) {
  if (value == 0) {
    r.foreground = 7;
    r.background = 0;
  } else if (value == 1) {
    r.foreground = r.foreground % 8 + 8;
  } else if (value == 5) {
    r.background = r.background % 8 + 8;
  } else if (value == 8) {
    r.foreground = r.background;
  } else if (value >= 30 && value <= 37) {
    r.foreground = (r.foreground & 8) | PcColor(value - 30);
  } else if (value >= 40 && value <= 47) {
    r.background = (r.background & 8) | PcColor(value - 40);
  }
}

void RunCommand(Machine& m, AnsiRenderer& r, char letter) {
  const std::string_view pending = r.pending;
  // The first "[" is always the sequence's second byte.
  const std::string_view parameters = pending.substr(std::min<size_t>(2, pending.size()));
  const int width = r.width;
  const int row = r.cursor / width;
  const int column = r.cursor % width;
  auto move_to = [&](int to_row, int to_column) {
    r.cursor = static_cast<int16_t>(Clamp(to_row, 0, r.last_row) * width +
                                    Clamp(to_column, 0, r.last_column));
  };
  auto count = [&] { return std::max<int>(RoundToInt16(Number(parameters)), 1); };
  switch (letter) {
    case 'H':
    case 'f': {
      // Without a ";" the second parameter is the number at the start of
      // the whole sequence, which begins with ESC: 0.
      const size_t semicolon = pending.find(';');
      const double second =
          semicolon == std::string_view::npos ? 0.0 : Number(pending.substr(semicolon + 1));
      move_to(RoundToInt16(Number(parameters) - 1), RoundToInt16(second - 1));
      break;
    }
    case 'A':
      move_to(row - count(), column);
      break;
    case 'B':
      move_to(row + count(), column);
      break;
    case 'C':
      move_to(row, column + count());
      break;
    case 'D':
      move_to(row, column - count());
      break;
    case 's':
      r.saved_cursor = r.cursor;
      break;
    case 'u':
      r.cursor = static_cast<int16_t>(Clamp(r.saved_cursor, 0, (r.last_row + 1) * width - 1));
      break;
    case 'J':
      m.screen().Clear();
      r.cursor = 0;
      break;
    case 'K': {
      auto& cells = m.screen().cells();
      for (int i = r.cursor; i < (row + 1) * width; ++i) cells[i].ch = ' ';
      break;
    }
    case 'm': {
      std::string_view text = parameters;
      for (;;) {
        ApplyRendition(r, RoundToInt16(Number(text)));
        const size_t semicolon = text.find(';');
        if (semicolon == std::string_view::npos) break;
        text.remove_prefix(semicolon + 1);
      }
      m.screen().SetColors(r.foreground, r.background);
      break;
    }
    default:  // h, l, p: nothing beyond ending the sequence
      break;
  }
}

void SequenceByte(Machine& m, AnsiRenderer& r, uint8_t byte) {
  // A double-quoted string, both quotes included, never joins the
  // sequence.
  if (r.quoted) {
    if (byte == '"') r.quoted = false;
    return;
  }
  if (byte == '"') {
    r.quoted = true;
    return;
  }
  if (r.pending.size() < AnsiRenderer::kMaxPending) {
    r.pending.push_back(static_cast<char>(byte));
    if (r.pending.size() == 2 && byte != '[') {
      r.in_sequence = false;
      r.pending.clear();
      return;
    }
  }
  if (!kIsCommandLetter[byte]) return;
  RunCommand(m, r, static_cast<char>(byte));
  r.in_sequence = false;
  r.pending.clear();
}

inline void PutByte(Machine& m, AnsiRenderer& r, uint8_t byte) {
  if (r.width < 40) SetUp(r);
  if (r.in_sequence) {
    SequenceByte(m, r, byte);
    return;
  }
  switch (byte) {
    case 27:
      r.in_sequence = true;
      r.pending.assign(1, '\x1b');
      return;
    case 7:
      m.Bell();
      return;
    case 13:
      r.cursor = static_cast<int16_t>(r.cursor - r.cursor % r.width);
      return;
    case 10:
      r.cursor = static_cast<int16_t>(r.cursor + r.width);
      break;
    default:
      m.screen().cells()[r.cursor] =
          Cell{byte, static_cast<uint8_t>(r.background * 16 + r.foreground)};
      ++r.cursor;
      break;
  }
  if (r.cursor >= (r.last_row + 1) * r.width) Scroll(m, r);
}

}  // namespace

void AnsiPutChar(Machine& machine, AnsiRenderer& renderer, std::string_view ch) {
  for (const char c : ch) PutByte(machine, renderer, static_cast<uint8_t>(c));
}

}  // namespace zyr
