/*
 * Draws known VGA frames, encodes them as kitty graphics, sixel data or braille cells, and checks
 * the result against the pixels and palette they came from. Kitty and sixel output is first turned
 * back into palette indices or registers by small readers defined here: base64 and PNG chunks for
 * the one, a sixel interpreter for the other. Braille grids are compared cell by cell. Several
 * tests keep one encoder while the size, colour mode or palette changes, so anything stale it
 * carries over from an earlier frame shows up as a mismatch.
 */
#include "hosts/text/graphics.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <charconv>
#include <map>
#include <random>

#include "intro/starfield.h"
#include "machine/failure.h"
#include "machine/host.h"
#include "machine/machine.h"
#include "machine/vga.h"

namespace zyr {
namespace {

// A frame like the intro's: a grey ramp, scattered stars of colours 1-32
// (some single pixels), a bright row of "text" at the top.
Vga StarFrame(uint32_t seed) {
  // The ramp gives entries 0-63 equal red, green and blue, so colours 1-32 are distinct greys and
  // 0 is black. The DAC takes its three data bytes in the order red, green, blue after the index.
  // A fixed seed makes a failing frame repeatable.
  Vga vga;
  for (int i = 0; i < 64; ++i) {
    vga.Out(Vga::kDacWriteIndexPort, static_cast<uint8_t>(i));
    for (int k = 0; k < 3; ++k) vga.Out(Vga::kDacDataPort, static_cast<uint8_t>(i));
  }
  std::mt19937 rng(seed);
  for (int i = 0; i < 400; ++i) {
    vga.SetPixel(static_cast<int>(rng() % 320), static_cast<int>(rng() % 200),
                 static_cast<uint8_t>(1 + rng() % 32));
  }
  for (int x = 0; x < 320; x += 3) vga.SetPixel(x, static_cast<int>(rng() % 8), 15);
  vga.SetPixel(319, 199, 1);  // the dimmest colour in the far corner
  return vga;
}

// Collects six bits per character and emits a byte once eight are there. "TWE=" gives 19, 22, 4:
// after W 12 bits are held, 1238 >> 4 = 77 ('M'); after E the low byte of 79236 >> 2 is 97 ('a').
// The '=' is skipped like any character outside the alphabet, and the two bits left over are
// dropped. Old bits may run off the top of acc, since the cast keeps the low byte.
std::vector<uint8_t> FromBase64(std::string_view s) {
  std::vector<uint8_t> out;
  uint32_t acc = 0;
  int bits = 0;
  for (const char c : s) {
    int v;
    if (c >= 'A' && c <= 'Z')
      v = c - 'A';
    else if (c >= 'a' && c <= 'z')
      v = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      v = c - '0' + 52;
    else if (c == '+')
      v = 62;
    else if (c == '/')
      v = 63;
    else
      continue;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>(acc >> bits));
    }
  }
  return out;
}

