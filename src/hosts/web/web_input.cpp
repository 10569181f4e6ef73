#include <cstdlib>

#include "hosts/web/web_host.h"
#include "machine/cp437.h"
#include "machine/key_names.h"

namespace zyr {
namespace {

// What a phone's keyboard or a word processor makes of plain typing: the
// plain form the visitor meant, or nullptr for a character without one.
const char* PlainForm(char32_t code_point) {
  switch (code_point) {
    case U'\u2018':  // ‘ ’ ‚ ‛ ′
    case U'\u2019':
    case U'\u201A':
    case U'\u201B':
    case U'\u2032':
      return "'";
    case U'\u201C':  // “ ” „ ‟ ″
    case U'\u201D':
    case U'\u201E':
    case U'\u201F':
    case U'\u2033':
      return "\"";
    case U'\u2010':  // hyphens, the dashes, the minus sign
    case U'\u2011':
    case U'\u2012':
    case U'\u2013':
    case U'\u2014':
    case U'\u2015':
    case U'\u2212':
      return "-";
    case U'\u2026':
      return "...";
    case U'\u2002':  // the typographic spaces
    case U'\u2003':
    case U'\u2009':
    case U'\u200A':
    case U'\u202F':
      return " ";
    default:
      return nullptr;
  }
}

// The code point at `i` of UTF-8 text, and where the next one begins; a
// broken sequence is one character the code page lacks.
char32_t NextCodePoint(std::string_view text, size_t& i) {
  const auto lead = static_cast<uint8_t>(text[i]);
  const size_t length = Utf8SequenceLength(lead);
  if (length == 1 || i + length > text.size()) {
    ++i;
    return lead < 0x80 ? lead : U'\uFFFD';
  }
  char32_t cp = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    const auto byte = static_cast<uint8_t>(text[i + k]);
    if ((byte & 0xC0) != 0x80) {
      ++i;
      return U'\uFFFD';
    }
    cp = (cp << 6) | (byte & 0x3F);
  }
  i += length;
  return cp;
}

}  // namespace

std::vector<std::string> DosKeysForInput(std::string_view input, bool* refused) {
  std::vector<std::string> keys;
  if (refused != nullptr) *refused = false;
  if (input.size() >= 3 && input[0] == 'k' && input[1] >= '0' && input[1] <= '7') {
    if (auto key = DosKeyFor(input.substr(2), input[1] - '0')) keys.push_back(std::move(*key));
  } else if (!input.empty() && input[0] == 't') {
    const std::string_view text = input.substr(1);
    for (size_t i = 0; i < text.size();) {
      const char32_t cp = NextCodePoint(text, i);
      if (const char* plain = PlainForm(cp)) {
        for (const char* c = plain; *c != '\0'; ++c) keys.emplace_back(1, *c);
        continue;
      }
      // Control characters never come as text: they are keys, and Ctrl+C
      // among them must not end a run because it was pasted. Line ends
      // and tabs in a paste are passed over without a bell.
      if (cp < 0x20 || cp == 0x7F) continue;
      const std::optional<uint8_t> byte = UnicodeToCp437(cp);
      if (byte && *byte >= 0x20 && *byte != 0x7F) {
        keys.emplace_back(1, static_cast<char>(*byte));
      } else if (refused != nullptr) {
        *refused = true;
      }
    }
  }
  return keys;
}

}  // namespace zyr
