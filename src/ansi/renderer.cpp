// The renderer in the order of its rules: numbers, set-up, the rows and the
// scroll, the decoder of a finished sequence, the commands, the plain-byte
// rules and the sequence-byte steps. After them come the fast paths, which
// find the same effects for many bytes at once; each ends in the same
// RunCommand, PlainByte or Scroll as the rules.
#include "ansi/renderer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "ansi/art_colours.h"
#include "ansi/command.h"
#include "ansi/shortcuts.h"
#include "ansi/text_copy.h"
#include "machine/machine.h"
#include "machine/real.h"

namespace zyr {
namespace {

using ansi_detail::Fast;
using ansi_detail::IsDrawn;
using ansi_detail::kBel;
using ansi_detail::kCr;
using ansi_detail::kEsc;
using ansi_detail::kLf;
using ansi_detail::ShortcutCache;

// The letters that end a sequence, compared with case. Every other byte, a
// second ESC included, stays in the sequence.
constexpr std::string_view kCommandLetters = "HfABCDsuJKmhlp";

constexpr std::array<bool, 256> kIsCommandLetter = [] {
  std::array<bool, 256> table{};
  for (const char c : kCommandLetters) table[static_cast<uint8_t>(c)] = true;
  return table;
}();

// In the art reading, any final byte from 40h to 7Eh ends a sequence.
constexpr std::array<bool, 256> kIsFinalByte = [] {
  std::array<bool, 256> table{};
  for (int b = 0x40; b <= 0x7E; ++b) table[static_cast<size_t>(b)] = true;
  return table;
}();

// The bytes that end a sequence in each reading.
constexpr std::array<std::array<bool, 256>, 2> kEndsSequence = {kIsCommandLetter, kIsFinalByte};

bool EndsSequence(const AnsiRenderer& r, uint8_t byte) {
  return kEndsSequence[static_cast<size_t>(r.reading)][byte];
}

// What ends a run of parameter bytes, in each reading: a byte that ends
// the sequence, or a double quote that begins a skipped string.
constexpr std::array<std::array<bool, 256>, 2> kEndsParameters = [] {
  std::array<std::array<bool, 256>, 2> tables = kEndsSequence;
  for (auto& table : tables) table['"'] = true;
  return tables;
}();

// From the ANSI colour number n (0-7) to the PC colour number: the code of
// the (n + 1)-th character, taken modulo 8.
constexpr std::string_view kColorTable = "@DBFAECG";

constexpr int PcColor(int ansi) { return static_cast<uint8_t>(kColorTable[ansi]) % 8; }

// ---------------------------------------------------------------------------
// Numbers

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

int Clamp(int value, int low, int high) { return std::min(std::max(value, low), high); }

// ---------------------------------------------------------------------------
// Set-up, the rows and the scroll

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

bool IsFullScreen(const AnsiRenderer& r) {
  return r.width == TextScreen::kColumns && r.last_row + 1 == TextScreen::kRows;
}

// The rows the renderer draws into. With the 80x25 screen they are the text
// screen's own rows, kept as a ring, so that a scroll moves no cells. With
// another size the renderer's rows lie side by side from the first cell, as
// in video memory, and a scroll moves them.
class Rows {
 public:
  Rows(TextScreen& screen, const AnsiRenderer& r)
      : screen_(screen), width_(r.width), rows_(r.last_row + 1), ring_(IsFullScreen(r)) {}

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

int End(const AnsiRenderer& r) { return (r.last_row + 1) * r.width; }

// The cursor stood past the bottom-right cell: the rows move up and the
// cursor keeps its column on the last row.
[[gnu::noinline]] void Scroll(Machine& m, AnsiRenderer& r, Rows& rows) {
  // With background 0 the new row is all zero bytes, an empty black row;
  // with another background it is empty in that background, except in the
  // art reading, where it is black as art editors leave it.
  const int background = r.reading == AnsiReading::kArt ? 0 : r.background;
  rows.ScrollUp(Cell{0, static_cast<uint8_t>(background << 4)});
  r.cursor = static_cast<int16_t>(r.cursor - r.width);
  m.screen().MoveCursor(std::max<int>(r.last_row, 1), 1);
  if (r.colour_sink != nullptr) r.colour_sink->Scrolled();
}

// The bottom check, after the cursor moved on or down.
void BottomCheck(Machine& m, AnsiRenderer& r, Rows& rows) {
  if (r.cursor >= End(r)) [[unlikely]]
    Scroll(m, r, rows);
}

// ---------------------------------------------------------------------------
// The decoder: a finished sequence into its command

constexpr RenditionOp MakeOp(int keep_foreground, int set_foreground, int keep_background,
                             int set_background) {
  return {static_cast<uint16_t>(keep_background << 8 | keep_foreground),
          static_cast<uint16_t>(set_background << 8 | set_foreground)};
}

// What each rendition value does to the colours; the values at or above
// kRenditionValues, and those left at the default, do nothing.
constexpr int kRenditionValues = 48;
constexpr std::array<RenditionOp, kRenditionValues> kRenditionOps = [] {
  std::array<RenditionOp, kRenditionValues> ops{};
  ops[0] = MakeOp(0, 7, 0, 0);    // foreground 7, background 0
  ops[1] = MakeOp(7, 8, 15, 0);   // foreground mod 8, plus 8
  ops[5] = MakeOp(15, 0, 7, 8);   // background mod 8, plus 8
  ops[8].from_background = true;  // foreground = background, all four bits
  for (int k = 0; k < 8; ++k) {
    ops[30 + k] = MakeOp(8, PcColor(k), 15, 0);  // bits 0-2 of the foreground
    ops[40 + k] = MakeOp(15, 0, 8, PcColor(k));  // bits 0-2 of the background
  }
  return ops;
}();

// The op of one value; a negative value does nothing.
constexpr RenditionOp OpOf(int value) {
  return value >= 0 && value < kRenditionValues ? kRenditionOps[value] : RenditionOp{};
}

// The rendition values of `parameters`, between semicolons, each in turn:
// the number at the start of the text, then the text cut after its first
// ";" for as long as there is one.
RenditionOp RenditionOf(std::string_view parameters) {
  RenditionOp op;
  for (std::string_view text = parameters;;) {
    op = RenditionOp::Then(op, OpOf(Param(text)));
    const size_t semicolon = text.find(';');
    if (semicolon == std::string_view::npos) return op;
    text.remove_prefix(semicolon + 1);
  }
}

// The art reading's colour values, which the 16 colours cannot hold: each
// sets a colour whole to the nearest of the 16 and keeps the exact one.
void SetExactColour(AnsiCommand& command, bool foreground, int number, int32_t exact) {
  const RenditionOp op = foreground ? MakeOp(0, number, 15, 0) : MakeOp(15, 0, 0, number);
  command.colours = RenditionOp::Then(command.colours, op);
  (foreground ? command.exact_foreground : command.exact_background) = exact;
}

// A red, green and blue value of the parameters, each kept within 0-255.
int32_t Rgb(int red, int green, int blue) {
  return Clamp(red, 0, 255) << 16 | Clamp(green, 0, 255) << 8 | Clamp(blue, 0, 255);
}

// The values of a parameter text between semicolons, in turn, as
// RenditionOf takes them.
class ValuesOfText {
 public:
  explicit ValuesOfText(std::string_view text) : text_(text) {}
  bool Done() const { return done_; }
  int Next() {
    const int value = Param(text_);
    const size_t semicolon = text_.find(';');
    if (semicolon == std::string_view::npos) {
      done_ = true;
    } else {
      text_.remove_prefix(semicolon + 1);
    }
    return value;
  }

