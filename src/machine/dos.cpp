#include "machine/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "machine/failure.h"

namespace zyr {
namespace {

constexpr size_t kBufferBytes = 4096;

[[noreturn]] void FailErrno(FailSite site, int error) { Fail(site, DosErrorMessage(error)); }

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

}  // namespace

Dos::Dos(DosOptions options) : options_(std::move(options)) {}

Dos::~Dos() {
  if (fd_ >= 0) {
    ::close(fd_);
    if (mode_ == OpenMode::kReplace) ::unlink(temp_name_.c_str());
  }
}

void Dos::Open(std::string_view name, OpenMode mode) {
  if (fd_ >= 0) Close();
  const std::string path(name);
  mode_ = mode;
  write_buffer_.clear();
  read_buffer_.clear();
  read_pos_ = 0;
  read_at_end_ = false;
  switch (mode) {
    case OpenMode::kRead:
      fd_ = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      if (fd_ < 0) FailErrno(FailSite::kFileOpenRead, errno);
      break;
    case OpenMode::kWrite:
      fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd_ < 0) FailErrno(FailSite::kFileOpenWrite, errno);
      written_since_reset_.push_back(path);
      break;
    case OpenMode::kReplace: {
      // A file of that name that we may not write stays as it is and the
      // run fails, as opening it in place would; a symbolic link of that
      // name is replaced itself and its target is never touched.
      struct stat st {};
      if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) FailErrno(FailSite::kFileOpenWrite, EISDIR);
        if (S_ISREG(st.st_mode) && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
          FailErrno(FailSite::kFileOpenWrite, errno);
        }
      } else if (errno != ENOENT) {
        FailErrno(FailSite::kFileOpenWrite, errno);
      }
      std::string temp = path + ".XXXXXX";
      fd_ = ::mkostemp(temp.data(), O_CLOEXEC);
      if (fd_ < 0) FailErrno(FailSite::kFileOpenWrite, errno);
      // mkostemp makes the file private; give it the permissions a plain
      // create would.
      const mode_t mask = ::umask(0);
      ::umask(mask);
      ::fchmod(fd_, 0666 & ~mask);
      final_name_ = path;
      temp_name_ = temp;
      break;
    }
  }
}

void Dos::AbandonReplace() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ::unlink(temp_name_.c_str());
  write_buffer_.clear();
}

void Dos::FlushWriteBuffer() {
  size_t done = 0;
  while (done < write_buffer_.size()) {
    const ssize_t n = ::write(fd_, write_buffer_.data() + done, write_buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      if (mode_ == OpenMode::kReplace) {
        AbandonReplace();
      } else {
        write_buffer_.erase(0, done);
      }
      FailErrno(FailSite::kFileWrite, error);
    }
    done += static_cast<size_t>(n);
  }
  write_buffer_.clear();
}

void Dos::Write(std::string_view text) {
  if (fd_ < 0 || mode_ == OpenMode::kRead) FailErrno(FailSite::kFileWrite, EBADF);
  write_buffer_.append(text);
  if (write_buffer_.size() >= kBufferBytes) FlushWriteBuffer();
}

void Dos::WriteLine(std::string_view text) {
  Write(text);
  Write("\r\n");
}

bool Dos::Eof() {
  if (fd_ < 0 || mode_ != OpenMode::kRead) FailErrno(FailSite::kFileRead, EBADF);
  if (read_pos_ == read_buffer_.size() && !read_at_end_) {
    read_buffer_.resize(kBufferBytes);
    ssize_t n;
    do {
      n = ::read(fd_, read_buffer_.data(), read_buffer_.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) FailErrno(FailSite::kFileRead, errno);
    read_buffer_.resize(static_cast<size_t>(n));
    read_pos_ = 0;
    if (n == 0) read_at_end_ = true;
  }
  return read_pos_ == read_buffer_.size() || read_buffer_[read_pos_] == 0x1A;
}

uint8_t Dos::ReadChar() {
  // Reading past the end is the classic "Input past end of file".
  if (Eof()) Fail(FailSite::kFileRead, "Input past end of file");
  return read_buffer_[read_pos_++];
}

void Dos::Close() {
  if (fd_ < 0) return;
  if (mode_ != OpenMode::kRead) FlushWriteBuffer();
  if (mode_ == OpenMode::kReplace) {
    if (::fsync(fd_) != 0) {
      const int error = errno;
      AbandonReplace();
      FailErrno(FailSite::kFileClose, error);
    }
    if (::close(fd_) != 0) {
      const int error = errno;
      fd_ = -1;
      ::unlink(temp_name_.c_str());
      FailErrno(FailSite::kFileClose, error);
    }
    fd_ = -1;
    if (::rename(temp_name_.c_str(), final_name_.c_str()) != 0) {
      const int error = errno;
      ::unlink(temp_name_.c_str());
      FailErrno(FailSite::kFileClose, error);
    }
    SyncCurrentDirectory();
    return;
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) FailErrno(FailSite::kFileClose, errno);
}

void Dos::ResetDisk() {
  // DOS wrote its buffers back here. Ours reach every reader once the file
  // is closed; what is left is to have the files written since the last
  // reset reach the disk itself. Only those: a system-wide sync() would make
  // the end of the intro wait for every other program's pending writes.
  Close();
  for (const std::string& name : written_since_reset_) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;  // already gone: nothing of it to write back
    const int synced = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (synced != 0 && error != EINVAL) FailErrno(FailSite::kDiskReset, error);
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
