#include "hosts/window/window_title.h"

#include <cstdint>

namespace zyr {
namespace {

// ASCII, which every window manager's title bar shows as it is (SDL gives
// X11 the title in the locale's encoding as well, where UTF-8 may not be).
constexpr std::string_view kDash = " - ";

// The length of the UTF-8 sequence at the start of `s`, or 0 when it is not
// one (overlong forms, surrogates and control characters included).
size_t Utf8Length(std::string_view s) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  const uint8_t b = byte(0);
  if (b >= 0x20 && b < 0x7F) return 1;
  size_t n = 0;
  uint32_t c = 0;
  if ((b & 0xE0) == 0xC0) {
    n = 2;
    c = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    n = 3;
    c = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    n = 4;
    c = b & 0x07;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (byte(i) & 0x3F);
  }
  constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  if (c >= 0x80 && c < 0xA0) return 0;  // the C1 controls
  return n;
}

std::string PrintableUtf8(std::string_view s) {
  std::string out;
  while (!s.empty()) {
    const size_t n = Utf8Length(s);
    if (n == 0) {
      out += '?';
      s.remove_prefix(1);
    } else {
      out.append(s.substr(0, n));
      s.remove_prefix(n);
    }
  }
  return out;
}

}  // namespace

std::string WindowTitle(RunPhase phase, std::string_view saved_path) {
  std::string title = "zyrapp";
  switch (phase) {
    case RunPhase::kStart:
      return title;
    case RunPhase::kIntro:
      return title.append(kDash).append("intro");
    case RunPhase::kMenu:
      return title.append(kDash).append("menu");
    case RunPhase::kQuestionnaire:
      return title.append(kDash).append("questionnaire");
    case RunPhase::kClosing:
      title.append(kDash).append("closing");
      if (!saved_path.empty())
        title.append(kDash).append("saved as ").append(PrintableUtf8(saved_path));
      return title;
  }
  return title;
}

}  // namespace zyr
