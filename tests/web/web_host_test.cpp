#include "hosts/web/web_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_page.h"
#include "flow/program.h"
#include "machine/font.h"
#include "machine/keyboard.h"
#include "machine/machine.h"
#include "support/temp_dir.h"

namespace zyr {
namespace {

using testing::FakePage;

TEST(WebInput, PageInputBecomesDosKeys) {
  const struct {
    std::string input;
    std::vector<std::string> keys;
  } cases[] = {
      {"k0up", {ExtendedKey(72)}},
      {"k1up", {ExtendedKey(72)}},
      {"k0enter", {"\r"}},
      {"k0esc", {"\x1b"}},
      {"k0backspace", {"\b"}},
      {"k0f1", {ExtendedKey(scan::kF1)}},
      {"k2f1", {ExtendedKey(scan::kAltF1)}},
      {"k2f9", {ExtendedKey(scan::kAltF1 + 8)}},
      {"k4c", {"\x03"}},
      // Alt outranks Ctrl, as on the PC.
      {"k6f1", {ExtendedKey(scan::kAltF1)}},
      {"tx", {"x"}},
      {"t\xC3\xA9\xC3\x9C", {"\x82", "\x9A"}},  // é Ü
      {"tab", {"a", "b"}},
      // Control characters typed as text are not keys: a pasted Ctrl+C
      // must not end the run.
      {"t\x03\x1b\x7f", {}},
      {"t\xE2\x82\xAC", {}},  // the euro sign: not in the code page
      {"k0nosuchkey", {}},
      {"k9up", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DosKeysForInput(c.input), c.keys) << c.input;
  }
}

TEST(WebInput, TypographicFormsBecomePlainAndWhatTheCodePageLacksIsRefused) {
  const struct {
    std::string text;
    std::vector<std::string> keys;
    bool refused;
  } cases[] = {
      // A phone keyboard's smart quotes around a name, as the visitor
      // meant them.
      {"\u201CSmith, John\u201D",
       {"\"", "S", "m", "i", "t", "h", ",", " ", "J", "o", "h", "n", "\""},
       false},
      {"it\u2019s", {"i", "t", "'", "s"}, false},
      {"1990\u20131996", {"1", "9", "9", "0", "-", "1", "9", "9", "6"}, false},
      {"\u2014\u2212", {"-", "-"}, false},
      {"so\u2026", {"s", "o", ".", ".", "."}, false},
      {"a\u202Fb", {"a", " ", "b"}, false},
      // Line ends and tabs of a paste are passed over without a bell.
      {"a\r\nb\tc", {"a", "b", "c"}, false},
      // The euro sign, an emoji, a smiley that the code page shows only as
      // a control glyph, a broken sequence: refused, the rest arrives.
      {"5\u20AC", {"5"}, true},
      {"hi \U0001F600!", {"h", "i", " ", "!"}, true},
      {"\u263A", {}, true},
      {"a\xC3", {"a"}, true},
      {"\xE9", {}, true},
  };
  for (const auto& c : cases) {
    bool refused = !c.refused;
    EXPECT_EQ(DosKeysForInput("t" + c.text, &refused), c.keys) << c.text;
    EXPECT_EQ(refused, c.refused) << c.text;
  }
}

TEST(WebScreen, TheSpokenLineIsTheCursorsWithoutTheArt) {
  TextScreen screen;
  auto put = [&](int row, int column, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
      screen.at(row, column + int(i)) = Cell{uint8_t(text[i]), 0x07};
    }
  };
  // The menu: the role's row also holds the logo's blocks.
  put(8, 4, ".Courier.");
  put(8, 40, "\xDB\xDB\xB2\xB1  \xDC\xDF");
  screen.MoveCursor(8, 21);
  EXPECT_EQ(SpokenLine(screen), ".Courier.");
  // A question and its answer, with an accented letter.
  put(7, 1,
      "Handle:  Ren\x82"
      "e");
  screen.MoveCursor(7, 17);
  EXPECT_EQ(SpokenLine(screen), "Handle: Ren\u00E9e");
  // An answer that runs on past column 80 into the next row.
  put(10, 1, "Address: " + std::string(71, 'x'));
  put(11, 1, " yz");
  screen.MoveCursor(11, 4);
  EXPECT_EQ(SpokenLine(screen), "Address: " + std::string(71, 'x') + " yz");
  // A wrap where the line has a blank in column 80.
  put(16, 1, "Group: " + std::string(72, 'w'));
  put(17, 1, "v");
  screen.MoveCursor(17, 2);
  EXPECT_EQ(SpokenLine(screen), "Group: " + std::string(72, 'w') + " v");
  // On an empty row the nearest row above with words is read.
  screen.MoveCursor(14, 1);
  EXPECT_EQ(SpokenLine(screen), "Address: " + std::string(71, 'x') + " yz");
  EXPECT_EQ(SpokenLine(TextScreen{}), "");
  // The closing screen: its message is read with the prompt under it.
  TextScreen closing;
  auto write = [&](int row, int column, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
      closing.at(row, column + int(i)) = Cell{uint8_t(text[i]), 0x07};
    }
  };
  write(15, 1, "..............");
  write(17, 10, "If  You  Have Finished");
  write(18, 10, "Then Upload It.");
  write(22, 36, "[pause]");
  closing.MoveCursor(22, 43);
  EXPECT_EQ(SpokenLine(closing), "If You Have Finished Then Upload It. [pause]");
}

