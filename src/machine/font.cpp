/*
 * Pairs each font's cell size with its glyph table in a constexpr static object, so the returned
 * references stay valid for the whole run and no call copies a table.
 */
#include "machine/font.h"

// Made at build time by tools/fontgen.cpp.
namespace zyr::font_data {
extern const uint16_t kFont8x8[256 * 8];
extern const uint16_t kFont8x16[256 * 16];
extern const uint16_t kFont9x16[256 * 16];
}  // namespace zyr::font_data

namespace zyr {

const BitmapFont& Font8x8() {
  static constexpr BitmapFont font{8, 8, font_data::kFont8x8};
  return font;
}

const BitmapFont& Font8x16() {
  static constexpr BitmapFont font{8, 16, font_data::kFont8x16};
  return font;
}

const BitmapFont& Font9x16() {
  static constexpr BitmapFont font{9, 16, font_data::kFont9x16};
  return font;
}

}  // namespace zyr
