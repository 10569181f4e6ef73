// Code page 437, the PC's character set, and its Unicode glyphs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zyr {

// The glyph the PC shows for a character byte: 01h-1Fh and 7Fh are the
// smileys, suits, arrows and the house, 00h shows as a blank, FFh as a
// no-break space.
char32_t Cp437ToUnicode(uint8_t byte);

// The same glyph as UTF-8, from a precomputed table.
std::string_view Cp437ToUtf8(uint8_t byte);

// The byte for a typed or pasted character, where code page 437 has it.
// Every glyph of the table maps back, and a few look-alikes that keyboards
// and terminals send (the Euro-less Latin-1 symbols, the plain no-break
// space, the Greek beta for the sharp s) map as well.
std::optional<uint8_t> UnicodeToCp437(char32_t code_point);

// UTF-8 text to code page 437, dropping what the code page lacks.
std::string Utf8ToCp437(std::string_view utf8);

// Code page 437 text to UTF-8, each byte as its glyph.
std::string Cp437ToUtf8(std::string_view cp437);

// The length in bytes of the UTF-8 sequence that `lead` begins (1 for ASCII
// and for a stray byte).
inline size_t Utf8SequenceLength(uint8_t lead) {
  return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// Appends the UTF-8 encoding of a code point.
void AppendUtf8(std::string& out, char32_t code_point);

}  // namespace zyr
