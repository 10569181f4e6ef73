// The ANSI renderer's throughput on real-world art, side by side with
// libvterm fed the same bytes in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ansi/art_piece.h"
#include "ansi/renderer.h"
#include "ansi/viewer.h"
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

// The whole corpus as one buffer, the files one after the other.
const std::string& CorpusInOneBuffer() {
  static const std::string all = [] {
    std::string out;
    for (const std::string& f : Corpus()) out += f;
    return out;
  }();
  return all;
}

size_t CorpusBytes() {
  size_t total = 0;
  for (const std::string& f : Corpus()) total += f.size();
  return total;
}

// How the bytes reach the renderer (and libvterm beside it).
enum class Feed {
  kOneBuffer,  // the whole corpus in one buffer, in one call, on one screen
  kWholeFile,  // the whole file in one call
  kOneByte,    // one byte per call, as the logo screen and the viewer hand them over
  kViewer,     // as the viewer reads and draws a file: read once, drawn whole in its art reading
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

// The art of the file at `path` as the viewer loads it: read once, cut at
// its end-of-file byte and SAUCE record.
zyr::ArtFile LoadForViewer(const std::filesystem::path& path) {
  std::string error;
  std::optional<zyr::ArtFile> file = zyr::LoadArtFile(path, path.string(), {}, error);
  if (!file) throw std::runtime_error(error);
  return std::move(*file);
}

// Hands `file` to `put` the way `feed` says (the viewer's way is its own).
template <typename Put>
void FeedFile(Feed feed, const std::string& file, Put put) {
  if (feed == Feed::kOneByte) {
    for (size_t i = 0; i < file.size(); ++i) put(std::string_view(file).substr(i, 1));
  } else {
    put(std::string_view(file));
  }
}

void RendererOnCorpus(benchmark::State& state, Feed feed) {
  const auto& files = Corpus();
  if (files.empty()) state.SkipWithError("the shared ANSI corpus is missing");
  const auto& paths = CorpusOnDisk();
  NullHost host;
  zyr::Machine machine(host);
  for (auto _ : state) {
    if (feed == Feed::kOneBuffer) {
      machine.screen().SetColors(7, 0);
      machine.screen().Clear();
      zyr::AnsiRenderer renderer;
      zyr::AnsiPutChar(machine, renderer, CorpusInOneBuffer());
      benchmark::DoNotOptimize(machine.screen().cells().data());
      continue;
    }
    for (size_t f = 0; f < files.size(); ++f) {
      // Each file on a cleared screen with a fresh renderer, as the viewer
      // draws it.
      machine.screen().SetColors(7, 0);
      machine.screen().Clear();
      if (feed == Feed::kViewer) {
        // The viewer's own loading and drawing, every row kept.
        const zyr::ArtFile art = LoadForViewer(paths[f]);
        zyr::ArtDrawer drawer(machine, art);
        drawer.Put(art.art);
      } else {
        zyr::AnsiRenderer renderer;
        FeedFile(feed, files[f],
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
    if (feed == Feed::kOneBuffer) {
      VTerm* vt = vterm_new(25, 80);
      vterm_set_utf8(vt, 0);
      VTermScreen* screen = vterm_obtain_screen(vt);
      vterm_screen_reset(screen, 1);
      // In 64 KiB writes: libvterm 0.1.4 crashes when the whole buffer is
      // handed over in one.
      const std::string& all = CorpusInOneBuffer();
      for (size_t at = 0; at < all.size(); at += 65536) {
        vterm_input_write(vt, all.data() + at, std::min<size_t>(65536, all.size() - at));
      }
      VTermScreenCell cell;
      vterm_screen_get_cell(screen, VTermPos{0, 0}, &cell);
      benchmark::DoNotOptimize(cell);
      vterm_free(vt);
      continue;
    }
    for (size_t f = 0; f < files.size(); ++f) {
      VTerm* vt = vterm_new(25, 80);
      vterm_set_utf8(vt, 0);
      VTermScreen* screen = vterm_obtain_screen(vt);
      vterm_screen_reset(screen, 1);
      // For the viewer's path, the file loaded the same way.
      const std::string art = feed == Feed::kViewer ? LoadForViewer(paths[f]).art : files[f];
      FeedFile(feed, art,
               [&](std::string_view bytes) { vterm_input_write(vt, bytes.data(), bytes.size()); });
      VTermScreenCell cell;
      vterm_screen_get_cell(screen, VTermPos{0, 0}, &cell);
      benchmark::DoNotOptimize(cell);
      vterm_free(vt);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * CorpusBytes()));
}

// The files read alone, as the viewer loads them, nothing drawn: the part of
// the Viewer figures that no renderer can make faster.
void FileReadingOnCorpus(benchmark::State& state) {
  const auto& paths = CorpusOnDisk();
  for (auto _ : state) {
    size_t seen = 0;
    for (const auto& path : paths) seen += LoadForViewer(path).art.size();
    benchmark::DoNotOptimize(seen);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * CorpusBytes()));
}

BENCHMARK(FileReadingOnCorpus)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RendererOnCorpus, OneBuffer, Feed::kOneBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LibvtermOnCorpus, OneBuffer, Feed::kOneBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RendererOnCorpus, WholeFile, Feed::kWholeFile)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LibvtermOnCorpus, WholeFile, Feed::kWholeFile)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RendererOnCorpus, OneByte, Feed::kOneByte)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LibvtermOnCorpus, OneByte, Feed::kOneByte)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RendererOnCorpus, Viewer, Feed::kViewer)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LibvtermOnCorpus, Viewer, Feed::kViewer)->Unit(benchmark::kMillisecond);

}  // namespace
