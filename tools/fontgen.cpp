// zyrfontgen: turns the PC ROM fonts of Debian's fonts-pc (TrueType outlines
// traced on the ROM's pixel grid) back into the 256 bitmaps of code page 437,
// as C++ tables compiled into the program.
//
//   zyrfontgen OUTPUT.cpp NAME FONT.ttf WIDTHxHEIGHT [NAME FONT.ttf WIDTHxHEIGHT]...
//
// Each NAME becomes `const uint16_t NAME[256 * HEIGHT]` in namespace
// zyr::font_data: one entry per glyph row, the leftmost pixel in bit
// WIDTH-1. The outlines must lie exactly on the pixel grid of a cell of
// WIDTH x HEIGHT, and every glyph is rendered twice, by FreeType's monochrome
// rasteriser and by a winding-number test at every pixel centre, which must
// agree; anything else is an error, so a changed font can never slip in
// blurred or shifted glyphs.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "machine/cp437.h"

namespace {

struct Failure {
  std::string message;
};

[[noreturn]] void Die(const std::string& message) { throw Failure{message}; }

// Nonzero winding number of the outline's polygon around (x, y), in font
// units. The outlines of these fonts have on-curve points only.
bool Inside(const FT_Outline& outline, double x, double y) {
  int winding = 0;
  int start = 0;
  for (int c = 0; c < outline.n_contours; ++c) {
    const int end = outline.contours[c];
    for (int p = start; p <= end; ++p) {
      const FT_Vector& a = outline.points[p];
      const FT_Vector& b = outline.points[p == end ? start : p + 1];
      const double ax = static_cast<double>(a.x), ay = static_cast<double>(a.y);
      const double bx = static_cast<double>(b.x), by = static_cast<double>(b.y);
      const double side = (bx - ax) * (y - ay) - (x - ax) * (by - ay);
      if (ay <= y && by > y && side > 0) ++winding;
      if (ay > y && by <= y && side < 0) --winding;
    }
    start = end + 1;
  }
  return winding != 0;
}

std::vector<uint16_t> ConvertFont(FT_Library library, const std::string& path, int width,
                                  int height) {
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), 0, &face) != 0) Die("cannot open font " + path);
  struct FaceCloser {
    FT_Face face;
    ~FaceCloser() { FT_Done_Face(face); }
  } closer{face};

  // One pixel must be a whole number of font units, and the baseline must
  // fall on a pixel boundary, for the glyphs to come out exactly.
  if (face->units_per_EM % height != 0) Die(path + ": em is not a whole number of pixels");
  const long unit = face->units_per_EM / height;
  if (face->ascender % unit != 0 || face->ascender - face->descender != face->units_per_EM) {
    Die(path + ": ascender and descender do not fill the cell");
  }
  const int baseline = static_cast<int>(face->ascender / unit);
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(height)) != 0) {
    Die(path + ": cannot set the pixel size");
  }

  std::vector<uint16_t> rows(static_cast<size_t>(256 * height), 0);
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t code_point = zyr::Cp437ToUnicode(static_cast<uint8_t>(byte));
    const FT_UInt index = FT_Get_Char_Index(face, code_point);
    char name[64];
    std::snprintf(name, sizeof name, "%s: byte %02Xh (U+%04X)", path.c_str(), byte,
                  static_cast<unsigned>(code_point));
    if (index == 0) Die(std::string(name) + " has no glyph");

    // The outline in font units: on the grid, on-curve points only, one
    // cell wide.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE) != 0) Die(std::string(name) + ": no outline");
    const FT_Outline& outline = face->glyph->outline;
    if (face->glyph->advance.x != width * unit) Die(std::string(name) + " is not one cell wide");
    for (int p = 0; p < outline.n_points; ++p) {
      const FT_Vector& v = outline.points[p];
      if (v.x % unit != 0 || v.y % unit != 0 || (outline.tags[p] & 1) == 0) {
        Die(std::string(name) + " does not lie on the pixel grid");
      }
    }
    std::vector<uint16_t> expected(static_cast<size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const double fx = (x + 0.5) * static_cast<double>(unit);
        const double fy = (baseline - y - 0.5) * static_cast<double>(unit);
        if (Inside(outline, fx, fy)) expected[y] |= static_cast<uint16_t>(1u << (width - 1 - x));
      }
    }

    // FreeType's own monochrome rendering at the cell's pixel size.
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_NO_HINTING) !=
        0) {
      Die(std::string(name) + " cannot be rendered");
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.rows > 0 && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
      Die(std::string(name) + " did not render in monochrome");
    }
    uint16_t* glyph = &rows[static_cast<size_t>(byte * height)];
    for (unsigned r = 0; r < bitmap.rows; ++r) {
      for (unsigned c = 0; c < bitmap.width; ++c) {
        const uint8_t bits = bitmap.buffer[static_cast<int>(r) * bitmap.pitch + (c / 8)];
        if (((bits >> (7 - c % 8)) & 1) == 0) continue;
        const int x = slot->bitmap_left + static_cast<int>(c);
        const int y = baseline - slot->bitmap_top + static_cast<int>(r);
        if (x < 0 || x >= width || y < 0 || y >= height) {
          Die(std::string(name) + " reaches outside its cell");
        }
        glyph[y] |= static_cast<uint16_t>(1u << (width - 1 - x));
      }
    }
    for (int y = 0; y < height; ++y) {
      if (glyph[y] != expected[y]) {
        Die(std::string(name) + ": rendering and outline disagree in row " + std::to_string(y));
      }
    }
  }
  return rows;
}

bool ParseSize(const std::string& text, int& width, int& height) {
  return std::sscanf(text.c_str(), "%dx%d", &width, &height) == 2 && width >= 1 && width <= 16 &&
         height >= 1 && height <= 32;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || (argc - 2) % 3 != 0) {
    std::cerr << "usage: zyrfontgen OUTPUT.cpp NAME FONT.ttf WIDTHxHEIGHT...\n";
    return 2;
  }
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    std::cerr << "zyrfontgen: cannot start FreeType\n";
    return 1;
  }
  std::ostringstream out;
  out << "// Generated by zyrfontgen from the fonts of Debian's fonts-pc (The Ultimate\n"
         "// Oldschool PC Font Pack by VileR, CC BY-SA 4.0). Do not edit.\n"
         "#include <cstdint>\n\nnamespace zyr::font_data {\n";
  int status = 0;
  try {
    for (int i = 2; i < argc; i += 3) {
      const std::string name = argv[i];
      const std::string path = argv[i + 1];
      int width = 0, height = 0;
      if (!ParseSize(argv[i + 2], width, height)) Die("bad cell size " + std::string(argv[i + 2]));
      const std::vector<uint16_t> rows = ConvertFont(library, path, width, height);
      out << "\n// " << path << ", " << width << "x" << height << "\n";
      out << "extern const uint16_t " << name << "[" << rows.size() << "];\n";
      out << "const uint16_t " << name << "[" << rows.size() << "] = {";
      for (size_t k = 0; k < rows.size(); ++k) {
        if (k % static_cast<size_t>(height) == 0) out << "\n   ";
        char hex[16];
        std::snprintf(hex, sizeof hex, " 0x%03X,", rows[k]);
        out << hex;
      }
      out << "\n};\n";
    }
  } catch (const Failure& failure) {
    std::cerr << "zyrfontgen: " << failure.message << "\n";
    status = 1;
  }
  FT_Done_FreeType(library);
  if (status != 0) return status;
  out << "\n}  // namespace zyr::font_data\n";
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file << out.str();
  if (!file.flush()) {
    std::cerr << "zyrfontgen: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
