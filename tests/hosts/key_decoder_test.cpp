#include "hosts/text/key_decoder.h"

#include <gtest/gtest.h>

#include <random>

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
      // A wheel notch scrolls three rows; Ctrl or Shift with it changes
      // nothing. Clicks, releases, drags and horizontal wheels are no key.
      {"wheel up and down",
       "\x1b[<64;10;5M\x1b[<81;1;1M",
       {X(72), X(72), X(72), X(80), X(80), X(80)}},
      {"other mouse reports are no key",
       "\x1b[<0;3;4M\x1b[<0;3;4m\x1b[<2;1;1M\x1b[<32;5;5M\x1b[<66;1;1M\x1b[<67;1;1M"
       "\x1b[<64;1;1mq",
       {"q"}},
      {"pasted text is typed",
       "\x1b[200~a\xc3\xa9\r\nb\nc\x03\x1b[201~",
       {"a", "\x82", "\r", "b", "\r", "c"}},
      {"a broken sequence is dropped", "\x1b[1;\x01q", {"\x01", "q"}},
      {"SS3 with parameters", "\x1bO5P\x1bO1;5P\x1bO1;2Gx", {X(94), X(94), "x"}},
      // Malformed UTF-8 is no character, and the byte that broke it counts
      // on its own.
      {"overlong forms are rejected", "\xe0\x80\xaf\xc0\xaf\xf0\x80\x80\xafx", {"x"}},
      {"surrogates and code points past U+10FFFF", "\xed\xa0\x80\xf4\x90\x80\x80y", {"y"}},
      {"a character cut short", "\xe2\x96z\xe2\x96\x88", {"z", "\xdb"}},
      {"malformed UTF-8 in a paste",
       "\x1b[200~\xe0\x80\xaf"
       "a\xed\xa0\x80\x1b[201~",
       {"a"}},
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
  // A sequence begun is given longer, and one that never completes is
  // dropped whole: none of its bytes is typed.
  d.Feed("\x1b[1;", 0);
  d.Timeout(25);
  EXPECT_TRUE(d.Take().empty());
  EXPECT_EQ(d.deadline_ms(), KeyDecoder::kReplyWaitMs);
  d.Timeout(KeyDecoder::kReplyWaitMs);
  d.Feed("z", 600);
  EXPECT_EQ(KeysOf(d.Take()), Keys{"z"});
  d.Feed("\x1b\x1b", 0);
  d.Timeout(25);
  EXPECT_EQ(KeysOf(d.Take()), (Keys{"\x1b", "\x1b"}));
}

// A BBS terminal has no Meta prefix: Esc and what follows it at once are
// Esc and that key, unless they begin a sequence such a terminal sends.
TEST(KeyDecoder, WithoutAMetaPrefixEscAndAKeyAreTwoKeys) {
  const Case cases[] = {
      {"Esc and a letter", "\x1bx", {"\x1b", "x"}},
      {"Esc in the middle of a word",
       "wrong\x1bright",
       {"w", "r", "o", "n", "g", "\x1b", "r", "i", "g", "h", "t"}},
      {"Esc twice", "\x1b\x1b", {"\x1b", "\x1b"}},
      {"Esc and Enter", "\x1b\r", {"\x1b", "\r"}},
      {"a cursor key", "\x1b[A", {X(72)}},
      {"F1 as SS3", "\x1bOP", {X(59)}},
  };
  for (const Case& c : cases) {
    KeyDecoder d;
    d.set_meta_prefix(false);
    d.Feed(c.bytes, 0);
    d.Timeout(1000);
    EXPECT_EQ(KeysOf(d.Take()), c.keys) << c.what;
  }
  // With the prefix (xterm), Esc and a letter together are Alt with it.
  EXPECT_EQ(Decode("\x1bx").size(), 1u);
}

TEST(KeyDecoder, ACharacterSplitAcrossSlowReadsIsKept) {
  KeyDecoder d;
  d.Feed("\xe2\x96", 0);
  EXPECT_EQ(d.deadline_ms(), KeyDecoder::kReplyWaitMs);
  d.Timeout(100);
  d.Feed("\x88", 300);
  EXPECT_EQ(KeysOf(d.Take()), Keys{"\xdb"});
  // Its rest never comes: nothing is typed.
  d.Feed("\xc3", 1000);
  d.Timeout(1000 + KeyDecoder::kReplyWaitMs);
  d.Feed("a", 2000);
  EXPECT_EQ(KeysOf(d.Take()), Keys{"a"});
}

