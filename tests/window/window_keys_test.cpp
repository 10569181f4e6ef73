// The window's keys: SDL events, pushed as a keyboard sends them, become
// the DOS key strings of the PC's keyboard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/failure.h"
#include "machine/machine.h"
#include "window_support.h"

// SDL keeps the selection of its dummy driver until the process ends (it
// frees the clipboard's copy when video stops, not the selection's), which
// the sanitizer build's leak check would count.
extern "C" const char* __lsan_default_suppressions() { return "leak:libSDL2-2.0.so\n"; }

namespace zyr {
namespace {

using testing::OpenTestWindow;
using testing::PushKeyDown;
using testing::PushText;

// One event: a key going down (with the character its legend has), or text.
struct Ev {
  // The order of these members matters: the tables fill Ev by position, so {A, 'a', KMOD_LSHIFT}
  // is code, sym and mod, and members left out keep the defaults here.
  SDL_Scancode code = SDL_SCANCODE_UNKNOWN;
  SDL_Keycode sym = 0;
  Uint16 mod = KMOD_NONE;
  const char* text = nullptr;  // a text event instead of a key
  bool repeat = false;
  // Read only when text is null; the release is then pushed with code and mod alone, so sym and
  // repeat don't count.
  bool up = false;  // the key let go
};

// No modifiers by default, since an Alt that has just been let go is no longer held.
Ev Up(SDL_Scancode code, Uint16 mod = KMOD_NONE) { return Ev{code, 0, mod, nullptr, false, true}; }

// Only the pointer is kept, so the string must outlive the Ev; the literals used here do.
Ev Text(const char* utf8) { return Ev{SDL_SCANCODE_UNKNOWN, 0, KMOD_NONE, utf8}; }

// A DOS extended key is two bytes, a zero and then the scan code: Ext(0x68) is "\0h". The zero is
// added by count because a std::string made from such a literal would end at it.
std::string Ext(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

// Each string in keys is one whole key as PollKey returns it, so an extended key is one entry of
// two bytes; an empty list means that the events must give no key at all.
struct KeyCase {
  const char* what;
  std::vector<Ev> events;
  std::vector<std::string> keys;
};

class WindowKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The window comes first: the machine is built on it, and the SDL video calls in the tests
    // need video already started.
    host_ = OpenTestWindow();
    machine_ = std::make_unique<Machine>(*host_);
  }

  // Pushes the events, lets the host take them, and returns the keys.
  std::vector<std::string> Feed(const std::vector<Ev>& events) {
    // Events are queued in the order given, so a Text must directly follow the key that produces
    // it, as it would from a keyboard.
    for (const Ev& e : events) {
      if (e.text != nullptr) {
        PushText(e.text);
      } else if (e.up) {
        testing::PushKeyUp(e.code, e.mod);
      } else {
        PushKeyDown(e.code, e.sym, e.mod, e.repeat);
      }
    }
    // The host takes the queued events here. Ctrl+C and closing the window leave this call as a
    // RunEnded exception, so the loop below is then not reached.
    host_->EndFrame(*machine_);
    std::vector<std::string> keys;
    // An empty string means that no key is waiting; an extended key begins with a zero byte but
    // has size 2, so it doesn't end the loop. Emptying the queue keeps one call's keys out of the
    // next call's result.
    for (std::string k = machine_->PollKey(); !k.empty(); k = machine_->PollKey())
      keys.push_back(k);
    return keys;
  }

