/*
 * Runs key scripts through ParseKeyScript and then through a ScriptHost driving a real Machine.
 * The parser tests compare the keys a script yields, or the line and message of its refusal, and
 * probe the limits on size, key count and waiting. The host tests hand the parsed items to a
 * ScriptHost, build a Machine on it, and pull keys with WaitKey or PollKey. Snapshots and waits
 * are worked off during those pulls, and a run that cannot go on ends with a RunEnded exception
 * carrying an exit status.
 */
#include "hosts/script/key_script.h"

#include <gtest/gtest.h>

#include "hosts/script/script_host.h"
#include "machine/failure.h"
#include "machine/keyboard.h"
#include "machine/machine.h"

namespace zyr {
namespace {

// Waits and snapshots are dropped, so a comparison sees typed keys alone. A refused script is
// reported with its line and message, and the early return keeps the empty optional from being
// dereferenced.
std::vector<std::string> Keys(const std::string& script) {
  ScriptError error;
  const auto items = ParseKeyScript(script, error);
  EXPECT_TRUE(items) << error.line << ": " << error.message;
  std::vector<std::string> keys;
  if (!items) return keys;
  for (const ScriptItem& item : *items) {
    if (item.kind == ScriptItem::Kind::kKey) keys.push_back(item.key);
  }
  return keys;
}

TEST(KeyScript, TextAndNamedKeys) {
  using K = std::vector<std::string>;
  EXPECT_EQ(Keys("ab c"), (K{"a", "b", " ", "c"}));
  EXPECT_EQ(Keys("a\nb\r\n"), (K{"a", "b"})) << "line breaks are not typed";
  EXPECT_EQ(Keys("# comment\nx"), (K{"x"}));
  // A doubled opening brace types one brace; a closing brace outside a command stands for itself.
  EXPECT_EQ(Keys("{{x}"), (K{"{", "x", "}"}));
  EXPECT_EQ(Keys("\xC3\xA9"), (K{"\x82"})) << "UTF-8 typed as code page 437";
  // Extended keys are compared by scan code, so {Up} and {scan 0x48} must agree: 0x48 is 72. The
  // key of byte 0 needs the counted string constructor, because a literal would end at its first
  // NUL and compare as an empty key.
  const std::pair<const char*, std::string> named[] = {
      {"{Enter}", "\r"},
      {"{esc}", "\x1b"},
      {"{Backspace}", "\b"},
      {"{Tab}", "\t"},
      {"{Shift+Tab}", ExtendedKey(15)},
      {"{Up}", ExtendedKey(72)},
      {"{Down}", ExtendedKey(80)},
      {"{PgDn}", ExtendedKey(81)},
      {"{Del}", ExtendedKey(83)},
      {"{F1}", ExtendedKey(59)},
      {"{F10}", ExtendedKey(68)},
      {"{F11}", ExtendedKey(133)},
      {"{F12}", ExtendedKey(134)},
      {"{Shift+F1}", ExtendedKey(84)},
      {"{Ctrl+F4}", ExtendedKey(97)},
      {"{Alt+F1}", ExtendedKey(104)},
      {"{Alt+F9}", ExtendedKey(112)},
      {"{Alt+F12}", ExtendedKey(140)},
      {"{Ctrl+Left}", ExtendedKey(115)},
      {"{Ctrl+Right}", ExtendedKey(116)},
      {"{Alt+X}", ExtendedKey(45)},
      {"{Alt+q}", ExtendedKey(16)},
      {"{Alt+1}", ExtendedKey(120)},
      {"{Ctrl+A}", "\x01"},
      {"{Ctrl+C}", "\x03"},
      {"{Ctrl+PrtSc}", ExtendedKey(114)},
      {"{scan 59}", ExtendedKey(59)},
      {"{scan 0x48}", ExtendedKey(72)},
      {"{byte 0}", std::string(1, '\0')},
      {"{byte 255}", "\xFF"},
  };
  for (const auto& [script, key] : named) EXPECT_EQ(Keys(script), (K{key})) << script;
  EXPECT_EQ(Keys("{repeat 3 ab}"), (K{"a", "b", "a", "b", "a", "b"}));
}

TEST(KeyScript, MistakesNameTheirLine) {
  // An unclosed brace is reported on the line where it stands, hence 2 for the second script. The
  // long repeat is refused for its product: 20000 times 16 characters would be 320,000 keys.
  const std::pair<const char*, int> bad[] = {
      {"{Nope}", 1},       {"a\n{Enter", 2},       {"{wait x}", 1},
      {"{scan 256}", 1},   {"\n\n{snap ../x}", 3}, {"{snap}", 1},
      {"{repeat x y}", 1}, {"{Alt+Enter}", 1},     {"{repeat 20000 0123456789abcdef}", 1},
      {"\xE2\x82\xAC", 1},  // the euro sign is not in code page 437
  };
  for (const auto& [script, line] : bad) {
    ScriptError error;
    EXPECT_FALSE(ParseKeyScript(script, error)) << script;
    EXPECT_EQ(error.line, line) << script;
    EXPECT_FALSE(error.message.empty());
  }
}

// {repeat N {Key}} types a named key N times; anything else in its braces
// is refused, never typed as text.
TEST(KeyScript, RepeatsANamedKeyOrRefusesIt) {
  using K = std::vector<std::string>;
  // A count of zero is valid and types nothing, which differs from a refusal because Keys also
  // expects the parse to succeed. The two UTF-8 bytes of one letter are repeated as a single key.
  const std::pair<const char*, K> typed[] = {
      {"{repeat 3 {Enter}}", K{"\r", "\r", "\r"}},
      {"{repeat 2 {alt+x}}x", K{ExtendedKey(45), ExtendedKey(45), "x"}},
      {"{repeat 0 {Down}}", K{}},
      {"{repeat 2 \xC3\xA9}", K{"\x82", "\x82"}},
  };
  for (const auto& [script, keys] : typed) EXPECT_EQ(Keys(script), keys) << script;
  // The second member is only a part of the expected message, enough to tell which rule refused
  // the script.
  const std::pair<const char*, const char*> refused[] = {
      {"{repeat 3 {Bogus}}", "{Bogus} is none"},   {"{repeat 3 {wait 5}}", "{wait 5} is none"},
      {"{repeat 3 {snap x}}", "{snap x} is none"}, {"{repeat 3 {Enter}", "needs \"}}\""},
      {"{repeat 3 {Enter}x}", "needs \"}}\""},     {"{repeat 3 a{Enter}}", "cannot hold \"{\""},
      {"{repeat 3 }", "needs a count and a text"},
  };
  for (const auto& [script, message] : refused) {
    ScriptError error;
    EXPECT_FALSE(ParseKeyScript(script, error)) << script;
    EXPECT_NE(error.message.find(message), std::string::npos) << script << ": " << error.message;
  }
}

// A script from an unfriendly hand: its size, its keys of every kind and
// its waits are bounded, and a long line is read in one pass.
TEST(KeyScript, HostileScriptsAreBounded) {
  std::string error_text;
  // The device never runs out of bytes, so this call returns only if reading stops at the limit.
  EXPECT_FALSE(ReadKeyScriptFile("/dev/zero", error_text));
  EXPECT_EQ(error_text, "key script /dev/zero is larger than 1 MiB");
  struct Case {
    std::string script;
    const char* message;  // empty: accepted
  };
  // The cases keep pointers into this string, so it has to outlive them.
  const std::string many = "more than 50,000 keys, waits and snapshots";
  // Cases sit on both sides of each limit: 25000 times two keys is exactly 50,000 and passes,
  // 25001 times two is 50,002 and fails. Waits are summed over the script, so 60000 and 40001 fail
  // together at 100,001. The fourteen-digit numbers do not fit in 32 bits and must still be
  // refused as too large.
  const Case cases[] = {
      {std::string(kMaxScriptItems, 'a'), ""},
      {std::string(kMaxScriptItems + 1, 'a'), many.c_str()},
      {"x\n" + std::string(kMaxScriptItems, 'a') + "{Enter}", many.c_str()},
      {"{repeat 50000 {Enter}}{Up}", many.c_str()},
      {"{repeat 25000 ab}", ""},
      {"{repeat 25001 ab}", many.c_str()},
      {"{repeat 99999999999999 ab}", many.c_str()},
      {"{wait 100000}", ""},
      {"{wait 60000}{wait 40001}", "waits come to more than 100,000 frames"},
      {"{wait 99999999999999}", "waits come to more than 100,000 frames"},
      // Braces that type nothing, 80,000 of them on one line.
      {[] {
         std::string line;
         for (int k = 0; k < 80'000; ++k) line += "{repeat 0 a}";
         return line + "z";
       }(),
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script.substr(0, 40));
    ScriptError error;
    const auto items = ParseKeyScript(c.script, error);
    // An empty message means the script must parse. The search on the next line then succeeds at
    // once, since an empty string is found in any text.
    EXPECT_EQ(!items, *c.message != '\0');
    EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
    if (items) {
      EXPECT_LE(items->size(), kMaxScriptItems);
    }
  }
}

// A snapshot is taken when a wait reaches it, not when the script is loaded. The first therefore
// shows the x printed before the first wait, and the second shows xyz, taken by the third wait
// before it finds no key left.
TEST(ScriptHost, HandsOverOneKeyPerWaitAndSnapshotsInBetween) {
  ScriptError error;
  auto items = ParseKeyScript("{snap first}ab{snap second}", error);
  ASSERT_TRUE(items);
  ScriptHost host(*items, std::nullopt);
  Machine m(host);
  m.screen().PrintText("x");
  EXPECT_EQ(m.WaitKey(), "a");
  m.screen().PrintText("y");
  EXPECT_EQ(m.WaitKey(), "b");
  m.screen().PrintText("z");
  try {
    m.WaitKey();
    ADD_FAILURE() << "the script ran out";
  } catch (const RunEnded& end) {
    EXPECT_EQ(end.status(), kExitScriptRanOut);
    EXPECT_NE(end.message().find("ran out"), std::string::npos);
  }
  ASSERT_EQ(host.snapshots().size(), 2u);
  EXPECT_NE(host.snapshots()[0].second.find("|x "), std::string::npos);
  EXPECT_NE(host.snapshots()[1].second.find("|xyz "), std::string::npos);
}

TEST(ScriptHost, WaitsCountFramesOfTheMachine) {
  ScriptError error;
  auto items = ParseKeyScript("{wait 3}{snap now}k", error);
  ASSERT_TRUE(items);
  ScriptHost host(*items, std::nullopt);
  Machine m(host);
  int frames = 0;
  // PollKey does not block: it gives an empty string while the script is waiting, and only
  // EndFrame moves the wait on.
  while (m.PollKey().empty()) {
    m.EndFrame();
    ++frames;
  }
  EXPECT_EQ(frames, 4);  // the wait begins at the first frame's end
  // Five polls pass over the script, yet the snapshot between the wait and the key is taken once.
  EXPECT_EQ(host.snapshots().size(), 1u);
}

// The parser treats Ctrl+C as an ordinary key of byte 3; it is on delivery that the run ends
// instead of WaitKey returning it.
TEST(ScriptHost, CtrlCEndsTheRun) {
  ScriptError error;
  auto items = ParseKeyScript("{Ctrl+C}", error);
  ScriptHost host(*items, std::nullopt);
  Machine m(host);
  try {
    m.WaitKey();
    ADD_FAILURE();
  } catch (const RunEnded& end) {
    EXPECT_EQ(end.status(), kExitInterrupted);
  }
}

}  // namespace
}  // namespace zyr
