#include "hosts/door/spool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace zyr {

std::string SafeNamePart(std::string_view alias) {
  constexpr size_t kMax = 24;
  std::string out;
  bool gap = false;
  for (const char ch : alias) {
    const auto c = static_cast<unsigned char>(ch);
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!keep) {
      gap = !out.empty();
      continue;
    }
    if (gap && out.size() + 1 < kMax) out.push_back('_');
    gap = false;
    if (out.size() >= kMax) break;
    out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
  }
  return out.empty() ? "caller" : out;
}

std::string ApplicationBaseName(std::time_t when, int node, std::string_view alias) {
  std::tm tm{};
  ::localtime_r(&when, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  return std::string(stamp) + "-n" + std::to_string(node) + "-" + SafeNamePart(alias);
}

std::optional<WorkFolder> WorkFolder::Make(const std::filesystem::path& spool, std::string& error) {
  std::string pattern = (spool / ".zyrapp-run-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) {
    error = "cannot make a working folder in " + spool.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  return WorkFolder(std::filesystem::path(buffer.data()));
}

WorkFolder::~WorkFolder() { Remove(); }

void WorkFolder::Remove() {
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  path_.clear();
}

std::optional<std::string> PublishApplication(const std::filesystem::path& file,
                                              const std::filesystem::path& spool,
                                              const std::string& base, std::string& error) {
  struct stat folder {};
  if (::stat(spool.c_str(), &folder) != 0) {
    error = "cannot use spool folder " + spool.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  const mode_t mode = (folder.st_mode & S_ISGID) ? 0640 : 0600;
  if (::chmod(file.c_str(), mode) != 0) {
    error = "cannot set the mode of " + file.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  // A hard link appears whole and fails rather than replace a file of the
  // same name; the working folder's name goes with that folder.
  for (int n = 1; n <= 1000; ++n) {
    std::string name = base;
    if (n > 1) {
      name += '-';
      name += std::to_string(n);
    }
    name += ".app";
    const std::filesystem::path target = spool / name;
    if (::link(file.c_str(), target.c_str()) == 0) return name;
    if (errno == EPERM || errno == EOPNOTSUPP) {
      // A file system without hard links: a rename that refuses to replace
      // is as whole and as safe.
      if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return name;
      }
    }
    if (errno != EEXIST) {
      error = "cannot publish the application as " + target.string() + ": " + std::strerror(errno);
      return std::nullopt;
    }
  }
  error = "cannot publish the application: too many files named " + base + "*.app";
  return std::nullopt;
}

}  // namespace zyr
