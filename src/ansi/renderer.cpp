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

// The rows the renderer draws into. With the 80x25 screen they are the text
// screen's own rows, kept as a ring, so that a scroll moves no cells. With
// another size the renderer's rows lie side by side from the first cell, as
// in video memory, and a scroll moves them.
class Rows {
 public:
  Rows(TextScreen& screen, const AnsiRenderer& r)
      : screen_(screen),
        width_(r.width),
        rows_(r.last_row + 1),
        ring_(r.width == TextScreen::kColumns && r.last_row + 1 == TextScreen::kRows) {}

  Cell* Row(int row) {
    return ring_ ? screen_.RowCells(row) : screen_.cells().data() + row * width_;
  }

  // Rows 2-25 up to rows 1-24, row 25 becomes `fill`.
  void ScrollUp(Cell fill) {
    if (ring_) {
      screen_.ScrollAllRows(fill);
      return;
    }
    Cell* const cells = screen_.cells().data();
    std::copy(cells + width_, cells + rows_ * width_, cells);
    std::fill(cells + (rows_ - 1) * width_, cells + rows_ * width_, fill);
  }

 private:
  TextScreen& screen_;
  int width_;
  int rows_;
  bool ring_;
};

// The cursor stood past the bottom-right cell: the rows move up and the
// cursor keeps its column on the last row.
void Scroll(Machine& m, AnsiRenderer& r, Rows& rows) {
  // With background 0 the new row is all zero bytes, an empty black row;
  // with another background it is empty in that background.
  rows.ScrollUp(Cell{0, static_cast<uint8_t>(r.background << 4)});
  r.cursor = static_cast<int16_t>(r.cursor - r.width);
  m.screen().MoveCursor(std::max<int>(r.last_row, 1), 1);
}

// On the colours held in locals: the renderer's own fields are written once
// per sequence.
[[gnu::always_inline]] inline void ApplyRendition(int& foreground, int& background, int value) {
  if (value == 0) {
    foreground = 7;
    background = 0;
  } else if (value == 1) {
    foreground = foreground % 8 + 8;
  } else if (value == 5) {
    background = background % 8 + 8;
  } else if (value == 8) {
    foreground = background;
  } else if (value >= 30 && value <= 37) {
    foreground = (foreground & 8) | PcColor(value - 30);
  } else if (value >= 40 && value <= 47) {
    background = (background & 8) | PcColor(value - 40);
  }
}

void MoveTo(AnsiRenderer& r, int row, int column) {
  r.cursor =
      static_cast<int16_t>(Clamp(row, 0, r.last_row) * r.width + Clamp(column, 0, r.last_column));
}

// A, B, C or D with its count.
void Step(AnsiRenderer& r, char letter, int count) {
  const int row = r.cursor / r.width, column = r.cursor % r.width;
  switch (letter) {
    case 'A':
      MoveTo(r, row - count, column);
      break;
    case 'B':
      MoveTo(r, row + count, column);
      break;
    case 'C':
      MoveTo(r, row, column + count);
      break;
    default:  // D
      MoveTo(r, row, column - count);
      break;
  }
}

// The commands that read no parameters: s, u, J, K, and h, l, p.
void RunPlainCommand(Machine& m, AnsiRenderer& r, Rows& rows, char letter) {
  switch (letter) {
    case 's':
      r.saved_cursor = r.cursor;
      break;
    case 'u':
      r.cursor = static_cast<int16_t>(Clamp(r.saved_cursor, 0, (r.last_row + 1) * r.width - 1));
      break;
    case 'J':
      m.screen().Clear();
      r.cursor = 0;
      break;
    case 'K': {
      const int row = r.cursor / r.width;
      Cell* const cells = rows.Row(row);
      for (int c = r.cursor - row * r.width; c < r.width; ++c) cells[c].ch = ' ';
      break;
    }
    default:  // h, l, p: nothing beyond ending the sequence
      break;
  }
}