// Sequences far longer than any terminal sends: read to their end and
// dropped, the keys after them typed, nothing of them typed.
TEST(KeyDecoder, OverlongSequencesAreSkippedToTheirEnd) {
  const std::string many(1 << 18, ';');
  const std::string text(1 << 18, 'q');
  struct Long {
    const char* what;
    std::string bytes;
  };
  const Long cases[] = {
      {"CSI", "\x1b[" + many + "m"},
      {"CSI broken by a control byte", "\x1b[" + many + "\r"},
      {"SS3", "\x1bO" + many + "P"},
      {"Alt with CSI", "\x1b\x1b[" + many + "A"},
      {"OSC ended by BEL", "\x1b]" + text + "\x07"},
      {"DCS ended by ST", "\x1bP" + text + "\x1b\\"},
      {"APC with Esc inside", "\x1b_" + text + "\x1b\x1bx" + text + "\x1b\\"},
  };
  for (const Long& c : cases) {
    const bool enter = c.bytes.back() == '\r';
    for (const size_t piece : {size_t{3}, size_t{4096}, size_t{1} << 22}) {
      KeyDecoder d;
      for (size_t at = 0; at < c.bytes.size(); at += piece) {
        d.Feed(std::string_view(c.bytes).substr(at, piece), 0);
      }
      d.Feed("ok", 0);
      Keys want{"o", "k"};
      if (enter) want.insert(want.begin(), "\r");
      EXPECT_EQ(KeysOf(d.Take()), want) << c.what << " in pieces of " << piece;
    }
  }
  // One that never ends: once the line is quiet, what follows counts.
  KeyDecoder d;
  d.Feed("\x1b]" + text, 0);
  d.Feed(text, 10);
  d.Timeout(10 + KeyDecoder::kReplyWaitMs - 1);
  d.Feed("no", 10 + KeyDecoder::kReplyWaitMs - 1);
  d.Timeout(10'000);
  d.Feed("yes", 10'000);
  EXPECT_EQ(KeysOf(d.Take()), (Keys{"y", "e", "s"}));
}

// Streams of typed letters, pastes and sequences of every kind that are no
// key (of any length, up to many times the longest kept), cut into reads at
// random points that come close together: the keys are exactly the letters
// and the pasted text, so no byte of a sequence ever became a key.
TEST(KeyDecoder, NoByteOfASequenceBecomesAKey) {
  std::mt19937 random(1996);
  auto below = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  auto pick = [&](std::string_view from) { return from[below(from.size())]; };
  // Mostly short, sometimes past the bound.
  auto length = [&] { return below(4) == 0 ? below(3 * KeyDecoder::kMaxSequence) : below(40); };
  auto any_byte_but = [&](std::string_view excluded) {
    for (;;) {
      const char c = static_cast<char>(below(256));
      if (excluded.find(c) == std::string_view::npos) return c;
    }
  };
  const std::string parameters = "0123456789:;<=>? !\"#%&'()*+,-./";
  for (int round = 0; round < 150; ++round) {
    std::string stream;
    Keys want;
    for (int item = 0; item < 12; ++item) {
      const size_t n = length();
      switch (below(7)) {
        case 0: {  // typed letters
          for (size_t k = 0; k <= n % 5; ++k) {
            const char c = pick("abcxyzQW");
            stream += c;
            want.push_back(std::string(1, c));
          }
          break;
        }
        case 1:  // CSI that is no key: parameters, then a final byte
          stream += "\x1b[";
          for (size_t k = 0; k < n; ++k) stream += pick(parameters);
          stream += pick("mhlqrJKgsx");
          break;
        case 2:  // SS3 that is no key
          stream += "\x1bO";
          for (size_t k = 0; k < n; ++k) stream += pick(parameters);
          stream += pick("GIJKLNTUVWYZefghiz");
          break;
        case 3:
        case 4:
        case 5: {  // OSC, DCS, APC: any bytes up to the terminator
          stream += "\x1b";
          stream += pick("]P_");
          for (size_t k = 0; k < n; ++k) stream += any_byte_but(std::string_view("\x07\x1b", 2));
          stream += below(2) ? "\x07" : "\x1b\\";
          break;
        }
        case 6: {  // a paste: its text is typed, its brackets are not
          stream += "\x1b[200~";
          for (size_t k = 0; k < n; ++k) {
            const char c = pick("ab \r;[~0");
            stream += c;
            want.push_back(std::string(1, c));
          }
          stream += "\x1b[201~";
          break;
        }
      }
    }
    KeyDecoder d;
    int64_t now = 0;
    for (size_t at = 0; at < stream.size();) {
      const size_t piece = 1 + below(below(2) ? 8 : 5000);
      d.Feed(std::string_view(stream).substr(at, piece), now);
      at += piece;
      now += static_cast<int64_t>(below(KeyDecoder::kEscapeWaitMs));
      d.Timeout(now);
    }
    d.Timeout(now + 10'000);
    ASSERT_EQ(KeysOf(d.Take()), want) << "round " << round;
  }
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
