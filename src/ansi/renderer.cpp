#include "ansi/renderer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "machine/machine.h"
#include "machine/real.h"

namespace zyr {
namespace {

using ansi_detail::kCommandLetters;
using ansi_detail::kEndsParameters;

// From the ANSI colour number n (0-7) to the PC colour number: the code of
// the (n + 1)-th character, taken modulo 8.
constexpr std::string_view kColorTable = "@DBFAECG";

constexpr std::array<bool, 256> MakeCommandTable() {
  std::array<bool, 256> table{};
  for (const char c : kCommandLetters) table[static_cast<uint8_t>(c)] = true;
  return table;
}
constexpr std::array<bool, 256> kIsCommandLetter = MakeCommandTable();

// The bytes that the plain state acts on instead of drawing them.
constexpr std::array<bool, 256> kIsPlainControl = [] {
  std::array<bool, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = !ansi_detail::IsDrawn(static_cast<uint8_t>(b));
  return table;
}();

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
  r.full_screen = columns == TextScreen::kColumns && rows == TextScreen::kRows;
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

constexpr RenditionOp MakeOp(int keep_foreground, int set_foreground, int keep_background,
                             int set_background) {
  return {static_cast<uint16_t>(keep_background << 8 | keep_foreground),
          static_cast<uint16_t>(set_background << 8 | set_foreground)};
}

constexpr int kRenditionValues = 48;  // those at or above do nothing
constexpr std::array<RenditionOp, kRenditionValues> kRenditionOps = [] {
  std::array<RenditionOp, kRenditionValues> ops{};
  ops[0] = MakeOp(0, 7, 0, 0);
  ops[1] = MakeOp(7, 8, 15, 0);  // the colour mod 8, plus 8
  ops[5] = MakeOp(15, 0, 7, 8);
  for (int k = 0; k < 8; ++k) {
    ops[30 + k] = MakeOp(8, PcColor(k), 15, 0);
    ops[40 + k] = MakeOp(15, 0, 8, PcColor(k));
  }
  return ops;
}();

// The op of a value that is not 8; a negative value does nothing.
constexpr RenditionOp OpOf(int value) {
  return value >= 0 && value < kRenditionValues ? kRenditionOps[value] : RenditionOp{};
}

// `first`, then `then`.
constexpr RenditionOp Then(RenditionOp first, RenditionOp then) {
  return {static_cast<uint16_t>(first.keep & then.keep),
          static_cast<uint16_t>((first.set & then.keep) | then.set)};
}

// On the colours held in locals: the renderer's own fields are written once
// per sequence.
[[gnu::always_inline]] inline void ApplyRendition(int& foreground, int& background, int value) {
  if (value == 8) {
    foreground = background;
  } else {
    OpOf(value).Apply(foreground, background);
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

// The rendition values of `parameters`, between semicolons, each in turn.
void RunRenditions(Machine& m, AnsiRenderer& r, std::string_view parameters) {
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
    case 'm':
      RunRenditions(m, r, parameters);
      break;
    default:
      RunPlainCommand(m, r, rows, letter);
      break;
  }
}

// Eight bytes at a time, as one number, the first byte lowest: where a
// machine keeps its numbers so, a sequence's parameters are looked at a
// word at a time.
constexpr bool kWordAtATime = std::endian::native == std::endian::little;
constexpr uint64_t kEachByte = 0x0101010101010101;

uint64_t Load8(const uint8_t* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// The key of a short sequence's `length` (1-8) bytes, its parameters and
// letter: those bytes as a number, the letter lowest, as AnsiPutChar
// gathers them when they come one by one. The letter keeps it from being 0.
uint64_t ShortcutKey(uint64_t word, size_t length) {
  return __builtin_bswap64(word) >> (8 * (8 - length));
}
uint64_t ShortcutKey(const uint8_t* bytes, size_t length) {
  uint64_t key = 0;
  for (size_t k = 0; k < length; ++k) key = key << 8 | bytes[k];
  return key;
}

// The high bit of each byte of `v` that is zero, and no other bit.
constexpr uint64_t ZeroBytes(uint64_t v) {
  return ~(((v & 0x7F * kEachByte) + 0x7F * kEachByte) | v) & 0x80 * kEachByte;
}

// Nearly every sequence of real art is ESC [, numbers of a few digits
// between semicolons, and a command letter. When one lies whole in the bytes
// at hand from `i` on (just after the "["), it is read in one pass and acted
// on at once, exactly as the general rule acts on the same pending
// sequence. Returns where the bytes after it start, or 0 for anything else,
// which the general rule then takes byte by byte. With `shortcut`, what the
// sequence does is also kept there if a shortcut can hold it.
size_t ReadShortSequence(Machine& m, AnsiRenderer& r, Rows& rows, const uint8_t* bytes, size_t i,
                         size_t n, AnsiRenderer::Shortcut* shortcut) {
  constexpr int kMaxValues = 16;
  constexpr int kMaxDigits = 4;  // so that every value is exact and in range
  const size_t start = i;
  // What the sequence needs of its values: the first two for a move, the
  // renditions of all of them as one op, and whether one was an 8.
  int count = 0, value = 0, digits = 0, first = 0, second = 0;
  RenditionOp op;
  bool eight = false;
  const auto take = [&] {
    first = count == 0 ? value : first;
    second = count == 1 ? value : second;
    op = Then(op, OpOf(value));
    eight = eight || value == 8;
    ++count;
  };
  for (; i < n; ++i) {
    const unsigned b = bytes[i];
    if (b - '0' < 10u) {
      if (++digits > kMaxDigits) return 0;
      value = value * 10 + static_cast<int>(b - '0');
    } else if (b == ';') {
      if (count == kMaxValues - 1) return 0;
      take();
      value = digits = 0;
    } else {
      break;
    }
  }
  if (i == n || !kIsCommandLetter[bytes[i]]) return 0;
  take();
  const char letter = static_cast<char>(bytes[i]);
  AnsiRenderer::Shortcut unused;
  AnsiRenderer::Shortcut& made = shortcut ? *shortcut : unused;
  made.letter = letter;
  made.key = 0;  // until it is known that a shortcut can hold the sequence
  const bool keep = shortcut != nullptr && !(letter == 'm' && eight);
  switch (letter) {
    case 'H':
    case 'f':
      made.first = static_cast<int16_t>(first - 1);
      made.second = static_cast<int16_t>(count > 1 ? second - 1 : -1);
      MoveTo(r, made.first, made.second);
      break;
    case 'A':
    case 'B':
    case 'C':
    case 'D':
      made.first = static_cast<int16_t>(std::max(first, 1));
      Step(r, letter, made.first);
      break;
    case 'm':
      made.colours = op;
      if (!eight) {
        op.Apply(r.foreground, r.background);
        m.screen().SetColors(r.foreground, r.background);
      } else {
        // An 8 copies one colour into the other: value by value.
        RunRenditions(m, r, {reinterpret_cast<const char*>(bytes + start), i - start});
      }
      break;
    default:
      RunPlainCommand(m, r, rows, letter);
      break;
  }
  if (keep) made.key = ShortcutKey(bytes + start, i + 1 - start);
  return i + 1;
}

// A shortcut's moves and plain commands.
void RunOtherShortcut(Machine& m, AnsiRenderer& r, Rows& rows, const AnsiRenderer::Shortcut& s) {
  switch (s.letter) {
    case 'H':
    case 'f':
      MoveTo(r, s.first, s.second);
      break;
    case 'A':
    case 'B':
    case 'C':
    case 'D':
      Step(r, s.letter, s.first);
      break;
    default:
      RunPlainCommand(m, r, rows, s.letter);
      break;
  }
}

// Seven sequences in ten set colours: wherever a shortcut is run, those
// are done there, without a call.
[[gnu::always_inline]] inline void RunShortcut(Machine& m, AnsiRenderer& r, Rows& rows,
                                               const AnsiRenderer::Shortcut& s) {
  if (s.letter != 'm') {
    RunOtherShortcut(m, r, rows, s);
    return;
  }
  s.colours.Apply(r.foreground, r.background);
  m.screen().SetColors(r.foreground, r.background);
}

// A short sequence from `i` on (just after the "["), from its shortcut when
// one was kept; as ReadShortSequence.
size_t ShortSequence(Machine& m, AnsiRenderer& r, Rows& rows, const uint8_t* bytes, size_t i,
                     size_t n) {
  if constexpr (kWordAtATime) {
    if (n - i >= 8) {
      // The first byte that is neither a digit nor a semicolon: after the
      // "0" mark is taken away, a byte above 11 or the 10 of a colon.
      const uint64_t word = Load8(bytes + i);
      const uint64_t x = word ^ 0x30 * kEachByte;
      const uint64_t ends = ((((x & 0x7F * kEachByte) + 0x74 * kEachByte) | x) & 0x80 * kEachByte) |
                            ZeroBytes(x ^ 0x0A * kEachByte);
      if (ends == 0) return ReadShortSequence(m, r, rows, bytes, i, n, nullptr);
      const size_t length = static_cast<size_t>(std::countr_zero(ends) / 8 + 1);
      if (!kIsCommandLetter[bytes[i + length - 1]]) return 0;
      const uint64_t key = ShortcutKey(word, length);
      AnsiRenderer::Shortcut& slot = r.Slot(key);
      if (slot.key == key) {
        RunShortcut(m, r, rows, slot);
        return i + length;
      }
      return ReadShortSequence(m, r, rows, bytes, i, n, &slot);
    }
  }
  return ReadShortSequence(m, r, rows, bytes, i, n, nullptr);
}

// A short sequence that came in pieces, its letter just kept, ends here as
// it would have in one piece. False (and nothing done) if the pending
// sequence is not short. `gathered`: r.parameters_key holds its parameters,
// as AnsiPutChar keeps them; else they are read from the pending bytes.
bool EndPendingShort(Machine& m, AnsiRenderer& r, Rows& rows, bool gathered) {
  if (r.pending_size >= AnsiRenderer::kMaxPending || r.general_rule_only) return false;
  const auto* const bytes = reinterpret_cast<const uint8_t*>(r.pending_bytes.data());
  const size_t length = r.pending_size - 2u;  // parameters and letter
  AnsiRenderer::Shortcut* slot = nullptr;
  if (length <= 8) {
    const uint64_t key = gathered ? r.parameters_key << 8 | bytes[r.pending_size - 1]
                                  : ShortcutKey(bytes + 2, length);
    slot = &r.Slot(key);
    // A zero byte at the start would not show in the key; no short
    // sequence has one anywhere.
    if (slot->key == key && bytes[2] != 0) {
      RunShortcut(m, r, rows, *slot);
      return true;
    }
  }
  // Read byte by byte, not a word at a time: its bytes were just stored
  // one by one, and a word read across them would wait for every store.
  return ReadShortSequence(m, r, rows, bytes, 2, r.pending_size, slot) != 0;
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
  if (!EndPendingShort(m, r, rows, false)) {
    RunCommand(m, r, rows, r.pending(), static_cast<char>(byte));
  }
  r.in_sequence = false;
  r.pending_size = 0;
}

// The visible characters from `i` up to `limit` or a byte the plain state
// acts on, as cells from `cell` on; returns where it stopped. Where the
// machine has SSE2, sixteen bytes are looked at together, and a run's cells
// are written with stores that overlap within it, never past it: no branch
// hangs on each byte.
size_t CopyText(const uint8_t* bytes, size_t i, size_t limit, Cell* cell, uint8_t attr) {
#if defined(__SSE2__)
  const __m128i a = _mm_set1_epi8(static_cast<char>(attr));
  while (limit - i >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const __m128i controls = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(27)), _mm_cmpeq_epi8(v, _mm_set1_epi8(13))),
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(10)), _mm_cmpeq_epi8(v, _mm_set1_epi8(7))));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(controls));
    auto* out = reinterpret_cast<__m128i*>(cell);
    if (mask == 0) {
      _mm_storeu_si128(out, _mm_unpacklo_epi8(v, a));
      _mm_storeu_si128(out + 1, _mm_unpackhi_epi8(v, a));
      i += 16;
      cell += 16;
      continue;
    }
    const unsigned length = static_cast<unsigned>(std::countr_zero(mask));
    const uint8_t* const run_end = bytes + i + length;
    Cell* const cells_end = cell + length;
    if (length >= 8) {
      _mm_storeu_si128(out, _mm_unpacklo_epi8(v, a));
      const __m128i last = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(run_end - 8));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(cells_end - 8), _mm_unpacklo_epi8(last, a));
    } else if (length >= 4) {
      _mm_storel_epi64(out, _mm_unpacklo_epi8(v, a));
      uint32_t w;
      std::memcpy(&w, run_end - 4, 4);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(cells_end - 4),
                       _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(w)), a));
    } else if (length > 0) {
      cell[0] = Cell{bytes[i], attr};
      cells_end[-1] = Cell{run_end[-1], attr};
      cell[length / 2] = Cell{bytes[i + length / 2], attr};
    }
    return i + length;
  }