// PNG stores lengths and checksums with the high byte first. The bytes are widened to unsigned
// before the shift, as a shift by 24 could reach the sign bit of an int. The caller must have four
// readable bytes at p.
uint32_t BigEndian(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

TEST(Graphics, KittyFrameIsThePictureUnderOneId) {
  const Vga vga = StarFrame(1);
  std::string out;
  KittyEncoder().Encode(vga, 80, 25, out);
  // Chunks of at most 4096 characters, the keys in the first, m=0 last.
  std::string payload;
  size_t at = 0;
  int chunks = 0;
  while (at < out.size()) {
    ASSERT_EQ(out.compare(at, 3, "\x1b_G"), 0);
    // Base64 contains neither Esc nor ';', so the first terminator and the first semicolon after
    // the start belong to this chunk.
    const size_t end = out.find("\x1b\\", at);
    const size_t semi = out.find(';', at);
    const std::string keys = out.substr(at + 3, semi - at - 3);
    if (chunks == 0) {
      EXPECT_NE(keys.find("a=T"), std::string::npos);
      EXPECT_NE(keys.find("i=" + std::to_string(kKittyImageId)), std::string::npos);
      EXPECT_NE(keys.find("c=80,r=25"), std::string::npos);
      EXPECT_NE(keys.find("f=100"), std::string::npos);
    }
    EXPECT_LE(end - semi - 1, 4096u);
    payload += out.substr(semi + 1, end - semi - 1);
    at = end + 2;
    ++chunks;
    // Compares two truths, so it fails both when the last chunk lacks m=0 and when an earlier one
    // has it.
    EXPECT_EQ(keys.find("m=0") != std::string::npos, at == out.size());
  }
  const std::vector<uint8_t> png = FromBase64(payload);
  ASSERT_GT(png.size(), 8u);
  std::vector<uint8_t> idat, plte;
  // The 8-byte PNG signature is skipped. A chunk is a 4-byte length, a 4-byte type, the data and a
  // 4-byte CRC, which is why p moves on by 12 + len.
  for (size_t p = 8; p + 8 <= png.size();) {
    const uint32_t len = BigEndian(&png[p]);
    const std::string type(png.begin() + static_cast<long>(p) + 4,
                           png.begin() + static_cast<long>(p) + 8);
    const std::vector<uint8_t> data(png.begin() + static_cast<long>(p) + 8,
                                    png.begin() + static_cast<long>(p + 8 + len));
    // The CRC covers the type and the data but not the length field, hence the start at p + 4 and
    // len + 4 bytes.
    EXPECT_EQ(BigEndian(&png[p + 8 + len]), crc32(0, &png[p + 4], static_cast<uInt>(len + 4)))
        << type;
    // IDAT chunks together hold one zlib stream, so they must be joined before inflating.
    if (type == "IDAT") idat.insert(idat.end(), data.begin(), data.end());
    if (type == "PLTE") plte = data;
    p += 12 + len;
  }
  // One filter byte and 320 indices per row: 200 * 321 = 64200 bytes. A longer picture makes
  // uncompress fail, a shorter one fails the size check.
  std::vector<uint8_t> raw(200 * 321);
  uLongf size = raw.size();
  ASSERT_EQ(uncompress(raw.data(), &size, idat.data(), idat.size()), Z_OK);
  ASSERT_EQ(size, 200u * 321u);
  for (int y = 0; y < 200; ++y) {
    // Filter type 0 means the row is stored as it is; with another filter the bytes would be
    // differences and could not be compared to pixels directly.
    ASSERT_EQ(raw[static_cast<size_t>(y * 321)], 0);
    for (int x = 0; x < 320; ++x) {
      const uint8_t index = raw[static_cast<size_t>(y * 321 + 1 + x)];
      ASSERT_EQ(index, vga.Pixel(x, y));
      ASSERT_LT(index * 3u + 2, plte.size());
      EXPECT_EQ(plte[index * 3u], vga.DisplayColour(index).r);
    }
  }
  EXPECT_EQ(KittyDeleteImage(), "\x1b_Ga=d,d=I,q=2,i=" + std::to_string(kKittyImageId) + "\x1b\\");
}

// The decimal number at `at`, and how many digits it took.
int Number(const std::string& s, size_t at, size_t& used) {
  // Without a digit at the position, from_chars returns its starting point: used becomes 0, v
  // stays 0 and the failure is recorded without ending the test.
  int v = 0;
  const auto [end, error] = std::from_chars(s.data() + at, s.data() + s.size(), v);
  EXPECT_EQ(error, std::errc{}) << "a number at " << at;
  used = static_cast<size_t>(end - (s.data() + at));
  return v;
}

// Reads sixel data back into colour indices.
std::vector<int> DecodeSixel(const std::string& s, int& width, int& height,
                             std::map<int, Rgb>& registers) {
  // After the 'q' come the raster attributes "1;1;width;height. The 6 skips the 'q' and the five
  // characters just checked; stoi stops at the first character that is no digit.
  size_t i = s.find('q');
  EXPECT_EQ(s.compare(i + 1, 5, "\"1;1;"), 0);
  i += 6;
  width = std::stoi(s.substr(i));
  i = s.find(';', i) + 1;
  height = std::stoi(s.substr(i));
  // Pixels that no sixel sets keep register 0, the background.
  std::vector<int> img(static_cast<size_t>(width * height), 0);
  int x = 0, band = 0, colour = 0;
  while (i < s.size() && s[i] != '\x1b') {
    const char c = s[i];
    if (c == '#') {
      size_t used;
      colour = Number(s, i + 1, used);
      i += 1 + used;
      // A bare "#5" selects register 5, while "#5;2;100;0;0" also defines it, as pure red in
      // percentages. Each of the four rounds steps over one ';' and the number after it.
      if (s[i] == ';') {
        int v[4];
        for (int& k : v) {
          k = Number(s, i + 1, used);
          i += 1 + used;
        }
        EXPECT_EQ(v[0], 2) << "colours are given as red, green and blue, at " << i;
        registers[colour] =
            Rgb{static_cast<uint8_t>(v[1]), static_cast<uint8_t>(v[2]), static_cast<uint8_t>(v[3])};
      }
      continue;
    }
    int repeat = 1;
    if (c == '!') {
      size_t used;
      repeat = Number(s, i + 1, used);
      i += 1 + used;
    } else if (c == '$') {
      // '$' returns to the left edge of the same band, so another colour can be laid over the six
      // rows already drawn.
      x = 0;
      ++i;
      continue;
    } else if (c == '-') {
      x = 0;
      ++band;
      ++i;
      continue;
    } else if (c < '?' || c > '~') {
      // The digits of the height end up here too, since i was left at their start; they sort below
      // '?' and are passed over.
      ++i;
      continue;
    }
    // Reads s[i] instead of c, because after a repeat count i has moved on to the data character.
    // 'A' gives 65 - 63 = 2, which is the second row of the band alone.
    const int bits = s[i] - '?';
    for (int r = 0; r < repeat; ++r, ++x) {
      for (int k = 0; k < 6; ++k) {
        const int y = band * 6 + k;
        if ((bits >> k) & 1) {
          // Checked for set bits alone, so a band may overhang the picture if the excess is blank.
          // With 200 rows the last band starts at 198, and rows 200-203 must stay clear. Returning
          // here also prevents a write past img.
          if (x >= width || y >= height) {
            ADD_FAILURE() << "a pixel outside the picture at " << x << "," << y;
            return img;
          }
          img[static_cast<size_t>(y * width + x)] = colour;
        }
      }
    }
    ++i;
  }
  return img;
}

TEST(Graphics, SixelKeepsThePaletteIndicesAtAnyScale) {
  const Vga vga = StarFrame(2);
  SixelEncoder encoder;
  // Same size, an exact doubling, and a ratio that is not whole, where some source pixels are
  // drawn once and others twice.
  for (const auto& [w, h] : {std::pair{320, 200}, std::pair{640, 400}, std::pair{614, 384}}) {
    std::string out;
    encoder.Encode(vga, w, h, out);
    int width = 0, height = 0;
    std::map<int, Rgb> registers;
    const std::vector<int> img = DecodeSixel(out, width, height, registers);
    ASSERT_EQ(width, w);
    ASSERT_EQ(height, h);
    EXPECT_EQ(registers[0], (Rgb{0, 0, 0}));
    // Each pixel in its palette colour exactly, as percentages; one
    // register for each colour.
    auto percent = [](Rgb c) {
      // Adding 127 rounds to the nearest percent: 130 gives 13127 / 255 = 51, where plain
      // truncation would give 50.
      auto pct = [](uint8_t v) { return static_cast<uint8_t>((v * 100 + 127) / 255); };
      return Rgb{pct(c.r), pct(c.g), pct(c.b)};
    };
    std::map<int, int> colour_of_register;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // Maps a target pixel back to its source, rounding down. At 614 wide, x = 613 gives 196160
        // / 614 = 319, so the last column is still reached.
        const uint8_t p = vga.Pixel(x * 320 / w, y * 200 / h);
        const int reg = img[static_cast<size_t>(y * w + x)];
        ASSERT_EQ(registers[reg], percent(vga.DisplayColour(p)))
            << w << "x" << h << " at " << x << "," << y;
        if (reg != 0) {
          // emplace leaves an existing entry alone, so this compares p with the first colour seen
          // in the register and fails if two palette indices share one.
          ASSERT_EQ(colour_of_register.emplace(reg, p).first->second, p) << "register " << reg;
        }
      }
    }
    EXPECT_EQ(colour_of_register.size(), 32u) << "colours 1-32, the text's 15 among them";
  }
}

