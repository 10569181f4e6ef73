// The shared corpus of real-world ANSI art, read in place.
#pragma once

#include <algorithm>
#include <filesystem>
#include <vector>

namespace zyr::testing {

// The corpus beside the source tree (or at its usual place on a developer's
// machine); empty when neither exists.
inline std::filesystem::path CorpusDir() {
  namespace fs = std::filesystem;
  for (const fs::path& p : {fs::path(ZYR_SOURCE_DIR) / ".." / "shared" / "corpus" / "ansi",
                            fs::path("/work/shared/corpus/ansi")}) {
    if (fs::is_directory(p)) return p;
  }
  return {};
}

// Every file of the corpus's art/ and tests/ folders, in a fixed order.
inline std::vector<std::filesystem::path> CorpusFiles() {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  const fs::path root = CorpusDir();
  if (root.empty()) return files;
  for (const char* part : {"art", "tests"}) {
    for (const auto& entry : fs::recursive_directory_iterator(root / part)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace zyr::testing