  // Declared before machine_ so that it is destroyed after it: the machine goes while its host
  // still exists.
  std::unique_ptr<WindowHost> host_;
  std::unique_ptr<Machine> machine_;
};

TEST_F(WindowKeysTest, EventsBecomeDosKeys) {
  const SDL_Scancode A = SDL_SCANCODE_A, X = SDL_SCANCODE_X;
  // The Alt digits 1, 3, 0 make 130, which is 0x82, é in code page 437. The digits 3, 2, 1 make
  // 321, and 321 - 256 = 65, "A"; the character comes only when Alt goes up. With the right Alt,
  // the text decides: "@" after Q is AltGr's own character, while "x" after X is just the key's
  // letter, so the chord counts as Alt+X.
  const std::vector<KeyCase> cases = {
      {"a letter: its text", {{A, 'a'}, Text("a")}, {"a"}},
      {"Shift and a letter", {{A, 'a', KMOD_LSHIFT}, Text("A")}, {"A"}},
      {"a digit", {{SDL_SCANCODE_1, '1'}, Text("1")}, {"1"}},
      {"space", {{SDL_SCANCODE_SPACE, ' '}, Text(" ")}, {" "}},
      {"Alt+F1", {{SDL_SCANCODE_F1, SDLK_F1, KMOD_LALT}}, {Ext(0x68)}},
      {"Alt+F9", {{SDL_SCANCODE_F9, SDLK_F9, KMOD_LALT}}, {Ext(0x70)}},
      // Where a window manager takes Alt+F1 and Alt+F9 for itself, Shift
      // added gives the menu its keys: the PC's Alt outranks Shift.
      {"Alt+Shift+F1", {{SDL_SCANCODE_F1, SDLK_F1, KMOD_LALT | KMOD_LSHIFT}}, {Ext(0x68)}},
      {"Alt+Shift+F9", {{SDL_SCANCODE_F9, SDLK_F9, KMOD_LALT | KMOD_RSHIFT}}, {Ext(0x70)}},
      {"Alt+X, its text dropped", {{X, 'x', KMOD_LALT}, Text("x")}, {Ext(0x2D)}},
      {"Ctrl+A", {{A, 'a', KMOD_LCTRL}}, {"\x01"}},
      {"Ctrl+Left", {{SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_RCTRL}}, {Ext(0x73)}},
      {"Shift+F1", {{SDL_SCANCODE_F1, SDLK_F1, KMOD_RSHIFT}}, {Ext(0x54)}},
      {"F10", {{SDL_SCANCODE_F10, SDLK_F10}}, {Ext(0x44)}},
      {"arrows",
       {{SDL_SCANCODE_UP, SDLK_UP},
        {SDL_SCANCODE_DOWN, SDLK_DOWN},
        {SDL_SCANCODE_LEFT, SDLK_LEFT},
        {SDL_SCANCODE_RIGHT, SDLK_RIGHT}},
       {Ext(0x48), Ext(0x50), Ext(0x4B), Ext(0x4D)}},
      {"a held key repeats",
       {{SDL_SCANCODE_DOWN, SDLK_DOWN}, {SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_NONE, nullptr, true}},
       {Ext(0x50), Ext(0x50)}},
      {"Enter and the keypad's Enter",
       {{SDL_SCANCODE_RETURN, SDLK_RETURN}, {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER}},
       {"\r", "\r"}},
      {"Shift+Enter is Enter", {{SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LSHIFT}}, {"\r"}},
      {"Esc, Backspace, Tab",
       {{SDL_SCANCODE_ESCAPE, SDLK_ESCAPE},
        {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE},
        {SDL_SCANCODE_TAB, SDLK_TAB}},
       {"\x1b", "\b", "\t"}},
      {"keypad 8 without Num Lock is Up", {{SDL_SCANCODE_KP_8, SDLK_KP_8}}, {Ext(0x48)}},
      {"keypad 8 with Num Lock types 8",
       {{SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM}, Text("8")},
       {"8"}},
      {"é through its text", {{SDL_SCANCODE_2, 0xE9}, Text("\xC3\xA9")}, {"\x82"}},
      {"a character outside code page 437 is dropped",
       {{SDL_SCANCODE_E, 0x20AC}, Text("\xE2\x82\xAC")},
       {}},
      {"text of several characters (an input method)",
       {Text("\xC3\xBC\xC3\x9F")},
       {"\x81", "\xE1"}},
      {"AltGr types its own character", {{SDL_SCANCODE_Q, 'q', KMOD_RALT}, Text("@")}, {"@"}},
      {"the right Alt as Alt", {{X, 'x', KMOD_RALT}, Text("x")}, {Ext(0x2D)}},
      {"the right Alt with no text is Alt", {{X, 'x', KMOD_RALT}}, {Ext(0x2D)}},
      {"a chord the PC has no code for gives nothing, its text dropped too",
       {{SDL_SCANCODE_SEMICOLON, ';', KMOD_LCTRL}, Text(";")},
       {}},
      {"Alt and the keypad's digits: the character by its number",
       {{SDL_SCANCODE_KP_1, SDLK_KP_1, KMOD_LALT | KMOD_NUM},
        Text("1"),
        {SDL_SCANCODE_KP_3, SDLK_KP_3, KMOD_LALT | KMOD_NUM},
        Text("3"),
        {SDL_SCANCODE_KP_0, SDLK_KP_0, KMOD_LALT | KMOD_NUM},
        Text("0"),
        Up(SDL_SCANCODE_LALT)},
       {"\x82"}},
      {"the number counts modulo 256, without Num Lock too",
       {{SDL_SCANCODE_KP_3, SDLK_KP_3, KMOD_RALT},
        {SDL_SCANCODE_KP_2, SDLK_KP_2, KMOD_RALT},
        {SDL_SCANCODE_KP_1, SDLK_KP_1, KMOD_RALT},
        Up(SDL_SCANCODE_RALT)},
       {"A"}},
      {"Alt let go without digits gives nothing",
       {{SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT}, Up(SDL_SCANCODE_LALT)},
       {}},
      {"the text after a chord is dropped, the next key's is not",
       {{X, 'x', KMOD_LALT}, Text("x"), {A, 'a'}, Text("a")},
       {Ext(0x2D), "a"}},
  };
  // All cases share one window and one machine, so anything a case leaves behind, such as a
  // half-typed Alt number or a text still to be dropped, would show up in a later one.
  for (const KeyCase& c : cases) {
    EXPECT_EQ(Feed(c.events), c.keys) << c.what;
  }
}

// Shift+Insert and Ctrl+Shift+V type the clipboard, the middle button the
// selection, as the terminal types a paste.
TEST_F(WindowKeysTest, PasteTypesTheClipboard) {
  // CR LF gives one Enter, and so does a lone LF or a lone CR, hence two for "\r\r". The control
  // character 0x01 and the euro sign, which code page 437 lacks, give nothing; é becomes 0x82.
  const std::vector<std::string> typed = {"K", "\r", "m", "\r", "\t", "\x82", "\r", "\r", "x"};
  const std::string text = "K\r\nm\n\t\x01\xC3\xA9\xE2\x82\xAC\r\rx";
  ASSERT_EQ(SDL_SetClipboardText(text.c_str()), 0) << SDL_GetError();
  EXPECT_EQ(Feed({{SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_LSHIFT}}), typed);
  // The text event after the chord must be swallowed, or a "v" would follow the pasted keys.
  EXPECT_EQ(Feed({{SDL_SCANCODE_V, 'v', KMOD_LCTRL | KMOD_LSHIFT}, Text("v")}), typed);
  // Ctrl+V alone stays the PC's key.
  EXPECT_EQ(Feed({{SDL_SCANCODE_V, 'v', KMOD_LCTRL}}), std::vector<std::string>{"\x16"});

  // The selection differs from the clipboard set above, so pasting from the wrong one would be
  // noticed.
  ASSERT_EQ(SDL_SetPrimarySelectionText("sel"), 0) << SDL_GetError();
  SDL_Event e = {};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_MIDDLE;
  SDL_PushEvent(&e);
  // With no events of its own, Feed just lets the host take the button press pushed above.
  EXPECT_EQ(Feed({}), (std::vector<std::string>{"s", "e", "l"}));

  // A paste costs no more than its first 64 KiB.
  ASSERT_EQ(SDL_SetClipboardText(std::string(100'000, 'a').c_str()), 0);
  // Each "a" is one byte and one key, so the count of keys shows where the 100,000 characters were
  // cut.
  EXPECT_EQ(Feed({{SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_RSHIFT}}).size(),
            WindowKeys::kPasteLimit);
}

TEST_F(WindowKeysTest, CtrlCEndsTheRun) {
  try {
    Feed({{SDL_SCANCODE_C, 'c', KMOD_LCTRL}});
    // Reached only if Feed returned normally.
    FAIL() << "Ctrl+C did not end the run";
  } catch (const RunEnded& end) {
    EXPECT_EQ(end.status(), kExitInterrupted);
  }
}

TEST_F(WindowKeysTest, AltEnterSwitchesFullScreenAndIsNoKey) {
  // SDL_WINDOW_FULLSCREEN_DESKTOP includes the bit of SDL_WINDOW_FULLSCREEN, so a nonzero result
  // covers both kinds of full screen.
  const auto full = [&] {
    return (SDL_GetWindowFlags(host_->window()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  };
  const bool before = full();
  EXPECT_TRUE(Feed({{SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT}}).empty());
  EXPECT_NE(full(), before);
  // The second switch uses the other Enter and the other Alt, and must undo the first.
  EXPECT_TRUE(Feed({{SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_RALT}}).empty());
  EXPECT_EQ(full(), before);
}

TEST_F(WindowKeysTest, ClosingTheWindowHangsUp) {
  SDL_Event e = {};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  e.window.windowID = SDL_GetWindowID(host_->window());
  SDL_PushEvent(&e);
  try {
    host_->EndFrame(*machine_);
    FAIL() << "closing the window did not end the run";
  } catch (const RunEnded& end) {
    // 129 is 128 + 1, the status a shell reports for a program ended by SIGHUP.
    EXPECT_EQ(end.status(), 129);
  }
}

}  // namespace
}  // namespace zyr
