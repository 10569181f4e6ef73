#include "hosts/text/key_decoder.h"

#include <gtest/gtest.h>

#include "machine/keyboard.h"

namespace zyr {
namespace {

using Keys = std::vector<std::string>;

std::string X(int scan_code) { return ExtendedKey(scan_code); }

Keys KeysOf(const std::vector<TermInput>& inputs) {
  Keys keys;
  for (const TermInput& in : inputs) {
    if (in.kind == TermInput::Kind::kKey) keys.push_back(in.text);
  }
  return keys;
}

Keys Decode(std::string_view bytes) {
  KeyDecoder d;
  d.Feed(bytes, 0);
  return KeysOf(d.Take());
}

struct Case {
  const char* what;
  std::string bytes;
  Keys keys;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"plain text", "aZ1 ~", {"a", "Z", "1", " ", "~"}},
      {"Enter is 13", "\r", {"\r"}},
      {"Ctrl+J is the PC's Ctrl+Enter", "\n", {"\n"}},
      {"DEL and ^H are Backspace", "\x7f\x08", {"\x08", "\x08"}},
      {"Tab", "\t", {"\t"}},
      {"Ctrl+letters", "\x01\x1a", {"\x01", "\x1a"}},
      {"Ctrl+C arrives as a key", "\x03", {"\x03"}},
      {"Ctrl+Space", std::string(1, '\0'), {X(3)}},
      {"UTF-8 to code page 437", "\xc3\xa9\xe2\x96\x88", {"\x82", "\xdb"}},
      {"a character CP437 lacks is ignored",
       "\xe2\x82\xac"
       "a",
       {"a"}},
      {"xterm arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {X(72), X(80), X(77), X(75)}},
      {"application-mode arrows", "\x1bOA\x1bOD", {X(72), X(75)}},
      {"Home and End", "\x1b[H\x1b[F\x1bOH\x1bOF", {X(71), X(79), X(71), X(79)}},
      {"VT220 editing keys",
       "\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~",
       {X(71), X(82), X(83), X(79), X(73), X(81)}},
      {"rxvt Home and End", "\x1b[7~\x1b[8~", {X(71), X(79)}},
      {"xterm F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {X(59), X(60), X(61), X(62)}},
      {"F5-F12",
       "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
       {X(63), X(64), X(65), X(66), X(67), X(68), X(133), X(134)}},
      {"VT220 F1-F4", "\x1b[11~\x1b[14~", {X(59), X(62)}},
      {"Linux console F1-F5", "\x1b[[A\x1b[[E", {X(59), X(63)}},
      {"Shift/Ctrl/Alt with F1", "\x1b[1;2P\x1b[1;5P\x1b[1;3P", {X(84), X(94), X(104)}},
      {"Shift+F3 is not a position report", "\x1b[1;2R", {X(86)}},
      {"modified F5 and F12", "\x1b[15;2~\x1b[15;5~\x1b[24;3~", {X(88), X(98), X(140)}},
      {"Ctrl and Alt with arrows", "\x1b[1;5D\x1b[1;5C\x1b[1;3A", {X(115), X(116), X(152)}},
      {"Shift with an arrow is the arrow", "\x1b[1;2B", {X(80)}},
      {"Alt wins over Ctrl", "\x1b[1;7D", {X(155)}},
      {"Ctrl+Home, Ctrl+PgUp, Ctrl+Del", "\x1b[1;5H\x1b[5;5~\x1b[3;5~", {X(119), X(132), X(147)}},
      {"Shift+Tab", "\x1b[Z", {X(15)}},
      {"Alt+letter and Alt+digit",
       "\x1bx\x1bQ\x1b"
       "1",
       {X(45), X(16), X(120)}},
      {"Alt+Backspace", "\x1b\x7f", {X(14)}},
      {"rxvt Shift and Ctrl arrows", "\x1b[a\x1bOd\x1bOc", {X(72), X(115), X(116)}},
      {"rxvt Shift+F3 and Shift+F10", "\x1b[25~\x1b[34~", {X(86), X(93)}},
      {"rxvt Ctrl and Shift editing keys", "\x1b[5^\x1b[3$\x1b[7^", {X(132), X(83), X(119)}},
      {"rxvt Alt+Up", "\x1b\x1b[A", {X(152)}},
      {"kitty CSI u",
       "\x1b[97;5u\x1b[97;3u\x1b[13u\x1b[27u\x1b[127u",
       {"\x01", X(30), "\r", "\x1b", "\x08"}},
      {"kitty Shift+letter", "\x1b[97;2u", {"A"}},
      {"modifyOtherKeys", "\x1b[27;5;97~\x1b[27;2;9~", {"\x01", X(15)}},
      {"keypad in application mode", "\x1bOM\x1bOp\x1bOk", {"\r", "0", "+"}},
      {"answers are not keys",
       "\x1b[?62;4;22c\x1b_Gi=31;OK\x1b\\\x1bP1$r48:2:1:2:3m\x1b\\\x1b[6;16;8t\x1b]11;rgb:0/0/"
       "0\x07x",
       {"x"}},
      {"focus and mouse reports are dropped", "\x1b[I\x1b[O\x1b[<0;3;4Mz", {"z"}},
      {"pasted text is typed",
       "\x1b[200~a\xc3\xa9\r\nb\nc\x03\x1b[201~",
       {"a", "\x82", "\r", "b", "\r", "c"}},
      {"a broken sequence is dropped", "\x1b[1;\x01q", {"\x01", "q"}},
  };
  return cases;
}

TEST(KeyDecoder, SequencesToDosKeys) {
  for (const Case& c : Cases()) EXPECT_EQ(Decode(c.bytes), c.keys) << c.what;
}

TEST(KeyDecoder, EverySplitPointGivesTheSameKeys) {
  for (const Case& c : Cases()) {
    for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
      KeyDecoder d;
      d.Feed(std::string_view(c.bytes).substr(0, cut), 0);
      d.Timeout(10);  // within the wait: nothing is decided yet
      d.Feed(std::string_view(c.bytes).substr(cut), 10);
      EXPECT_EQ(KeysOf(d.Take()), c.keys) << c.what << ", cut at " << cut;
    }
  }
}

TEST(KeyDecoder, LoneEscAfterTheWait) {
  KeyDecoder d;
  d.Feed("\x1b", 100);
  EXPECT_EQ(d.deadline_ms(), 125);
  d.Timeout(124);
  EXPECT_TRUE(d.Take().empty());
  d.Timeout(125);
  EXPECT_EQ(KeysOf(d.Take()), Keys{"\x1b"});
  EXPECT_EQ(d.deadline_ms(), -1);

  // Esc and a letter typed apart are two keys; together they are Alt.
  d.Feed("\x1b", 0);
  d.Timeout(30);
  d.Feed("x", 30);
  EXPECT_EQ(KeysOf(d.Take()), (Keys{"\x1b", "x"}));
  // An unfinished sequence that never completes starts with Esc.
  d.Feed("\x1b[1;", 0);
  d.Timeout(25);
  EXPECT_EQ(KeysOf(d.Take()), (Keys{"\x1b", "[", "1", ";"}));
  d.Feed("\x1b\x1b", 0);
  d.Timeout(25);
  EXPECT_EQ(KeysOf(d.Take()), (Keys{"\x1b", "\x1b"}));
}

TEST(KeyDecoder, RepliesAreSetAside) {
  KeyDecoder d;
  d.set_expecting_replies(true);
  d.Feed("\x1b_Gi=31;", 0);
  d.Timeout(100);  // an answer split across reads is given longer
  EXPECT_TRUE(d.Take().empty());
  d.Feed("OK\x1b\\\x1b[?64;4c", 120);
  const auto in = d.Take();
  ASSERT_EQ(in.size(), 2u);
  EXPECT_EQ(in[0], (TermInput{TermInput::Kind::kReply, "\x1b_Gi=31;OK\x1b\\"}));
  EXPECT_EQ(in[1], (TermInput{TermInput::Kind::kReply, "\x1b[?64;4c"}));
}

TEST(KeyDecoder, ModeReportSplitAfterItsDollarIsStillAReply) {
  // Found by fuzzing: "$" at the end of a read was taken for rxvt's Shift
  // ending before the "y" of a mode report could arrive.
  KeyDecoder d;
  d.Feed("\x1b[$", 0);
  d.Feed("y", 0);
  const auto in = d.Take();
  ASSERT_EQ(in.size(), 1u);
  EXPECT_EQ(in[0], (TermInput{TermInput::Kind::kReply, "\x1b[$y"}));
}

TEST(KeyDecoder, PasteSpansReads) {
  KeyDecoder d;
  d.Feed("\x1b[200~ab", 0);
  EXPECT_TRUE(d.in_paste());
  d.Timeout(1000);  // a paste is no unfinished key
  d.Feed("\x1b[20", 1000);
  d.Feed("1~\x1b", 1001);
  EXPECT_FALSE(d.in_paste());
  d.Timeout(1026);
  EXPECT_EQ(KeysOf(d.Take()), (Keys{"a", "b", "\x1b"}));
}

}  // namespace
}  // namespace zyr
