#include "machine/dos.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>

#include "machine/failure.h"
#include "machine/regular_file.h"

namespace zyr {
namespace {

// Writes go out in blocks of this size.
constexpr size_t kWriteBufferBytes = 4096;
// Files are read in large blocks: a whole art file usually takes one read.
constexpr size_t kReadBufferBytes = 64 * 1024;

[[noreturn]] void FailErrno(FailSite site, int error) { Fail(site, DosErrorMessage(error)); }

// A failing file service, with what it was doing to which file, for the
// line of advice after the report.
[[noreturn]] void FailFile(FailSite site, const char* action, const std::string& name, int error) {
  Fail(site, DosErrorMessage(error), FailDetail{action, name, error, {}});
}

[[noreturn]] void FailNotRegular(FailSite site, const char* action, const std::string& name,
                                 mode_t mode) {
  Fail(site, "Path/File access error",
       FailDetail{action, name, 0, S_ISDIR(mode) ? "it is a folder" : "not a regular file"});
}

// Opens `path` as a regular file, never through a symbolic link and never
// waiting, so that a FIFO or a device of that name cannot hold the run.
// `size`, if given, becomes the file's size as it was opened.
int OpenRegular(const std::string& path, int flags, FailSite site, const char* action,
                uint64_t* size = nullptr) {
  const RegularOpen opened = OpenRegularFile(path, flags, /*follow_links=*/false);
  if (opened.fd >= 0) {
    if (size) *size = static_cast<uint64_t>(opened.size);
    return opened.fd;
  }
  if (opened.error != 0) FailFile(site, action, path, opened.error);
  FailNotRegular(site, action, path, opened.type);
}

int64_t ChangedNs(const struct stat& st) {
  return static_cast<int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
}

// Whether a regular file `st` of the current folder may be replaced by a
// new file renamed over it: the folder must let us add a file, and a sticky
// folder lets only the file's or the folder's owner (or root) replace it.
bool MayReplace(const struct stat& st) {
  if (::faccessat(AT_FDCWD, ".", W_OK | X_OK, AT_EACCESS) != 0) return false;
  struct stat dir {};
  if (::stat(".", &dir) != 0) return false;
  const uid_t me = ::geteuid();
  return (dir.st_mode & S_ISVTX) == 0 || me == 0 || st.st_uid == me || dir.st_uid == me;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A name the interpreter may delete: a file of the current directory,
// spelt without any path or wildcard.
bool IsPlainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '\0') return false;
  }
  return true;
}

void SyncCurrentDirectory() {
  const int dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  ::fsync(dir);  // best effort: some file systems refuse fsync on a directory
  ::close(dir);
}

// A crash (a fault of the process, or an abort) must not leave behind the
// file this run wrote while it was there: the handler removes it, if it is
// still the very file, and then hands the signal on to whatever handled it
// before, in the end its default action, so that the exit status and the
// core dump stay what they would have been. Everything the handler needs is
// worked out beforehand; it makes async-signal-safe calls only.
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

struct CrashFile {
  const void* owner = nullptr;  // the Dos that wrote it
  std::string name;             // as that Dos knows it
  char path[PATH_MAX] = {};     // absolute where the folder's name fits
  dev_t device = 0;
  ino_t inode = 0;
  volatile sig_atomic_t armed = 0;
  bool installed = false;
  struct sigaction before[std::size(kCrashSignals)] = {};
};
CrashFile g_crash_file;

void OnCrashRemoveFile(int sig) {
  const int saved_errno = errno;
  if (g_crash_file.armed) {
    struct stat st {};
    if (::lstat(g_crash_file.path, &st) == 0 && S_ISREG(st.st_mode) &&
        st.st_dev == g_crash_file.device && st.st_ino == g_crash_file.inode) {
      ::unlink(g_crash_file.path);
    }
    g_crash_file.armed = 0;
  }
  for (size_t i = 0; i < std::size(kCrashSignals); ++i) {
    if (kCrashSignals[i] != sig) continue;
    struct sigaction next = g_crash_file.before[i];
    // A fault that was ignored would only come back: let it end the process.
    if (!(next.sa_flags & SA_SIGINFO) && next.sa_handler == SIG_IGN) next.sa_handler = SIG_DFL;
    ::sigaction(sig, &next, nullptr);
  }
  errno = saved_errno;
  // Taken now by the handler put back (SA_NODEFER); a fault that the
  // hardware raised comes again on return, with the same effect.
  ::raise(sig);
}

