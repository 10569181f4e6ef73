#include "hosts/text/screen_writer.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "machine/cp437.h"
#include "machine/text_screen.h"

namespace zyr {
namespace {

// Erasing a run of blanks with ECH or EL pays off from this many changed
// cells on; below it, writing the blanks is as short.
constexpr int kEraseMin = 6;

int Distance(Rgb a, Rgb b) {
  const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

int NearestLevel(int v) {
  int best = 0;
  for (int i = 1; i < 6; ++i) {
    if (std::abs(kCubeLevels[i] - v) < std::abs(kCubeLevels[best] - v)) best = i;
  }
  return best;
}

bool IsBlankGlyph(char32_t g) { return g == ' ' || g == 0 || g == 0xA0 || g == 0x2800; }

// Cells that look the same compare equal: every blank (or a glyph in its
// own background colour) is a space in the background colour.
DisplayCell Normal(const DisplayCell& c) {
  if (IsBlankGlyph(c.glyph) || c.fg == c.bg) return DisplayCell{' ', c.bg, c.bg};
  return c;
}

void AppendNumber(std::string& out, int n) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

}  // namespace

int Nearest256(Rgb rgb) {
  const int r = NearestLevel(rgb.r), g = NearestLevel(rgb.g), b = NearestLevel(rgb.b);
  const int cube = 16 + 36 * r + 6 * g + b;
  const Rgb cube_rgb{static_cast<uint8_t>(kCubeLevels[r]), static_cast<uint8_t>(kCubeLevels[g]),
                     static_cast<uint8_t>(kCubeLevels[b])};
  // The grey ramp 232-255: 8, 18, ..., 238.
  const int average = (rgb.r + rgb.g + rgb.b) / 3;
  const int step = std::clamp((average - 3) / 10, 0, 23);
  int best_grey = step;
  for (int k = std::max(0, step - 1); k <= std::min(23, step + 1); ++k) {
    const auto v = static_cast<uint8_t>(8 + 10 * k);
    const auto w = static_cast<uint8_t>(8 + 10 * best_grey);
    if (Distance(rgb, Rgb{v, v, v}) < Distance(rgb, Rgb{w, w, w})) best_grey = k;
  }
  const auto grey = static_cast<uint8_t>(8 + 10 * best_grey);
  return Distance(rgb, Rgb{grey, grey, grey}) < Distance(rgb, cube_rgb) ? 232 + best_grey : cube;
}

int Nearest16(Rgb rgb) {
  int best = 0;
  for (int i = 1; i < 16; ++i) {
    if (Distance(rgb, kTextColors[i]) < Distance(rgb, kTextColors[best])) best = i;
  }
  return best;
}

TermColor ToTermColor(ColorMode mode, Rgb rgb) {
  switch (mode) {
    case ColorMode::k16:
      return static_cast<TermColor>(Nearest16(rgb));
    case ColorMode::k256:
      return static_cast<TermColor>(Nearest256(rgb));
    case ColorMode::kTrueColor:
      break;
  }
  return (TermColor{rgb.r} << 16) | (TermColor{rgb.g} << 8) | rgb.b;
}

void TextScreenToGrid(const TextScreen& screen, ColorMode mode, bool blink_on, DisplayGrid& grid) {
  std::array<TermColor, 16> colors{};
  for (int i = 0; i < 16; ++i) colors[i] = ToTermColor(mode, kTextColors[i]);
  const auto& cells = screen.cells();
  // Without the VGA's blinking, bit 7 makes the background bright instead.
  const bool blinking = screen.blinking();
  for (size_t i = 0; i < cells.size(); ++i) {
    const Cell& c = cells[i];
    const bool hidden = blinking && (c.attr & 0x80) && !blink_on;
    grid[i] = DisplayCell{hidden ? U' ' : Cp437ToUnicode(c.ch), colors[c.attr & 0x0F],
                          colors[screen.ShownBackground(c.attr)]};
  }
}

char Cp437Glyph(char32_t glyph) {
  if (glyph >= 0x2800 && glyph <= 0x28FF) {
    const int dots = std::popcount(static_cast<unsigned>(glyph - 0x2800));
    return static_cast<char>(dots == 0 ? ' ' : dots <= 2 ? 0xFA : dots <= 4 ? 0xF9 : 0xFE);
  }
  const auto byte = UnicodeToCp437(glyph);
  if (!byte) return '?';
  if (*byte >= 0x20 && *byte != 0x7F) return static_cast<char>(*byte);
  // The PC's glyphs for control bytes would act as controls at the far end.
  switch (*byte) {
    case 0x00:
      return ' ';
    case 0x10:
      return '>';
    case 0x11:
      return '<';
    case 0x1E:
      return '^';
    case 0x1F:
      return 'v';
    case 0x07:
      return static_cast<char>(0xF9);
    case 0x7F:
      return '^';
    default:
      return '?';
  }
}

void ScreenWriter::Restart(ColorMode mode, const TerminalProfile& profile) {
  mode_ = mode;
  profile_ = profile;
  origin_row_ = origin_column_ = 0;
  right_edge_ = true;
  bottom_edge_ = false;
  visible_rows_ = kScreenRows;
  bold_ = blink_ = false;
  valid_ = false;  // the cells shown are filled in afresh
  row_ = column_ = -1;
  fg_.reset();
  bg_.reset();
  cursor_visible_ = -1;
}

void ScreenWriter::SetOrigin(int row, int column, bool right_edge, bool bottom_edge) {
  if (row != origin_row_ || column != origin_column_ || right_edge != right_edge_ ||
      bottom_edge != bottom_edge_) {
    valid_ = false;
  }
  origin_row_ = row;
  origin_column_ = column;
  right_edge_ = right_edge;
  bottom_edge_ = bottom_edge;
}

void ScreenWriter::SetVisibleRows(int rows) {
  rows = std::clamp(rows, 1, kScreenRows);
  if (rows != visible_rows_) valid_ = false;
  visible_rows_ = rows;
}

void ScreenWriter::AppendGlyph(std::string& out, char32_t glyph) const {
  if (profile_.cp437()) {
    out += Cp437Glyph(glyph);
  } else {
    AppendUtf8(out, glyph);
  }
}

void ScreenWriter::AppendColor(TermColor color, bool background, std::string& out) const {
  switch (mode_) {
    case ColorMode::k16: {
      const int ansi = VgaToAnsi(static_cast<int>(color));
      AppendNumber(out, (background ? 40 : 30) + (ansi & 7) + (ansi & 8 ? 60 : 0));
      return;
    }
    case ColorMode::k256:
      out += background ? "48;5;" : "38;5;";
      AppendNumber(out, static_cast<int>(color));
      return;
    case ColorMode::kTrueColor:
      out += background ? "48;2;" : "38;2;";
      AppendNumber(out, static_cast<int>(color >> 16));
      out += ';';
      AppendNumber(out, static_cast<int>((color >> 8) & 0xFF));
      out += ';';
      AppendNumber(out, static_cast<int>(color & 0xFF));
      return;
  }
}

void ScreenWriter::SetColorsBbs(std::optional<TermColor> fg, TermColor bg, std::string& out) {
  bool set_fg = fg && fg_ != fg;
  bool set_bg = bg_ != bg;
  if (!set_fg && !set_bg) return;
  const bool want_bold = fg ? (*fg & 8) != 0 : bold_;
  const bool want_blink = (bg & 8) != 0;
  std::string params;
  auto add = [&params](int n) {
    if (!params.empty()) params += ';';
    AppendNumber(params, n);
  };
  if ((bold_ && !want_bold) || (blink_ && !want_blink)) {
    // Plain ANSI turns bold and blink off only all at once.
    add(0);
    bold_ = blink_ = false;
    fg_.reset();
    set_fg = fg.has_value();
    set_bg = true;
  }
  if (want_bold && !bold_) add(1);
  if (want_blink && !blink_) add(5);
  bold_ = want_bold;
  blink_ = want_blink;
  if (set_fg) {
    add(30 + (VgaToAnsi(static_cast<int>(*fg)) & 7));
    fg_ = fg;
  }
  if (set_bg) {
    add(40 + (VgaToAnsi(static_cast<int>(bg)) & 7));
    bg_ = bg;
  }
  out += "\x1b[";
  out += params;
  out += 'm';
}

void ScreenWriter::SetColors(std::optional<TermColor> fg, TermColor bg, std::string& out) {
  if (mode_ == ColorMode::k16 && !profile_.bright_colors()) {
    SetColorsBbs(fg, bg, out);
    return;
  }
  const bool set_fg = fg && fg_ != fg;
  const bool set_bg = bg_ != bg;
  if (!set_fg && !set_bg) return;
  out += "\x1b[";
  if (set_fg) {
    AppendColor(*fg, false, out);
    fg_ = fg;
  }
  if (set_bg) {
    if (set_fg) out += ';';
    AppendColor(bg, true, out);
    bg_ = bg;
  }
  out += 'm';
}

void ScreenWriter::AbsoluteMove(int row, int column, std::string& out) const {
  const int r = origin_row_ + row + 1, c = origin_column_ + column + 1;
  out += "\x1b[";
  if (r != 1 || c != 1) AppendNumber(out, r);
  if (c != 1) {
    out += ';';
    AppendNumber(out, c);
  }
  out += 'H';
}

namespace {

int Digits(int n) {
  int digits = 1;
  for (; n >= 10; n /= 10) ++digits;
  return digits;
}

// The length of ESC [ n and its final byte, n left out when it is 1.
int RelativeLength(int n) { return 3 + (n != 1 ? Digits(n) : 0); }

void AppendRelative(std::string& out, int n, char final_byte) {
  out += "\x1b[";
  if (n != 1) AppendNumber(out, n);
  out += final_byte;
}

}  // namespace

// The ways along the target row from column `from` to `column`, each
// measured, the shortest kept (the first of equals).
ScreenWriter::Along ScreenWriter::MeasureAlong(int row, int from, int column) {
  if (column == from) return Along{Along::kNone, 0};
  Along shortest = profile_.xterm()
                       ? Along{Along::kColumnAbsolute, 3 + Digits(origin_column_ + column + 1)}
                       : Along{Along::kNone, 64};  // longer than any way there is
  auto take = [&shortest](Along candidate) {
    if (candidate.length < shortest.length) shortest = candidate;
  };
  if (origin_column_ + column == 0) take(Along{Along::kReturn, 1});
  if (column > from) {
    take(Along{Along::kRight, RelativeLength(column - from)});
    // Writing the cells in between again, when they are in the colours
    // already set, can be shorter than a move.
    bool usable = column - from <= 4;
    for (int k = from; usable && k < column; ++k) {
      const DisplayCell& c = Look(static_cast<size_t>(row * kScreenColumns + k));
      usable = bg_ == c.bg && (c.glyph == ' ' || fg_ == c.fg);
    }
    if (usable) {
      over_.clear();
      for (int k = from; k < column; ++k) {
        AppendGlyph(over_, Look(static_cast<size_t>(row * kScreenColumns + k)).glyph);
      }
      take(Along{Along::kOver, static_cast<int>(over_.size())});
    }
  } else {
    take(Along{Along::kLeft, RelativeLength(from - column)});
  }
  return shortest;
}

void ScreenWriter::AppendAlong(Along along, int from, int column, std::string& out) const {
  switch (along.kind) {
    case Along::kNone:
      break;
    case Along::kColumnAbsolute:
      out += "\x1b[";
      AppendNumber(out, origin_column_ + column + 1);
      out += 'G';
      break;
    case Along::kReturn:
      out += '\r';
      break;
    case Along::kRight:
      AppendRelative(out, column - from, 'C');
      break;
    case Along::kOver:
      out += over_;
      break;
    case Along::kLeft:
      AppendRelative(out, from - column, 'D');
      break;
  }
}

void ScreenWriter::MoveTo(int row, int column, std::string& out) {
  if (row_ == row && column_ == column) return;
  // Every way is measured first and only the shortest written (the first
  // of equals, in the order tried): a full move, along the row, up or down
  // and then along, or CR LF.
  enum class Way { kAbsolute, kAlong, kVertical, kReturnNewline };
  const int r = origin_row_ + row + 1, c = origin_column_ + column + 1;
  Way best = Way::kAbsolute;
  int best_length = 3 + (r != 1 || c != 1 ? Digits(r) : 0) + (c != 1 ? 1 + Digits(c) : 0);
  Along along{Along::kNone, 0};
  if (row_ == row && column_ >= 0) {
    along = MeasureAlong(row, column_, column);
    if (along.length < best_length) {
      best = Way::kAlong;
      best_length = along.length;
    }
  }
  // Up or down: a line feed, a relative move or (xterm) a row move.
  enum class Vertical { kLineFeed, kDown, kUp, kRowAbsolute } vertical = Vertical::kLineFeed;
  if (row_ >= 0 && row_ != row && column_ >= 0) {
    int vertical_length = 1;
    if (row != row_ + 1) {
      vertical = row > row_ ? Vertical::kDown : Vertical::kUp;
      vertical_length = RelativeLength(std::abs(row - row_));
      const int absolute_length = 3 + Digits(origin_row_ + row + 1);
      if (profile_.xterm() && absolute_length < vertical_length) {
        vertical = Vertical::kRowAbsolute;
        vertical_length = absolute_length;
      }
    }
    const Along then_along = MeasureAlong(row, column_, column);
    if (vertical_length + then_along.length < best_length) {
      best = Way::kVertical;
      best_length = vertical_length + then_along.length;
      along = then_along;
    }
    if (row == row_ + 1 && origin_column_ + column == 0 && 2 < best_length) {
      best = Way::kReturnNewline;
      best_length = 2;
    }
  }
  switch (best) {
    case Way::kAbsolute:
      AbsoluteMove(row, column, out);
      break;
    case Way::kAlong:
      AppendAlong(along, column_, column, out);
      break;
    case Way::kVertical:
      switch (vertical) {
        case Vertical::kLineFeed:
          out += '\n';
          break;
        case Vertical::kDown:
          AppendRelative(out, row - row_, 'B');
          break;
        case Vertical::kUp:
          AppendRelative(out, row_ - row, 'A');
          break;
        case Vertical::kRowAbsolute:
          out += "\x1b[";
          AppendNumber(out, origin_row_ + row + 1);
          out += 'd';
          break;
      }
      AppendAlong(along, column_, column, out);
      break;
    case Way::kReturnNewline:
      out += "\r\n";
      break;
  }
  row_ = row;
  column_ = column;
}

void ScreenWriter::Scroll(std::string& out) {
  if (!profile_.xterm()) return;  // plain ANSI has no scrolling region
  // When rows 1-24 moved up (the console scrolled), the terminal scrolls
  // them too, in a scrolling region that leaves row 25 alone.
  constexpr int kArea = TextScreen::kScrollRows;
  // Cells of plain numbers without padding are equal when their bytes are.
  static_assert(sizeof(DisplayCell) == sizeof(char32_t) + 2 * sizeof(TermColor));
  auto same_row = [&](int new_row, int old_row) {
    return std::memcmp(&look_[static_cast<size_t>(new_row * kScreenColumns)],
                       &shown_[static_cast<size_t>(old_row * kScreenColumns)],
                       kScreenColumns * sizeof(DisplayCell)) == 0;
  };
  int kept = 0;
  for (int r = 0; r < kArea; ++r) kept += same_row(r, r);
  int best = 0, best_rows = kept + 3;  // scrolling costs about three rows' worth
  for (int k = 1; k <= 3; ++k) {
    int rows = 0;
    for (int r = 0; r + k < kArea; ++r) rows += same_row(r, r + k);
    if (rows > best_rows) {
      best = k;
      best_rows = rows;
    }
  }
  if (best == 0) return;
  // The line that comes in takes the background set; make it the one the
  // new bottom row ends in.
  const TermColor bg = look_[static_cast<size_t>(kArea * kScreenColumns - 1)].bg;
  SetColors(std::nullopt, bg, out);
  out +=
      "\x1b[" + std::to_string(origin_row_ + 1) + ";" + std::to_string(origin_row_ + kArea) + "r";
  AbsoluteMove(kArea - 1, 0, out);
  out.append(static_cast<size_t>(best), '\n');
  out += "\x1b[r";
  row_ = column_ = -1;  // setting the region moved the cursor home
  for (int r = 0; r < kArea; ++r) {
    for (int c = 0; c < kScreenColumns; ++c) {
      shown_[static_cast<size_t>(r * kScreenColumns + c)] =
          r + best < kArea ? shown_[static_cast<size_t>((r + best) * kScreenColumns + c)]
                           : DisplayCell{' ', bg, bg};
    }
  }
}

void ScreenWriter::DrawCell(int r, int c, std::string& out) {
  const size_t i = static_cast<size_t>(r * kScreenColumns + c);
  const DisplayCell want = Look(i);
  if (want.glyph == ' ') {
    int end = c, changed = 0;
    while (end < kScreenColumns) {
      const size_t k = static_cast<size_t>(r * kScreenColumns + end);
      if (Look(k) != want) break;
      changed += shown_[k] != want;
      ++end;
    }
    const bool erase_to_end = end == kScreenColumns && right_edge_;
    if (changed >= kEraseMin && (erase_to_end || profile_.xterm())) {
      MoveTo(r, c, out);
      SetColors(std::nullopt, want.bg, out);
      if (erase_to_end) {
        out += "\x1b[K";
      } else {
        out += "\x1b[" + std::to_string(end - c) + "X";
      }
      for (int k = c; k < end; ++k) shown_[static_cast<size_t>(r * kScreenColumns + k)] = want;
      return;
    }
  }
  MoveTo(r, c, out);
  const bool last_column = c + 1 == kScreenColumns;
  if (!profile_.xterm() && last_column && right_edge_ && r + 1 == visible_rows_ && bottom_edge_) {
    // Writing the terminal's last cell would scroll it: erase it instead,
    // which leaves it blank in its background.
    SetColors(std::nullopt, want.bg, out);
    out += "\x1b[K";
    shown_[i] = want;
    return;
  }
  SetColors(want.glyph == ' ' ? std::nullopt : std::optional(want.fg), want.bg, out);
  AppendGlyph(out, want.glyph);
  shown_[i] = want;
  // In the last column the cursor stays put (no autowrap): unknown. A
  // terminal that wraps (plain ANSI) may have gone on to the next row.
  column_ = last_column ? -1 : c + 1;
  if (last_column && !profile_.xterm()) row_ = -1;
}

void ScreenWriter::FindChanged() {
  changed_.clear();
  olds_.clear();
  for (int i = 0; i < kScreenRows * kScreenColumns; ++i) {
    const DisplayCell& shown = shown_[static_cast<size_t>(i)];
    if (Look(static_cast<size_t>(i)) != shown) {
      changed_.push_back(i);
      olds_.push_back(shown);
    }
  }
}

bool ScreenWriter::DrawInRows(std::string& out, size_t limit) {
  // What is still to come costs at least this much. Every changed cell that
  // is not blank is written (no erase takes it), in row order: its glyph;
  // a foreground of its own when the one written before it had another
  // (ESC [ n m at the least); and unless the cell before it is changed too,
  // a move: the cursor stands at most one past the changed cell before,
  // and a move along a row costs a byte a cell passed or three. Once that
  // is more than the limit allows, this order has lost.
  const size_t n = changed_.size();
  still_.resize(n + 1);
  std::optional<TermColor> last_fg;
  for (size_t j = 0; j < n; ++j) {
    const int i = changed_[j];
    const DisplayCell& c = Look(static_cast<size_t>(i));
    size_t cost = 0;
    // The terminal's last cell may be erased instead of written.
    if (c.glyph != ' ' && i != visible_rows_ * kScreenColumns - 1) {
      cost = profile_.cp437()    ? 1
             : c.glyph < 0x80    ? 1
             : c.glyph < 0x800   ? 2
             : c.glyph < 0x10000 ? 3
                                 : 4;
      if (last_fg && *last_fg != c.fg) cost += 4;
      last_fg = c.fg;
      const int before = j > 0 ? changed_[j - 1] : -1;
      if (before >= 0 && before / kScreenColumns == i / kScreenColumns) {
        cost += static_cast<size_t>(std::min(i - before - 1, 3));
      } else {
        ++cost;
      }
    }
    still_[j] = cost;
  }
  still_[n] = 0;
  for (size_t j = n; j-- > 0;) still_[j] += still_[j + 1];
  // Only the cells found changed can be; an erased run may have taken some.
  for (size_t j = 0; j < n; ++j) {
    const int i = changed_[j];
    if (Look(static_cast<size_t>(i)) != shown_[static_cast<size_t>(i)]) {
      DrawCell(i / kScreenColumns, i % kScreenColumns, out);
      // After a cell drawn the cursor can stand only after it: the bound
      // holds from here on.
      if (out.size() + still_[j + 1] > limit) return false;
    }
  }
  return true;
}

void ScreenWriter::DrawByColour(std::optional<DisplayCell> last, std::string& out) {
  // The changed cells in groups that one setting of the colours serves: a
  // blank needs only its background, anything else both colours. Each
  // group keeps the cells in their order and is drawn whole, in turn: the
  // group whose colours are set already if one has them (the first of two
  // by its first cell), else the one whose first cell comes first; the
  // colours of what is typed next (`last`) only when nothing else is left.
  auto key_of = [](const DisplayCell& c) {
    const bool blank = c.glyph == ' ';
    return GroupKey{c.bg, blank ? 0 : c.fg, blank};
  };
  groups_.clear();
  group_of_.resize(changed_.size());
  // Groups are found through a small table of slots, stamped per frame so
  // that it never needs clearing.
  if (++slot_stamp_ == 0) {
    slot_stamp_ = 1;
    slots_.fill({});
  }
  for (size_t j = 0; j < changed_.size(); ++j) {
    const GroupKey key = key_of(Look(static_cast<size_t>(changed_[j])));
    size_t h = ((key.bg * 0x9E3779B1u) ^ (key.fg * 0x85EBCA77u) ^ (key.blank ? 0x27D4EB2Fu : 0)) %
               slots_.size();
    for (;; h = (h + 1) % slots_.size()) {
      Slot& slot = slots_[h];
      if (slot.stamp != slot_stamp_) {
        slot = Slot{slot_stamp_, static_cast<int>(groups_.size())};
        groups_.push_back(GroupInfo{key, 0, 0, false});
        break;
      }
      const GroupInfo& g = groups_[static_cast<size_t>(slot.group)];
      if (g.key == key) break;
    }
    const int group = slots_[h].group;
    group_of_[j] = group;
    ++groups_[static_cast<size_t>(group)].count;
  }
  // Each group's cells together, in their order.
  int at = 0;
  for (GroupInfo& g : groups_) {
    g.begin = at;
    at += g.count;
    g.count = 0;
  }
  left_.resize(changed_.size());
  for (size_t j = 0; j < changed_.size(); ++j) {
    GroupInfo& g = groups_[static_cast<size_t>(group_of_[j])];
    left_[static_cast<size_t>(g.begin + g.count++)] = changed_[j];
  }
  std::optional<GroupKey> last_key;
  if (last) last_key = key_of(*last);
  for (size_t left = groups_.size(); left > 0; --left) {
    // Groups are numbered in the order of their first cells.
    int pick = -1, current = -1, typing = -1;
    for (size_t k = 0; k < groups_.size(); ++k) {
      const GroupInfo& g = groups_[k];
      if (g.drawn) continue;
      if (last_key && g.key == *last_key) {
        typing = static_cast<int>(k);
        continue;
      }
      if (pick < 0) pick = static_cast<int>(k);
      if (current < 0 && g.key.bg == bg_ && (g.key.blank || g.key.fg == fg_)) {
        current = static_cast<int>(k);
      }
    }
    if (current >= 0) pick = current;
    if (pick < 0) pick = typing;
    GroupInfo& g = groups_[static_cast<size_t>(pick)];
    g.drawn = true;
    for (int k = g.begin; k < g.begin + g.count; ++k) {
      const int i = left_[static_cast<size_t>(k)];
      // An erased run may have taken it.
      if (Look(static_cast<size_t>(i)) != shown_[static_cast<size_t>(i)]) {
        DrawCell(i / kScreenColumns, i % kScreenColumns, out);
      }
    }
  }
}

void ScreenWriter::Render(const DisplayGrid& grid, std::optional<Cursor> cursor, std::string& out) {
  const DisplayCell black = Normal(
      DisplayCell{' ', ToTermColor(mode_, kTextColors[0]), ToTermColor(mode_, kTextColors[0])});
  if (!valid_) {
    // Everything black first: the screen is mostly blank.
    out += "\x1b[0;";
    AppendColor(black.bg, true, out);
    out += "m\x1b[2J";
    bold_ = blink_ = false;
    fg_.reset();
    bg_ = black.bg;
    shown_.fill(black);
    row_ = column_ = -1;
    cursor_visible_ = -1;
    valid_ = true;
  }
  // Every cell as it looks, once: the drawing asks for each many times.
  for (size_t i = 0; i < grid.size(); ++i) look_[i] = Normal(grid[i]);
  if (visible_rows_ < kScreenRows) {
    // Rows the terminal does not have look as they are said to be shown,
    // so nothing is ever drawn there.
    const size_t hidden = static_cast<size_t>(visible_rows_ * kScreenColumns);
    std::copy(shown_.begin() + static_cast<std::ptrdiff_t>(hidden), shown_.end(),
              look_.begin() + static_cast<std::ptrdiff_t>(hidden));
    DrawChanges(cursor, out);
    return;
  }
  Scroll(out);
  const int lines = LinesToFeed();
  if (lines == 0) {
    DrawChanges(cursor, out);
    return;
  }
  // Scrolling brings rows into place but moves the last row up with them,
  // so it is drawn twice: both ways are drawn and the shorter sent, the
  // drawing in place when they are equal.
  const DrawState start = State();
  const int start_visible = cursor_visible_;
  fed_shown_.assign(shown_.begin(), shown_.end());
  fed_out_.clear();
  FeedLines(lines, fed_out_);
  DrawChanges(cursor, fed_out_);
  const DrawState after_feed = State();
  const int feed_visible = cursor_visible_;
  std::swap_ranges(shown_.begin(), shown_.end(), fed_shown_.begin());
  SetState(start);
  cursor_visible_ = start_visible;
  const size_t in_place = out.size();
  DrawChanges(cursor, out);
  if (fed_out_.size() < out.size() - in_place) {
    out.resize(in_place);
    out += fed_out_;
    std::swap_ranges(shown_.begin(), shown_.end(), fed_shown_.begin());
    SetState(after_feed);
    cursor_visible_ = feed_visible;
  }
}

int ScreenWriter::LinesToFeed() const {
  if (profile_.xterm() || origin_row_ != 0 || origin_column_ != 0 || !right_edge_ ||
      !bottom_edge_) {
    return 0;
  }
  // Rows are compared by a digest of their cells. A collision costs no
  // more than a scroll tried in vain: both ways are drawn, the shorter sent.
  std::array<uint64_t, kScreenRows> wanted{}, shown{};
  auto digest = [](uint64_t h, const DisplayCell& c) {
    constexpr uint64_t kPrime = 0x100000001b3;
    h = (h ^ c.glyph) * kPrime;
    return (h ^ ((uint64_t{c.fg} << 32) | c.bg)) * kPrime;
  };
  for (int r = 0; r < kScreenRows; ++r) {
    uint64_t w = 0xcbf29ce484222325, h = w;
    for (int c = 0; c < kScreenColumns; ++c) {
      const auto i = static_cast<size_t>(r * kScreenColumns + c);
      w = digest(w, Look(i));
      h = digest(h, shown_[i]);
    }
    wanted[static_cast<size_t>(r)] = w;
    shown[static_cast<size_t>(r)] = h;
  }
  int best = 0, best_rows = 0;
  for (size_t r = 0; r < kScreenRows; ++r) best_rows += wanted[r] == shown[r];
  // A scroll by k can bring at most 25 - k rows into place.
  for (int k = 1; kScreenRows - k > best_rows; ++k) {
    int rows = 0;
    for (int r = 0; r + k < kScreenRows; ++r) {
      rows += wanted[static_cast<size_t>(r)] == shown[static_cast<size_t>(r + k)];
    }
    if (rows > best_rows) {
      best = k;
      best_rows = rows;
    }
  }
  return best;
}

void ScreenWriter::FeedLines(int lines, std::string& out) {
  // The lines that come in take the background set (as an erase does);
  // make it the one the bottom-right cell wants, which is only ever erased.
  constexpr int kBottom = kScreenRows - 1;
  const TermColor bg = Look(static_cast<size_t>(kScreenRows * kScreenColumns - 1)).bg;
  SetColors(std::nullopt, bg, out);
  MoveTo(kBottom, column_ >= 0 ? column_ : 0, out);
  out.append(static_cast<size_t>(lines), '\n');
  // The bottom-right cell was erased, whatever it is recorded as showing.
  DisplayCell& corner = shown_[static_cast<size_t>(kScreenRows * kScreenColumns - 1)];
  corner = DisplayCell{' ', corner.bg, corner.bg};
  const size_t moved = static_cast<size_t>(lines * kScreenColumns);
  std::copy(shown_.begin() + static_cast<std::ptrdiff_t>(moved), shown_.end(), shown_.begin());
  std::fill(shown_.end() - static_cast<std::ptrdiff_t>(moved), shown_.end(),
            DisplayCell{' ', bg, bg});
}

void ScreenWriter::DrawChanges(std::optional<Cursor> cursor, std::string& out) {
  // Row by row suits text, with its runs of one colour; colour by colour
  // suits scattered cells of a few colours (the intro's stars), where row
  // order would change colours at nearly every cell. The shorter is sent,
  // row order when they are equal. Both leave every changed cell as the
  // grid has it, so the second starts from the first's cells put back and
  // the terminal state it started from, and stops as soon as it is longer.
  const DrawState start = State();
  FindChanged();
  std::optional<DisplayCell> typing;
  if (cursor && cursor->typing) typing = Normal(*cursor->typing);
  colours_out_.clear();
  DrawByColour(typing, colours_out_);
  const DrawState after_colours = State();
  // Cells outside changed_ that an erase took were shown as wanted already.
  for (size_t j = 0; j < changed_.size(); ++j) {
    shown_[static_cast<size_t>(changed_[j])] = olds_[j];
  }
  SetState(start);
  rows_out_.clear();
  if (DrawInRows(rows_out_, colours_out_.size()) && rows_out_.size() <= colours_out_.size()) {
    out += rows_out_;
  } else {
    for (const int i : changed_) shown_[static_cast<size_t>(i)] = Look(static_cast<size_t>(i));
    SetState(after_colours);
    out += colours_out_;
  }
  const bool visibility = profile_.cursor_visibility();
  if (cursor) {
    MoveTo(cursor->row - 1, std::min(cursor->column, kScreenColumns) - 1, out);
    if (cursor_visible_ != 1 && visibility) out += "\x1b[?25h";
    cursor_visible_ = 1;
  } else {
    if (cursor_visible_ != 0 && visibility) out += "\x1b[?25l";
    cursor_visible_ = 0;
  }
}

ScreenWriter::Cursor ConsoleCursor(const TextScreen& screen, ColorMode mode) {
  const uint8_t attr = screen.ConsoleAttribute();
  return ScreenWriter::Cursor{screen.cursor_row(), screen.cursor_column(),
                              DisplayCell{'x', ToTermColor(mode, kTextColors[attr & 15]),
                                          ToTermColor(mode, kTextColors[(attr >> 4) & 7])}};
}

}  // namespace zyr
