// Any byte stream from a terminal into the key decoder, split anywhere: the
// keys are well-formed DOS key strings, and where the stream is cut into
// reads makes no difference.
#include <cstddef>
#include <cstdint>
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
  return 0;
}
