// Any byte stream from a terminal into the key decoder, split anywhere: the
// keys are well-formed DOS key strings, and where the stream is cut into
// reads makes no difference. The same bytes as the body of each kind of
// sequence that is no key (CSI, SS3, OSC, DCS, APC; as long as they are,
// or repeated past the longest sequence kept) give no key at all, and as
// a paste's text give exactly that text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_host.h"
#include "hosts/text/key_decoder.h"

namespace {

std::vector<zyr::TermInput> Decode(std::string_view bytes, const std::vector<size_t>& cuts,
                                   bool expecting_replies) {
  zyr::KeyDecoder decoder;
  decoder.set_expecting_replies(expecting_replies);
  size_t from = 0;
  for (const size_t cut : cuts) {
    decoder.Feed(bytes.substr(from, cut - from), 0);
    from = cut;
  }
  decoder.Feed(bytes.substr(from), 0);
  // Long after: whatever is left unfinished is flushed.
  decoder.Timeout(10'000);
  return decoder.Take();
}

std::vector<std::string> Keys(const std::vector<zyr::TermInput>& inputs) {
  std::vector<std::string> keys;
  for (const zyr::TermInput& input : inputs) {
    if (input.kind == zyr::TermInput::Kind::kKey) keys.push_back(input.text);
  }
  return keys;
}

struct Kind {
  std::string_view start, end;
  bool (*allowed)(char);
};

// Not "$": rxvt ends Shift with a "~" key in it, a key whatever follows.
bool Parameter(char c) { return c >= 0x20 && c <= 0x3F && c != '$'; }
bool StringByte(char c) { return c != '\x07' && c != '\x1b'; }
bool Printable(char c) { return c >= 0x20 && c <= 0x7E; }

constexpr Kind kKinds[] = {
    {"\x1b[", "m", Parameter},       {"\x1bO", "z", Parameter},
    {"\x1b]", "\x07", StringByte},   {"\x1bP", "\x1b\\", StringByte},
    {"\x1b_", "\x1b\\", StringByte}, {"\x1b[200~", "\x1b[201~", Printable},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using zyr::fuzzing::Check;
  if (size < 2) return 0;
  // The first byte picks the cuts and whether replies are awaited.
  const uint8_t control = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<size_t> cuts;
  const size_t step = (control & 0x7F) % 7 + 1;
  for (size_t cut = step; cut < bytes.size(); cut += step) cuts.push_back(cut);
  const bool expecting = (control & 0x80) != 0;

  const auto whole = Decode(bytes, {}, expecting);
  const auto pieces = Decode(bytes, cuts, expecting);
  Check(whole == pieces);
  for (const zyr::TermInput& input : whole) {
    if (input.kind != zyr::TermInput::Kind::kKey) continue;
    Check(input.text.size() == 1 || (input.text.size() == 2 && input.text[0] == '\0'));
  }

  for (const Kind& kind : kKinds) {
    std::string body;
    for (const char c : bytes) {
      if (kind.allowed(c)) body += c;
    }
    if (control & 0x40) {
      const std::string once =
          body.empty() ? std::string(1, kind.start == "\x1b]" ? 'a' : ';') : body;
      while (body.size() <= zyr::KeyDecoder::kMaxSequence) body += once;
    }
    const std::string stream = std::string(kind.start) + body + std::string(kind.end) + "k";
    std::vector<size_t> stream_cuts;
    for (size_t cut = step; cut < stream.size(); cut += step * 97 % 4093 + 1) {
      stream_cuts.push_back(cut);
    }
    std::vector<std::string> want;
    if (kind.allowed == Printable) {
      for (const char c : body) want.push_back(std::string(1, c));
    }
    want.push_back("k");
    Check(Keys(Decode(stream, stream_cuts, expecting)) == want);
  }
  return 0;
}