bool IsCrashHandler(const struct sigaction& action) {
  return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == OnCrashRemoveFile;
}

void InstallCrashHandlers() {
  if (g_crash_file.installed) return;
  struct sigaction ours {};
  ours.sa_handler = OnCrashRemoveFile;
  sigemptyset(&ours.sa_mask);
  ours.sa_flags = SA_NODEFER;
  for (size_t i = 0; i < std::size(kCrashSignals); ++i) {
    struct sigaction current {};
    ::sigaction(kCrashSignals[i], nullptr, &current);
    // Still ours from an earlier file, under a handler that came since and
    // has put ours back: what we saw before stays what comes after us.
    if (IsCrashHandler(current)) continue;
    g_crash_file.before[i] = current;
    ::sigaction(kCrashSignals[i], &ours, nullptr);
  }
  g_crash_file.installed = true;
}

void UninstallCrashHandlers() {
  if (!g_crash_file.installed) return;
  for (size_t i = 0; i < std::size(kCrashSignals); ++i) {
    struct sigaction current {};
    ::sigaction(kCrashSignals[i], nullptr, &current);
    // A handler installed after ours stays; it hands on to ours, which
    // then only hands on further.
    if (IsCrashHandler(current)) ::sigaction(kCrashSignals[i], &g_crash_file.before[i], nullptr);
  }
  g_crash_file.installed = false;
}

void ArmCrashFile(const void* owner, const std::string& name, int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return;
  g_crash_file.armed = 0;
  // The folder cannot change under the run, but an absolute path also holds
  // should anything change it.
  char folder[PATH_MAX];
  std::string path = name;
  if (::getcwd(folder, sizeof folder) != nullptr) path = std::string(folder) + "/" + name;
  if (path.size() >= sizeof g_crash_file.path) path = name;
  if (path.size() >= sizeof g_crash_file.path) return;
  std::memcpy(g_crash_file.path, path.c_str(), path.size() + 1);
  g_crash_file.owner = owner;
  g_crash_file.name = name;
  g_crash_file.device = st.st_dev;
  g_crash_file.inode = st.st_ino;
  InstallCrashHandlers();
  g_crash_file.armed = 1;
}

// Once the file is gone, or its Dos is, a crash has nothing to remove.
void DisarmCrashFile(const void* owner, std::string_view name = {}) {
  if (g_crash_file.owner != owner || (!name.empty() && g_crash_file.name != name)) return;
  g_crash_file.armed = 0;
  g_crash_file.owner = nullptr;
  UninstallCrashHandlers();
}

}  // namespace

Dos::Dos(DosOptions options) : options_(std::move(options)) {}

Dos::~Dos() {
  DisarmCrashFile(this);
  if (fd_ >= 0) ::close(fd_);
  if (mode_ == OpenMode::kReplace && !temp_name_.empty()) ::unlink(temp_name_.c_str());
}

void Dos::Open(std::string_view name, OpenMode mode) {
  if (fd_ >= 0) Close();
  const std::string path(name);
  mode_ = mode;
  name_ = path;
  temp_name_.clear();
  write_buffer_.clear();
  replace_bytes_.clear();
  read_size_ = 0;
  read_pos_ = 0;
  read_at_end_ = false;
  read_total_ = 0;
  switch (mode) {
    case OpenMode::kRead:
      fd_ = OpenRegular(path, O_RDONLY, FailSite::kFileOpenRead, "read", &read_opened_size_);
      break;
    case OpenMode::kWrite: {
      struct stat before {};
      const bool existed = ::lstat(path.c_str(), &before) == 0;
      fd_ = OpenRegular(path, O_WRONLY | O_CREAT, FailSite::kFileOpenWrite,
                        existed ? "write" : "create");
      // Emptied only now that it is known to be a regular file.
      if (::ftruncate(fd_, 0) != 0) {
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        FailFile(FailSite::kFileOpenWrite, "write", path, error);
      }
      written_files_.push_back({path, 0, 0, 0});
      written_since_reset_.push_back(path);
      ArmCrashFile(this, path, fd_);
      break;
    }
    case OpenMode::kReplace:
      OpenReplace(path);
      break;
  }
}

