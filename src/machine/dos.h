// DOS services: files in the current directory, the command interpreter,
// the date, the timer and random numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace zyr {

enum class OpenMode {
  kRead,     // from the first byte
  kWrite,    // created, or emptied when it exists
  kReplace,  // written beside the old file and renamed over it on close
};

struct DosOptions {
  std::optional<std::string> fixed_date;  // MM-DD-YYYY, instead of today's
  std::optional<uint32_t> seed;           // instead of the timer's value
};

// One file open at a time, as the program uses them. Names are plain names
// in the current directory; opening never follows a symbolic link. Every
// failure ends the run through the error report.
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
  bool Eof();
  uint8_t ReadChar();
  void Close();
  // Closes every open file, its bytes written out for every reader.
  void ResetDisk();
  bool file_open() const { return fd_ >= 0; }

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
  void FlushWriteBuffer();
  void AbandonReplace();

  DosOptions options_;
  int fd_ = -1;
  OpenMode mode_ = OpenMode::kRead;
  std::string final_name_;  // kReplace: the name the file gets on close
  std::string temp_name_;   // kReplace: the name it is written under
  std::string write_buffer_;
  std::vector<std::string> written_since_reset_;  // kWrite files, for ResetDisk
  std::vector<uint8_t> read_buffer_;
  size_t read_pos_ = 0;
  bool read_at_end_ = false;
  std::mt19937 random_;
};

}  // namespace zyr
