// The program as a BBS caller sees it: the text screen in the ANSI-BBS
// dialect (code page 437 unless asked otherwise), the intro in half
// blocks, the caller's keys from the line, and the door's time limits.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "machine/host.h"

namespace zyr {

class DoorChannel;

// How a door run ended early, beyond what the program's own ends give.
inline constexpr int kExitDoorIdle = 4;      // no key for the idle limit
inline constexpr int kExitDoorTimeUp = 5;    // the caller's time on the board ran out
inline constexpr int kExitDoorHungUp = 129;  // the caller hung up, as after SIGHUP

// What the caller is told before the line is given back.
inline constexpr const char* kIdleLine =
    "No key for too long: the application ends here. Call again!";
inline constexpr const char* kTimeUpLine =
    "Your time on the board is up: the application ends here. Call again!";

struct DoorHostSettings {
  int idle_seconds = 300;
  std::optional<int64_t> seconds_left;  // nothing: no limit
  bool utf8 = false;                    // UTF-8 to the caller instead of code page 437
  bool backspace_7f = false;
  int fps = 35;
};

// Probes the caller's terminal (a cursor-position report, the one query an
// ANSI terminal answers uninvited) and returns the host; nothing with a
// one-line reason when the caller is gone before it starts.
std::unique_ptr<Host> MakeDoorHost(DoorChannel& channel, const DoorHostSettings& settings,
                                   std::string& error);

}  // namespace zyr