// Every pixel of a decoded sixel frame against the frame's own pixels: the
// register holds the pixel's colour (as percentages), and black is the
// background.
void ExpectSixelShows(const Vga& vga, const std::string& out, int w, int h,
                      const std::string& what) {
  int width = 0, height = 0;
  std::map<int, Rgb> registers;
  const std::vector<int> img = DecodeSixel(out, width, height, registers);
  ASSERT_EQ(width, w) << what;
  ASSERT_EQ(height, h) << what;
  auto percent = [](Rgb c) {
    auto pct = [](uint8_t v) { return static_cast<uint8_t>((v * 100 + 127) / 255); };
    return Rgb{pct(c.r), pct(c.g), pct(c.b)};
  };
  std::array<Rgb, 256> expected;
  for (int i = 0; i < 256; ++i) expected[i] = percent(vga.DisplayColour(static_cast<uint8_t>(i)));
  // Indexed by register number for a quick lookup per pixel; numbers that were never defined count
  // as black.
  std::vector<Rgb> shown;
  for (const auto& [reg, c] : registers) {
    if (reg >= static_cast<int>(shown.size())) shown.resize(static_cast<size_t>(reg) + 1);
    shown[static_cast<size_t>(reg)] = c;
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint8_t p = vga.Pixel(x * 320 / w, y * 200 / h);
      const int reg = img[static_cast<size_t>(y * w + x)];
      const Rgb c = reg < static_cast<int>(shown.size()) ? shown[static_cast<size_t>(reg)] : Rgb{};
      if (!(c == expected[p])) {
        FAIL() << what << " at " << x << "," << y << ": register " << reg << " for colour "
               << int{p};
      }
    }
  }
}