#endif
  while (i < limit && !kIsPlainControl[bytes[i]]) *cell++ = Cell{bytes[i++], attr};
  return i;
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
    i = CopyText(bytes, i, limit, cell, attr);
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
        if (i < n && bytes[i] == '[' && !r.general_rule_only) {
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

namespace ansi_detail {

// Which bytes handed over alone AnsiPutChar may take itself.
AnsiRenderer::Fast FastOf(const AnsiRenderer& r) {
  using Fast = AnsiRenderer::Fast;
  if (!r.full_screen || r.quoted || r.general_rule_only) return Fast::kNone;
  if (!r.in_sequence) return Fast::kPlain;
  if (r.pending_size == 1) return Fast::kEscape;
  return r.pending_size >= 2 && r.pending_size < AnsiRenderer::kMaxPending ? Fast::kParameters
                                                                           : Fast::kNone;
}

void EndSequence(Machine& m, AnsiRenderer& r, uint8_t letter) {
  Rows rows(m.screen(), r);
  // Fast::kParameters leaves room for the letter.
  r.pending_bytes[r.pending_size++] = static_cast<char>(letter);
  if (!EndPendingShort(m, r, rows, true)) {
    RunCommand(m, r, rows, r.pending(), static_cast<char>(letter));
  }
  r.in_sequence = false;
  r.pending_size = 0;
  r.fast = FastOf(r);
}

namespace {

void PutAny(Machine& m, AnsiRenderer& r, std::string_view ch) {
  if (ch.empty()) return;
  // Set-up happens at the start of a call; nothing later in the call can
  // change the screen size it takes.
  if (r.width < 40) SetUp(r);
  const auto* bytes = reinterpret_cast<const uint8_t*>(ch.data());
  PutBytes(m, r, bytes, ch.size());
}

}  // namespace

void Put(Machine& m, AnsiRenderer& r, std::string_view ch) {
  PutAny(m, r, ch);
  r.fast = FastOf(r);
  // The parameters as AnsiPutChar gathers them, for a sequence that goes
  // on one byte at a time.
  if (r.in_sequence && r.pending_size > 2) {
    const size_t from = r.pending_size > 10 ? r.pending_size - 8u : 2u;
    r.parameters_key = ShortcutKey(reinterpret_cast<const uint8_t*>(r.pending_bytes.data()) + from,
                                   r.pending_size - from);
  } else {
    r.parameters_key = 0;
  }
}

}  // namespace ansi_detail
}  // namespace zyr