TEST(WebScreen, TheGraphicsModeIsDoubledInTheMiddle) {
  Vga vga;
  for (const uint8_t value : {7, 63, 0, 0})
    vga.Out(value == 7 ? Vga::kDacWriteIndexPort : Vga::kDacDataPort, value);
  vga.SetPixel(0, 0, 7);
  vga.SetPixel(Vga::kWidth - 1, Vga::kHeight - 1, 7);
  std::vector<uint8_t> rgba;
  ComposeGraphics(vga, rgba);
  ASSERT_EQ(rgba.size(), size_t{kPageWidth} * kPageHeight * 4);
  auto red = [&](int x, int y) { return rgba[4 * (size_t(y) * kPageWidth + x)]; };
  auto alpha = [&](int x, int y) { return rgba[4 * (size_t(y) * kPageWidth + x) + 3]; };
  const int left = (kPageWidth - 640) / 2;
  for (const auto& [x, y] :
       {std::pair{left, 0}, {left + 1, 1}, {left + 638, 398}, {left + 639, 399}}) {
    EXPECT_EQ(red(x, y), 255) << x << "," << y;
  }
  for (const auto& [x, y] : {std::pair{left - 1, 0}, {left + 2, 0}, {left + 640, 399}, {0, 0}}) {
    EXPECT_EQ(red(x, y), 0) << x << "," << y;
    EXPECT_EQ(alpha(x, y), 255) << x << "," << y;
  }
}

TEST(WebScreen, BlinkingCharactersAndTheCursorComeAndGo) {
  TextScreen screen;
  screen.at(1, 1) = Cell{'A', 0x87};  // blinking light grey on black
  screen.at(1, 2) = Cell{'B', 0x07};
  screen.MoveCursor(3, 5);
  const BitmapFont& font = Font9x16();
  // How many lit pixels a cell has in the picture.
  auto lit = [&](const std::vector<uint8_t>& rgba, int row, int column) {
    int n = 0;
    for (int y = 0; y < font.height_px; ++y) {
      for (int x = 0; x < font.width_px; ++x) {
        const size_t p = size_t((row - 1) * font.height_px + y) * kPageWidth +
                         size_t((column - 1) * font.width_px + x);
        n += rgba[4 * p] != 0;
      }
    }
    return n;
  };
  std::vector<uint8_t> on, off;
  ComposeText(screen, true, true, on);
  ComposeText(screen, false, false, off);
  EXPECT_GT(lit(on, 1, 1), 0);
  EXPECT_EQ(lit(off, 1, 1), 0) << "a blinking character in its dark half";
  EXPECT_EQ(lit(on, 1, 2), lit(off, 1, 2)) << "a steady character";
  EXPECT_EQ(lit(on, 3, 5), 2 * font.width_px) << "the cursor: two scan lines";
  EXPECT_EQ(lit(off, 3, 5), 0);
}

class WebHostTest : public ::testing::Test {
 protected:
  void SetUp() override { FakePage::Get().Reset(); }
  FakePage& page() { return FakePage::Get(); }
};

// The times at which intro frames were shown.
std::vector<double> IntroTimes(const FakePage& page) {
  std::vector<double> times;
  for (const auto& shown : page.shown) {
    if (shown.intro) times.push_back(shown.at_ms);
  }
  return times;
}

