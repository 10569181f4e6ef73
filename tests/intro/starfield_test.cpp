/*
 * Tests the star field intro: the message that scrolls along the top, the stars that drift left
 * and up, and the frame loop that a key ends. The tests build an Intro, which holds a machine in
 * graphics mode, a Starfield drawing on it and a twin generator kept in step with the machine's,
 * so that random numbers can be foretold. Star tests place a star by hand, move it with MoveStar
 * and look at the pixels that changed. Scroller tests compare the top pixel rows with the same
 * text printed on a scratch machine. The last tests run the intro as a whole.
 */
#include "intro/starfield.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "machine/graphics_text.h"
#include "machine/keyboard.h"
#include "support/test_host.h"

namespace zyr {
namespace {

using testing::TestMachine;

// Star colours go up to 32 (z 63) and a cleared pixel is 0, so 100 can be told from both.
constexpr uint8_t kBackdrop = 100;  // no star has this colour, so every change shows

// A machine in the graphics mode with seeded random numbers, as the program
// sequence hands it to the intro, and a twin generator that draws the same
// numbers.
struct Intro : TestMachine {
  // Both generators are seeded alike before a test draws, or the twin's numbers would not match.
  // The base class builds `machine` before the members, so `field` can bind to it.
  Intro() {
    machine.dos().Randomize(0);
    twin.Randomize(0);
    machine.SetGraphicsMode();
  }
  Vga& vga() { return machine.vga(); }
  void Backdrop() { vga().pixels().fill(kBackdrop); }

  // Every pixel that differs from the backdrop: (x, y, colour).
  std::vector<std::tuple<int, int, int>> Changes() {
    // The scan runs row by row from the top, so expected lists must be in that order: (100, 0)
    // comes before (97, 199) although its x is larger.
    std::vector<std::tuple<int, int, int>> out;
    for (int y = 0; y < Vga::kHeight; ++y) {
      for (int x = 0; x < Vga::kWidth; ++x) {
        if (vga().Pixel(x, y) != kBackdrop) out.emplace_back(x, y, vga().Pixel(x, y));
      }
    }
    return out;
  }

  // Pixel rows 0-7.
  std::vector<uint8_t> TopRow() {
    return std::vector<uint8_t>(vga().pixels().begin(),
                                vga().pixels().begin() + Vga::kWidth * GraphicsText::kCellPx);
  }

