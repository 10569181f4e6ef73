// What the terminal can show: colours and pictures, from the environment
// and from the terminal's answers to a few queries sent at start-up.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "hosts/text/graphics.h"
#include "hosts/text/screen_writer.h"

namespace zyr {

// The queries, in one write: kitty's graphics query, a truecolour
// background read back with DECRQSS, the cell size in pixels, and last the
// primary device attributes, which every terminal answers; its answer
// tells that the others have arrived or never will. The Linux console,
// which would print the strings it does not know, is only asked the last.
std::string CapabilityQueries(const std::string& term);

struct TerminalAnswers {
  bool kitty_graphics = false;
  bool sixel = false;
  bool truecolor = false;
  int cell_width_px = 0;
  int cell_height_px = 0;
  bool device_attributes = false;  // the last answer came
};

// Takes one answer (as the key decoder set it aside).
void ReadAnswer(std::string_view reply, TerminalAnswers& answers);

using Environment = std::function<std::string(const char* name)>;

// `forced` is the command line's choice, nothing to detect.
ColorMode ChooseColors(std::optional<ColorMode> forced, const Environment& env,
                       const TerminalAnswers& answers);
GraphicsMode ChooseGraphics(std::optional<GraphicsMode> forced, const Environment& env,
                            const TerminalAnswers& answers);

// The command line's names: "16", "256", "truecolor" and "kitty", "sixel",
// "braille", or "auto" (nothing). False for any other name.
bool ParseColorChoice(std::string_view name, std::optional<ColorMode>& choice);
bool ParseGraphicsChoice(std::string_view name, std::optional<GraphicsMode>& choice);

}  // namespace zyr
