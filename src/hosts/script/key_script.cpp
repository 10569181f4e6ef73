#include "hosts/script/key_script.h"

#include <cctype>
#include <charconv>
#include <string>

#include "machine/cp437.h"
#include "machine/key_names.h"
#include "machine/keyboard.h"

namespace zyr {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::optional<long> ParseNumber(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A script is for people to write; a hundred thousand keys is far past any
// run, and the bound keeps a mistyped repeat count from eating the memory.
constexpr size_t kMaxItems = 100'000;

}  // namespace

std::optional<std::string> NamedKey(std::string_view full_name) {
  std::string name = Lower(full_name);
  int modifiers = 0;
  for (const auto& [prefix, mod] :
       {std::pair{"shift+", kModShift}, std::pair{"ctrl+", kModCtrl}, std::pair{"alt+", kModAlt}}) {
    if (name.rfind(prefix, 0) == 0) {
      modifiers = mod;
      name.erase(0, std::string_view(prefix).size());
      break;
    }
  }
  return DosKeyFor(name, modifiers);
}

bool IsSnapshotName(std::string_view name) {
  if (name.empty() || name.size() > 100 || name.front() == '.') return false;
  for (const char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') {
      return false;
    }
  }
  return true;
}

std::optional<std::vector<ScriptItem>> ParseKeyScript(std::string_view text, ScriptError& error) {
  std::vector<ScriptItem> items;
  int line = 1;
  bool line_start = true;
  size_t i = 0;
  auto fail = [&](std::string message) {
    error = ScriptError{line, std::move(message)};
    return std::nullopt;
  };
  auto add_key = [&](std::string key) {
    items.push_back(ScriptItem{ScriptItem::Kind::kKey, std::move(key), 0, {}, line, {}});
  };
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
      line_start = true;
      ++i;
      continue;
    }
    if (c == '\r') {
      ++i;
      continue;
    }
    if (line_start && c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    line_start = false;
    if (c == '{') {
      if (i + 1 < text.size() && text[i + 1] == '{') {
        add_key("{");
        i += 2;
        continue;
      }
      const size_t close = text.find('}', i);
      const size_t newline = text.find('\n', i);
      if (close == std::string_view::npos || close > newline) return fail("unclosed \"{\"");
      const std::string_view body = text.substr(i + 1, close - i - 1);
      i = close + 1;
      const size_t space = body.find(' ');
      const std::string word = Lower(body.substr(0, space));
      const std::string_view argument =
          space == std::string_view::npos ? std::string_view{} : body.substr(space + 1);
      if (word == "wait" || word == "scan" || word == "byte") {
        const auto n = ParseNumber(argument);
        if (word == "wait") {
          if (!n || *n < 0 || *n > 100'000'000) return fail("{wait N} needs a frame count");
          items.push_back(
              ScriptItem{ScriptItem::Kind::kWait, {}, static_cast<int>(*n), {}, line, {}});
        } else {
          if (!n || *n < 0 || *n > 255) return fail("{" + word + " N} needs a number 0-255");
          if (word == "scan") {
            add_key(ExtendedKey(static_cast<int>(*n)));
          } else if (*n == 3) {
            add_key("\x03");
          } else {
            add_key(std::string(1, static_cast<char>(*n)));
          }
        }
      } else if (word == "snap") {
        const size_t gap = argument.find(' ');
        const std::string_view name = argument.substr(0, gap);
        if (!IsSnapshotName(name)) {
          return fail("{snap NAME} needs a name of letters, digits, \"_\", \"-\" and \".\"");
        }
        ScriptItem snap{ScriptItem::Kind::kSnapshot, {}, 0, std::string(name), line, {}};
        std::string_view rest = gap == std::string_view::npos ? "" : argument.substr(gap + 1);
        while (!rest.empty()) {
          const size_t next = rest.find(' ');
          const std::string_view kind_word = rest.substr(0, next);
          rest = next == std::string_view::npos ? "" : rest.substr(next + 1);
          if (kind_word.empty()) continue;
          const auto kind = ParsePictureKind(kind_word);
          if (!kind) {
            return fail("{snap NAME KIND...} wants picture kinds " +
                        std::string(kPictureKindsHelp) + ", not \"" + std::string(kind_word) +
                        "\"");
          }
          snap.pictures.push_back(*kind);
        }
        items.push_back(std::move(snap));
      } else if (word == "repeat") {
        const size_t gap = argument.find(' ');
        const auto n = ParseNumber(argument.substr(0, gap));
        if (!n || *n < 0 || *n > 100'000 || gap == std::string_view::npos) {
          return fail("{repeat N TEXT} needs a count and a text");
        }
        const std::string typed = Utf8ToCp437(argument.substr(gap + 1));
        if (items.size() + static_cast<size_t>(*n) * typed.size() > kMaxItems) {
          return fail("the script would type more than 100000 keys");
        }
        for (long k = 0; k < *n; ++k) {
          for (const char t : typed) add_key(std::string(1, t));
        }
      } else if (const auto key = NamedKey(body)) {
        add_key(*key);
      } else {
        return fail("unknown key {" + std::string(body) + "}");
      }
      continue;
    }
    // One character of typed text, possibly several bytes of UTF-8.
    const size_t len = Utf8SequenceLength(static_cast<uint8_t>(c));
    const std::string typed = Utf8ToCp437(text.substr(i, len));
    if (typed.size() != 1) return fail("a character that code page 437 does not have");
    add_key(typed);
    i += len;
  }
  return items;
}

}  // namespace zyr
