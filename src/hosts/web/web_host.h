// The front end of the browser page: the screen on a canvas, keys from the
// page's keyboard events, the finished application as a download.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/common/frame_pacer.h"
#include "machine/host.h"

namespace zyr {

class TextScreen;
class Vga;

inline constexpr int kPageWidth = 720;
inline constexpr int kPageHeight = 400;
// The intro's frames a second.
inline constexpr int kIntroFps = 35;

// One queued input of the page as the DOS key strings it stands for: a key
// ("k", a digit of modifier bits, a key name) or typed text ("t" and UTF-8,
// each character the code page has as a key of its own). Empty for what
// the PC has no key for. Typographic quotes, dashes, the ellipsis and the
// other spaces become their plain forms, as a phone's keyboard makes them
// of what the visitor typed; `refused` tells whether text held characters
// the code page lacks (the page sounds the bell for them).
std::vector<std::string> DosKeysForInput(std::string_view input, bool* refused = nullptr);

// The line of the text screen that a screen reader reads out, as UTF-8: the
// cursor's row (the question and the answer typed so far, the menu's
// highlighted role), with the rows it continues, or the nearest row above
// with something to read; the block and line-drawing characters of the art
// and runs of blanks left out.
std::string SpokenLine(const TextScreen& screen);

// The 720x400 picture, RGBA, of the text screen (blinking characters and
// the cursor shown or not) or of the 320x200 mode (each pixel as 2x2,
// 640x400 in the middle, black at the sides).
void ComposeText(const TextScreen& screen, bool blink_on, bool cursor_on,
                 std::vector<uint8_t>& rgba);
void ComposeGraphics(const Vga& vga, std::vector<uint8_t>& rgba);

class WebHost : public Host {
 public:
  void WaitForKey(Machine& machine) override;
  void EndFrame(Machine& machine) override;
  void Bell(Machine& machine) override;
  void Shutdown(Machine& machine) override;

 private:
  // Pushes the keys of every queued input; true when there was a key.
  bool TakeInput(Machine& machine);
  void ShowText(const Machine& machine, int64_t now_us);
  // Hands the screen's spoken line to the page when it has changed.
  void Speak(const Machine& machine);
  // The application, once it is complete on the disk.
  void OfferFile(Machine& machine);

  std::vector<uint8_t> rgba_;
  FramePacer pacer_{kIntroFps};
  // When the next intro frame is due; none after a wait for a key.
  std::optional<int64_t> next_frame_us_;
  bool file_offered_ = false;
  std::string spoken_;
};

}  // namespace zyr
