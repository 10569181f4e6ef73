// DOS services: files in the current directory, the command interpreter,
// the date, the timer and random numbers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace zyr {

enum class OpenMode {
  kRead,   // from the first byte
  kWrite,  // created, or emptied when it exists
  // Written beside the old file and renamed over it on close, keeping its
  // permissions (and its owner and group where the process may); emptied
  // and rewritten in place where a rename would lose the file's identity or
  // cannot be made: a file with more than one name, a folder we may not
  // write, a sticky folder that keeps us from replacing another's file.
  kReplace,
};

struct DosOptions {
  std::optional<std::string> fixed_date;  // MM-DD-YYYY, instead of today's
  std::optional<uint32_t> seed;           // instead of the timer's value
};

// One file open at a time, as the program uses them. Names are plain names
// in the current directory; opening never follows a symbolic link, never
// waits (a FIFO or a device of that name does not block it) and takes
// nothing but a regular file. Every failure ends the run through the error
// report.
class Dos {
 public:
  explicit Dos(DosOptions options = {});
  ~Dos();
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  void Open(std::string_view name, OpenMode mode);
  void Write(std::string_view text);      // without a line end
  void WriteLine(std::string_view text);  // followed by CR LF
  // True at the end of the file, and also when the next byte is 1Ah.
  // Files are read a byte at a time, so a byte already in the buffer is
  // answered here; the rest, refills and failures, out of line.
  bool Eof() {
    if (read_pos_ < read_size_ && fd_ >= 0 && mode_ == OpenMode::kRead) {
      return read_buffer_[read_pos_] == 0x1A;
    }
    return RefillEof();
  }
  uint8_t ReadChar() {
    if (read_pos_ < read_size_ && fd_ >= 0 && mode_ == OpenMode::kRead &&
        read_buffer_[read_pos_] != 0x1A) {
      return read_buffer_[read_pos_++];
    }
    return RefillReadChar();
  }
  // The bytes ReadChar would return one by one until Eof, as far as they
  // are already read from the file (at least one unless Eof), taken as read.
  std::string_view ReadBlock();
  void Close();
  // Closes every open file, its bytes written out for every reader.
  void ResetDisk();
  bool file_open() const { return fd_ >= 0; }

  // Removes `name` if it is still the very file that this Dos wrote under
  // that name (kWrite); a file that has since taken the name, or that was
  // never ours, stays. Never fails. A crash signal (SIGSEGV, SIGABRT,
  // SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS) does the same for the last
  // file opened with kWrite, until it is removed, before the signal takes
  // its course.
  void RemoveWrittenFile(std::string_view name);
  // The name of the last file opened with kReplace whose writing was
  // completed by Close, if any.
  const std::optional<std::string>& completed_replace() const { return completed_replace_; }

  // Runs one command line through the built-in command interpreter and
  // returns the lines it prints. Only "echo" and "del NAME" are known;
  // nothing ever reaches a real shell.
  std::vector<std::string> RunCommand(std::string_view command_line);

  // Today's date as MM-DD-YYYY.
  std::string Date() const;
  // Seconds since midnight.
  float Timer() const;
  void Randomize(float seed);
  // A real in [0, 1).
  float Random();

 private:
  bool RefillEof();
  uint8_t RefillReadChar();
  struct WrittenFile {
    std::string name;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t changed_ns = 0;  // its status change time once we were done with it
  };

  void FlushWriteBuffer();
  void AbandonReplace();
  void OpenReplace(const std::string& path);
  void OpenInPlace(const std::string& path);
  void CloseReplace();
  void NoteWrittenFile();

  DosOptions options_;
  int fd_ = -1;
  OpenMode mode_ = OpenMode::kRead;
  std::string name_;       // the open file's name; kReplace: the name it gets on close
  std::string temp_name_;  // kReplace: the name it is written under; empty in place
  std::string write_buffer_;
  std::string replace_bytes_;  // kReplace: everything written, kept until the rename
  std::vector<std::string> written_since_reset_;  // kWrite files, for ResetDisk
  std::vector<WrittenFile> written_files_;        // kWrite files, for RemoveWrittenFile
  std::optional<std::string> completed_replace_;
  // Allocated at the first read and kept; its bytes are never cleared, only
  // the first read_size_ of them are the file's.
  std::unique_ptr<uint8_t[]> read_buffer_;
  size_t read_size_ = 0;
  size_t read_pos_ = 0;
  bool read_at_end_ = false;  // the file has no bytes past those in the buffer
  uint64_t read_total_ = 0;   // bytes read from the open file so far
  uint64_t read_opened_size_ = 0;
  std::mt19937 random_;
};

}  // namespace zyr
