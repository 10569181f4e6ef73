// The PC keyboard's codes for named keys with Shift, Ctrl and Alt, shared by
// every front end that turns keys of its own into DOS key strings.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zyr {

// Modifier bits. Where several are held, the PC's keyboard routine gives Alt
// precedence over Ctrl and Ctrl over Shift.
inline constexpr int kModShift = 1;
inline constexpr int kModAlt = 2;
inline constexpr int kModCtrl = 4;

// The DOS key string of a key by name ("up", "pgdn", "f5", "enter", "tab",
// "a", "7"; lower case) with the given modifiers, or nothing when the PC has
// no code for that combination.
std::optional<std::string> DosKeyFor(std::string_view name, int modifiers);

}  // namespace zyr
