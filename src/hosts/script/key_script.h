// Key scripts: what the scripted host types, waits for and snapshots.
//
// The text of a script is typed as it stands, one key per character (UTF-8
// is mapped to code page 437). Line breaks in the script are not typed, so
// a script can be laid out freely; a line whose first character is "#" is
// a comment. Everything else is written in braces:
//
//   {Enter} {Esc} {Backspace} {Tab} {Space}       plain keys
//   {Up} {Down} {Left} {Right} {Home} {End}       extended keys
//   {PgUp} {PgDn} {Ins} {Del} {F1} ... {F12}
//   {Shift+F1} {Ctrl+Left} {Alt+F9} {Alt+X}       with a modifier; also
//   {Ctrl+A} ... {Ctrl+Z} {Shift+Tab}             {Ctrl+C}, which ends the run
//   {scan 59}  {scan 0x3B}                        a 0 byte and that scan code
//   {byte 27}                                     one byte as a plain key
//   {repeat 255 x}                                the text typed that often
//   {repeat 52 {Enter}}                           a named key typed that often
//   {wait 35}                                     35 frames of the machine pass
//   {snap menu}                                   a snapshot named "menu"
//   {snap intro vga2x text}                       with pictures of those kinds
//   {{                                            a literal "{"
//
// A key is handed over only when the program asks for one and the buffer is
// empty, so a snapshot shows the screen after every key before it has been
// dealt with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/script/pictures.h"

namespace zyr {

struct ScriptItem {
  enum class Kind { kKey, kWait, kSnapshot };
  Kind kind = Kind::kKey;
  std::string key;                    // kKey: the DOS key string
  int frames = 0;                     // kWait
  std::string name;                   // kSnapshot
  int line = 0;                       // where it stands in the script, for messages
  std::vector<PictureKind> pictures;  // kSnapshot: pictures written with it
};

struct ScriptError {
  int line = 0;
  std::string message;
};

// The bounds of a script, which is written by people: far past any run, and
// what keeps a mistyped count or a file without end from taking the memory
// or the processor. A file longer than kMaxScriptBytes is refused; the
// keys (typed text, named keys, repeats), waits and snapshots together may
// be at most kMaxScriptItems; the waits together at most
// kMaxScriptWaitFrames frames (48 minutes of the intro at 35 frames a
// second, run as fast as the machine can draw them).
inline constexpr size_t kMaxScriptBytes = size_t{1} << 20;
inline constexpr size_t kMaxScriptItems = 50'000;
inline constexpr uint64_t kMaxScriptWaitFrames = 100'000;

// Reads the script at `path` (a file, a FIFO or a pipe), at most
// kMaxScriptBytes of it. On failure returns nothing and sets `error` to a
// message without the program's name.
std::optional<std::string> ReadKeyScriptFile(const std::string& path, std::string& error);

// Parses a whole script in one pass. On a mistake, returns nothing and fills
// `error`.
std::optional<std::vector<ScriptItem>> ParseKeyScript(std::string_view text, ScriptError& error);

// The DOS key string of a key name as written in braces ("Enter",
// "Alt+F1"), or nothing when the name is unknown.
std::optional<std::string> NamedKey(std::string_view name);

// A snapshot name: letters, digits, "_", "-" and "." only, not starting
// with "."; it becomes a file name in the snapshot folder.
bool IsSnapshotName(std::string_view name);

}  // namespace zyr
