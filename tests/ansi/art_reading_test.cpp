// The renderer's art reading, and LF read as CR LF, beside the DOS reading
// of the same bytes.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "ansi/art_colours.h"
#include "ansi/renderer.h"
#include "support/test_host.h"

namespace zyr {
namespace {

struct Record {
  int index;
  int32_t foreground;
  int32_t background;
  bool operator==(const Record&) const = default;
};

class RecordingSink : public AnsiColourSink {
 public:
  void Drawn(int index, int32_t foreground, int32_t background) override {
    drawn.push_back({index, foreground, background});
  }
  void Scrolled() override { ++scrolls; }
  void Cleared() override { ++clears; }
  std::vector<Record> drawn;
  int scrolls = 0;
  int clears = 0;
};

struct Rig {
  testing::TestMachine t;
  AnsiRenderer r;
  explicit Rig(AnsiReading reading, bool line_feed_returns = false) {
    r.reading = reading;
    r.line_feed_returns = line_feed_returns;
  }
  // One byte per call, or all in one.
  Rig& Feed(const std::string& bytes, bool whole = false) {
    if (whole) {
      AnsiPutChar(t.machine, r, bytes);
    } else {
      for (const char c : bytes) AnsiPutChar(t.machine, r, std::string_view(&c, 1));
    }
    return *this;
  }
  const Cell& at(int row, int column) const { return t.machine.screen().at(row, column); }
  std::string Text(int row, int from, int to) const {
    std::string s;
    for (int c = from; c <= to; ++c) s += static_cast<char>(at(row, c).ch);
    return s;
  }
  int row() const { return r.cursor / 80 + 1; }
  int column() const { return r.cursor % 80 + 1; }
};

TEST(ArtReading, AnyFinalByteEndsASequenceWhereTheDosReadingReadsOn) {
  struct Case {
    std::string bytes;
    std::string art_drawn;  // from row 1, column 1
    std::string dos_drawn;
  };
  const std::vector<Case> cases = {
      {"\x1b[1;255;0;0tTEST", "TEST", "    "},  // the DOS reading waits for a letter
      {"\x1b[6nHello", "Hello", "    "},        // in DOS, H ends it: row 6
      {"\x1b[2@ab\x1b[1mc", "abc", "c  "},      // in DOS, m ends it
      {"\x1b[?25lx\x1b[?7hy", "xy", "xy"},
      {"\x1b[0 qz\x1b[5~w\x1b[Mv", "zwv", "   "},
      {"\x1b[[Au", "Au", "u "},  // "[" is a final byte after the first
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    for (const bool whole : {false, true}) {
      Rig art(AnsiReading::kArt);
      art.Feed(c.bytes, whole);
      EXPECT_EQ(art.Text(1, 1, static_cast<int>(c.art_drawn.size())), c.art_drawn);
      EXPECT_FALSE(art.r.in_sequence);
      Rig dos(AnsiReading::kDos);
      dos.Feed(c.bytes, whole);
      EXPECT_EQ(dos.Text(1, 1, static_cast<int>(c.dos_drawn.size())), c.dos_drawn);
    }
  }
  // The byte after ESC still has to be "[", and the commands keep their
  // rules.
  Rig art(AnsiReading::kArt);
  art.Feed("\x1bXab\x1b[3;5Hc\x1b[2Cd\x1b[1;31me");
  EXPECT_EQ(art.Text(1, 1, 2), "ab");
  EXPECT_EQ(art.at(3, 5).ch, 'c');
  EXPECT_EQ(art.at(3, 8).ch, 'd');
  EXPECT_EQ(art.at(3, 9), (Cell{'e', 0x0C}));
}

TEST(ArtReading, ExtendedColoursShowAsTheNearestOfTheSixteen) {
  struct Case {
    std::string bytes;
    int foreground;
    int background;
  };
  const std::vector<Case> cases = {
      {"\x1b[38;5;1m", 4, 0},  // the first 16 are the ANSI colours
      {"\x1b[38;5;9m", 12, 0},
      {"\x1b[48;5;6m", 7, 3},
      {"\x1b[48;5;21m", 7, 1},    // 0000FF: nearer to 0000AA than to 5555FF
      {"\x1b[38;5;220m", 14, 0},  // FFD700
      {"\x1b[38;5;232m", 0, 0},   // the darkest grey
      {"\x1b[38;5;255m", 15, 0},
      {"\x1b[38;2;255;255;85m", 14, 0},
      {"\x1b[48;2;170;85;0m", 7, 6},
      {"\x1b[38;2;999;-5;85m", 12, 0},  // kept within 0-255: FF0055
      {"\x1b[1;38;5;2;44;5m", 2, 9},    // with the DOS values around them
      {"\x1b[38;5;4;1m", 9, 0},
      {"\x1b[38;5m\x1b[38;2;1;2m", 7, 0},  // incomplete: nothing
      {"\x1b[0;0;0;170t", 7, 1},           // 24-bit background
      {"\x1b[1;85;255;85t", 10, 0},        // 24-bit foreground
      {"\x1b[2;85;255;85t\x1b[1;1;1t", 7, 0},
      {"\x1b[48;5;1m\x1b[8m", 4, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    for (const bool whole : {false, true}) {
      Rig rig(AnsiReading::kArt);
      rig.Feed(c.bytes + "X", whole);
      EXPECT_EQ(rig.r.foreground, c.foreground);
      EXPECT_EQ(rig.r.background, c.background);
      EXPECT_EQ(rig.at(1, 1), (Cell{'X', static_cast<uint8_t>(c.background * 16 + c.foreground)}));
      EXPECT_EQ(rig.t.machine.screen().foreground(), c.foreground);
    }
  }
}

TEST(ArtReading, TheColourSinkHearsTheExactColourOfEveryCellDrawn) {
  const std::string bytes =
      "\x1b[38;2;1;2;3mA\x1b[0mB\x1b[48;5;100mCC\x1b[0m\x1b[48;2;9;9;9m\x1b[8mD"
      "\x1b[0;0;0;7t\x1b[1;4;5;6tE\x1b[31mF\x1b[0mG\x1b[2JH\x1b[25;80HIJ";
  const std::vector<Record> expected =
      {
          {0, 0x010203, kOwnColour},      {1, kOwnColour, kOwnColour},
          {2, kOwnColour, 0x878700},      {3, kOwnColour, 0x878700},
          {4, 0x090909, 0x090909},  // 8: the foreground takes the background
          {5, 0x040506, 0x000007},        {6, kOwnColour, 0x000007},
          {7, kOwnColour, kOwnColour},    {0, kOwnColour, kOwnColour},     // after the clear
          {1999, kOwnColour, kOwnColour}, {1920, kOwnColour, kOwnColour},  // after the scroll
      };
  EXPECT_EQ(ExtendedColour(100), 0x878700);
  for (const size_t block : {size_t{1}, size_t{3}, bytes.size()}) {
    Rig rig(AnsiReading::kArt);
    RecordingSink sink;
    rig.r.colour_sink = &sink;
    for (size_t i = 0; i < bytes.size(); i += block) {
      AnsiPutChar(rig.t.machine, rig.r, std::string_view(bytes).substr(i, block));
    }
    EXPECT_EQ(sink.drawn, expected) << "in blocks of " << block;
    EXPECT_EQ(sink.clears, 1);
    EXPECT_EQ(sink.scrolls, 1);
  }
  // The DOS reading tells only the cells' own colours.
  Rig dos(AnsiReading::kDos);
  RecordingSink sink;
  dos.r.colour_sink = &sink;
  dos.Feed("\x1b[38;5;1mA\x1b[1;31mB", true);
  EXPECT_EQ(sink.drawn,
            (std::vector<Record>{{0, kOwnColour, kOwnColour}, {1, kOwnColour, kOwnColour}}));
}

TEST(ArtReading, AScrollLeavesTheNewRowBlack) {
  for (const bool whole : {false, true}) {
    Rig art(AnsiReading::kArt);
    art.Feed("\x1b[5;34;41m\x1b[25;80HZ", whole);
    EXPECT_EQ(art.at(24, 80), (Cell{'Z', 0xC1}));
    for (int c = 1; c <= 80; ++c) EXPECT_EQ(art.at(25, c), (Cell{0, 0})) << c;
    Rig dos(AnsiReading::kDos);
    dos.Feed("\x1b[5;34;41m\x1b[25;80HZ", whole);
    EXPECT_EQ(dos.at(25, 1), (Cell{0, 0xC0}));
  }
}

TEST(ArtReading, LineFeedCanReturnToTheFirstColumnInEitherReading) {
  for (const auto reading : {AnsiReading::kDos, AnsiReading::kArt}) {
    for (const bool whole : {false, true}) {
      Rig returns(reading, true);
      returns.Feed("ab\ncd\r\nef\x1b[25;5Hgh\n", whole);
      // One row up after the scroll at the end.
      EXPECT_EQ(returns.Text(1, 1, 2), "cd");
      EXPECT_EQ(returns.Text(2, 1, 2), "ef");   // CR LF is one line end
      EXPECT_EQ(returns.Text(24, 5, 6), "gh");  // the LF on row 25 scrolled
      EXPECT_EQ(returns.row(), 25);
      EXPECT_EQ(returns.column(), 1);
      Rig stairs(reading);
      stairs.Feed("ab\ncd", whole);
      EXPECT_EQ(stairs.Text(2, 3, 4), "cd");
    }
  }
}

}  // namespace
}  // namespace zyr
