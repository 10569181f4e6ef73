/*
 * Reads a key script and turns its text into a flat list of keys, waits and snapshots, each with
 * its line number. ReadKeyScriptFile fetches the bytes, up to a size limit; ParseKeyScript walks
 * them from left to right, taking braces as commands or named keys and other characters as typed
 * text in code page 437. Repeats are written out as separate keys, so the list holds no nesting.
 * The first mistake ends the parse with a line and a message, and no partial list is returned.
 */
#include "hosts/script/key_script.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "machine/cp437.h"
#include "machine/key_names.h"
#include "machine/keyboard.h"
#include "machine/whole_number.h"

namespace zyr {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A count or code of the script: decimal or 0x hexadecimal, never below 0
// (the callers' messages say what each wants).
std::optional<long> ParseNumber(std::string_view text) {
  const auto n = ParseWholeNumber(text, 0, std::numeric_limits<long>::max(), /*hex=*/true);
  if (!n) return std::nullopt;
  return static_cast<long>(*n);
}

// A comma goes before a digit when the digits left, itself included, are a multiple of three:
// 1234567 gets one at i = 1 (6 left) and at i = 4 (3 left), which gives 1,234,567.
std::string Thousands(uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace

// At most one modifier prefix is taken off, since the loop stops at the first that fits:
// "Ctrl+Left" becomes "left" with kModCtrl, while "ctrl+alt+x" hands "alt+x" to DosKeyFor as the
// name.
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
  // With no '/' among the allowed characters and no leading '.', neither a path nor ".." can pass
  // as a name.
  if (name.empty() || name.size() > 100 || name.front() == '.') return false;
  for (const char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') {
      return false;
    }
  }
  return true;
}

