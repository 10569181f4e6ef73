/*
 * Converts between code page 437 bytes and Unicode, one character or whole strings at a time. Two
 * constant glyph lists, with plain ASCII between them, feed a set of lookup tables that is built
 * once, on first use, and only read afterwards. Byte to glyph is an array index; glyph to byte is
 * a hash lookup, which also knows some look-alikes. The string conversions walk their input and go
 * through the single-character lookups, so both always agree.
 */
#include "machine/cp437.h"

#include <array>
#include <unordered_map>

namespace zyr {
namespace {

// 00h-1Fh (00h shown as a blank), then 7Fh-FFh. 20h-7Eh are ASCII.
constexpr char32_t kLow[32] = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};

// Indexed by byte minus 7Fh, so order matters: 82h is entry 3, U+00E9.
constexpr char32_t kHigh[129] = {
    U'\u2302',  // 7Fh
    // 80h
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    // 90h
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    // A0h
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    // B0h
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    // C0h
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    // D0h
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    // E0h
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    // F0h
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0'};

struct Tables {
  std::array<char32_t, 256> unicode{};
  std::array<std::string, 256> utf8;
  std::unordered_map<char32_t, uint8_t> reverse;

  Tables() {
    for (int b = 0; b < 256; ++b) {
      char32_t cp;
      if (b < 0x20)
        cp = kLow[b];
      else if (b < 0x7F)
        cp = static_cast<char32_t>(b);
      else
        cp = kHigh[b - 0x7F];
      unicode[b] = cp;
      AppendUtf8(utf8[b], cp);
      // emplace keeps the first entry for a key. Byte 00h shares the blank with 20h and comes
      // first, so without this test a typed space would become 00h.
      if (b != 0) reverse.emplace(cp, static_cast<uint8_t>(b));
    }
    // Look-alikes that keyboards send for characters the code page has.
    reverse.emplace(U'\u03B2', 0xE1);  // Greek beta for the sharp s
    reverse.emplace(U'\u2211', 0xE4);  // n-ary sum for sigma
    reverse.emplace(U'\u03A9', 0xEA);
    reverse.emplace(U'\u2126', 0xEA);  // ohm sign
    reverse.emplace(U'\u00F8', 0xED);  // o with stroke, drawn as phi
    reverse.emplace(U'\u2205', 0xED);  // empty set
    reverse.emplace(U'\u03D5', 0xED);  // phi symbol
    reverse.emplace(U'\u2208', 0xEE);  // element of, drawn as epsilon
    reverse.emplace(U'\u220A', 0xEE);
    reverse.emplace(U'\u22C5', 0xFA);  // dot operator
  }
};

// Built on the first call and kept until the program exits, so views into its strings stay valid
// after a lookup returns.
const Tables& T() {
  static const Tables tables;
  return tables;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // U+00E9 gives C3h here (C0h with E9h >> 6 = 3) and then A9h (80h with the low six bits, 29h).
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char32_t Cp437ToUnicode(uint8_t byte) { return T().unicode[byte]; }

std::string_view Cp437ToUtf8(uint8_t byte) { return T().utf8[byte]; }

// Control characters such as tab, line feed and DEL find nothing, because bytes 00h-1Fh and 7Fh
// are entered under their glyphs, not under their ASCII codes.
std::optional<uint8_t> UnicodeToCp437(char32_t code_point) {
  const auto& reverse = T().reverse;
  const auto it = reverse.find(code_point);
  if (it == reverse.end()) return std::nullopt;
  return it->second;
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  // Only a lower bound: a glyph beyond ASCII takes two or three bytes, so the string may still
  // grow.
  out.reserve(cp437.size());
  for (const char c : cp437) out += Cp437ToUtf8(static_cast<uint8_t>(c));
  return out;
}

// Malformed input never stops the conversion; the bytes that fit no sequence are dropped, and line
// breaks and tabs go too, as the lookup has no entry for them.
std::string Utf8ToCp437(std::string_view utf8) {
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    // Where char is signed, C3h would otherwise be negative and pass the ASCII test below.
    const auto lead = static_cast<uint8_t>(utf8[i]);
    int extra = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      cp = lead & 0x07;
    } else {
      ++i;  // a stray continuation byte or an invalid lead
      continue;
    }
    // The last byte of the sequence must lie inside the text, or the loop would read past its end.
    bool ok = i + static_cast<size_t>(extra) < utf8.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto next = static_cast<uint8_t>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (next & 0x3F);
    }
    if (!ok) {
      // Skips the lead byte alone, so that what follows gets its own chance: C3h 41h loses the C3h
      // but keeps the 'A'.
      ++i;
      continue;
    }
    i += 1 + extra;
    if (const auto byte = UnicodeToCp437(cp)) out += static_cast<char>(*byte);
  }
  return out;
}

}  // namespace zyr
