// Every file of the shared ANSI-art corpus through the renderer's fast paths
// (one byte per call, whole, and in blocks) and through its rules alone, one
// byte at a time: the same cells, renderer state, console and bells. In the
// DOS reading, and in the art reading with LF read either way.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <tuple>
#include <utility>

#include "ansi/renderer.h"
#include "ansi/same_drawing.h"
#include "support/corpus.h"
#include "support/test_host.h"

namespace zyr {
namespace {

constexpr int kShards = 4;

struct Drawn {
  testing::TestMachine t;
  AnsiRenderer r;
  Drawn(AnsiReading reading, bool line_feed_returns) {
    r.reading = reading;
    r.line_feed_returns = line_feed_returns;
  }
};

// `bytes` in pieces of `block` bytes (0: random pieces of 1 to 300), with the
// host reading the cells between calls as a real one does.
void Feed(Drawn& d, std::string_view bytes, size_t block, std::mt19937& random) {
  for (size_t i = 0; i < bytes.size();) {
    const size_t n = block != 0 ? block : 1 + random() % 300;
    AnsiPutChar(d.t.machine, d.r, bytes.substr(i, n));
    i += n;
    if (block == 0 && random() % 4 == 0)
      static_cast<void>(std::as_const(d.t.machine.screen()).cells());
  }
}

class RendererOnCorpus : public ::testing::TestWithParam<std::tuple<int, AnsiReading>> {};

TEST_P(RendererOnCorpus, FastPathsDrawWhatTheRulesDraw) {
  const auto files = testing::CorpusFiles();
  if (files.empty()) GTEST_SKIP() << "the ANSI corpus is not beside the source tree";
  const auto [shard, reading] = GetParam();
  for (size_t f = static_cast<size_t>(shard); f < files.size(); f += kShards) {
    std::ifstream in(files[f], std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    SCOPED_TRACE(files[f].string());
    std::mt19937 random(static_cast<unsigned>(f));
    const bool line_feed_returns = reading == AnsiReading::kArt && f % 2 == 0;
    Drawn rules(reading, line_feed_returns);
    rules.r.general_rule_only = true;
    for (const char c : bytes) AnsiPutChar(rules.t.machine, rules.r, std::string_view(&c, 1));
    for (const size_t block :
         {size_t{1}, bytes.size(), size_t{2}, size_t{5}, size_t{64}, size_t{4096}, size_t{0}}) {
      SCOPED_TRACE("in blocks of " + std::to_string(block));
      Drawn fast(reading, line_feed_returns);
      Feed(fast, bytes, block, random);
      testing::ExpectSameDrawing(fast.t, fast.r, rules.t, rules.r);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, RendererOnCorpus,
                         ::testing::Combine(::testing::Range(0, kShards),
                                            ::testing::Values(AnsiReading::kDos,
                                                              AnsiReading::kArt)));

}  // namespace
}  // namespace zyr
