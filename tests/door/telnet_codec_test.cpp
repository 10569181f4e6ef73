#include "hosts/door/telnet_codec.h"

#include <gtest/gtest.h>

#include <string>

#include "hosts/text/bbs_input.h"
#include "hosts/text/key_decoder.h"

namespace zyr {
namespace {

constexpr char kIac = '\xff';

// What a caller's client might send in one go: its answers to our
// negotiation, its terminal type and window size, keys with both telnet
// line ends, a doubled FFh, an ANSI-BBS End key and a cursor report.
std::string CallerBytes() {
  std::string s;
  s += std::string{kIac, '\xfb', '\x18'};                              // WILL TTYPE
  s += std::string{kIac, '\xfb', '\x1f'};                              // WILL NAWS
  s += std::string{kIac, '\xfa', '\x1f', 0, 80, 0, 25, kIac, '\xf0'};  // NAWS 80x25
  s += std::string{kIac, '\xfa', '\x18', 0} + "ANSI" + std::string{kIac, '\xf0'};
  s += "ab\r\n";
  s += std::string{'c', '\r', '\0'};
  s += std::string{kIac, kIac};  // the byte FFh itself
  s += "\x1b[K";
  s += "\x1b[12;40R";
  s += "z\n";
  return s;
}

struct Decoded {
  std::string data;
  std::vector<TermInput> keys;
  std::vector<CursorReport> reports;
  int rows = 0, columns = 0;
  std::string type;
};

Decoded DecodeInPieces(const std::string& wire, const std::vector<size_t>& cuts) {
  TelnetCodec codec;
  BbsInput bbs;
  KeyDecoder decoder;
  decoder.set_cp437_input(true);
  Decoded d;
  size_t at = 0;
  int64_t now = 0;
  auto feed = [&](std::string_view piece) {
    std::string data;
    codec.Receive(piece, data);
    d.data += data;
    decoder.Feed(bbs.Feed(data, now), now);
  };
  for (const size_t cut : cuts) {
    feed(std::string_view(wire).substr(at, cut - at));
    at = cut;
  }
  feed(std::string_view(wire).substr(at));
  now += 1000;
  decoder.Feed(bbs.Timeout(now), now);
  decoder.Timeout(now);
  d.keys = decoder.Take();
  d.reports = bbs.TakeReports();
  d.rows = codec.rows();
  d.columns = codec.columns();
  d.type = codec.terminal_type();
  return d;
}

TEST(TelnetCodec, TheSameKeysForTheSameBytesCutAnywhere) {
  const std::string wire = CallerBytes();
  const Decoded whole = DecodeInPieces(wire, {});
  EXPECT_EQ(whole.data, std::string("ab\rc\r\xff\x1b[K\x1b[12;40Rz\r"));
  EXPECT_EQ(whole.rows, 25);
  EXPECT_EQ(whole.columns, 80);
  EXPECT_EQ(whole.type, "ANSI");
  EXPECT_EQ(whole.reports, (std::vector<CursorReport>{{12, 40}}));
  std::vector<std::string> keys;
  for (const TermInput& k : whole.keys) keys.push_back(k.text);
  // a b Enter c Enter, FFh as a character, End (0 4Fh), z Enter
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "\r", "c", "\r", "\xff",
                                            std::string("\0O", 2), "z", "\r"}));
  for (size_t cut = 1; cut < wire.size(); ++cut) {
    const Decoded two = DecodeInPieces(wire, {cut});
    EXPECT_EQ(two.data, whole.data) << "cut at " << cut;
    EXPECT_EQ(two.keys, whole.keys) << "cut at " << cut;
    EXPECT_EQ(two.reports, whole.reports) << "cut at " << cut;
    EXPECT_EQ(two.rows, 25) << "cut at " << cut;
    EXPECT_EQ(two.type, "ANSI") << "cut at " << cut;
  }
  std::vector<size_t> every;
  for (size_t cut = 1; cut < wire.size(); ++cut) every.push_back(cut);
  const Decoded bytewise = DecodeInPieces(wire, every);
  EXPECT_EQ(bytewise.keys, whole.keys);
}

TEST(TelnetCodec, OffersAndAsksForTheOptionsAndAsksTheTypeOnce) {
  TelnetCodec codec;
  codec.Start();
  const std::string opening = codec.TakeWire();
  for (const std::string& want : {std::string{kIac, '\xfb', '\x01'},     // WILL ECHO
                                  std::string{kIac, '\xfb', '\x03'},     // WILL SGA
                                  std::string{kIac, '\xfb', '\x00'},     // WILL BINARY
                                  std::string{kIac, '\xfd', '\x00'},     // DO BINARY
                                  std::string{kIac, '\xfd', '\x1f'},     // DO NAWS
                                  std::string{kIac, '\xfd', '\x18'}}) {  // DO TTYPE
    EXPECT_NE(opening.find(want), std::string::npos);
  }
  std::string data;
  codec.Receive(std::string{kIac, '\xfb', '\x18'}, data);
  EXPECT_NE(codec.TakeWire().find(std::string{kIac, '\xfa', '\x18', '\x01', kIac, '\xf0'}),
            std::string::npos);
  codec.Receive(std::string{kIac, '\xfb', '\x18'}, data);
  EXPECT_EQ(codec.TakeWire().find('\xfa'), std::string::npos);
  EXPECT_TRUE(data.empty());
}

TEST(TelnetCodec, DoublesFfOnOutputAndTakesAWindowSizeAtAnyTime) {
  TelnetCodec codec;
  codec.Send("\xdb\xff\xdb");
  EXPECT_EQ(codec.TakeWire(), "\xdb\xff\xff\xdb");
  std::string data;
  codec.Receive("x", data);
  EXPECT_FALSE(codec.TakeResized());
  codec.Receive(std::string{kIac, '\xfa', '\x1f', 0, '\x84', 0, 50, kIac, '\xf0'} + "y", data);
  EXPECT_TRUE(codec.TakeResized());
  EXPECT_FALSE(codec.TakeResized());
  EXPECT_EQ(codec.columns(), 132);
  EXPECT_EQ(codec.rows(), 50);
  EXPECT_EQ(data, "xy");
}

// Only a subnegotiation past the library's buffer is dropped up to its end;
// the library's other warnings (a stray byte inside one) drop nothing after
// it. The second case came from the fuzz target, where the old check read a
// warning's error code, which the library leaves unset.
TEST(TelnetCodec, AnOversizedSubnegotiationIsDroppedWholeAndOtherWarningsDropNothing) {
  const struct {
    std::string wire;
    std::string data;
  } cases[] = {
      {std::string{kIac, '\xfa', '\x18'} + std::string(20000, 'a') + std::string{kIac, '\xf0'} +
           "k",
       "k"},
      // The library leaves the negotiation at the stray byte and hands the
      // doubled FFh after it over as the byte itself.
      {std::string{kIac, '\xfa', kIac, '\x09', kIac, '\x7f', kIac, kIac, kIac, '\xf0'} + "k",
       std::string{kIac} + "k"},
  };
  for (const auto& c : cases) {
    TelnetCodec codec;
    std::string data;
    codec.Receive(c.wire, data);
    EXPECT_EQ(data, c.data) << c.wire.size() << " bytes";
    EXPECT_FALSE(codec.failed());
  }
}

}  // namespace
}  // namespace zyr