// Lets the intro run without a terminal. A wait for a key throws and so ends the run instead of
// blocking the test.
class IdleHost : public Host {
 public:
  void WaitForKey(Machine&) override { throw RunEnded(0, ""); }
  void EndFrame(Machine&) override {}
  void Bell(Machine&) override {}
  void Shutdown(Machine&) override {}
};

TEST(Graphics, SixelShowsEveryIntroFrameAsItIs) {
  // The real starfield and scroller, one encoder for the whole run (it keeps
  // what it worked out from the palette), the palette changed now and then:
  // the grey ramp turned into a tint, black made grey and back.
  IdleHost host;
  Machine machine{host, DosOptions{std::nullopt, 1996u}};
  Starfield field{machine};
  machine.SetGraphicsMode();
  field.SetUp();
  SixelEncoder encoder;
  Vga& vga = machine.vga();
  for (int frame = 0; frame < 300; ++frame) {
    field.RunFrame();
    if (frame % 60 == 59) {
      // Changes fall on frames 59, 119, 179, 239 and 299 with phases 0, 1, 2, 0, 1: the plain
      // ramp, green halved, the ramp reversed (entry 0 becomes 63), then again from the start.
      // They come after RunFrame and before Encode, so the same frame is already drawn in the new
      // colours.
      const int phase = frame / 60 % 3;
      for (int i = 0; i < 64; ++i) {
        vga.Out(Vga::kDacWriteIndexPort, static_cast<uint8_t>(i));
        const int v = phase == 2 ? 63 - i : i;
        vga.Out(Vga::kDacDataPort, static_cast<uint8_t>(v));
        vga.Out(Vga::kDacDataPort, static_cast<uint8_t>(phase == 1 ? v / 2 : v));
        vga.Out(Vga::kDacDataPort, static_cast<uint8_t>(v));
      }
    }
    const auto [w, h] = frame % 10 == 0 ? std::pair{320, 200} : std::pair{614, 384};
    std::string out;
    encoder.Encode(vga, w, h, out);
    ExpectSixelShows(vga, out, w, h, "frame " + std::to_string(frame));
    // A fatal failure inside the helper returns from the helper alone; without this check the
    // remaining frames would run on.
    if (HasFatalFailure()) return;
  }
}