void Dos::OpenReplace(const std::string& path) {
  struct stat st {};
  const bool exists = ::lstat(path.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) FailFile(FailSite::kFileOpenWrite, "write", path, errno);
  const bool regular = exists && S_ISREG(st.st_mode);
  if (exists && !regular && !S_ISLNK(st.st_mode)) {
    FailNotRegular(FailSite::kFileOpenWrite, "write", path, st.st_mode);
  }
  if (regular) {
    // A file we may not write stays as it is and the run fails, as opening
    // it in place would.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
      FailFile(FailSite::kFileOpenWrite, "write", path, errno);
    }
    // Every name of a hard-linked file must show the new application; a
    // folder that keeps us from replacing the file still lets us rewrite it.
    if (st.st_nlink > 1 || !MayReplace(st)) {
      OpenInPlace(path);
      return;
    }
  }
  // A symbolic link of that name is replaced itself; its target is never
  // touched.
  std::string temp = path + ".XXXXXX";
  fd_ = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd_ < 0) {
    const int error = errno;
    if (regular && (error == EACCES || error == EPERM)) {
      OpenInPlace(path);
      return;
    }
    FailFile(FailSite::kFileOpenWrite, exists ? "replace" : "create", path, error);
  }
  temp_name_ = temp;
  if (regular) {
    // The new file takes the old one's place: its owner and group where we
    // may give them, and its permission bits (an application holds phone
    // numbers and a birth date, so 0600 stays 0600).
    if (::fchown(fd_, st.st_uid, st.st_gid) != 0) {
      [[maybe_unused]] const int ignored = ::fchown(fd_, static_cast<uid_t>(-1), st.st_gid);
    }
    ::fchmod(fd_, st.st_mode & 0777);
  } else {
    // mkostemp makes the file private; give it the permissions a plain
    // create would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
  }
}

void Dos::OpenInPlace(const std::string& path) {
  // Emptied and rewritten, as the DOS program did: the file keeps its name,
  // its links, its owner and its permissions.
  fd_ = OpenRegular(path, O_WRONLY | O_CREAT, FailSite::kFileOpenWrite, "write");
  if (::ftruncate(fd_, 0) != 0) {
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    FailFile(FailSite::kFileOpenWrite, "write", path, error);
  }
  temp_name_.clear();
}

void Dos::AbandonReplace() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_name_.empty()) ::unlink(temp_name_.c_str());
  temp_name_.clear();
  write_buffer_.clear();
  replace_bytes_.clear();
}

void Dos::FlushWriteBuffer() {
  size_t done = 0;
  while (done < write_buffer_.size()) {
    const ssize_t n = ::write(fd_, write_buffer_.data() + done, write_buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      if (mode_ == OpenMode::kReplace && !temp_name_.empty()) {
        AbandonReplace();
      } else {
        // In place, what reached the file stays there, as on DOS.
        write_buffer_.erase(0, done);
      }
      FailFile(FailSite::kFileWrite, "write", name_, error);
    }
    done += static_cast<size_t>(n);
  }
  write_buffer_.clear();
}

void Dos::Write(std::string_view text) {
  if (fd_ < 0 || mode_ == OpenMode::kRead) FailErrno(FailSite::kFileWrite, EBADF);
  write_buffer_.append(text);
  if (mode_ == OpenMode::kReplace && !temp_name_.empty()) replace_bytes_.append(text);
  if (write_buffer_.size() >= kWriteBufferBytes) FlushWriteBuffer();
}

void Dos::WriteLine(std::string_view text) {
  Write(text);
  Write("\r\n");
}

