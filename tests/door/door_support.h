// What the door's end-to-end tests share: files read whole, a key script
// of the local tests as a caller types it, the application it gives, the
// spool's entries and a free loopback port.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zyr::testing {

namespace fs = std::filesystem;

inline std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A key script of the local tests as the bytes a caller types; `handle`
// is typed as the first answer.
inline std::string CallerKeys(const std::string& script_name, const std::string& handle = "") {
  std::istringstream lines(Read(fs::path(ZYR_SOURCE_DIR) / "tests/e2e/scripts" / script_name));
  std::string keys, line;
  bool handle_typed = handle.empty();
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    for (size_t i = 0; i < line.size();) {
      if (line[i] != '{') {
        keys += line[i++];
        continue;
      }
      const size_t end = line.find('}', i);
      const std::string token = line.substr(i + 1, end - i - 1);
      i = end + 1;
      if (token == "Enter") {
        // The first Enter after the role's was the Handle's.
        if (!handle_typed && keys.find('\r') != std::string::npos) {
          keys += handle;
          handle_typed = true;
        }
        keys += '\r';
      } else if (token == "Up") {
        keys += "\x1b[A";
      } else if (token == "Down") {
        keys += "\x1b[B";
      }  // snapshots and waits are nothing to a caller
    }
  }
  return keys;
}

inline std::string ExpectedApplication(const std::string& name, const std::string& handle = "") {
  std::string app = Read(fs::path(ZYR_SOURCE_DIR) / "tests/e2e/expected" / name);
  const size_t at = app.find("Handle: \r\n");
  if (!handle.empty() && at != std::string::npos) app.insert(at + 8, handle);
  return app;
}

// What is in the spool folder: the applications, and anything else.
inline std::vector<std::string> SpoolEntries(const fs::path& spool) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(spool)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A free port on loopback, as far as anyone can know in advance.
inline int FreePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(s);
  return ntohs(a.sin_port);
}

}  // namespace zyr::testing
