/*
 * Turns a picture word into a source and a scale, derives the file name from them, and draws the
 * machine's text screen or framebuffer at that scale.
 */
#include "hosts/script/pictures.h"

#include <charconv>

#include "machine/machine.h"

namespace zyr {

std::optional<PictureKind> ParsePictureKind(std::string_view word) {
  PictureKind kind;
  if (word.rfind("text", 0) == 0) {
    kind.source = PictureKind::Source::kText;
    word.remove_prefix(4);
  } else if (word.rfind("vga", 0) == 0) {
    kind.source = PictureKind::Source::kVga;
    word.remove_prefix(3);
  } else {
    return std::nullopt;
  }
  if (word.empty()) return kind;
  // What follows the prefix must be one digit and an "x": "vga3x" gives scale 3, "vga12x" fails
  // here on its length, and "vga9x" fails the range check below.
  if (word.size() != 2 || word[1] != 'x') return std::nullopt;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + 1, kind.scale);
  if (ec != std::errc() || end != word.data() + 1 || kind.scale < 1 || kind.scale > 8) {
    return std::nullopt;
  }
  return kind;
}

std::string PictureFileName(std::string_view snapshot, const PictureKind& kind) {
  std::string name(snapshot);
  const bool text = kind.source == PictureKind::Source::kText;
  // The suffix keeps pictures of one snapshot from overwriting each other; only text at scale 1
  // goes without.
  if (!text || kind.scale != 1) name += text ? "-text" : "-vga";
  if (kind.scale != 1) name += std::to_string(kind.scale) + "x";
  return name + ".png";
}

RgbImage RenderPicture(const Machine& machine, const PictureKind& kind) {
  RgbImage image = kind.source == PictureKind::Source::kText ? RenderTextScreen(machine.screen())
                                                             : RenderFramebuffer(machine.vga());
  if (kind.scale == 1) return image;
  return ScaleNearest(image, kind.scale, kind.scale);
}

}  // namespace zyr