bool Dos::RefillEof() {
  if (fd_ < 0 || mode_ != OpenMode::kRead) FailErrno(FailSite::kFileRead, EBADF);
  if (read_pos_ == read_size_ && !read_at_end_) {
    // Not value-initialised: only what a read fills is ever looked at.
    if (!read_buffer_) read_buffer_.reset(new uint8_t[kReadBufferBytes]);
    read_size_ = 0;
    read_pos_ = 0;
    ssize_t n;
    do {
      n = ::read(fd_, read_buffer_.get(), kReadBufferBytes);
    } while (n < 0 && errno == EINTR);
    if (n < 0) FailFile(FailSite::kFileRead, "read", name_, errno);
    read_size_ = static_cast<size_t>(n);
    read_total_ += read_size_;
    // A read that stops short at the size the file had when it was opened
    // has met its end: the read after it would only return nothing. One
    // that stops short of that size, as some network and user-space file
    // systems do, or a file grown since, is read on.
    if (n == 0 || (read_size_ < kReadBufferBytes && read_total_ >= read_opened_size_)) {
      read_at_end_ = true;
    }
  }
  return read_pos_ == read_size_ || read_buffer_[read_pos_] == 0x1A;
}

uint8_t Dos::RefillReadChar() {
  // Reading past the end is the classic "Input past end of file".
  if (Eof()) Fail(FailSite::kFileRead, "Input past end of file");
  return read_buffer_[read_pos_++];
}

std::string_view Dos::ReadBlock() {
  if (Eof()) return {};
  const uint8_t* const from = read_buffer_.get() + read_pos_;
  const size_t left = read_size_ - read_pos_;
  const void* const sub = std::memchr(from, 0x1A, left);
  const size_t size = sub ? static_cast<size_t>(static_cast<const uint8_t*>(sub) - from) : left;
  read_pos_ += size;
  return {reinterpret_cast<const char*>(from), size};
}

void Dos::CloseReplace() {
  FlushWriteBuffer();
  if (!temp_name_.empty()) {
    if (::fsync(fd_) != 0) {
      const int error = errno;
      AbandonReplace();
      FailFile(FailSite::kFileClose, "write", name_, error);
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
      const int error = errno;
      AbandonReplace();
      FailFile(FailSite::kFileClose, "write", name_, error);
    }
    if (::rename(temp_name_.c_str(), name_.c_str()) == 0) {
      temp_name_.clear();
      replace_bytes_.clear();
      SyncCurrentDirectory();
      completed_replace_ = name_;
      return;
    }
    const int error = errno;
    ::unlink(temp_name_.c_str());
    temp_name_.clear();
    if (error != EPERM && error != EACCES) {
      replace_bytes_.clear();
      FailFile(FailSite::kFileClose, "replace", name_, error);
    }
    // The folder let us make a file but not put it in the old one's place
    // (a sticky folder and another user's file): rewrite the old one rather
    // than lose the answers.
    OpenInPlace(name_);
    write_buffer_ = std::move(replace_bytes_);
    replace_bytes_.clear();
    FlushWriteBuffer();
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) FailFile(FailSite::kFileClose, "write", name_, errno);
  completed_replace_ = name_;
}

void Dos::Close() {
  if (fd_ < 0) return;
  if (mode_ == OpenMode::kReplace) {
    CloseReplace();
    return;
  }
  if (mode_ != OpenMode::kRead) FlushWriteBuffer();
  if (mode_ == OpenMode::kWrite) NoteWrittenFile();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) FailFile(FailSite::kFileClose, "close", name_, errno);
}

void Dos::NoteWrittenFile() {
  // Which file we wrote: its number, and its change time as we leave it,
  // since a number freed by a deletion is soon given to a new file.
  struct stat st {};
  if (written_files_.empty() || ::fstat(fd_, &st) != 0) return;
  written_files_.back().device = static_cast<uint64_t>(st.st_dev);
  written_files_.back().inode = static_cast<uint64_t>(st.st_ino);
  written_files_.back().changed_ns = ChangedNs(st);
}