TEST(Graphics, SixelGivesTheShortRegistersToTheBusiestColours) {
  Vga vga = StarFrame(2);
  // StarFrame uses colours up to 32, so 40 comes from this row alone. The gaps keep its pixels
  // from merging into repeats, and 160 runs outnumber the 107 text pixels of colour 15. Register 1
  // has a one-digit number, which makes it cheap to select.
  for (int x = 0; x < 320; x += 2) vga.SetPixel(x, 100, 40);  // 160 runs of colour 40
  SixelEncoder encoder;
  std::string out;
  encoder.Encode(vga, 320, 200, out);
  const Rgb c = vga.DisplayColour(40);
  auto pct = [](uint8_t v) { return static_cast<uint8_t>((v * 100 + 127) / 255); };
  int width = 0, height = 0;
  std::map<int, Rgb> registers;
  DecodeSixel(out, width, height, registers);
  EXPECT_EQ(registers[1], (Rgb{pct(c.r), pct(c.g), pct(c.b)})) << out.substr(0, 200);
}

TEST(Graphics, BrailleWritesTheGraphicsTextAsText) {
  // The scroller's 8x8 glyphs pooled into braille cannot be read; the
  // characters of the text grid are written instead, two cells each.
  Vga vga;
  GraphicsText text(vga);
  text.MoveCursor(1, 1);
  text.PrintText("Hi ");
  vga.SetPixel(100, 100, 20);  // a star below stays braille
  DisplayGrid plain, with_text;
  // The same pixels are encoded with and without the text, so a difference between the grids comes
  // from the text argument.
  BrailleEncoder().Frame(vga, ColorMode::kTrueColor, plain);
  BrailleEncoder().Frame(vga, ColorMode::kTrueColor, with_text, &text);
  EXPECT_GE(plain[0].glyph, 0x2800u);
  EXPECT_EQ(with_text[0].glyph, U'H');
  EXPECT_EQ(with_text[1].glyph, U' ');
  EXPECT_EQ(with_text[2].glyph, U'i');
  EXPECT_EQ(with_text[4].glyph, U' ');
  EXPECT_NE(with_text[0].fg, with_text[0].bg) << "the text shows";
  // Pixel (100, 100) lies in column 100 / 4 = 25 and row 100 / 8 = 12, away from the text.
  EXPECT_EQ(with_text[12 * 80 + 25].glyph, plain[12 * 80 + 25].glyph);
  // A scroll moves the characters with the pixels; entering the mode again
  // forgets them.
  text.MoveCursor(2, 1);
  text.PrintText("Go");
  // A line end on row 24 scrolls, which brings "Go" from row 2 up to row 1.
  text.MoveCursor(24, 1);
  text.LineEnd();
  BrailleEncoder().Frame(vga, ColorMode::kTrueColor, with_text, &text);
  EXPECT_EQ(with_text[0].glyph, U'G');
  text.Reset();
  EXPECT_EQ(text.cell(1, 1).ch, 0);
}

