// Whole runs in the window, its keys pushed as SDL events: every frame read
// back from the renderer equals the scripted host's picture of the same
// screen, and the application file equals the scripted run's.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "flow/program.h"
#include "hosts/script/key_script.h"
#include "hosts/script/pictures.h"
#include "hosts/script/script_host.h"
#include "machine/cp437.h"
#include "machine/failure.h"
#include "machine/machine.h"
#include "render/image.h"
#include "support/temp_dir.h"
#include "window_support.h"

namespace zyr {
namespace {

using testing::OpenTestWindow;
using testing::PushKeyDown;
using testing::PushText;
using testing::ReadFile;
using testing::TempDir;

// The SDL events a keyboard sends for a DOS key of a key script.
void PushEventsFor(const std::string& key) {
  static const std::map<std::string, std::pair<SDL_Scancode, Uint16>> kNamed = {
      {"\r", {SDL_SCANCODE_RETURN, KMOD_NONE}},
      {"\x1b", {SDL_SCANCODE_ESCAPE, KMOD_NONE}},
      {"\b", {SDL_SCANCODE_BACKSPACE, KMOD_NONE}},
      {std::string("\0H", 2), {SDL_SCANCODE_UP, KMOD_NONE}},
      {std::string("\0P", 2), {SDL_SCANCODE_DOWN, KMOD_NONE}},
      {std::string("\0K", 2), {SDL_SCANCODE_LEFT, KMOD_NONE}},
      {std::string("\0M", 2), {SDL_SCANCODE_RIGHT, KMOD_NONE}},
      {std::string("\0G", 2), {SDL_SCANCODE_HOME, KMOD_NONE}},
      {std::string("\0O", 2), {SDL_SCANCODE_END, KMOD_NONE}},
      {std::string("\0S", 2), {SDL_SCANCODE_DELETE, KMOD_NONE}},
      {std::string("\0h", 2), {SDL_SCANCODE_F1, KMOD_LALT}},
      {std::string("\0p", 2), {SDL_SCANCODE_F9, KMOD_LALT}},
  };
  if (const auto it = kNamed.find(key); it != kNamed.end()) {
    PushKeyDown(it->second.first, 0, it->second.second);
    return;
  }
  ASSERT_EQ(key.size(), 1u) << "no SDL events for this key";
  const char c = key[0];
  if (c >= 'a' && c <= 'z') PushKeyDown(SDL_Scancode(SDL_SCANCODE_A + (c - 'a')), c, KMOD_NONE);
  if (c >= 'A' && c <= 'Z') {
    PushKeyDown(SDL_Scancode(SDL_SCANCODE_A + (c - 'A')), c + 32, KMOD_LSHIFT);
  }
  PushText(Cp437ToUtf8(static_cast<uint8_t>(c)));
}

// Works through a key script as the scripted host does, but hands every
// key to the window as SDL events, and at every snapshot compares the
// window's frame with the scripted host's picture of the screen.
class ScriptedWindow : public Host {
 public:
  ScriptedWindow(WindowHost& window, std::vector<ScriptItem> items)
      : window_(window), items_(std::move(items)) {}

  void WaitForKey(Machine& machine) override {
    wait_frames_ = 0;
    Advance(machine, false);
    window_.WaitForKey(machine);
  }
  void EndFrame(Machine& machine) override {
    ++frames_;
    if (wait_frames_ > 0 && --wait_frames_ > 0) return window_.EndFrame(machine);
    if (machine.keyboard().empty()) Advance(machine, true);
    window_.EndFrame(machine);
  }
  void Bell(Machine& machine) override { window_.Bell(machine); }
  void Shutdown(Machine& machine) override { window_.Shutdown(machine); }

  const std::vector<std::string>& compared() const { return compared_; }

 private:
  void Advance(Machine& machine, bool between_frames) {
    while (next_ < items_.size()) {
      const ScriptItem& item = items_[next_++];
      if (item.kind == ScriptItem::Kind::kSnapshot) {
        Compare(machine, item.name);
      } else if (item.kind == ScriptItem::Kind::kWait) {
        if (between_frames && item.frames > 0) {
          wait_frames_ = item.frames;
          return;
        }
      } else {
        PushEventsFor(item.key);
        return;
      }
    }
    throw RunEnded(kExitScriptRanOut, "the test's keys ran out");
  }

