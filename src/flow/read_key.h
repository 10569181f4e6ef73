// The key reader: one key press as one integer key code.
#pragma once

#include <cstdint>
#include <string>

namespace zyr {

class Machine;

namespace keycode {
inline constexpr int16_t kUp = 524;
inline constexpr int16_t kDown = 525;
inline constexpr int16_t kRight = 526;
inline constexpr int16_t kLeft = 527;
inline constexpr int16_t kHome = 528;
inline constexpr int16_t kEnd = 529;
inline constexpr int16_t kPageUp = 530;
inline constexpr int16_t kPageDown = 531;
inline constexpr int16_t kInsert = 532;
inline constexpr int16_t kDelete = 533;
inline constexpr int16_t kEsc = 534;
inline constexpr int16_t kEnter = 535;
inline constexpr int16_t kOtherExtended = 536;
inline constexpr int16_t kF1 = 559;  // F1-F10: 559-568
}  // namespace keycode

// The key code of a DOS key string (one byte, or 0 and a scan code).
int16_t KeyCodeOf(const std::string& key);

// Waits for one key and returns its key code; exactly one key is consumed.
int16_t ReadKey(Machine& machine);

}  // namespace zyr