// The command of the pending sequence `pending`, which ends in `letter`.
void RunCommand(Machine& m, AnsiRenderer& r, Rows& rows, std::string_view pending, char letter) {
  // The first "[" is always the sequence's second byte.
  const std::string_view parameters = pending.substr(std::min<size_t>(2, pending.size()));
  switch (letter) {
    case 'H':
    case 'f': {
      // Without a ";" the second parameter is the number at the start of
      // the whole sequence, which begins with ESC: 0.
      const size_t semicolon = pending.find(';');
      const double second =
          semicolon == std::string_view::npos ? 0.0 : Number(pending.substr(semicolon + 1));
      MoveTo(r, RoundToInt16(Number(parameters) - 1), RoundToInt16(second - 1));
      break;
    }
    case 'A':
    case 'B':
    case 'C':
    case 'D':
      Step(r, letter, std::max<int>(Param(parameters), 1));
      break;
    case 'm': {
      std::string_view text = parameters;
      int foreground = r.foreground, background = r.background;
      for (;;) {
        ApplyRendition(foreground, background, Param(text));
        const size_t semicolon = FindSemicolon(text);
        if (semicolon == std::string_view::npos) break;
        text.remove_prefix(semicolon + 1);
      }
      r.foreground = foreground;
      r.background = background;
      m.screen().SetColors(foreground, background);
      break;
    }
    default:
      RunPlainCommand(m, r, rows, letter);
      break;
  }
}

// Nearly every sequence of real art is ESC [, numbers of a few digits
// between semicolons, and a command letter. When one lies whole in the bytes
// at hand from `i` on (just after the "["), it is read in one pass and acted
// on at once, exactly as the general rule acts on the same pending
// sequence. Returns where the bytes after it start, or 0 for anything else,
// which the general rule then takes byte by byte.
size_t ShortSequence(Machine& m, AnsiRenderer& r, Rows& rows, const uint8_t* bytes, size_t i,
                     size_t n) {
  constexpr int kMaxValues = 16;
  constexpr int kMaxDigits = 4;  // so that every value is exact and in range
  std::array<int, kMaxValues> values;
  int count = 0, value = 0, digits = 0;
  for (; i < n; ++i) {
    const uint8_t b = bytes[i];
    if (b >= '0' && b <= '9') {
      if (++digits > kMaxDigits) return 0;
      value = value * 10 + (b - '0');
    } else if (b == ';') {
      if (count == kMaxValues - 1) return 0;
      values[count++] = value;
      value = digits = 0;
    } else {
      break;
    }
  }
  if (i == n || !kIsCommandLetter[bytes[i]]) return 0;
  values[count++] = value;
  const char letter = static_cast<char>(bytes[i]);
  switch (letter) {
    case 'H':
    case 'f':
      MoveTo(r, values[0] - 1, count > 1 ? values[1] - 1 : -1);
      break;
    case 'A':
    case 'B':
    case 'C':
    case 'D':
      Step(r, letter, std::max(values[0], 1));
      break;
    case 'm': {
      int foreground = r.foreground, background = r.background;
      for (int k = 0; k < count; ++k) ApplyRendition(foreground, background, values[k]);
      r.foreground = foreground;
      r.background = background;
      m.screen().SetColors(foreground, background);
      break;
    }
    default:
      RunPlainCommand(m, r, rows, letter);
      break;
  }
  return i + 1;
}

void SequenceByte(Machine& m, AnsiRenderer& r, Rows& rows, uint8_t byte) {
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
  RunCommand(m, r, rows, r.pending(), static_cast<char>(byte));
  r.in_sequence = false;
  r.pending_size = 0;
}

