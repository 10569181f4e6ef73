#include "hosts/door/spool.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "questionnaire/application_file.h"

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

namespace {

constexpr const char* kRunPrefix = ".zyrapp-run-";

bool WriteWhole(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// The caller recorded in a working folder (opened as `dir`); the defaults
// when the record is missing or unreadable.
RunCaller ReadRunCaller(int dir) {
  RunCaller caller;
  const int fd = ::openat(dir, kRunCallerFile, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return caller;
  char buffer[256];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (n <= 0) return caller;
  const std::string_view text(buffer, static_cast<size_t>(n));
  const size_t line = text.find('\n');
  if (line == std::string_view::npos) return caller;
  int node = 0;
  for (const char c : text.substr(0, line)) {
    if (c < '0' || c > '9' || node > 65535) return caller;
    node = node * 10 + (c - '0');
  }
  caller.node = node;
  std::string_view alias = text.substr(line + 1);
  if (const size_t end = alias.find('\n'); end != std::string_view::npos)
    alias = alias.substr(0, end);
  caller.alias = alias;
  return caller;
}

}  // namespace

std::optional<WorkFolder> WorkFolder::Make(const std::filesystem::path& spool, std::string& error,
                                           const RunCaller& caller) {
  std::string pattern = (spool / (std::string(kRunPrefix) + "XXXXXX")).string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) {
    const int cause = errno;
    error = "cannot make a working folder in " + spool.string() + ": " + std::strerror(cause);
    errno = cause;
    return std::nullopt;
  }
  const std::filesystem::path path(buffer.data());
  // The lock is taken before anything is in the folder (a door cleaning
  // the spool holds it for a moment at most, and leaves a folder without
  // its record alone), so no other door takes it for one whose door is gone.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0 || ::flock(fd, LOCK_EX) != 0) {
    error = "cannot lock the working folder " + path.string() + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    ::rmdir(path.c_str());
    return std::nullopt;
  }
  WorkFolder folder(path, fd);
  // The alias is cut to a line of its own: it is only ever read back as a
  // name part.
  std::string alias = caller.alias.substr(0, 128);
  for (char& c : alias) {
    if (c == '\n' || c == '\0') c = ' ';
  }
  const int record = ::openat(fd, kRunCallerFile, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  const bool written =
      record >= 0 && WriteWhole(record, std::to_string(caller.node) + "\n" + alias + "\n");
  if (record >= 0) ::close(record);
  if (!written) {
    error = "cannot write in the working folder " + path.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  return folder;
}

WorkFolder::~WorkFolder() { Remove(); }

void WorkFolder::Remove() {
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  path_.clear();
  if (lock_fd_ >= 0) ::close(lock_fd_);
  lock_fd_ = -1;
}

std::vector<std::string> CleanStaleRuns(const std::filesystem::path& spool) {
  std::vector<std::string> saved;
  std::error_code ec;
  std::vector<std::filesystem::path> stale;
  for (const auto& entry : std::filesystem::directory_iterator(spool, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.compare(0, std::strlen(kRunPrefix), kRunPrefix) == 0) stale.push_back(entry.path());
  }
  for (const auto& path : stale) {
    const int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (dir < 0) continue;  // not a folder of ours, or gone already
    // A folder whose lock is free has no door any more; the lock is held
    // while the folder goes, so no two doors clean the same one.
    if (::flock(dir, LOCK_EX | LOCK_NB) != 0) {
      ::close(dir);
      continue;
    }
    // A folder without its record is one a door is making now, unless it
    // is older than any door takes for that.
    struct stat record {
    }, folder{};
    if (::fstatat(dir, kRunCallerFile, &record, AT_SYMLINK_NOFOLLOW) != 0 &&
        (::fstat(dir, &folder) != 0 || folder.st_mtime > std::time(nullptr) - 60)) {
      ::close(dir);
      continue;
    }
    struct stat app {};
    if (::fstatat(dir, kApplicationFileName, &app, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(app.st_mode)) {
      // The application appears in the folder only once it is complete.
      const RunCaller caller = ReadRunCaller(dir);
      std::string error;
      const auto name = PublishApplication(
          path / kApplicationFileName, spool,
          ApplicationBaseName(app.st_mtim.tv_sec, caller.node, caller.alias), error);
      saved.push_back(name ? "application " + *name + " of node " + std::to_string(caller.node) +
                                 ", left by a door that ended before publishing it"
                           : "application left by a door that ended early lost: " + error);
    }
    std::filesystem::remove_all(path, ec);
    ::close(dir);
  }
  return saved;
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