  Dos twin{DosOptions{std::string("07-04-1996"), 1u}};
  Starfield field{machine};
};

// Pixel rows 0-7 as they look with `text` printed on text row 1.
std::vector<uint8_t> TopRowShowing(std::string_view text) {
  // A machine of its own keeps this print from moving the cursor or touching the pixels of the
  // machine under test.
  TestMachine scratch;
  scratch.machine.SetGraphicsMode();
  scratch.machine.graphics_text().PrintText(text);
  const auto& p = scratch.machine.vga().pixels();
  return std::vector<uint8_t>(p.begin(), p.begin() + Vga::kWidth * GraphicsText::kCellPx);
}

TEST(StarfieldSetUp, DrawsXYZForEachStarInTurnAndSetsTheGreyRamp) {
  Intro t;
  t.field.SetUp();
  // The twin is asked for x, y and z of one star before the next, so drawing in another order
  // fails here. x falls in 0 to 319, y in 0 to 199 and z in 1 to 63.
  for (const Star& star : t.field.stars()) {
    ASSERT_EQ(star.x, std::floor(t.twin.Random() * 320));
    ASSERT_EQ(star.y, std::floor(t.twin.Random() * 200));
    ASSERT_EQ(star.z, std::floor(t.twin.Random() * 63) + 1);
  }
  for (int i = 0; i < 256; ++i) {
    const auto level = static_cast<uint8_t>(i);
    const Rgb want = i < 64 ? Rgb{level, level, level} : Vga::DefaultPalette()[i];
    EXPECT_EQ(t.vga().palette()[i], want) << "entry " << i;
  }
  // A screen line of blanks on each side lets the message enter and leave through an empty window;
  // 40 + 426 + 40 makes 506 characters.
  const std::string margin(40, ' ');
  EXPECT_EQ(ScrollMessage().size(), 426u);
  EXPECT_EQ(ScrollMessage().substr(0, 12), "Hey there, t");
  EXPECT_EQ(ScrollMessage().substr(399), " Vell Orrin, signing off...");
  EXPECT_EQ(t.field.scroll_text(), margin + std::string(ScrollMessage()) + margin);
  EXPECT_EQ(t.field.scroll_pos(), 0.0f);
}

TEST(SetDacColor, RoundsHalvesToEvenAndWritesLowBytesThroughThePorts) {
  Intro t;
  // A half goes to the even neighbour: index 2.5 becomes 2 and 62.5 becomes 62, but 1.5 goes up to
  // 2.
  SetDacColor(t.machine, 2.5f, 1.5f, 62.5f, 63.4f);
  EXPECT_EQ(t.vga().palette()[2], (Rgb{2, 62, 63}));
  SetDacColor(t.machine, 261.0f, 3.5f, -0.5f, 0.49f);  // index 261 is entry 5
  EXPECT_EQ(t.vga().palette()[5], (Rgb{4, 0, 0}));
  // The ports were used: the DAC moved on to entry 6 by itself.
  for (const uint8_t v : {9, 10, 11}) t.vga().Out(Vga::kDacDataPort, v);
  EXPECT_EQ(t.vga().palette()[6], (Rgb{9, 10, 11}));
}

// The position grows by half a character a frame, 0.5, 1, 1.5 and so on, and the window starts at
// that value rounded up, counted from 1.
TEST(StarfieldScroller, WindowsStartAt1122And3) {
  Intro t;
  t.field.SetUp();
  const std::string& text = t.field.scroll_text();
  const size_t starts[] = {1, 1, 2, 2, 3, 3, 4};
  for (size_t frame = 0; frame < std::size(starts); ++frame) {
    t.field.StepScroller();
    ASSERT_EQ(t.TopRow(), TopRowShowing(text.substr(starts[frame] - 1, 40)))
        << "frame " << frame + 1;
  }
  // The message's first character entered at the right edge in frame 3.
  EXPECT_EQ(text[2 - 1 + 39], 'H');
  EXPECT_EQ(t.machine.graphics_text().cursor_row(), 2) << "the line was ended";
}

TEST(StarfieldScroller, WrapsAt466ToTheBlankWindowAndRepeatsEvery930Frames) {
  Intro t;
  t.field.SetUp();
  const std::string& text = t.field.scroll_text();
  const std::vector<uint8_t> blank = TopRowShowing(std::string(40, ' '));
  std::vector<std::vector<uint8_t>> rows(1);  // rows[frame], from frame 1
  // Frame 932 is the first wrap and frame 1862 the second; five more frames let 1862 to 1867 be
  // compared with 932 to 937.
  for (int frame = 1; frame <= 932 + 930 + 5; ++frame) {
    t.field.StepScroller();
    // Keeps the 40-character window inside the text: the last position before the wrap, 465.5,
    // shows characters 466 to 505 of 506.
    ASSERT_LT(t.field.scroll_pos() + 40, 506.0f) << "frame " << frame;
    rows.push_back(t.TopRow());
  }
  // Frame 931: ScrollPos 465.5, the message's last character at the left edge.
  EXPECT_EQ(text.substr(465, 40), "." + std::string(39, ' '));
  EXPECT_EQ(rows[931], TopRowShowing(text.substr(465, 40)));
  // Frame 932: ScrollPos reached 466 and became 1 before anything was printed.
  EXPECT_EQ(rows[932], blank);
  // The wrap goes to position 1, not 0, so the very next window starts at 2 and has the message's
  // first character at its right edge. From 1 to 466 in half steps takes 930 frames.
  for (int frame = 933; frame < 932 + 930; ++frame) {
    ASSERT_NE(rows[frame], blank) << "frame " << frame << " is blank within the cycle";
  }
  for (int frame = 932; frame <= 937; ++frame) {
    EXPECT_EQ(rows[frame + 930], rows[frame]) << "frame " << frame;
  }
}

TEST(StarfieldStars, MoveLeftAndUpInTheColourOfHalfTheirSpeed) {
  // From (200.55, 100): the old pixel (201, 100) is always cleared.
  struct Case {
    float z;
    int x, y, colour;
  };
  // A frame takes z/28 off x and z/36 off y, and the colour is z/2 with halves to even. For z 63,
  // 200.55 - 2.25 = 198.3 and 100 - 1.75 = 98.25 give pixel (198, 98), and 31.5 gives colour 32.
  const Case cases[] = {{2, 200, 100, 1},  {3, 200, 100, 2},  {5, 200, 100, 2},
                        {28, 200, 99, 14}, {62, 198, 98, 31}, {63, 198, 98, 32}};
  for (const Case& c : cases) {
    Intro t;
    t.Backdrop();
    t.field.stars()[0] = Star{200.55f, 100, c.z};
    t.field.MoveStar(0);
    EXPECT_EQ(t.Changes(),
              (std::vector<std::tuple<int, int, int>>{{c.x, c.y, c.colour}, {201, 100, 0}}))
        << "z " << c.z;
    EXPECT_EQ(t.field.stars()[0].z, c.z);
  }
}

TEST(StarfieldStars, ASlowStarShowsOnlyInFramesThatCrossIntoANewPixel) {
  Intro t;
  // While the new position rounds to the old pixel, the clearing wins and the star is dark. x
  // crosses 99.5 in frame 10 (100.2 - 10/14 = 99.49) and y crosses 49.5 in frame 13 (50.2 - 13/18
  // = 49.48).
  t.field.stars()[0] = Star{100.2f, 50.2f, 2};  // 1/14 pixel left and 1/18 up a frame
  std::vector<int> visible;
  for (int frame = 1; frame <= 14; ++frame) {
    t.field.MoveStar(0);
    const auto lit = std::count_if(t.vga().pixels().begin(), t.vga().pixels().end(),
                                   [](uint8_t p) { return p != 0; });
    if (lit > 0) visible.push_back(frame);
  }
  EXPECT_EQ(visible, (std::vector<int>{10, 13}));

  Intro fast;
  fast.field.stars()[0] = Star{300, 150, 28};  // a whole pixel left every frame
  for (int frame = 1; frame <= 50; ++frame) {
    fast.field.MoveStar(0);
    ASSERT_EQ(
        fast.vga().Pixel(300 - frame, static_cast<int>(std::nearbyint(150 - frame * (28.0 / 36)))),
        14)
        << "frame " << frame;
  }

  Intro still;
  // Half of 1 is 0.5, which rounds to the even 0, the same as the empty screen.
  still.field.stars()[0] = Star{250, 120, 1};  // colour 0: never visible
  for (int frame = 1; frame <= 200; ++frame) {
    still.field.MoveStar(0);
    ASSERT_EQ(std::count(still.vga().pixels().begin(), still.vga().pixels().end(), 0),
              Vga::kWidth * Vga::kHeight);
  }
}

TEST(StarfieldStars, OffTheTopTheyReEnterAtTheBottomInTheSameColumn) {
  Intro t;
  t.Backdrop();
  // y becomes 0.5 - 36/36 = -0.5, above the screen, and is set to 200, one row below the last
  // visible one. The next step gives y 199 and x 98.71 - 1.29 = 97.43, hence pixel (97, 199).
  t.field.stars()[0] = Star{100, 0.5f, 36};
  t.field.MoveStar(0);
  const Star s = t.field.stars()[0];
  EXPECT_EQ(s.y, 200.0f);
  EXPECT_EQ(s.x, 100 - 36.0f / 28);
  EXPECT_EQ(s.z, 36.0f);
  EXPECT_EQ(t.machine.dos().Random(), t.twin.Random()) << "no random number was drawn";
  EXPECT_EQ(t.Changes(), (std::vector<std::tuple<int, int, int>>{{100, 0, 0}}))
      << "not drawn on row 200, old pixel cleared";
  t.field.MoveStar(0);
  EXPECT_EQ(t.Changes(), (std::vector<std::tuple<int, int, int>>{{100, 0, 0}, {97, 199, 18}}));

  // Rounded to row 200 (199.5 rounds to the even 200), a star stays hidden.
  Intro half;
  half.Backdrop();
  half.field.stars()[0] = Star{100, 200, 18};
  half.field.MoveStar(0);
  EXPECT_TRUE(half.Changes().empty());
  half.field.MoveStar(0);
  EXPECT_EQ(half.Changes(), (std::vector<std::tuple<int, int, int>>{{99, 199, 9}}));
}

TEST(StarfieldStars, OffTheLeftTheyReEnterAtTheRightInANewRowWithANewSpeed) {
  Intro t;
  t.Backdrop();
  t.field.stars()[0] = Star{0.5f, 100, 28};
  t.field.MoveStar(0);
  const Star s = t.field.stars()[0];
  EXPECT_EQ(s.x, 320.0f);
  // The twin draws the row first and the speed second; x takes no random number because it is set
  // to 320.
  EXPECT_EQ(s.y, std::floor(t.twin.Random() * 200));
  EXPECT_EQ(s.z, std::floor(t.twin.Random() * 63) + 1);
  EXPECT_EQ(t.Changes(), (std::vector<std::tuple<int, int, int>>{{0, 100, 0}}))
      << "not drawn in column 320, old pixel cleared";

  // 319.5 rounds to the even 320: still hidden, and nothing shows at the
  // start of the next row either.
  Intro half;
  half.Backdrop();
  // x goes to 320 - 14/28 = 319.5, then 319. Rows lie one after another in the pixel array, so
  // column 320 drawn unchecked would land in column 0 of the row below.
  half.field.stars()[0] = Star{320, 100, 14};
  half.field.MoveStar(0);
  EXPECT_TRUE(half.Changes().empty());
  half.field.MoveStar(0);
  EXPECT_EQ(half.Changes(), (std::vector<std::tuple<int, int, int>>{{319, 99, 7}}));
}

TEST(StarfieldStars, NeverLeaveTheirRanges) {
  Intro t;
  t.field.SetUp();
  for (int frame = 0; frame < 2000; ++frame) {
    ASSERT_TRUE(t.field.RunFrame());
    for (const Star& s : t.field.stars()) {
      // 320 and 200 belong to the ranges: they are the places just off the screen where stars
      // re-enter.
      ASSERT_TRUE(s.x >= 0 && s.x <= 320 && s.y >= 0 && s.y <= 200) << s.x << "," << s.y;
      ASSERT_TRUE(s.z >= 1 && s.z <= 63 && s.z == std::floor(s.z)) << s.z;
    }
  }
}

TEST(StarfieldIntro, AKeyWaitingAtTheStartEndsItAfterTheScrollerAndTheFirstStar) {
  // An extended key has to leave the keyboard in one piece, or its remainder would be taken for
  // another key by whatever polls next.
  for (const std::string& key : {std::string("x"), ExtendedKey(scan::kDown)}) {
    Intro t;
    t.Backdrop();
    t.machine.PushKey(key);
    RunStarfieldIntro(t.machine);
    EXPECT_EQ(t.host.frames, 0);
    EXPECT_TRUE(t.machine.keyboard().empty()) << "the key was taken whole";
    EXPECT_EQ(t.machine.PollKey(), "") << "and nothing later sees it";

    // The same steps by hand on a twin machine.
    Intro by_hand;
    by_hand.Backdrop();
    by_hand.field.SetUp();
    by_hand.field.StepScroller();
    by_hand.field.MoveStar(0);
    EXPECT_EQ(t.vga().pixels(), by_hand.vga().pixels());
    EXPECT_EQ(t.vga().palette(), by_hand.vga().palette());
    EXPECT_NE(t.Changes().size(), 0u);
  }
}

TEST(StarfieldIntro, AKeyPressedDuringAFrameEndsItInTheNextAndTheTextPaletteReturns) {
  Intro t;
  const long key_at = 3;
  // The key is queued while frame 3 is being ended, so the following frame finds it and stops
  // before its own EndFrame; the count stays at 3.
  t.host.on_frame = [&](Machine& m) {
    if (t.host.frames == key_at) m.PushKey("q");
  };
  RunStarfieldIntro(t.machine);
  EXPECT_EQ(t.host.frames, key_at) << "one EndFrame a frame, none after the key";
  EXPECT_TRUE(t.machine.keyboard().empty());
  // The intro leaves its greys in the palette; the switch to text mode below is what brings the
  // default colours back.
  EXPECT_EQ(t.vga().palette()[40], (Rgb{40, 40, 40}));

  t.machine.SetTextMode();
  EXPECT_EQ(t.vga().palette(), Vga::DefaultPalette());
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(t.vga().DisplayColour(static_cast<uint8_t>(i)), kTextColors[i]) << "colour " << i;
  }
}

}  // namespace
}  // namespace zyr