  void Compare(const Machine& machine, const std::string& name) {
    window_.Draw(machine);
    const RgbImage frame = window_.ReadBack();
    window_.Show();
    ASSERT_EQ(frame.width_px, kFrameWidth) << name;
    ASSERT_EQ(frame.height_px, kFrameHeight) << name;
    const bool text = machine.mode() == ScreenMode::kText;
    const RgbImage picture =
        RenderPicture(machine, text ? PictureKind{PictureKind::Source::kText, 1}
                                    : PictureKind{PictureKind::Source::kVga, 2});
    const int left = (kFrameWidth - picture.width_px) / 2;
    int wrong = 0;
    for (int y = 0; y < kFrameHeight; ++y) {
      for (int x = 0; x < kFrameWidth; ++x) {
        const bool inside = x >= left && x < left + picture.width_px;
        const Rgb want = inside ? picture.at(x - left, y) : Rgb{};
        if (frame.at(x, y) != want && wrong++ == 0) {
          ADD_FAILURE() << name << ": first differing pixel at " << x << "," << y;
        }
      }
    }
    EXPECT_EQ(wrong, 0) << name << " (" << frames_ << " frames)";
    compared_.push_back(name);
  }

  WindowHost& window_;
  std::vector<ScriptItem> items_;
  size_t next_ = 0;
  long wait_frames_ = 0;
  long frames_ = 0;
  std::vector<std::string> compared_;
};

std::vector<ScriptItem> Parse(const std::string& script) {
  ScriptError error;
  auto items = ParseKeyScript(script, error);
  if (!items) throw std::runtime_error(error.message);
  return *items;
}

// Intro frames 1, 120 and 466; the logo with the menu, a moved highlight, a
// page of the questionnaire with typed and corrected answers, the closing
// screen.
std::string WholeRun() {
  std::string s = "{snap intro1}{wait 119}{snap intro120}{wait 346}{snap intro466}x";
  s += "{snap menu}{Down}{Down}{snap menu_distro}{Up}{Alt+F9}{snap menu_alt}{Enter}";
  s += "Kelmar{Left}{Left}x{Backspace}{End}!{Enter}Vell Orrin{Enter}";
  s += "555 1234{Home}{Del}{Enter}{snap questions}";
  for (int i = 0; i < 49; ++i) s += "{Enter}";
  s += "{snap closing}{Enter}";
  return s;
}

DosOptions FixedDay() { return DosOptions{"07-04-1996", 1996}; }

TEST(WindowRun, FramesEqualTheScriptedPicturesAndTheApplicationTheScriptedOne) {
  std::string scripted_app;
  {
    TempDir dir;
    ScriptHost host(Parse(WholeRun()), std::nullopt);
    Machine machine(host, FixedDay());
    ASSERT_EQ(RunGuarded(machine, [&] { return RunProgram(machine); }), 0);
    scripted_app = ReadFile("zyr1996.app");
  }
  ASSERT_FALSE(scripted_app.empty());
  TempDir dir;
  auto window = OpenTestWindow();
  ScriptedWindow host(*window, Parse(WholeRun()));
  Machine machine(host, FixedDay());
  EXPECT_EQ(RunGuarded(machine, [&] { return RunProgram(machine); }), 0);
  EXPECT_EQ(host.compared(),
            (std::vector<std::string>{"intro1", "intro120", "intro466", "menu", "menu_distro",
                                      "menu_alt", "questions", "closing"}));
  EXPECT_EQ(ReadFile("zyr1996.app"), scripted_app);
  EXPECT_FALSE(std::filesystem::exists("tmp.$$$"));
}

// The cursor is the text mode's underline, scan lines 13 and 14 of its cell
// in the cell's foreground, drawn in the cursor's half of the blink; a
// blinking character shows only its background in the other half.
TEST(WindowFrame, CursorAndBlinkingCharacters) {
  struct Case {
    int64_t blink_us;
    bool cursor, characters;
  };
  for (const Case c : {Case{0, true, true}, Case{150'000, false, true}, Case{300'000, true, false},
                       Case{450'000, false, false}}) {
    auto window = OpenTestWindow(c.blink_us);
    Machine machine(*window);
    TextScreen& s = machine.screen();
    s.WriteCell(1, 1, 0xDB, 0x8E);  // a full block, yellow on black, blinking
    s.WriteCell(3, 5, 'A', 0x1C);   // light red on blue
    s.MoveCursor(3, 5);
    window->Draw(machine);
    const RgbImage frame = window->ReadBack();
    ASSERT_EQ(frame.width_px, kFrameWidth);
    const Rgb yellow = kTextColors[14], red = kTextColors[12], blue = kTextColors[1];
    EXPECT_EQ(frame.at(4, 8), c.characters ? yellow : Rgb{}) << c.blink_us;
    // The cursor's cell: column 5 of row 3 begins at x 36, y 32.
    for (int line = 12; line <= 15; ++line) {
      const bool underline = c.cursor && (line == 13 || line == 14);
      for (int x = 36; x < 45; ++x) {
        EXPECT_EQ(frame.at(x, 32 + line), underline ? red : blue) << x << "," << line;
      }
    }
  }
}

// The 4:3 frame fills the window's height with 720x540, every row of the
// text screen shown 1.35 times, nothing lost at either edge.
TEST(WindowFrame, AspectStretchesTheFrame) {
  auto window = OpenTestWindow(testing::kSteadyBlinkUs, true);
  Machine machine(*window);
  machine.screen().WriteCell(1, 1, 0xDB, 0x0F);
  machine.screen().WriteCell(25, 80, 0xDB, 0x0F);
  window->Draw(machine);
  EXPECT_EQ(window->frame_rect(), (FrameRect{0, 0, 720, 540}));
  const RgbImage frame = window->ReadBack();
  ASSERT_EQ(frame.height_px, 540);
  EXPECT_EQ(frame.at(0, 0), kTextColors[15]);
  EXPECT_EQ(frame.at(719, 539), kTextColors[15]);
  EXPECT_EQ(frame.at(0, 539), Rgb{});
}

// On a screen of twice the pixels (HiDPI) every pixel of the frame is 2x2,
// and a window that no whole multiple fills shows the frame in its middle
// with black around it.
TEST(WindowFrame, WholeMultiplesOfTheFrameInTheWindow) {
  for (const int scale : {2, 1}) {
    testing::UseHeadlessSdl();
    WindowOptions options;
    options.initial_scale = scale;
    options.blink_clock_us = [] { return testing::kSteadyBlinkUs; };
    std::string error;
    auto window = WindowHost::Open(options, error);
    ASSERT_TRUE(window) << error;
    if (scale == 1) {
      SDL_SetWindowSize(window->window(), 1000, 500);
      // A real display takes the new size a moment later, and the renderer
      // learns of it from the window's events.
      for (int i = 0; i < 100; ++i) {
        int w = 0, h = 0;
        SDL_PumpEvents();
        SDL_GetWindowSizeInPixels(window->window(), &w, &h);
        if (w == 1000 && h == 500) break;
        SDL_Delay(10);
      }
      SDL_PumpEvents();
    }
    Machine machine(*window);
    machine.screen().PrintText("ZYR \xC4\xC4\xB3");
    machine.screen().WriteCell(25, 80, 0xDB, 0x1E);
    window->Draw(machine);
    const RgbImage frame = window->ReadBack();
    const RgbImage picture = ScaleNearest(RenderTextScreen(machine.screen()), scale, scale);
    const FrameRect r = window->frame_rect();
    EXPECT_EQ(r, scale == 2 ? (FrameRect{0, 0, 1440, 800}) : (FrameRect{140, 50, 720, 400}));
    ASSERT_EQ(frame.width_px, scale == 2 ? 1440 : 1000);
    int wrong = 0;
    for (int y = 0; y < frame.height_px; ++y) {
      for (int x = 0; x < frame.width_px; ++x) {
        const bool inside = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
        const Rgb want = inside ? picture.at(x - r.x, y - r.y) : Rgb{};
        if (frame.at(x, y) != want && wrong++ == 0) {
          ADD_FAILURE() << "scale " << scale << ": first differing pixel at " << x << "," << y;
        }
      }
    }
    EXPECT_EQ(wrong, 0) << "scale " << scale;
  }
}

}  // namespace
}  // namespace zyr
