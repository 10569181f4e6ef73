#include "hosts/script/key_script.h"

#include <gtest/gtest.h>

#include "hosts/script/script_host.h"
#include "machine/failure.h"
#include "machine/keyboard.h"
#include "machine/machine.h"

namespace zyr {
namespace {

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
  EXPECT_EQ(Keys("{{x}"), (K{"{", "x", "}"}));
  EXPECT_EQ(Keys("\xC3\xA9"), (K{"\x82"})) << "UTF-8 typed as code page 437";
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
  while (m.PollKey().empty()) {
    m.EndFrame();
    ++frames;
  }
  EXPECT_EQ(frames, 4);  // the wait begins at the first frame's end
  EXPECT_EQ(host.snapshots().size(), 1u);
}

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