 private:
  std::string_view text_;
  bool done_ = false;
};

// The same, of values read already.
class ValuesOfList {
 public:
  ValuesOfList(const int* values, size_t count) : values_(values), count_(count) {}
  bool Done() const { return next_ == count_; }
  int Next() { return values_[next_++]; }

 private:
  const int* values_;
  size_t count_;
  size_t next_ = 0;
};

// The next `count` values of `values` into `out`, if it has that many.
template <typename Values>
bool TakeValues(Values& values, int* out, int count) {
  for (int k = 0; k < count; ++k) {
    if (values.Done()) return false;
    out[k] = values.Next();
  }
  return true;
}

// m in the art reading: the values of the DOS reading, each also telling the
// exact colour of what it changes, and the extended ones: 38;5;n and 48;5;n
// (256 colours), 38;2;r;g;b and 48;2;r;g;b (24-bit). One cut short takes the
// values after it as its own and ends the list.
template <typename Values>
void DecodeArtRendition(Values values, AnsiCommand& command) {
  while (!values.Done()) {
    const int value = values.Next();
    if (value == 38 || value == 48) {
      const bool foreground = value == 38;
      if (values.Done()) continue;
      std::array<int, 4> more{};
      Values after = values;
      const int form = after.Next();
      if (form == 5) {
        if (!TakeValues(after, more.data(), 1)) return;
        const int n = Clamp(more[0], 0, 255);
        SetExactColour(command, foreground, ExtendedColourNumber(n),
                       n < 16 ? kOwnColour : ExtendedColour(n));
        values = after;
      } else if (form == 2) {
        if (!TakeValues(after, more.data(), 3)) return;
        const int32_t rgb = Rgb(more[0], more[1], more[2]);
        SetExactColour(command, foreground, NearestVgaColour(rgb), rgb);
        values = after;
      }
      continue;
    }
    command.colours = RenditionOp::Then(command.colours, OpOf(value));
    if (value == 0) command.exact_foreground = command.exact_background = kOwnColour;
    if (value == 1 || (value >= 30 && value <= 37)) command.exact_foreground = kOwnColour;
    if (value == 5 || (value >= 40 && value <= 47)) command.exact_background = kOwnColour;
    if (value == 8) {
      command.exact_foreground =
          command.exact_background == kKeepExact ? kExactFromBackground : command.exact_background;
    }
  }
}

// t in the art reading: ESC[0;r;g;bt sets the background, ESC[1;r;g;bt the
// foreground, to a 24-bit colour; any other form does nothing.
template <typename Values>
void DecodeArtTrueColour(Values values, AnsiCommand& command) {
  std::array<int, 5> v{};
  if (!TakeValues(values, v.data(), 4) || !values.Done() || (v[0] != 0 && v[0] != 1)) return;
  const int32_t rgb = Rgb(v[1], v[2], v[3]);
  SetExactColour(command, v[0] == 1, NearestVgaColour(rgb), rgb);
}

// Whether the art reading's exact colours change, once decoded.
void NoteExactColours(AnsiCommand& command) {
  command.changes_exact =
      command.exact_foreground != kKeepExact || command.exact_background != kKeepExact;
}

// The command of a finished sequence: `parameters` is the pending sequence
// after its "[" (the bytes the bound kept), `letter` the byte that ended it.
AnsiCommand DecodeSequence(std::string_view parameters, char letter, AnsiReading reading) {
  AnsiCommand command;
  command.letter = letter;
  if (letter == 'H' || letter == 'f') {
    // Without a ";" the second parameter is the number at the start of the
    // whole sequence, which begins with ESC: 0.
    const size_t semicolon = parameters.find(';');
    const double second =
        semicolon == std::string_view::npos ? 0.0 : Number(parameters.substr(semicolon + 1));
    command.first = RoundToInt16(Number(parameters) - 1);
    command.second = RoundToInt16(second - 1);
  } else if (letter >= 'A' && letter <= 'D') {
    command.first = static_cast<int16_t>(std::max<int>(Param(parameters), 1));
  } else if (letter == 'm') {
    if (reading == AnsiReading::kArt) {
      DecodeArtRendition(ValuesOfText(parameters), command);
    } else {
      command.colours = RenditionOf(parameters);
    }
  } else if (letter == 't' && reading == AnsiReading::kArt) {
    DecodeArtTrueColour(ValuesOfText(parameters), command);
  }
  NoteExactColours(command);
  return command;
}

// The pending sequence's own command. The first "[" is always its second
// byte.
AnsiCommand DecodePending(const AnsiRenderer& r, char letter) {
  const std::string_view pending = r.pending();
  return DecodeSequence(pending.substr(std::min<size_t>(2, pending.size())), letter, r.reading);
}

// ---------------------------------------------------------------------------
// The commands

void MoveTo(AnsiRenderer& r, int row, int column) {
  r.cursor =
      static_cast<int16_t>(Clamp(row, 0, r.last_row) * r.width + Clamp(column, 0, r.last_column));
}

int RowOf(const AnsiRenderer& r) { return r.cursor / r.width; }

void SetExactColours(AnsiRenderer& r, const AnsiCommand& command) {
  const int32_t background = r.exact_background;
  if (command.exact_background != kKeepExact) r.exact_background = command.exact_background;
  if (command.exact_foreground == kExactFromBackground) {
    r.exact_foreground = background;
  } else if (command.exact_foreground != kKeepExact) {
    r.exact_foreground = command.exact_foreground;
  }
}
int ColumnOf(const AnsiRenderer& r) { return r.cursor % r.width; }

[[gnu::always_inline]] inline void RunCommand(Machine& m, AnsiRenderer& r,
                                              const AnsiCommand& command) {
  const int n = command.first;
  switch (command.letter) {
    case 'H':
    case 'f':  // cursor position
      MoveTo(r, command.first, command.second);
      break;
    case 'A':  // cursor up
      MoveTo(r, RowOf(r) - n, ColumnOf(r));
      break;
    case 'B':  // cursor down
      MoveTo(r, RowOf(r) + n, ColumnOf(r));
      break;
    case 'C':  // cursor forward, never past the row's end
      MoveTo(r, RowOf(r), ColumnOf(r) + n);
      break;
    case 'D':  // cursor back
      MoveTo(r, RowOf(r), ColumnOf(r) - n);
      break;
    case 's':  // save cursor
      r.saved_cursor = r.cursor;
      break;
    case 'u':  // restore cursor
      r.cursor = static_cast<int16_t>(Clamp(r.saved_cursor, 0, End(r) - 1));
      break;
    case 'J':  // erase display, in the console's colours
      m.screen().Clear();
      r.cursor = 0;
      if (r.colour_sink != nullptr) r.colour_sink->Cleared();
      break;
    case 'K': {  // erase line: characters only, to the row's end
      Rows rows(m.screen(), r);
      Cell* const cells = rows.Row(RowOf(r));
      for (int c = ColumnOf(r); c < r.width; ++c) cells[c].ch = ' ';
      break;
    }
    case 't':  // the art reading's 24-bit colours: decoded as a colour change
      // Seven sequences in ten of real art change colours.
      [[likely]] case 'm' :  // graphic rendition, then the console takes the colours
                             command.colours.Apply(r.foreground, r.background);
      m.screen().SetColors(r.foreground, r.background);
      if (command.changes_exact) [[unlikely]]
        SetExactColours(r, command);
      break;
    default:  // h, l, p: nothing beyond ending the sequence
      break;
  }
}

// ---------------------------------------------------------------------------
// The plain-byte rules

void BeginSequence(AnsiRenderer& r) {
  r.in_sequence = true;
  r.pending_bytes[0] = static_cast<char>(kEsc);
  r.pending_size = 1;
}

uint8_t Attribute(const AnsiRenderer& r) {
  return static_cast<uint8_t>(r.background * 16 + r.foreground);
}

void PlainByte(Machine& m, AnsiRenderer& r, Rows& rows, uint8_t byte) {
  switch (byte) {
    case kEsc:
      BeginSequence(r);
      break;
    case kBel:
      m.Bell();
      break;
    case kCr:
      r.cursor = static_cast<int16_t>(r.cursor - ColumnOf(r));
      break;
    case kLf:  // down one row, same column (or column 1, when asked)
      if (r.line_feed_returns) r.cursor = static_cast<int16_t>(r.cursor - ColumnOf(r));
      r.cursor = static_cast<int16_t>(r.cursor + r.width);
      BottomCheck(m, r, rows);
      break;
    default:  // drawn, and the cursor goes on, past the row's end to the next
      rows.Row(RowOf(r))[ColumnOf(r)] = Cell{byte, Attribute(r)};
      if (r.colour_sink != nullptr) {
        r.colour_sink->Drawn(r.cursor, r.exact_foreground, r.exact_background);
      }
      r.cursor = static_cast<int16_t>(r.cursor + 1);
      BottomCheck(m, r, rows);
      break;
  }
}

// ---------------------------------------------------------------------------
// The sequence-byte steps

void EndSequenceFast(Machine& m, AnsiRenderer& r, bool gathered);

// A command letter has just joined (or, past the bound, met) the pending
// sequence: its command runs, and the state is plain again.
void EndSequence(Machine& m, AnsiRenderer& r, char letter) {
  if (r.general_rule_only || r.pending_size >= AnsiRenderer::kMaxPending) {
    RunCommand(m, r, DecodePending(r, letter));
  } else {
    EndSequenceFast(m, r, false);
  }
  r.in_sequence = false;
  r.pending_size = 0;
}

void SequenceByte(Machine& m, AnsiRenderer& r, uint8_t byte) {
  // 1 and 2: a double-quoted string, both quotes included, never joins the
  // sequence.
  if (r.quoted) {
    if (byte == '"') r.quoted = false;
    return;
  }
  if (byte == '"') {
    r.quoted = true;
    return;
  }
  // 3: the byte joins the pending sequence, as far as the bound allows.
  if (r.pending_size < AnsiRenderer::kMaxPending) {
    r.pending_bytes[r.pending_size++] = static_cast<char>(byte);
    if (r.pending_size == 2) {
      // 4: ESC and anything but "[" is no sequence; the "[" itself never
      // ends one.
      if (byte != '[') {
        r.in_sequence = false;
        r.pending_size = 0;
      }
      return;
    }
  }
  // 5 and 6: only a command letter (in the art reading, a final byte) ends
  // the sequence.
  if (EndsSequence(r, byte)) EndSequence(m, r, static_cast<char>(byte));
}

// Every byte by the rules above, one at a time.
void PutByRules(Machine& m, AnsiRenderer& r, const uint8_t* bytes, size_t n) {
  Rows rows(m.screen(), r);
  for (size_t i = 0; i < n; ++i) {
    if (r.in_sequence) {
      SequenceByte(m, r, bytes[i]);
    } else {
      PlainByte(m, r, rows, bytes[i]);
    }
  }
}

// ---------------------------------------------------------------------------
// Fast paths

// Nearly every sequence of real art is ESC [, numbers of a few digits
// between semicolons, and a command letter. The parameters and letter of
// one such from bytes[i] on, before `n`, decoded in one pass into
// `command` exactly as DecodeSequence decodes the same pending sequence.
// Returns where the bytes after it start, or 0 for anything else.
size_t DecodeShort(const uint8_t* bytes, size_t i, size_t n, AnsiReading reading,
                   AnsiCommand& command) {
  constexpr int kMaxValues = 16;
  constexpr int kMaxDigits = 4;  // so that every value is exact and in range
  int count = 0, value = 0, digits = 0;
  std::array<int, kMaxValues> values;
  RenditionOp colours;
  const auto take = [&] {
    values[static_cast<size_t>(count++)] = value;
    colours = RenditionOp::Then(colours, OpOf(value));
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
  if (i == n || !kEndsSequence[static_cast<size_t>(reading)][bytes[i]]) return 0;
  take();
  const char letter = static_cast<char>(bytes[i]);
  command = AnsiCommand{};
  command.letter = letter;
  if (letter == 'H' || letter == 'f') {
    command.first = static_cast<int16_t>(values[0] - 1);
    command.second = static_cast<int16_t>(count > 1 ? values[1] - 1 : -1);
  } else if (letter >= 'A' && letter <= 'D') {
    command.first = static_cast<int16_t>(std::max(values[0], 1));
  } else if (letter == 'm' && reading == AnsiReading::kArt) {
    DecodeArtRendition(ValuesOfList(values.data(), static_cast<size_t>(count)), command);
    NoteExactColours(command);
  } else if (letter == 'm') {
    command.colours = colours;
  } else if (letter == 't' && reading == AnsiReading::kArt) {
    DecodeArtTrueColour(ValuesOfList(values.data(), static_cast<size_t>(count)), command);
    NoteExactColours(command);
  }
  return i + 1;
}

// A short sequence from bytes[i] on (just after "ESC ["), by its shortcut
// when one was kept, else decoded and kept: its command runs. Returns where
// the bytes after it start, or 0 (and nothing done) for anything else.
size_t ShortSequence(Machine& m, AnsiRenderer& r, const std::array<bool, 256>& ends_sequence,
                     const uint8_t* bytes, size_t i, size_t n) {
  ShortcutCache::Entry* slot = nullptr;
  uint64_t key = 0;
  if (ansi_detail::kWordAtATime && n - i >= 8) {
    const uint64_t word = ansi_detail::Load8(bytes + i);
    if (const size_t length = ansi_detail::ParameterRunLength(word)) {
      if (!ends_sequence[bytes[i + length - 1]]) return 0;
      key = ansi_detail::KeyOfWord(word, length);
      slot = &r.fast.shortcuts.Slot(key);
      if (slot->key == key) {
        RunCommand(m, r, slot->command);
        return i + length;
      }
    }
  }
  AnsiCommand command;
  const size_t after = DecodeShort(bytes, i, n, r.reading, command);
  if (after == 0) return 0;
  if (slot != nullptr) *slot = {key, command};
  RunCommand(m, r, command);
  return after;
}

// The pending sequence, its letter just kept, ends here as it would have
// in one piece: by its shortcut, or decoded as a short one (and kept), or
// by DecodeSequence. `gathered`: r.fast.gathered_key holds its parameters,
// as a one-byte call keeps them; else they are read from the pending bytes.
void EndSequenceFast(Machine& m, AnsiRenderer& r, bool gathered) {
  const auto* const bytes = reinterpret_cast<const uint8_t*>(r.pending_bytes.data());
  const size_t length = r.pending_size - 2u;  // parameters and letter
  const char letter = static_cast<char>(bytes[r.pending_size - 1]);
  ShortcutCache::Entry* slot = nullptr;
  uint64_t key = 0;
  if (length <= 8) {
    key = gathered ? r.fast.gathered_key << 8 | bytes[r.pending_size - 1]
                   : ShortcutCache::Key(bytes + 2, length);
    slot = &r.fast.shortcuts.Slot(key);
    if (slot->key == key && bytes[2] != 0) {
      RunCommand(m, r, slot->command);
      return;
    }
  }
  // Read byte by byte, not a word at a time: its bytes were just stored one
  // by one, and a word read across them would wait for every store.
  AnsiCommand command;
  if (DecodeShort(bytes, 2, r.pending_size, r.reading, command) == 0) {
    command = DecodePending(r, letter);
  } else if (slot != nullptr) {
    *slot = {key, command};
  }
  RunCommand(m, r, command);
}

// Draws the visible characters from `i` on, up to a byte that the plain
// state acts on or the end, as PlainByte draws them one by one; returns
// where it stopped.
size_t DrawText(Machine& m, AnsiRenderer& r, Rows& rows, int end, const uint8_t* bytes, size_t i,
                size_t n) {
  const uint8_t attr = Attribute(r);
  const int width = r.width;
  // Row by row, so that no run passes the end of a row in the ring.
  while (i < n && ansi_detail::kDrawn[bytes[i]]) {
    // The full screen's width is known, and dividing by it is cheap.
    const int row =
        width == TextScreen::kColumns ? r.cursor / TextScreen::kColumns : r.cursor / width;
    const int column = r.cursor - row * width;
    const size_t limit = std::min(n, i + static_cast<size_t>(width - column));
    const size_t from = i;
    i = ansi_detail::CopyText(bytes, i, limit, rows.Row(row) + column, attr);
    if (r.colour_sink != nullptr) [[unlikely]] {
      for (size_t k = 0; k < i - from; ++k) {
        r.colour_sink->Drawn(r.cursor + static_cast<int>(k), r.exact_foreground,
                             r.exact_background);
      }
    }
    r.cursor = static_cast<int16_t>(r.cursor + static_cast<int>(i - from));
    if (r.cursor >= end) [[unlikely]]
      Scroll(m, r, rows);
  }
  return i;
}

// Any number of bytes, each in turn, with the fast paths.
[[gnu::noinline]] void PutFast(Machine& m, AnsiRenderer& r, const uint8_t* bytes, size_t n) {
  Rows rows(m.screen(), r);
  const std::array<bool, 256>& ends_parameters = kEndsParameters[static_cast<size_t>(r.reading)];
  const std::array<bool, 256>& ends_sequence = kEndsSequence[static_cast<size_t>(r.reading)];
  const int end = End(r);
  size_t i = 0;
  while (i < n) {
    if (r.in_sequence) {
      if (!r.quoted && r.pending_size >= 2) {
        // Parameters: everything up to a quote or a command letter joins
        // the sequence as it stands (step 3), as far as the bound allows.
        char* kept = r.pending_bytes.data() + r.pending_size;
        char* const full = r.pending_bytes.data() + AnsiRenderer::kMaxPending;
        while (i < n && !ends_parameters[bytes[i]]) {
          if (kept != full) *kept++ = static_cast<char>(bytes[i]);
          ++i;
        }
        r.pending_size = static_cast<uint16_t>(kept - r.pending_bytes.data());
        if (i == n) break;
      }
      SequenceByte(m, r, bytes[i++]);
      continue;
    }
    i = DrawText(m, r, rows, end, bytes, i, n);
    if (i == n) break;
    const uint8_t byte = bytes[i++];
    if (byte == kEsc && i < n && bytes[i] == '[') {
      if (const size_t after = ShortSequence(m, r, ends_sequence, bytes, i + 1, n)) {
        i = after;
        continue;
      }
    }
    PlainByte(m, r, rows, byte);
  }
}

// Which bytes handed over alone AnsiPutChar may take itself.
Fast FastOf(const AnsiRenderer& r) {
  if (!IsFullScreen(r) || r.quoted || r.general_rule_only || r.colour_sink != nullptr) {
    return Fast::kNone;
  }
  if (!r.in_sequence) return Fast::kPlain;
  if (r.pending_size == 1) return Fast::kEscape;
  return r.pending_size >= 2 && r.pending_size < AnsiRenderer::kMaxPending ? Fast::kParameters
                                                                           : Fast::kNone;
}

[[gnu::noinline]] void Put(Machine& m, AnsiRenderer& r, std::string_view ch) {
  if (ch.empty()) return;
  // Set-up happens at the start of a call; nothing later in the call can
  // change the screen size it takes.
  if (r.width < 40) SetUp(r);
  if (r.fast.shortcuts_reading != static_cast<uint8_t>(r.reading)) {
    r.fast.shortcuts.Clear();
    r.fast.shortcuts_reading = static_cast<uint8_t>(r.reading);
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(ch.data());
  if (r.general_rule_only) {
    PutByRules(m, r, bytes, ch.size());
  } else {
    PutFast(m, r, bytes, ch.size());
  }
  r.fast.fast = FastOf(r);
  // The parameters as a one-byte call gathers them, for a sequence that
  // goes on one byte at a time.
  if (r.in_sequence && r.pending_size > 2) {
    const size_t from = r.pending_size > 10 ? r.pending_size - 8u : 2u;
    r.fast.gathered_key = ShortcutCache::Key(
        reinterpret_cast<const uint8_t*>(r.pending_bytes.data()) + from, r.pending_size - from);
  } else {
    r.fast.gathered_key = 0;
  }
}

// A sequence's letter handed over alone, its parameters kept as they came.
[[gnu::noinline]] void EndOneByOne(Machine& m, AnsiRenderer& r, uint8_t letter) {
  // Fast::kParameters leaves room for the letter.
  r.pending_bytes[r.pending_size++] = static_cast<char>(letter);
  EndSequenceFast(m, r, true);
  r.in_sequence = false;
  r.pending_size = 0;
  r.fast.fast = FastOf(r);
}

}  // namespace

// One byte per call is how the program's own loops read files: the
// commonest bytes (a visible character short of the last cell, the start of
// a sequence, a parameter byte and the letter after them) are taken here at
// once, as the rules take them; every other call goes through Put.
void AnsiPutChar(Machine& machine, AnsiRenderer& renderer, std::string_view ch) {
  AnsiRenderer& r = renderer;
  ansi_detail::FastPaths& f = r.fast;
  if (ch.size() != 1) return Put(machine, r, ch);
  const auto byte = static_cast<uint8_t>(ch[0]);
  switch (f.fast) {
    case Fast::kPlain:
      if (IsDrawn(byte) && r.cursor + 1 < TextScreen::kRows * TextScreen::kColumns) {
        machine.screen().RingCell(r.cursor) = Cell{byte, Attribute(r)};
        ++r.cursor;
        return;
      }
      if (byte == kEsc) {
        BeginSequence(r);
        f.fast = Fast::kEscape;
        return;
      }
      break;
    case Fast::kParameters:
      if (!kEndsParameters[static_cast<size_t>(r.reading)][byte]) {
        r.pending_bytes[r.pending_size++] = static_cast<char>(byte);
        f.gathered_key = f.gathered_key << 8 | byte;
        if (r.pending_size == AnsiRenderer::kMaxPending) f.fast = Fast::kNone;
        return;
      }
      if (byte != '"') return EndOneByOne(machine, r, byte);
      break;
    case Fast::kEscape:
      if (byte == '[') {
        r.pending_bytes[1] = '[';
        r.pending_size = 2;
        f.gathered_key = 0;
        f.fast = Fast::kParameters;
        return;
      }
      break;
    case Fast::kNone:
      break;
  }
  Put(machine, r, ch);
}

}  // namespace zyr
