/*
 * Checks two steps: ReadAnswer collects a terminal's replies in a TerminalAnswers, and
 * ChooseColors and ChooseGraphics turn these, the environment and a forced option into a mode. A
 * forced option comes first, even when the answers say otherwise.
 */
#include "hosts/text/capabilities.h"

#include <gtest/gtest.h>

#include <map>

namespace zyr {
namespace {

// Reads the replies one after another into the same struct, so each can add to what the earlier
// ones found.
TerminalAnswers Answers(std::initializer_list<const char*> replies) {
  TerminalAnswers a;
  for (const char* r : replies) ReadAnswer(r, a);
  return a;
}

TEST(Capabilities, AnswersAreRead) {
  const TerminalAnswers none = Answers({"\x1b[?62;22c"});
  EXPECT_TRUE(none.device_attributes);
  EXPECT_FALSE(none.sixel);
  EXPECT_FALSE(none.kitty_graphics);
  EXPECT_FALSE(none.truecolor);

  const TerminalAnswers all = Answers(
      {"\x1b_Gi=31;OK\x1b\\", "\x1bP1$r0;48:2::1:2:3m\x1b\\", "\x1b[6;20;10t", "\x1b[?64;1;4;22c"});
  EXPECT_TRUE(all.kitty_graphics);
  EXPECT_TRUE(all.truecolor);
  EXPECT_TRUE(all.sixel);
  // The reply 6;20;10 gives the height before the width.
  EXPECT_EQ(all.cell_width_px, 10);
  EXPECT_EQ(all.cell_height_px, 20);

  // Refusals and look-alikes are not capabilities.
  const TerminalAnswers refused = Answers({"\x1b_Gi=31;ENOTSUPPORTED:\x1b\\", "\x1bP0$r\x1b\\",
                                           "\x1b[?4;6c"});  // 4 as the class, not an attribute
  EXPECT_FALSE(refused.kitty_graphics);
  EXPECT_FALSE(refused.truecolor);
  EXPECT_FALSE(refused.sixel);
}

TEST(Capabilities, ChoicesFromOptionsEnvironmentAndAnswers) {
  struct Row {
    std::optional<ColorMode> forced;
    const char* term;
    const char* colorterm;
    TerminalAnswers answers;
    ColorMode colors;
  };
  TerminalAnswers truecolor;
  truecolor.truecolor = true;
  // With nothing forced, true colour follows from COLORTERM, from the terminal's answer or from a
  // TERM such as xterm-kitty; otherwise xterm-256color gives 256 colours and plain xterm 16. The
  // last two rows force a mode against what TERM suggests.
  const Row rows[] = {
      {std::nullopt, "xterm", "", {}, ColorMode::k16},
      {std::nullopt, "xterm-256color", "", {}, ColorMode::k256},
      {std::nullopt, "tmux-256color", "truecolor", {}, ColorMode::kTrueColor},
      {std::nullopt, "xterm", "24bit", {}, ColorMode::kTrueColor},
      {std::nullopt, "xterm", "", truecolor, ColorMode::kTrueColor},
      {std::nullopt, "xterm-kitty", "", {}, ColorMode::kTrueColor},
      {ColorMode::k16, "xterm-direct", "truecolor", truecolor, ColorMode::k16},
      {ColorMode::k256, "linux", "", {}, ColorMode::k256},
  };
  for (const Row& r : rows) {
    const std::map<std::string, std::string> vars = {{"TERM", r.term}, {"COLORTERM", r.colorterm}};
    const Environment env = [&](const char* name) {
      // A variable missing from the map reads as an empty string.
      const auto it = vars.find(name);
      return it == vars.end() ? std::string() : it->second;
    };
    EXPECT_EQ(ChooseColors(r.forced, env, r.answers), r.colors) << r.term << " " << r.colorterm;
  }

  const Environment env = [](const char*) { return std::string(); };
  // With neither graphics answer braille is left, sixel is taken when it is the only one, and
  // kitty wins over sixel when both are offered.
  EXPECT_EQ(ChooseGraphics(std::nullopt, env, Answers({"\x1b[?62;22c"})), GraphicsMode::kBraille);
  EXPECT_EQ(ChooseGraphics(std::nullopt, env, Answers({"\x1b[?62;4c"})), GraphicsMode::kSixel);
  EXPECT_EQ(ChooseGraphics(std::nullopt, env, Answers({"\x1b_Gi=31;OK\x1b\\", "\x1b[?62;4c"})),
            GraphicsMode::kKitty);
  EXPECT_EQ(ChooseGraphics(GraphicsMode::kBraille, env, Answers({"\x1b_Gi=31;OK\x1b\\"})),
            GraphicsMode::kBraille);
  // A forced mode holds without any answer to support it.
  EXPECT_EQ(ChooseGraphics(GraphicsMode::kSixel, env, {}), GraphicsMode::kSixel);
  EXPECT_EQ(CapabilityQueries("linux"), "\x1b[c") << "the console prints what it does not know";
  EXPECT_EQ(CapabilityQueries("xterm").substr(CapabilityQueries("xterm").size() - 3), "\x1b[c")
      << "device attributes last";
}

}  // namespace
}  // namespace zyr
