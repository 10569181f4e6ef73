// The ANSI renderer's throughput on real-world art, side by side with
// libvterm fed the same bytes in the same run.
#include <benchmark/benchmark.h>
#include <vterm.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ansi/renderer.h"
#include "machine/host.h"
#include "machine/machine.h"

namespace {

class NullHost : public zyr::Host {
 public:
  void WaitForKey(zyr::Machine&) override {}
  void EndFrame(zyr::Machine&) override {}
  void Bell(zyr::Machine&) override {}
  void Shutdown(zyr::Machine&) override {}
};

// Every art file of the shared corpus, read once, each cut at its 1Ah byte
// as the program reads files.
const std::vector<std::string>& Corpus() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> out;
    const std::filesystem::path root =
        std::filesystem::path(ZYR_SOURCE_DIR) / ".." / "shared" / "corpus" / "ansi" / "art";
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_regular_file()) continue;
      std::ifstream in(it->path(), std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      std::string bytes = s.str();
      if (const size_t sub = bytes.find('\x1A'); sub != std::string::npos) bytes.resize(sub);
      out.push_back(std::move(bytes));
    }
    return out;
  }();
  return files;
}

size_t CorpusBytes() {
  size_t total = 0;
  for (const std::string& f : Corpus()) total += f.size();
  return total;
}

void BM_RendererOnCorpus(benchmark::State& state) {
  const auto& files = Corpus();
  if (files.empty()) state.SkipWithError("the shared ANSI corpus is missing");
  NullHost host;
  zyr::Machine machine(host);
  for (auto _ : state) {
    for (const std::string& file : files) {
      // Each file on a cleared screen with a fresh renderer, as the viewer
      // draws it.
      machine.screen().SetColors(7, 0);
      machine.screen().Clear();
      zyr::AnsiRenderer renderer;
      // The whole file in one call, as libvterm gets it; the renderer still
      // takes it byte by byte.
      zyr::AnsiPutChar(machine, renderer, file);
      benchmark::DoNotOptimize(machine.screen().cells().data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * CorpusBytes()));
}
BENCHMARK(BM_RendererOnCorpus)->Unit(benchmark::kMillisecond);

void BM_LibvtermOnCorpus(benchmark::State& state) {
  const auto& files = Corpus();
  if (files.empty()) state.SkipWithError("the shared ANSI corpus is missing");
  for (auto _ : state) {
    for (const std::string& file : files) {
      VTerm* vt = vterm_new(25, 80);
      vterm_set_utf8(vt, 0);
      VTermScreen* screen = vterm_obtain_screen(vt);
      vterm_screen_reset(screen, 1);
      vterm_input_write(vt, file.data(), file.size());
      VTermScreenCell cell;
      vterm_screen_get_cell(screen, VTermPos{0, 0}, &cell);
      benchmark::DoNotOptimize(cell);
      vterm_free(vt);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * CorpusBytes()));
}
BENCHMARK(BM_LibvtermOnCorpus)->Unit(benchmark::kMillisecond);

}  // namespace
