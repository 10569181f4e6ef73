#include "flow/run_end.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "machine/failure.h"
#include "machine/regular_file.h"

namespace zyr {
namespace {

std::string Reason(const FailDetail& detail) {
  if (detail.error_number == 0) return detail.reason;
  return OpenFailureReason(RegularOpen{-1, detail.error_number, 0});
}

std::string Advice(const FailDetail& d) {
  const bool creating = d.action == "create" || d.action == "replace";
  switch (d.error_number) {
    case 0:
    case ELOOP:
    case EISDIR:
    case ENXIO:
      return "remove or rename it, or run zyrapp in another folder";
    case EACCES:
    case EPERM:
      if (creating) return "run zyrapp in a folder you can write to";
      if (d.action == "read") return "make it readable, or run zyrapp in another folder";
      return "make it writable or remove it, or run zyrapp in another folder";
    case EROFS:
      return "run zyrapp in a folder on a disk you can write to";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return "make room on the disk and run zyrapp again";
    case ENOENT:
      return "something removed it while zyrapp ran; run zyrapp again";
    case EIO:
      return "check the disk, then run zyrapp again";
    case EMFILE:
    case ENFILE:
      return "close some programs, then run zyrapp again";
    default:
      return "run zyrapp again, or in another folder";
  }
}

std::string ErrorText(int error) {
  if (error == ELOOP) return "a symbolic link is in the way";
  return OpenFailureReason(RegularOpen{-1, error, 0});
}

// The folder of the user's state files that XDG names: $XDG_STATE_HOME, or
// ~/.local/state; a relative value does not count.
std::optional<std::string> StateFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state);
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') {
    const passwd* entry = ::getpwuid(::geteuid());
    home = entry != nullptr ? entry->pw_dir : nullptr;
  }
  if (home == nullptr || home[0] != '/') return std::nullopt;
  return std::string(home) + "/.local/state";
}

// Opens the folder `path`, made with its missing parents (private, as XDG
// wants them) where it is missing. A folder that is not the user's own, or
// that others may write, is not used: what goes into it holds the
// applicant's phone numbers and birth date.
int OpenOwnFolder(const std::string& path, std::string& problem) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      problem = "cannot make " + Printable(part) + ": " + ErrorText(errno);
      return -1;
    }
    if (slash == std::string::npos) break;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    problem = "cannot open " + Printable(path) + ": " + ErrorText(errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 022) != 0) {
    ::close(fd);
    problem = Printable(path) + " is not a private folder of yours";
    return -1;
  }
  return fd;
}

// Writes `bytes` as a new file in the folder `dir`, under `name` or, where
// that is taken, `name` with -2, -3, ... before its extension. Returns the
// name used, or nothing with `error` set.
std::optional<std::string> WriteNewFile(int dir, const std::string& name, const std::string& bytes,
                                        int& error) {
  const size_t dot = name.rfind('.');
  const std::string stem = name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
  for (int n = 1; n <= 100; ++n) {
    std::string candidate = name;
    if (n > 1) {
      candidate = stem;
      candidate += "-";
      candidate += std::to_string(n);
      candidate += extension;
    }
    const int fd = ::openat(dir, candidate.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      error = errno;
      return std::nullopt;
    }
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) break;
      done += static_cast<size_t>(w);
    }
    error = done < bytes.size() ? (errno != 0 ? errno : ENOSPC) : 0;
    if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL) error = errno;
    if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
    if (error == 0) return candidate;
    // Half a file would pass for the application: it goes.
    ::unlinkat(dir, candidate.c_str(), 0);
    return std::nullopt;
  }
  error = EEXIST;
  return std::nullopt;
}

}  // namespace

KeptFile KeepApplication(const std::string& name, const std::string& bytes) {
  KeptFile kept;
  std::vector<std::string> problems;
  if (const std::optional<std::string> state = StateFolder()) {
    const std::string folder = *state + "/zyrapp";
    std::string problem;
    const int dir = OpenOwnFolder(folder, problem);
    if (dir >= 0) {
      int error = 0;
      const std::optional<std::string> written = WriteNewFile(dir, name, bytes, error);
      ::close(dir);
      if (written) {
        kept.path = Printable(folder + "/" + *written);
        return kept;
      }
      problem = "cannot write in " + Printable(folder) + ": " + ErrorText(error);
    }
    problems.push_back(problem);
  }
  // No state folder of the user's to be had: a new private folder of the
  // temporary ones, which at least lasts until the next reboot.
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      (tmp != nullptr && tmp[0] == '/' ? std::string(tmp) : "/tmp") + "/zyrapp-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    problems.push_back("cannot make a folder in " +
                       Printable(pattern.substr(0, pattern.rfind('/'))) + ": " + ErrorText(errno));
  } else {
    const int dir = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int error = dir < 0 ? errno : 0;
    const std::optional<std::string> written =
        dir < 0 ? std::nullopt : WriteNewFile(dir, name, bytes, error);
    if (dir >= 0) ::close(dir);
    if (written) {
      kept.path = Printable(pattern + "/" + *written);
      return kept;
    }
    ::rmdir(pattern.c_str());
    problems.push_back("cannot write in " + Printable(pattern) + ": " + ErrorText(error));
  }
  for (const std::string& problem : problems) {
    kept.problem += (kept.problem.empty() ? "" : "; ") + problem;
  }
  return kept;
}

std::string KeptLine(const KeptFile& kept) {
  if (!kept.path.empty()) return "your application is kept in " + kept.path;
  return "your application could not be kept either (" + kept.problem + ")";
}

std::string CurrentFolder() {
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  return ec ? std::string(".") : Printable(here.string());
}

std::string Printable(const std::string& text) {
  // A folder's name may hold any byte but '/' and NUL; an escape or a
  // carriage return in it must not move the cursor or recolour the terminal
  // that shows the line.
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xf];
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string AdviceLine(const FatalError& error, const std::string& folder) {
  const FailDetail& d = error.detail();
  if (!d.file.empty()) {
    return "zyrapp: cannot " + d.action + " " + d.file + " in " + folder + " (" + Reason(d) +
           "): " + Advice(d);
  }
  switch (error.site()) {
    case FailSite::kKeyboard:
      return "zyrapp: the terminal went away (" + std::string(error.what()) +
             "): run zyrapp again in a terminal that stays open";
    case FailSite::kDate:
    case FailSite::kTimer:
      return "zyrapp: cannot read the clock: check the system's date and time zone, then run "
             "zyrapp again";
    case FailSite::kScreenCell:
    case FailSite::kCursorMove:
      return "zyrapp: the screen was written outside its 80x25 cells: a fault of zyrapp, "
             "please report it";
    default:
      return "zyrapp: " + std::string(error.what()) + ": run zyrapp again";
  }
}

std::string ApplicationFileLine(const std::string& folder, const std::string& file,
                                const std::string& home) {
  std::string path = (std::filesystem::path(folder) / file).string();
  // Under the home folder the path is shown from "~", so that the line
  // fits on one row of the terminal where it can.
  std::string_view own(home);
  while (own.size() > 1 && own.back() == '/') own.remove_suffix(1);
  if (own.size() > 1 && own.front() == '/' && path.size() > own.size() &&
      path.compare(0, own.size(), own) == 0 && path[own.size()] == '/') {
    path = "~" + path.substr(own.size());
  }
  return "zyrapp: wrote " + path + " (CP437: iconv -f CP437 shows it)";
}

}  // namespace zyr
