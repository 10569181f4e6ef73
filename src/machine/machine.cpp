#include "machine/machine.h"

#include <algorithm>

#include "machine/failure.h"

namespace zyr {

Machine::Machine(Host& host, DosOptions dos_options) : host_(host), dos_(std::move(dos_options)) {}

void Machine::SetTextMode() {
  mode_ = ScreenMode::kText;
  vga_.Reset();  // the DAC returns to the palette the text colours use
}

void Machine::SetGraphicsMode() {
  mode_ = ScreenMode::kGraphics;
  vga_.Reset();
  graphics_text_.Reset();
}

std::string Machine::PollKey() { return keyboard_.Take(); }

std::string Machine::WaitKey() {
  while (keyboard_.empty()) host_.WaitForKey(*this);
  return keyboard_.Take();
}

void Machine::PushKey(std::string key) {
  if (key == "\x03") throw RunEnded(kExitInterrupted, "");
  if (!key.empty()) keyboard_.Push(std::move(key));
}

void Machine::Shell(std::string_view command) {
  for (const std::string& line : dos_.RunCommand(command)) {
    screen_.PrintText(line);
    screen_.LineEnd();
  }
}

namespace {

// The line being typed lies on the screen as one run of cells from its
// first character on, row after row. Rows 1-24 scroll under it while it
// grows, so where it starts is worked out again from every character
// printed.
class LineOnScreen {
 public:
  explicit LineOnScreen(TextScreen& screen) : screen_(screen) {
    if (screen.cursor_column() > TextScreen::kColumns) {
      // The prompt filled its row: the line starts on the next one.
      screen.LineEnd();
      prompt_filled_row_ = true;
    }
    start_ = Offset(screen.cursor_row(), screen.cursor_column());
  }

  // Prints the characters of `line` from `index` on, blanks `erase` cells
  // behind its end (what a shorter line no longer covers) and puts the
  // cursor on the character at `cursor`.
  void Redraw(const std::string& line, size_t index, size_t erase, size_t cursor) {
    if (index < line.size()) {
      CursorBefore(line, index);
      for (size_t i = index; i < line.size(); ++i) {
        screen_.PrintChar(static_cast<uint8_t>(line[i]));
        // The character just printed stands left of the cursor, or under it
        // while the cursor waits past the end of a full row.
        const int printed = Offset(screen_.cursor_row(), screen_.cursor_column() - 1);
        start_ = printed - static_cast<int>(i);
      }
    }
    const uint8_t blank_attr = screen_.ConsoleAttribute();
    for (size_t k = 0; k < erase; ++k) {
      const int offset = start_ + static_cast<int>(line.size() + k);
      if (offset >= 0 && offset < kCells) {
        screen_.WriteCell(offset / TextScreen::kColumns + 1, offset % TextScreen::kColumns + 1, ' ',
                          blank_attr);
      }
    }
    PlaceCursor(line, cursor);
  }

  // The cursor on the character at `index`, or behind the last one.
  void PlaceCursor(const std::string& line, size_t index) {
    if (index < line.size()) {
      MoveTo(index);
    } else {
      CursorBefore(line, index);
    }
  }

  // Enter: the cursor to column 1 of the row below the line, one row down
  // only when the line (or the prompt) has just filled its row.
  void Finish(const std::string& line) {
    PlaceCursor(line, line.size());
    if (!(line.empty() && prompt_filled_row_)) screen_.LineEnd();
  }

 private:
  static constexpr int kCells = TextScreen::kRows * TextScreen::kColumns;

  static int Offset(int row, int column) { return (row - 1) * TextScreen::kColumns + (column - 1); }

  void MoveTo(size_t index) {
    const int offset = std::clamp(start_ + static_cast<int>(index), 0, kCells - 1);
    screen_.MoveCursor(offset / TextScreen::kColumns + 1, offset % TextScreen::kColumns + 1);
  }

  // Makes the next character printed land at `index`. Where that is the
  // start of a row, the character before it is printed again so that the
  // cursor waits past the full row as the console leaves it: the next
  // character then wraps, and scrolls the screen on row 24, as typing does.
  void CursorBefore(const std::string& line, size_t index) {
    if (index > 0 && (start_ + static_cast<int>(index)) % TextScreen::kColumns == 0) {
      MoveTo(index - 1);
      screen_.PrintChar(static_cast<uint8_t>(line[index - 1]));
    } else {
      MoveTo(index);
    }
  }

  TextScreen& screen_;
  int start_ = 0;  // cell index (row - 1) * 80 + column - 1 of the first character
  bool prompt_filled_row_ = false;
};

}  // namespace

std::string Machine::ReadLine(std::string_view prompt) {
  line_input_begun_ = true;
  screen_.PrintText(prompt);
  LineOnScreen shown(screen_);
  std::string line;
  size_t cursor = 0;  // where the next typed character goes
  for (;;) {
    const std::string key = WaitKey();
    if (key.size() == 2 && key[0] == '\0') {
      switch (static_cast<uint8_t>(key[1])) {
        case scan::kLeft:
          if (cursor > 0) shown.PlaceCursor(line, --cursor);
          break;
        case scan::kRight:
          if (cursor < line.size()) shown.PlaceCursor(line, ++cursor);
          break;
        case scan::kHome:
          cursor = 0;
          shown.PlaceCursor(line, cursor);
          break;
        case scan::kEnd:
          cursor = line.size();
          shown.PlaceCursor(line, cursor);
          break;
        case scan::kDelete:
          if (cursor < line.size()) {
            line.erase(cursor, 1);
            shown.Redraw(line, cursor, 1, cursor);
          }
          break;
        default:
          break;
      }
      continue;
    }
    if (key.size() != 1) continue;
    const auto c = static_cast<uint8_t>(key[0]);
    switch (c) {
      case 13:  // Enter: the line is done wherever the cursor stands in it
        shown.Finish(line);
        return line;
      case 8:  // Backspace
        if (cursor > 0) {
          line.erase(--cursor, 1);
          shown.Redraw(line, cursor, 1, cursor);
        }
        continue;
      case 27: {  // Esc: the whole line goes
        const size_t erase = line.size();
        line.clear();
        cursor = 0;
        shown.Redraw(line, 0, erase, 0);
        continue;
      }
      default:
        break;
    }
    if (c < 32 || c == 127) continue;
    if (line.size() >= kMaxLine) {
      Bell();
      continue;
    }
    line.insert(cursor, 1, static_cast<char>(c));
    ++cursor;
    shown.Redraw(line, cursor - 1, 0, cursor);
  }
}

}  // namespace zyr