TEST_F(WebHostTest, TheIntroKeepsItsRateAndNeverCatchesUp) {
  WebHost host;
  Machine machine(host);
  machine.SetGraphicsMode();
  // 60 animation frames a second; after 2 s the tab goes to the background
  // for 5 s.
  page().pause_at_ms = 2000;
  page().pause_ms = 5000;
  while (page().now_ms < 9000) machine.EndFrame();
  const std::vector<double> times = IntroTimes(page());
  auto count = [&](double from, double to) {
    return std::count_if(times.begin(), times.end(), [&](double t) { return t >= from && t < to; });
  };
  EXPECT_NEAR(count(0, 2000), 70, 1);
  // Back from the background: 35 a second again, no burst of the frames
  // that were missed.
  EXPECT_NEAR(count(7000, 8000), 35, 1);
  EXPECT_LE(count(7000, 7100), 4);
  for (size_t i = 1; i < times.size(); ++i) {
    EXPECT_GT(times[i] - times[i - 1], 1000.0 / 60 - 0.01) << "two frames in one animation frame";
  }
}

TEST_F(WebHostTest, KeysArriveDuringTheIntroAndWhileWaiting) {
  WebHost host;
  Machine machine(host);
  machine.SetGraphicsMode();
  page().input = {"tq", "k0nosuchkey"};
  machine.EndFrame();
  EXPECT_EQ(machine.PollKey(), "q");
  EXPECT_EQ(machine.PollKey(), "");

  machine.SetTextMode();
  // Input the PC has no key for is passed over while waiting.
  page().arriving = {"k0nosuchkey", "k0down"};
  EXPECT_EQ(machine.WaitKey(), ExtendedKey(80));
  ASSERT_FALSE(page().shown.empty());
  EXPECT_FALSE(page().shown.back().intro);

  page().input = {"k4c"};
  try {
    machine.EndFrame();
    ADD_FAILURE() << "Ctrl+C did not end the run";
  } catch (const RunEnded& end) {
    EXPECT_EQ(end.status(), kExitInterrupted);
  }
}

TEST_F(WebHostTest, TheApplicationIsOfferedOnceWhenComplete) {
  testing::TempDir dir;
  WebHost host;
  Machine machine(host);
  page().arriving = {"tx", "tx", "tx"};
  machine.WaitKey();
  EXPECT_TRUE(page().files.empty()) << "no file yet";

  machine.dos().Open(kApplicationFileName, OpenMode::kReplace);
  machine.dos().WriteLine("Handle");
  machine.WaitKey();
  EXPECT_TRUE(page().files.empty()) << "a file still being written";

  machine.dos().Close();
  machine.WaitKey();
  host.Shutdown(machine);
  ASSERT_EQ(page().files.size(), 1u);
  EXPECT_EQ(std::string(page().files[0].begin(), page().files[0].end()), "Handle\r\n");
}

TEST_F(WebHostTest, APasteFillsTheAnswerAndTheRestRingsOnce) {
  WebHost host;
  Machine machine(host);
  // The page hands over a paste cut to 256 characters; the line holds 255
  // of them, the last one rings, and nothing waits behind the answer.
  page().input = {"t" + std::string(256, 'p'), "k0enter"};
  EXPECT_EQ(machine.ReadLine("Handle: "), std::string(Machine::kMaxLine, 'p'));
  EXPECT_EQ(page().bells, 1);
  EXPECT_TRUE(page().input.empty());
  // Characters the code page lacks ring once for the whole entry.
  page().input = {"t\u20AC\u20ACok", "k0enter"};
  EXPECT_EQ(machine.ReadLine("RealName: "), "ok");
  EXPECT_EQ(page().bells, 2);
}

TEST_F(WebHostTest, TheScreenReaderHearsEachNewLineOnce) {
  WebHost host;
  Machine machine(host);
  page().arriving = {"tA", "tl", "k0enter"};
  EXPECT_EQ(machine.ReadLine("Handle: "), "Al");
  // Shown again and again while the cursor blinks, said once per change.
  ASSERT_FALSE(page().said.empty());
  EXPECT_EQ(page().said.front(), "Handle:");
  EXPECT_EQ(page().said.back(), "Handle: Al");
  for (size_t i = 1; i < page().said.size(); ++i) {
    EXPECT_NE(page().said[i], page().said[i - 1]);
  }
}

TEST_F(WebHostTest, TheBellReachesThePage) {
  WebHost host;
  Machine machine(host);
  machine.Bell();
  EXPECT_EQ(page().bells, 1);
}

}  // namespace
}  // namespace zyr
