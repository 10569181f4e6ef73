// Any bytes from a caller's telnet line into the door's input path (the
// telnet protocol, the keys of BBS terminals, the key decoder): whatever
// comes, the keys are the same whether the bytes come at once or cut in
// two, and the window size and terminal type stay within their bounds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_host.h"
#include "hosts/door/telnet_codec.h"
#include "hosts/text/bbs_input.h"
#include "hosts/text/key_decoder.h"

namespace {

struct Keys {
  std::vector<zyr::TermInput> keys;
  std::vector<zyr::CursorReport> reports;
};

Keys Decode(std::string_view wire, size_t cut) {
  using namespace zyr;
  TelnetCodec codec;
  BbsInput bbs;
  KeyDecoder decoder;
  decoder.set_cp437_input(true);
  for (const std::string_view piece : {wire.substr(0, cut), wire.substr(cut)}) {
    std::string data;
    codec.Receive(piece, data);
    decoder.Feed(bbs.Feed(data, 0), 0);
    fuzzing::Check(codec.terminal_type().size() <= 64);
    fuzzing::Check(codec.rows() >= 0 && codec.rows() <= 65535);
    fuzzing::Check(codec.TakeWire().size() <= 64 + 8 * piece.size());
  }
  decoder.Feed(bbs.Timeout(1000), 1000);
  decoder.Timeout(2000);
  Keys k;
  k.keys = decoder.Take();
  k.reports = bbs.TakeReports();
  return k;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view wire(reinterpret_cast<const char*>(data), size);
  const Keys whole = Decode(wire, wire.size());
  const Keys halves = Decode(wire, wire.size() / 2);
  // libtelnet gives up on a broken stream at the same byte either way,
  // so the keys before it agree.
  zyr::fuzzing::Check(whole.keys == halves.keys);
  zyr::fuzzing::Check(whole.reports == halves.reports);
  return 0;
}
