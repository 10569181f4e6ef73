// A caller on a board's line rather than a user at a local terminal: the
// terminal is found by the one query an ANSI terminal answers uninvited (a
// cursor-position report, which also tells its size), the keys of BBS
// terminals are understood, the intro is drawn in half blocks, a hang-up
// ends the run with kExitHungUp, and the run has time limits, each ended
// with one line to the caller.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "hosts/text/bbs_input.h"
#include "hosts/text/line_policy.h"

namespace zyr {

struct CallerLine {
  int idle_seconds = 300;
  std::optional<int64_t> seconds_left;  // nothing: no limit
  bool backspace_7f = false;            // 7Fh is the caller's Backspace
  // The board said the caller has no ANSI: before anything else, one
  // question that an ANSI terminal answers; without an answer the caller
  // gets kNoAnsiLine and the run ends with kExitNoAnsi.
  bool says_no_ansi = false;
};

// What the caller is told before the line is given back.
inline constexpr const char* kIdleLine =
    "No key for too long: the application ends here. Call again!";
inline constexpr const char* kTimeUpLine =
    "Your time on the board is up: the application ends here. Call again!";

inline constexpr const char* kNoAnsiLine =
    "This door needs an ANSI terminal: please turn ANSI on and call again.";

// The policy for a caller's line, to hand to the text host. A caller's
// terminal that says its type asks for UTF-8 gets it, whatever the
// profile's encoding.
std::unique_ptr<LinePolicy> MakeCallerPolicy(const CallerLine& line);

}  // namespace zyr
