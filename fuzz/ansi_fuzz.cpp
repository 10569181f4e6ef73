// Any byte stream into the ANSI renderer. After every byte the renderer's
// state is consistent; feeding the same bytes in one call draws exactly the
// same screen as feeding them one call per byte, and as the general rule
// alone draws it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ansi/renderer.h"
#include "fuzz_host.h"

namespace {

void CheckRenderer(const zyr::AnsiRenderer& r) {
  using zyr::fuzzing::Check;
  Check(r.width == 80 && r.last_row == 24 && r.last_column == 79);
  Check(r.cursor >= 0 && r.cursor < 2000);
  Check(r.foreground >= 0 && r.foreground <= 15);
  Check(r.background >= 0 && r.background <= 15);
  Check(r.pending_size <= zyr::AnsiRenderer::kMaxPending);
  Check(r.in_sequence || (r.pending_size == 0 && !r.quoted));
  Check(!r.in_sequence || (r.pending_size >= 1 && r.pending()[0] == '\x1b'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zyr;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  fuzzing::FuzzHost host_a;
  Machine one_by_one(host_a);
  AnsiRenderer a;
  for (size_t i = 0; i < bytes.size(); ++i) {
    AnsiPutChar(one_by_one, a, bytes.substr(i, 1));
    CheckRenderer(a);
    fuzzing::CheckConsole(one_by_one.screen());
  }

  fuzzing::FuzzHost host_b;
  Machine whole(host_b);
  AnsiRenderer b;
  AnsiPutChar(whole, b, bytes);

  // The general rule alone, with none of the short cuts that the two
  // above take.
  fuzzing::FuzzHost host_c;
  Machine general(host_c);
  AnsiRenderer c;
  c.general_rule_only = true;
  AnsiPutChar(general, c, bytes);

  for (const auto* other : {&whole, &general}) {
    fuzzing::Check(one_by_one.screen().cells() == other->screen().cells());
    fuzzing::Check(one_by_one.screen().cursor_row() == other->screen().cursor_row());
  }
  for (const AnsiRenderer* r : {&b, &c}) {
    fuzzing::Check(a.cursor == r->cursor && a.foreground == r->foreground &&
                   a.background == r->background && a.in_sequence == r->in_sequence &&
                   a.quoted == r->quoted && a.pending() == r->pending());
  }
  return 0;
}