std::optional<std::string> ReadKeyScriptFile(const std::string& path, std::string& error) {
  // A FIFO or a pipe is a fair source of a script (a shell's process
  // substitution), so it may be waited on; what is read is bounded, so that
  // a device without an end (/dev/zero) costs no more than that.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot read key script " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::string text;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The message is built before the close, which may change errno.
      error = "cannot read key script " + path + ": " + std::strerror(errno);
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    // Checked before the append, so the text never grows past the limit; a script of exactly
    // kMaxScriptBytes is still accepted.
    if (text.size() + static_cast<size_t>(n) > kMaxScriptBytes) {
      error = "key script " + path + " is larger than " + std::to_string(kMaxScriptBytes >> 20) +
              " MiB";
      ::close(fd);
      return std::nullopt;
    }
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

std::optional<std::vector<ScriptItem>> ParseKeyScript(std::string_view text, ScriptError& error) {
  std::vector<ScriptItem> items;
  int line = 1;
  bool line_start = true;
  size_t i = 0;
  // Where the current line ends, looked up once a line, so that a long line
  // with many braces is still read in one pass.
  size_t line_end = text.find('\n');
  if (line_end == std::string_view::npos) line_end = text.size();
  uint64_t wait_frames = 0;
  // Captures `line` by reference, so a failure carries the line the parser has reached by then.
  auto fail = [&](std::string message) {
    error = ScriptError{line, std::move(message)};
    return std::nullopt;
  };
  const std::string too_many =
      "the script holds more than " + Thousands(kMaxScriptItems) + " keys, waits and snapshots";
  auto add_key = [&](std::string key) {
    items.push_back(ScriptItem{ScriptItem::Kind::kKey, std::move(key), 0, {}, line, {}});
  };
  while (i < text.size()) {
    // A step that adds a single item can pass the limit by one; that is caught here or, for the
    // last step, after the loop. Beyond this check items.size() is at most kMaxScriptItems, which
    // the subtraction under "repeat" relies on.
    if (items.size() > kMaxScriptItems) return fail(too_many);
    const char c = text[i];
    if (c == '\n') {
      ++line;
      line_start = true;
      ++i;
      line_end = text.find('\n', i);
      if (line_end == std::string_view::npos) line_end = text.size();
      continue;
    }
    // Dropped without clearing line_start, so a script with CR LF line ends gives the same items
    // as one with LF.
    if (c == '\r') {
      ++i;
      continue;
    }
    if (line_start && c == '#') {
      // Stops on the line feed itself, so that the branch above still counts the line. A '#' after
      // any typed character, even a space, is typed as text.
      i = line_end;
      continue;
    }
    line_start = false;
    if (c == '{') {
      if (i + 1 < text.size() && text[i + 1] == '{') {
        add_key("{");
        i += 2;
        continue;
      }
      // The view is cut at the end of the line but still begins at the start of the text, so the
      // search cannot run into the next line and `close` is an index into the whole text.
      const size_t close = text.substr(0, line_end).find('}', i);
      if (close == std::string_view::npos) return fail("unclosed \"{\"");
      const std::string_view body = text.substr(i + 1, close - i - 1);
      i = close + 1;
      const size_t space = body.find(' ');
      const std::string word = Lower(body.substr(0, space));
      const std::string_view argument =
          space == std::string_view::npos ? std::string_view{} : body.substr(space + 1);
      if (word == "wait" || word == "scan" || word == "byte") {
        const auto n = ParseNumber(argument);
        if (word == "wait") {
          if (!n || *n < 0) return fail("{wait N} needs a frame count");
          // Frames of the intro run as fast as the machine can draw them;
          // the bound keeps a script from keeping it busy for hours.
          wait_frames += static_cast<uint64_t>(std::min<long>(*n, kMaxScriptWaitFrames + 1));
          if (wait_frames > kMaxScriptWaitFrames) {
            return fail("the script's waits come to more than " + Thousands(kMaxScriptWaitFrames) +
                        " frames");
          }
          items.push_back(
              ScriptItem{ScriptItem::Kind::kWait, {}, static_cast<int>(*n), {}, line, {}});
        } else {
          if (!n || *n < 0 || *n > 255) return fail("{" + word + " N} needs a number 0-255");
          if (word == "scan") {
            add_key(ExtendedKey(static_cast<int>(*n)));
          } else if (*n == 3) {
            add_key("\x03");
          } else {
            // Built from a count and a character, so that {byte 0} gives a key of one zero byte
            // and not an empty string.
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
          // Two spaces in a row give an empty word, which is passed over.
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
        // Refusing an empty text here keeps what.front() valid below and leaves at least one entry
        // in `keys` for the division.
        if (!n || *n < 0 || gap == std::string_view::npos || gap + 1 == argument.size()) {
          return fail("{repeat N TEXT} needs a count and a text, or {repeat N {Key}} a key");
        }
        std::string_view what = argument.substr(gap + 1);
        std::vector<std::string> keys;
        // For {repeat 3 {Up}} the body is "repeat 3 {Up", and i stands on the second "}".
        if (what.front() == '{') {
          // {repeat N {Key}}: the key's own "}" closed the body, and one more
          // must follow.
          if (i >= line_end || text[i] != '}') {
            return fail("{repeat N {Key}} needs \"}}\" after the key's name");
          }
          ++i;
          what.remove_prefix(1);
          const auto key = NamedKey(what);
          if (!key) {
            return fail("{repeat N {Key}} repeats one named key, and {" + std::string(what) +
                        "} is none");
          }
          keys.push_back(*key);
        } else if (what.find('{') != std::string_view::npos) {
          return fail(
              "{repeat N TEXT} types its text as it stands and cannot hold \"{\"; "
              "write {repeat N {Key}} for a key");
        } else {
          for (size_t at = 0; at < what.size();) {
            const size_t len = Utf8SequenceLength(static_cast<uint8_t>(what[at]));
            const std::string typed = Utf8ToCp437(what.substr(at, len));
            if (typed.size() != 1) return fail("a character that code page 437 does not have");
            keys.push_back(typed);
            at += len;
          }
        }
        // Dividing the room left avoids a product of count and keys that could overflow: with room
        // for 11 items and 2 keys, N may be 5 but not 6. The check comes before any key is added,
        // so an enormous N costs nothing.
        if (static_cast<uint64_t>(*n) > (kMaxScriptItems - items.size()) / keys.size()) {
          return fail(too_many);
        }
        for (long k = 0; k < *n; ++k) {
          for (const std::string& key : keys) add_key(key);
        }
      } else if (const auto key = NamedKey(body)) {
        // Reached only when the first word is none of the commands; the whole body, spaces
        // included, is looked up as the key's name.
        add_key(*key);
      } else {
        return fail("unknown key {" + std::string(body) + "}");
      }
      continue;
    }
    // One character of typed text, possibly several bytes of UTF-8.
    const size_t len = Utf8SequenceLength(static_cast<uint8_t>(c));
    // A typed "é", the two bytes C3h A9h in UTF-8, becomes the single key 82h, and i moves on by
    // two.
    const std::string typed = Utf8ToCp437(text.substr(i, len));
    if (typed.size() != 1) return fail("a character that code page 437 does not have");
    add_key(typed);
    i += len;
  }
  if (items.size() > kMaxScriptItems) return fail(too_many);
  return items;
}

}  // namespace zyr
