// A finished escape sequence as the command it runs.
#pragma once

#include <cstdint>

namespace zyr {

// What a run of rendition values does to the colours, the foreground in the
// low byte and the background in the high byte: the background becomes
// (background & keep) | set; the foreground becomes (source & keep) | set,
// where the source is the foreground, or the background where a value 8
// (foreground = background) came first. Any run of values, 8 among them,
// is one such op: each value is one, and two in a row make one.
struct RenditionOp {
  uint16_t keep = 0x0F0F;
  uint16_t set = 0;
  bool from_background = false;

  void Apply(int& foreground, int& background) const {
    const int source = from_background ? background : foreground;
    foreground = (source & keep & 0xFF) | (set & 0xFF);
    background = (background & keep >> 8) | set >> 8;
  }

  // `first`, then `then`.
  static constexpr RenditionOp Then(RenditionOp first, RenditionOp then) {
    const int keep_background = first.keep >> 8, set_background = first.set >> 8;
    const int keep_foreground = first.keep & 0xFF, set_foreground = first.set & 0xFF;
    const int then_keep = then.keep & 0xFF, then_set = then.set & 0xFF;
    RenditionOp op;
    // The foreground `then` starts from is what `first` left in the
    // foreground, or, after an 8 in `then`, in the background.
    const int from_keep = then.from_background ? keep_background : keep_foreground;
    const int from_set = then.from_background ? set_background : set_foreground;
    op.from_background = then.from_background || first.from_background;
    const int background_keep = keep_background & (then.keep >> 8);
    const int background_set = (set_background & (then.keep >> 8)) | (then.set >> 8);
    op.keep = static_cast<uint16_t>(background_keep << 8 | (from_keep & then_keep));
    op.set = static_cast<uint16_t>(background_set << 8 | ((from_set & then_keep) | then_set));
    return op;
  }
};

// The exact colour behind a cell's colour number, as the art reading keeps
// it for pictures: 0xRRGGBB, or kOwnColour where the number says it all.
inline constexpr int32_t kOwnColour = -1;

// What a colour change does to an exact colour: kKeepExact leaves it,
// kExactFromBackground (the foreground only, after an 8) copies the
// background's as it was, anything else becomes it.
inline constexpr int32_t kKeepExact = -2;
inline constexpr int32_t kExactFromBackground = -3;

// A command letter with what it needs of its sequence, read once.
struct AnsiCommand {
  char letter = 0;             // the letter that ended the sequence
  bool changes_exact = false;  // whether the two below change anything
  // H and f: the row and column from 0, not yet kept within the screen.
  // A to D: the count, at least 1.
  int16_t first = 0;
  int16_t second = 0;
  RenditionOp colours;  // m (and the art reading's t): its values, in turn
  // m and t in the art reading: what becomes of the exact colours.
  int32_t exact_foreground = kKeepExact;
  int32_t exact_background = kKeepExact;
};

}  // namespace zyr