TEST(Graphics, BrailleLosesNoLitPixel) {
  // Every single pixel position of a cell lights the one dot it falls in.
  const uint8_t kDot[8][4] = {{0x01, 0x01, 0x08, 0x08}, {0x01, 0x01, 0x08, 0x08},
                              {0x02, 0x02, 0x10, 0x10}, {0x02, 0x02, 0x10, 0x10},
                              {0x04, 0x04, 0x20, 0x20}, {0x04, 0x04, 0x20, 0x20},
                              {0x40, 0x40, 0x80, 0x80}, {0x40, 0x40, 0x80, 0x80}};
  for (int py = 0; py < 8; ++py) {
    for (int px = 0; px < 4; ++px) {
      Vga vga;
      // Zero-based, this is row 10 and column 10, index 810. A cell's 4x8 pixels share 2x4 dots,
      // so four pixels light the same dot: px = 3, py = 7 gives 0x2880.
      vga.SetPixel(40 + px, 80 + py, 20);  // cell row 11, column 11
      DisplayGrid grid;
      BrailleEncoder().Frame(vga, ColorMode::kTrueColor, grid);
      for (size_t i = 0; i < grid.size(); ++i) {
        if (i == 10 * 80 + 10) {
          EXPECT_EQ(grid[i].glyph, 0x2800u + kDot[py][px]) << px << "," << py;
        } else {
          ASSERT_EQ(grid[i].glyph, U' ');
        }
      }
    }
  }
  // Whole frames: a cell is lit exactly when a pixel in it is, in a visible
  // colour, the brighter pixel deciding; backgrounds stay black.
  const Vga vga = StarFrame(3);
  DisplayGrid grid;
  // One encoder for all three, as a host keeps it: it follows the mode.
  BrailleEncoder braille;
  for (const ColorMode mode : {ColorMode::k16, ColorMode::k256, ColorMode::kTrueColor}) {
    braille.Frame(vga, mode, grid);
    const TermColor black = ToTermColor(mode, Rgb{});
    for (int r = 0; r < 25; ++r) {
      for (int c = 0; c < 80; ++c) {
        bool lit = false;
        for (int y = 0; y < 8; ++y) {
          // A nonzero index counts as lit because the ramp gives colours 1-32 a grey above black.
          for (int x = 0; x < 4; ++x) lit |= vga.Pixel(c * 4 + x, r * 8 + y) != 0;
        }
        const DisplayCell& cell = grid[static_cast<size_t>(r * 80 + c)];
        EXPECT_EQ(cell.bg, black);
        EXPECT_EQ(cell.glyph != U' ', lit) << r << "," << c;
        if (lit) {
          EXPECT_NE(cell.fg, black) << "a dim star stays visible";
        }
      }
    }
  }
}

// A kept encoder draws a frame after a palette change as a new one does.
TEST(Graphics, AKeptBrailleEncoderFollowsThePalette) {
  Vga vga = StarFrame(3);
  BrailleEncoder kept;
  DisplayGrid before, after, fresh;
  kept.Frame(vga, ColorMode::kTrueColor, before);
  for (int entry = 0; entry < 256; ++entry) {
    vga.Out(Vga::kDacWriteIndexPort, static_cast<uint8_t>(entry));
    // Entry 0 turns red as well, so even cells without a star must change.
    for (const uint8_t v : {uint8_t{63}, uint8_t{0}, static_cast<uint8_t>(entry % 64)}) {
      vga.Out(Vga::kDacDataPort, v);
    }
  }
  kept.Frame(vga, ColorMode::kTrueColor, after);
  BrailleEncoder().Frame(vga, ColorMode::kTrueColor, fresh);
  EXPECT_EQ(after, fresh);
  // Guards the check above: if the new palette looked the same as the old, a stale encoder would
  // pass it.
  EXPECT_NE(after, before);
}

}  // namespace
}  // namespace zyr
