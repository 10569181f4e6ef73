#include "machine/machine.h"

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

std::string Machine::ReadLine(std::string_view prompt) {
  screen_.PrintText(prompt);
  std::string line;
  for (;;) {
    const std::string key = WaitKey();
    if (key.size() != 1) continue;
    const auto c = static_cast<uint8_t>(key[0]);
    if (c == 13) {
      screen_.LineEnd();
      return line;
    }
    if (c == 8) {
      if (!line.empty()) {
        line.pop_back();
        // Step back over the last echoed character and blank it.
        int row = screen_.cursor_row();
        int column = screen_.cursor_column() - 1;
        if (column < 1) {
          column = TextScreen::kColumns;
          --row;
        }
        if (row >= 1) {
          screen_.MoveCursor(row, column);
          screen_.WriteCell(row, column, ' ', screen_.ConsoleAttribute());
        }
      }
      continue;
    }
    if (c < 32) continue;
    if (line.size() >= kMaxLine) {
      Bell();
      continue;
    }
    line += static_cast<char>(c);
    screen_.PrintChar(c);
  }
}

}  // namespace zyr