void Dos::RemoveWrittenFile(std::string_view name) {
  // Still open after a failed write: what it holds now is ours as well.
  if (fd_ >= 0 && mode_ == OpenMode::kWrite && name_ == name) NoteWrittenFile();
  for (auto it = written_files_.begin(); it != written_files_.end();) {
    if (it->name != name) {
      ++it;
      continue;
    }
    struct stat st {};
    if (::lstat(it->name.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<uint64_t>(st.st_dev) == it->device &&
        static_cast<uint64_t>(st.st_ino) == it->inode && ChangedNs(st) == it->changed_ns) {
      ::unlink(it->name.c_str());
    }
    it = written_files_.erase(it);
  }
  DisarmCrashFile(this, name);
}

void Dos::ResetDisk() {
  // DOS wrote its buffers back here. Ours reach every reader once the file
  // is closed; what is left is to have the files written since the last
  // reset reach the disk itself. Only those: a system-wide sync() would make
  // the end of the intro wait for every other program's pending writes.
  Close();
  for (const std::string& name : written_since_reset_) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;  // already gone: nothing of it to write back
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);  // no longer the file we wrote: nothing of ours to write back
      continue;
    }
    const int synced = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (synced != 0 && error != EINVAL) FailFile(FailSite::kDiskReset, "save", name, error);
  }
  written_since_reset_.clear();
}

std::vector<std::string> Dos::RunCommand(std::string_view command_line) {
  const std::string_view line = Trim(command_line);
  if (line.empty()) return {};
  size_t split = 0;
  while (split < line.size() && line[split] != ' ' && line[split] != '\t' && line[split] != '.') {
    ++split;
  }
  const std::string verb = Lower(line.substr(0, split));
  const std::string_view rest = Trim(line.substr(split));

  if (verb == "echo") {
    // "echo." prints an empty line; every invocation starts with echo on,
    // so "echo off" and "echo on" change nothing that a later one sees.
    if (!rest.empty() && rest.front() == '.') return {std::string(rest.substr(1))};
    const std::string word = Lower(rest);
    if (word == "off" || word == "on") return {};
    if (rest.empty()) return {"ECHO is on"};
    return {std::string(rest)};
  }
  if (verb == "del" || verb == "erase") {
    if (rest.empty()) return {"Required parameter missing"};
    if (rest.find_first_of(" \t") != std::string_view::npos) {
      return {"Too many parameters - " + std::string(Trim(rest.substr(rest.find_first_of(" \t"))))};
    }
    if (!IsPlainName(rest)) return {"Access denied"};
    const std::string name(rest);
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0) {
      return {errno == ENOENT ? "File not found" : "Access denied"};
    }
    if (S_ISDIR(st.st_mode)) return {"Access denied"};
    // unlink removes a symbolic link itself, never what it points to.
    if (::unlink(name.c_str()) != 0) {
      return {errno == ENOENT ? "File not found" : "Access denied"};
    }
    // Gone: a later file of that name is not ours, whatever its number.
    std::erase_if(written_files_, [&](const WrittenFile& f) { return f.name == name; });
    DisarmCrashFile(this, name);
    return {};
  }
  return {"Bad command or file name"};
}

std::string Dos::Date() const {
  if (options_.fixed_date) return *options_.fixed_date;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (::localtime_r(&now, &local) == nullptr) Fail(FailSite::kDate, "Illegal function call");
  char text[40];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900);
  return text;
}

float Dos::Timer() const {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  if (::localtime_r(&now.tv_sec, &local) == nullptr)
    Fail(FailSite::kTimer, "Illegal function call");
  const double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
                         static_cast<double>(now.tv_nsec) / 1e9;
  return static_cast<float>(seconds);
}

void Dos::Randomize(float seed) {
  uint32_t bits = 0;
  if (options_.seed) {
    bits = *options_.seed;
  } else {
    std::memcpy(&bits, &seed, sizeof bits);
  }
  random_.seed(bits);
}

float Dos::Random() {
  // 24 random bits fit a float exactly, so the result is always below 1.
  return static_cast<float>(random_() >> 8) * (1.0f / 16777216.0f);
}

}  // namespace zyr
