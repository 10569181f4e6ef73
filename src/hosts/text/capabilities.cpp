/*
 * Builds the start-up queries, folds each reply into a TerminalAnswers and picks the colour and
 * picture modes from the result. ReadAnswer takes one reply at a time and never clears a flag, so
 * replies may come in any order and one of unknown shape changes nothing. The Choose functions
 * judge the answers as they stand, so replies must be taken before they are called; a forced mode
 * skips detection.
 */
#include "hosts/text/capabilities.h"

#include <charconv>
#include <vector>

namespace zyr {
namespace {

// Anything but a digit separates, so an empty parameter is left out rather than read as 0:
// "6;20;10t" gives 6, 20, 10.
std::vector<int> Numbers(std::string_view s) {
  std::vector<int> out;
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] < '0' || s[i] > '9') {
      ++i;
      continue;
    }
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data() + i, s.data() + s.size(), v);
    // On overflow from_chars still moves past all the digits, so the number keeps its place in the
    // list, as 0.
    out.push_back(ec == std::errc() ? v : 0);
    i = static_cast<size_t>(end - s.data());
  }
  return out;
}

bool Contains(std::string_view s, std::string_view part) {
  return s.find(part) != std::string_view::npos;
}

}  // namespace

std::string CapabilityQueries(const std::string& term) {
  if (term == "linux") return "\x1b[c";
  return "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"  // kitty graphics
         "\x1b[48;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m"       // is a truecolour SGR kept?
         "\x1b[16t"                                    // cell size in pixels
         "\x1b[c";                                     // device attributes
}

void ReadAnswer(std::string_view reply, TerminalAnswers& answers) {
  // The substr(2) and back() below rely on this length.
  if (reply.size() < 3) return;
  if (reply.substr(0, 3) == "\x1b_G") {
    if (Contains(reply, "i=31") && Contains(reply, ";OK")) answers.kitty_graphics = true;
  } else if (reply.substr(0, 3) == "\x1bP1" && Contains(reply, "$r")) {
    if (Contains(reply, "48:2:1:2:3") || Contains(reply, "48;2;1;2;3") ||
        Contains(reply, "48:2::1:2:3")) {
      answers.truecolor = true;
    }
  } else if (reply.substr(0, 3) == "\x1b[?" && reply.back() == 'c') {
    const std::vector<int> attributes = Numbers(reply.substr(3));
    // The first number is the terminal's class, not a feature: ESC [ ? 62 ; 4 c reports sixel by
    // its second.
    for (size_t i = 1; i < attributes.size(); ++i) {
      if (attributes[i] == 4) answers.sixel = true;
    }
    answers.device_attributes = true;
  } else if (reply.back() == 't') {
    const std::vector<int> n = Numbers(reply.substr(2));
    // Height comes before width: ESC [ 6 ; 20 ; 10 t is a cell 20 pixels high and 10 wide. A zero
    // size leaves the fields as they were.
    if (n.size() == 3 && n[0] == 6 && n[1] > 0 && n[2] > 0) {
      answers.cell_height_px = n[1];
      answers.cell_width_px = n[2];
    }
  }
}

ColorMode ChooseColors(std::optional<ColorMode> forced, const Environment& env,
                       const TerminalAnswers& answers) {
  if (forced) return *forced;
  const std::string colorterm = env("COLORTERM");
  const std::string term = env("TERM");
  // Tested before the "256" names, so xterm-256color with COLORTERM=truecolor gets true colour.
  if (colorterm == "truecolor" || colorterm == "24bit" || answers.truecolor ||
      Contains(term, "direct") || term == "xterm-kitty" || term == "alacritty" || term == "foot" ||
      term == "wezterm" || term == "xterm-ghostty") {
    return ColorMode::kTrueColor;
  }
  if (Contains(term, "256")) return ColorMode::k256;
  return ColorMode::k16;
}

GraphicsMode ChooseGraphics(std::optional<GraphicsMode> forced, const Environment&,
                            const TerminalAnswers& answers) {
  if (forced) return *forced;
  if (answers.kitty_graphics) return GraphicsMode::kKitty;
  if (answers.sixel) return GraphicsMode::kSixel;
  return GraphicsMode::kBraille;
}

bool ParseColorChoice(std::string_view name, std::optional<ColorMode>& choice) {
  if (name == "auto") {
    choice.reset();
  } else if (name == "16") {
    choice = ColorMode::k16;
  } else if (name == "256") {
    choice = ColorMode::k256;
  } else if (name == "truecolor") {
    choice = ColorMode::kTrueColor;
  } else {
    // An unknown name leaves the earlier choice untouched.
    return false;
  }
  return true;
}

bool ParseGraphicsChoice(std::string_view name, std::optional<GraphicsMode>& choice) {
  if (name == "auto") {
    choice.reset();
  } else if (name == "kitty") {
    choice = GraphicsMode::kKitty;
  } else if (name == "sixel") {
    choice = GraphicsMode::kSixel;
  } else if (name == "braille") {
    choice = GraphicsMode::kBraille;
  } else {
    return false;
  }
  return true;
}

}  // namespace zyr
