// The emulated PC: text screen, VGA, keyboard and DOS, shown and fed by a
// Host.
#pragma once

#include <string>
#include <string_view>

#include "machine/dos.h"
#include "machine/graphics_text.h"
#include "machine/host.h"
#include "machine/keyboard.h"
#include "machine/text_screen.h"
#include "machine/vga.h"

namespace zyr {

enum class ScreenMode { kText, kGraphics };

class Machine {
 public:
  explicit Machine(Host& host, DosOptions dos_options = {});

  TextScreen& screen() { return screen_; }
  const TextScreen& screen() const { return screen_; }
  Vga& vga() { return vga_; }
  const Vga& vga() const { return vga_; }
  // Text printed in the graphics mode: the 40x25 grid of 8x8 cells.
  GraphicsText& graphics_text() { return graphics_text_; }
  const GraphicsText& graphics_text() const { return graphics_text_; }
  Keyboard& keyboard() { return keyboard_; }
  Dos& dos() { return dos_; }
  Host& host() { return host_; }

  ScreenMode mode() const { return mode_; }
  // The 80x25 colour text mode; leaving the graphics mode restores the
  // standard text palette. The text screen's cells are kept.
  void SetTextMode();
  // The 320x200 256-colour mode, with black pixels, its default palette and
  // the graphics text's cursor at row 1, column 1 in colour 15.
  void SetGraphicsMode();

  // Returns at once: an empty string, one byte for a plain key, or a 0 and
  // the scan code for an extended key. A cheap check of the buffer that
  // never calls the host.
  std::string PollKey();
  // Takes exactly one key, asking the host for keys while none waits.
  // Shows nothing.
  std::string WaitKey();
  // Hosts hand over keys here. Ctrl+C (byte 3) ends the run at once.
  void PushKey(std::string key);

  // Marks the end of one frame of an animation.
  void EndFrame() { host_.EndFrame(*this); }
  void Bell() { host_.Bell(*this); }

  // Runs one command through the built-in command interpreter; what it
  // prints is shown at the cursor, each line followed by a line end.
  void Shell(std::string_view command);

  // The console's line input: shows the prompt, echoes typed characters in
  // the current colours, ends at Enter and returns the text without it; the
  // cursor then stands in column 1 of the row below the line. At most
  // kMaxLine characters; a key that would make the line longer sounds the
  // bell. Typed characters are inserted at the cursor; Left, Right, Home
  // and End move it, Backspace and Delete erase, Esc clears the line. The
  // line may wrap past column 80 and scroll the screen while it grows.
  static constexpr size_t kMaxLine = 255;
  std::string ReadLine(std::string_view prompt);
  // Whether the line input has been used in this run: from then on there
  // are typed answers that an early end would lose.
  bool line_input_begun() const { return line_input_begun_; }

 private:
  Host& host_;
  TextScreen screen_;
  Vga vga_;
  GraphicsText graphics_text_{vga_};
  Keyboard keyboard_;
  Dos dos_;
  ScreenMode mode_ = ScreenMode::kText;
  bool line_input_begun_ = false;
};

}  // namespace zyr
