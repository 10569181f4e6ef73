#include "hosts/script/key_script.h"

#include <cctype>
#include <charconv>
#include <string>

#include "machine/cp437.h"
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

struct Named {
  const char* name;
  int plain;  // scan code of the key alone, or -1 for a plain byte in `byte`
  int byte;
  int shift, ctrl, alt;  // scan codes with a modifier, 0 where the PC has none
};

// Extended keys and the scan codes the PC gives them with each modifier.
// Shift with a cursor key gives the key's own code.
constexpr Named kKeys[] = {
    {"up", 72, 0, 72, 141, 152},     {"down", 80, 0, 80, 145, 160},
    {"left", 75, 0, 75, 115, 155},   {"right", 77, 0, 77, 116, 157},
    {"home", 71, 0, 71, 119, 151},   {"end", 79, 0, 79, 117, 159},
    {"pgup", 73, 0, 73, 132, 153},   {"pgdn", 81, 0, 81, 118, 161},
    {"pageup", 73, 0, 73, 132, 153}, {"pagedown", 81, 0, 81, 118, 161},
    {"ins", 82, 0, 82, 146, 162},    {"insert", 82, 0, 82, 146, 162},
    {"del", 83, 0, 83, 147, 163},    {"delete", 83, 0, 83, 147, 163},
    {"f11", 133, 0, 135, 137, 139},  {"f12", 134, 0, 136, 138, 140},
    {"enter", -1, 13, 0, 0, 0},      {"esc", -1, 27, 0, 0, 0},
    {"escape", -1, 27, 0, 0, 0},     {"backspace", -1, 8, 0, 0, 0},
    {"bs", -1, 8, 0, 0, 0},          {"tab", -1, 9, 15, 148, 165},
    {"space", -1, 32, 0, 0, 57},
};

// A script is for people to write; a hundred thousand keys is far past any run, and
// the bound keeps a mistyped repeat count from eating the memory.
constexpr size_t kMaxItems = 100'000;

}  // namespace

std::optional<std::string> NamedKey(std::string_view full_name) {
  std::string name = Lower(full_name);
  enum { kNone, kShift, kCtrl, kAlt } modifier = kNone;
  for (const auto& [prefix, mod] :
       {std::pair{"shift+", kShift}, std::pair{"ctrl+", kCtrl}, std::pair{"alt+", kAlt}}) {
    if (name.rfind(prefix, 0) == 0) {
      modifier = mod;
      name.erase(0, std::string_view(prefix).size());
      break;
    }
  }
  // F1-F10 follow a pattern of their own.
  if (name.size() >= 2 && name[0] == 'f' && std::isdigit(static_cast<unsigned char>(name[1]))) {
    const auto n = ParseNumber(std::string_view(name).substr(1));
    if (n && *n >= 1 && *n <= 10) {
      const int base = modifier == kNone    ? scan::kF1
                       : modifier == kShift ? scan::kShiftF1
                       : modifier == kCtrl  ? scan::kCtrlF1
                                            : scan::kAltF1;
      return ExtendedKey(base + static_cast<int>(*n) - 1);
    }
  }
  for (const Named& k : kKeys) {
    if (name != k.name) continue;
    if (modifier == kNone) {
      return k.plain >= 0 ? ExtendedKey(k.plain) : std::string(1, static_cast<char>(k.byte));
    }
    if (k.plain >= 0 && modifier == kShift) return ExtendedKey(k.shift);
    if (k.plain >= 0 && modifier == kCtrl) return ExtendedKey(k.ctrl);
    if (k.plain >= 0 && modifier == kAlt) return ExtendedKey(k.alt);
    // Plain keys with modifiers that the PC distinguishes.
    if (name == "tab" && modifier == kShift) return ExtendedKey(k.shift);
    if (name == "enter" && modifier == kCtrl) return std::string(1, '\n');
    if (name == "backspace" && modifier == kCtrl) return std::string(1, '\x7F');
    if ((name == "backspace" || name == "bs") && modifier == kAlt) return ExtendedKey(14);
    if (name == "space" && modifier == kShift) return std::string(1, ' ');
    return std::nullopt;
  }
  if (name == "prtsc" && modifier == kCtrl) return ExtendedKey(scan::kCtrlPrtSc);
  if (name.size() == 1) {
    const char c = name[0];
    if (modifier == kCtrl && c >= 'a' && c <= 'z') return std::string(1, static_cast<char>(c - 96));
    if (modifier == kAlt) {
      if (const int code = AltLetterScanCode(c)) return ExtendedKey(code);
      if (const int code = AltDigitScanCode(c)) return ExtendedKey(code);
    }
  }
  return std::nullopt;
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
    size_t len = 1;
    const auto lead = static_cast<uint8_t>(c);
    if (lead >= 0xF0) {
      len = 4;
    } else if (lead >= 0xE0) {
      len = 3;
    } else if (lead >= 0xC0) {
      len = 2;
    }
    const std::string typed = Utf8ToCp437(text.substr(i, len));
    if (typed.size() != 1) return fail("a character that code page 437 does not have");
    add_key(typed);
    i += len;
  }
  return items;
}

}  // namespace zyr
