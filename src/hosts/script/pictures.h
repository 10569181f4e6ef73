// Pictures that the scripted host writes beside its text snapshots.
//
// A kind names what is drawn and how large:
//   text     the text screen with the VGA's 9x16 font, 720x400: NAME.png
//   textNx   the same, every pixel N times (N 1-8):         NAME-textNx.png
//   vga      the 320x200 framebuffer in its palette:         NAME-vga.png
//   vgaNx    the same, every pixel N times (N 1-8):          NAME-vgaNx.png
// "text1x" and "vga1x" are the same as "text" and "vga".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "render/image.h"

namespace zyr {

class Machine;

struct PictureKind {
  enum class Source { kText, kVga };
  Source source = Source::kText;
  int scale = 1;
  bool operator==(const PictureKind&) const = default;
};

std::optional<PictureKind> ParsePictureKind(std::string_view word);

// The one-line description of the kinds, for error messages.
inline constexpr std::string_view kPictureKindsHelp = "text, textNx, vga or vgaNx (N 1-8)";

// The file a snapshot's picture goes to, named as in the table above.
std::string PictureFileName(std::string_view snapshot, const PictureKind& kind);

// The picture of the machine's screen of that kind.
RgbImage RenderPicture(const Machine& machine, const PictureKind& kind);

}  // namespace zyr
