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

// What ends a run of parameter bytes: a command letter, or a double quote
// that begins a skipped string.
constexpr std::array<bool, 256> MakeEndsParametersTable() {
  std::array<bool, 256> table = MakeCommandTable();
  table['"'] = true;
  return table;
}
constexpr std::array<bool, 256> kEndsParameters = MakeEndsParametersTable();

// The bytes that the plain state acts on instead of drawing them.
constexpr std::array<bool, 256> MakePlainControlTable() {
  std::array<bool, 256> table{};
  table[27] = table[7] = table[13] = table[10] = true;
  return table;
}
constexpr std::array<bool, 256> kIsPlainControl = MakePlainControlTable();

constexpr int PcColor(int ansi) { return static_cast<uint8_t>(kColorTable[ansi]) % 8; }

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Plain digits that end in something that cannot go on as a number (";",
// a letter) are by far the commonest parameters. Reads those into `value`
// and says whether the text was one; blanks, a sign, a decimal point or a
// long run of digits take the general rule.
bool PlainDigits(std::string_view text, int& value) {
  size_t i = 0;
  value = 0;
  while (i < text.size() && i < 5 && IsDigit(text[i])) value = value * 10 + (text[i++] - '0');
  if (i == text.size()) return false;
  const char next = text[i];
  return i == 0 ? (next != ' ' && next != '+' && next != '-' && next != '.' && !IsDigit(next))
                : (next != '.' && !IsDigit(next));
}

// The number at the start of `text`.
double Number(std::string_view text) {
  int value = 0;
  return PlainDigits(text, value) ? value : LeadingNumber(text);
}

// The same number as a 16-bit parameter.
int16_t Param(std::string_view text) {
  int value = 0;
  return PlainDigits(text, value) ? static_cast<int16_t>(std::min(value, 32767))
                                  : RoundToInt16(LeadingNumber(text));
}

size_t FindSemicolon(std::string_view text) {
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] == ';') return k;
  }
  return std::string_view::npos;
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
  const std::string_view pending = r.pending();
  // The first "[" is always the sequence's second byte.
  const std::string_view parameters = pending.substr(std::min<size_t>(2, pending.size()));
  const int width = r.width;
  // Only the cursor commands need the row and the column.
  auto row_of = [&] { return r.cursor / width; };
  auto column_of = [&] { return r.cursor % width; };
  auto move_to = [&](int to_row, int to_column) {
    r.cursor = static_cast<int16_t>(Clamp(to_row, 0, r.last_row) * width +
                                    Clamp(to_column, 0, r.last_column));
  };
  auto count = [&] { return std::max<int>(Param(parameters), 1); };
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
      move_to(row_of() - count(), column_of());
      break;
    case 'B':
      move_to(row_of() + count(), column_of());
      break;
    case 'C':
      move_to(row_of(), column_of() + count());
      break;
    case 'D':
      move_to(row_of(), column_of() - count());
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
      for (int i = r.cursor; i < (row_of() + 1) * width; ++i) cells[i].ch = ' ';
      break;
    }
    case 'm': {
      std::string_view text = parameters;
      for (;;) {
        ApplyRendition(r, Param(text));
        const size_t semicolon = FindSemicolon(text);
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
  if (r.pending_size < AnsiRenderer::kMaxPending) {
    r.pending_bytes[r.pending_size++] = static_cast<char>(byte);
    if (r.pending_size == 2 && byte != '[') {
      r.in_sequence = false;
      r.pending_size = 0;
      return;
    }
  }
  if (!kIsCommandLetter[byte]) return;
  RunCommand(m, r, static_cast<char>(byte));
  r.in_sequence = false;
  r.pending_size = 0;
}

}  // namespace

void AnsiPutChar(Machine& m, AnsiRenderer& r, std::string_view ch) {
  if (ch.empty()) return;
  // Set-up happens at the start of a call; nothing later in the call can
  // change the screen size it takes.
  if (r.width < 40) SetUp(r);
  Cell* const cells = m.screen().cells().data();
  const int end = (r.last_row + 1) * r.width;
  const auto* bytes = reinterpret_cast<const uint8_t*>(ch.data());
  const size_t n = ch.size();
  size_t i = 0;
  while (i < n) {
    if (r.in_sequence) {
      if (!r.quoted && r.pending_size >= 2) {
        // Parameters: everything up to a quote or a command letter joins
        // the sequence as it stands.
        char* kept = r.pending_bytes.data() + r.pending_size;
        char* const full = r.pending_bytes.data() + AnsiRenderer::kMaxPending;
        while (i < n && !kEndsParameters[bytes[i]]) {
          if (kept != full) *kept++ = ch[i];
          ++i;
        }
        r.pending_size = static_cast<uint16_t>(kept - r.pending_bytes.data());
        if (i == n) break;
      }
      SequenceByte(m, r, bytes[i++]);
      continue;
    }
    // A run of visible characters goes straight into the cells.
    const auto attr = static_cast<uint8_t>(r.background * 16 + r.foreground);
    int cursor = r.cursor;
    for (;;) {
      // Never past the bottom-right cell within one stretch, so the inner
      // loop needs no scroll check.
      const size_t limit = std::min(n, i + static_cast<size_t>(end - cursor));
      Cell* cell = cells + cursor;
      const size_t from = i;
      while (i < limit && !kIsPlainControl[bytes[i]]) *cell++ = Cell{bytes[i++], attr};
      cursor += static_cast<int>(i - from);
      if (cursor < end) break;
      r.cursor = static_cast<int16_t>(cursor);
      Scroll(m, r);
      cursor = r.cursor;
    }
    r.cursor = static_cast<int16_t>(cursor);
    if (i == n) break;
    switch (bytes[i++]) {
      case 27:
        r.in_sequence = true;
        r.pending_bytes[0] = '\x1b';
        r.pending_size = 1;
        break;
      case 7:
        m.Bell();
        break;
      case 13:
        r.cursor = static_cast<int16_t>(r.cursor - r.cursor % r.width);
        break;
      default:  // 10: down one row, same column
        r.cursor = static_cast<int16_t>(r.cursor + r.width);
        if (r.cursor >= end) Scroll(m, r);
        break;
    }
  }
}

}  // namespace zyr
