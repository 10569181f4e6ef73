// The ANSI renderer's throughput on real-world art, side by side with
// libvterm fed the same bytes in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <vterm.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ansi/renderer.h"
#include "ansi/viewer.h"
#include "machine/dos.h"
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

// How the bytes reach the renderer (and libvterm beside it).
enum class Feed {
  kWholeFile,  // the whole file in one call
  kOneByte,    // one byte per call, as the logo screen and the viewer hand them over
  kViewer,     // as the viewer reads a file: block by block through the DOS file service
};

// The corpus files written once to a scratch directory, for the runs that
// read them back through the DOS file service.
const std::vector<std::filesystem::path>& CorpusOnDisk() {
  static const std::vector<std::filesystem::path> paths = [] {
    std::vector<std::filesystem::path> out;
    const auto dir =
        std::filesystem::temp_directory_path() / ("zyrbench-corpus-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                      ("zyrbench-corpus-" + std::to_string(::getpid())),
                                  ec);
    });
    for (size_t i = 0; i < Corpus().size(); ++i) {
      out.push_back(dir / ("art" + std::to_string(i)));
      std::ofstream(out.back(), std::ios::binary) << Corpus()[i];
    }
    return out;
  }();
  return paths;
}

// Hands `file` (or the file at `path`) to `put` the way `feed` says.
template <typename Put>
void FeedFile(Feed feed, const std::string& file, const std::filesystem::path& path, zyr::Dos& dos,
              Put put) {
  switch (feed) {
    case Feed::kWholeFile:
      put(std::string_view(file));
      break;
    case Feed::kOneByte:
      for (size_t i = 0; i < file.size(); ++i) put(std::string_view(file).substr(i, 1));
      break;
    case Feed::kViewer:
      dos.Open(path.string(), zyr::OpenMode::kRead);
      while (!dos.Eof()) put(dos.ReadBlock());
      dos.Close();
      break;
  }
}

void RendererOnCorpus(benchmark::State& state, Feed feed) {
  const auto& files = Corpus();
  if (files.empty()) state.SkipWithError("the shared ANSI corpus is missing");
  const auto& paths = CorpusOnDisk();
  NullHost host;
  zyr::Machine machine(host);
  for (auto _ : state) {
    for (size_t f = 0; f < files.size(); ++f) {
      // Each file on a cleared screen with a fresh renderer, as the viewer
      // draws it.
      machine.screen().SetColors(7, 0);
      machine.screen().Clear();
      if (feed == Feed::kViewer) {
        zyr::ViewAnsiFile(machine, paths[f], false);
      } else {
        zyr::AnsiRenderer renderer;
        FeedFile(feed, files[f], paths[f], machine.dos(),
                 [&](std::string_view bytes) { zyr::AnsiPutChar(machine, renderer, bytes); });
      }
      benchmark::DoNotOptimize(machine.screen().cells().data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * CorpusBytes()));
}

void LibvtermOnCorpus(benchmark::State& state, Feed feed) {
  const auto& files = Corpus();
  if (files.empty()) state.SkipWithError("the shared ANSI corpus is missing");
  const auto& paths = CorpusOnDisk();
  NullHost host;
  zyr::Machine machine(host);  // only for its DOS file service
  for (auto _ : state) {
    for (size_t f = 0; f < files.size(); ++f) {
      VTerm* vt = vterm_new(25, 80);
      vterm_set_utf8(vt, 0);
      VTermScreen* screen = vterm_obtain_screen(vt);
      vterm_screen_reset(screen, 1);
      FeedFile(feed, files[f], paths[f], machine.dos(),
               [&](std::string_view bytes) { vterm_input_write(vt, bytes.data(), bytes.size()); });
      VTermScreenCell cell;
      vterm_screen_get_cell(screen, VTermPos{0, 0}, &cell);
      benchmark::DoNotOptimize(cell);
      vterm_free(vt);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * CorpusBytes()));
}

// The file service alone, as the viewer reads the files, nothing drawn: the
// part of the Viewer figures that no renderer can make faster.
void FileServiceOnCorpus(benchmark::State& state) {
  const auto& paths = CorpusOnDisk();
  NullHost host;
  zyr::Machine machine(host);
  for (auto _ : state) {
    size_t seen = 0;
    for (const auto& path : paths) {
      FeedFile(Feed::kViewer, {}, path, machine.dos(),
               [&](std::string_view bytes) { seen += bytes.size(); });
    }
    benchmark::DoNotOptimize(seen);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * CorpusBytes()));
}

BENCHMARK(FileServiceOnCorpus)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RendererOnCorpus, WholeFile, Feed::kWholeFile)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LibvtermOnCorpus, WholeFile, Feed::kWholeFile)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RendererOnCorpus, OneByte, Feed::kOneByte)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LibvtermOnCorpus, OneByte, Feed::kOneByte)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RendererOnCorpus, Viewer, Feed::kViewer)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LibvtermOnCorpus, Viewer, Feed::kViewer)->Unit(benchmark::kMillisecond);

}  // namespace