// Draws the visible characters from `i` on, up to a byte that the plain
// state acts on or the end; returns where it stopped.
size_t DrawText(Machine& m, AnsiRenderer& r, Rows& rows, const uint8_t* bytes, size_t i, size_t n) {
  const auto attr = static_cast<uint8_t>(r.background * 16 + r.foreground);
  const int width = r.width;
  const int end = (r.last_row + 1) * width;
  // Row by row, so that no run passes the end of a row in the ring.
  while (i < n && !kIsPlainControl[bytes[i]]) {
    // The full screen's width is known, and dividing by it is cheap.
    const int row =
        width == TextScreen::kColumns ? r.cursor / TextScreen::kColumns : r.cursor / width;
    const int column = r.cursor - row * width;
    Cell* cell = rows.Row(row) + column;
    const size_t limit = std::min(n, i + static_cast<size_t>(width - column));
    const size_t from = i;
    while (i < limit && !kIsPlainControl[bytes[i]]) *cell++ = Cell{bytes[i++], attr};
    r.cursor = static_cast<int16_t>(r.cursor + static_cast<int>(i - from));
    if (r.cursor == end) Scroll(m, r, rows);
  }
  return i;
}

// Any number of bytes, each in turn.
[[gnu::noinline]] void PutBytes(Machine& m, AnsiRenderer& r, const uint8_t* bytes, size_t n) {
  Rows rows(m.screen(), r);
  const int end = (r.last_row + 1) * r.width;
  size_t i = 0;
  while (i < n) {
    if (r.in_sequence) {
      if (!r.quoted && r.pending_size >= 2) {
        // Parameters: everything up to a quote or a command letter joins
        // the sequence as it stands.
        char* kept = r.pending_bytes.data() + r.pending_size;
        char* const full = r.pending_bytes.data() + AnsiRenderer::kMaxPending;
        while (i < n && !kEndsParameters[bytes[i]]) {
          if (kept != full) *kept++ = static_cast<char>(bytes[i]);
          ++i;
        }
        r.pending_size = static_cast<uint16_t>(kept - r.pending_bytes.data());
        if (i == n) break;
      }
      SequenceByte(m, r, rows, bytes[i++]);
      continue;
    }
    i = DrawText(m, r, rows, bytes, i, n);
    if (i == n) break;
    switch (bytes[i++]) {
      case 27:
        if (i < n && bytes[i] == '[') {
          if (const size_t after = ShortSequence(m, r, rows, bytes, i + 1, n)) {
            i = after;
            break;
          }
        }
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
        if (r.cursor >= end) Scroll(m, r, rows);
        break;
    }
  }
}

}  // namespace

void AnsiPutChar(Machine& m, AnsiRenderer& r, std::string_view ch) {
  if (ch.empty()) return;
  // Set-up happens at the start of a call; nothing later in the call can
  // change the screen size it takes.
  if (r.width < 40) SetUp(r);
  const auto* bytes = reinterpret_cast<const uint8_t*>(ch.data());
  // One byte per call is how files are read: the commonest cases, a
  // visible character short of the last cell, the start of a sequence and a
  // parameter byte, go straight to their effect here.
  if (ch.size() == 1) {
    const uint8_t byte = bytes[0];
    if (!r.in_sequence) {
      const int cursor = r.cursor;
      if (!kIsPlainControl[byte] && cursor + 1 < (r.last_row + 1) * r.width) {
        TextScreen& screen = m.screen();
        const bool ring = r.width == TextScreen::kColumns && r.last_row + 1 == TextScreen::kRows;
        Cell* const cell =
            ring ? screen.RowCells(cursor / TextScreen::kColumns) + cursor % TextScreen::kColumns
                 : screen.cells().data() + cursor;
        *cell = Cell{byte, static_cast<uint8_t>(r.background * 16 + r.foreground)};
        r.cursor = static_cast<int16_t>(cursor + 1);
        return;
      }
      if (byte == 27) {
        r.in_sequence = true;
        r.pending_bytes[0] = '\x1b';
        r.pending_size = 1;
        return;
      }
    } else if (!r.quoted) {
      if (r.pending_size >= 2 && !kEndsParameters[byte]) {
        if (r.pending_size < AnsiRenderer::kMaxPending) {
          r.pending_bytes[r.pending_size++] = static_cast<char>(byte);
        }
        return;
      }
      if (r.pending_size == 1 && byte == '[') {
        r.pending_bytes[1] = '[';
        r.pending_size = 2;
        return;
      }
    }
  }
  PutBytes(m, r, bytes, ch.size());
}

}  // namespace zyr
