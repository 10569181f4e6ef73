// Every exit status of the program, in one place.
#pragma once

namespace zyr {

inline constexpr int kExitOk = 0;              // a finished run, or a quit at the menu
inline constexpr int kExitUsage = 2;           // a wrong command line, a file that cannot be used
inline constexpr int kExitScriptRanOut = 3;    // the key script ended while a key was wanted
inline constexpr int kExitIdle = 4;            // a caller pressed no key for the idle limit
inline constexpr int kExitTimeUp = 5;          // the caller's time on the board ran out
inline constexpr int kExitNoAnsi = 6;          // a caller's terminal cannot show ANSI
inline constexpr int kExitInternalError = 70;  // a fault of ours
inline constexpr int kExitSignalBase = 128;    // ended by a signal: 128 plus its number
inline constexpr int kExitHungUp = 129;        // the caller hung up, as after SIGHUP
inline constexpr int kExitInterrupted = 130;   // Ctrl+C or SIGINT
inline constexpr int kExitError = 255;         // after the program's own error report

}  // namespace zyr
