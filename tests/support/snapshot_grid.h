// The grids of a text snapshot, read back for tests.
#pragma once

#include <string>
#include <vector>

namespace zyr::testing {

// The 25 rows of a snapshot's grid `name` ("glyphs", "foreground" or
// "background"), without the bars; empty when it has none.
inline std::vector<std::string> SnapshotGrid(const std::string& snapshot, const std::string& name) {
  std::vector<std::string> rows;
  size_t at = snapshot.find(name + "\n");
  if (at == std::string::npos) return rows;
  at += name.size() + 1;
  for (int row = 0; row < 25; ++row) {
    const size_t end = snapshot.find('\n', at);
    if (end == std::string::npos) break;
    rows.push_back(snapshot.substr(at + 1, end - at - 2));
    at = end + 1;
  }
  return rows;
}

}  // namespace zyr::testing
