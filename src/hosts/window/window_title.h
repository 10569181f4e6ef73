// The window's title: the program, the part of the run it is in, and once
// the application is written, where it is. A window started from a desktop
// menu has no terminal that could say so.
#pragma once

#include <string>
#include <string_view>

namespace zyr {

enum class RunPhase { kStart, kIntro, kMenu, kQuestionnaire, kClosing };

// "zyrapp", "zyrapp - intro", ..., and at the closing screen
// "zyrapp - closing - saved as /home/x/zyr1996.app". The
// path is made printable: control characters and bytes that are not UTF-8
// become '?', as a title bar shows UTF-8 only.
std::string WindowTitle(RunPhase phase, std::string_view saved_path);

}  // namespace zyr
