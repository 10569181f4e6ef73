// A BBS caller's terminal for the door's end-to-end tests: it reads what
// the door sends (telnet commands taken out, when the line speaks telnet),
// answers every cursor-position query as an 80x25 terminal, tells its size
// and type when asked, and types the keys it is given.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zyr::testing {

// What an ANSI-BBS terminal shows (80x25 unless made otherwise): code page
// 437 bytes, and a cursor that wraps at once after the last column, so
// that a character in the bottom-right cell scrolls the screen (counted).
class BbsScreen {
 public:
  static constexpr int kRows = 25, kColumns = 80;

  BbsScreen() { Resize(kRows, kColumns); }
  // A window of another size, blank.
  void Resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    lines_.assign(static_cast<size_t>(rows), std::string(static_cast<size_t>(columns), ' '));
    row_ = column_ = 0;
  }
  int rows() const { return rows_; }
  int columns() const { return columns_; }

  void Write(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    if (!csi_.empty()) {
      csi_ += ch;
      if ((c >= '0' && c <= '9') || c == ';' || (csi_.size() == 2 && c == '[')) return;
      Csi();
      csi_.clear();
      return;
    }
    if (c == 0x1b) {
      csi_ = "\x1b";
    } else if (c == '\r') {
      column_ = 0;
    } else if (c == '\n') {
      LineFeed();
    } else if (c == '\b') {
      column_ = column_ > 0 ? column_ - 1 : 0;
    } else if (c >= 0x20) {
      lines_[row_][column_] = ch;
      if (++column_ == columns_) {
        // Wraps at once.
        column_ = 0;
        LineFeed();
      }
    }
  }

  const std::string& Row(int r) const { return lines_[static_cast<size_t>(r)]; }
  bool Shows(std::string_view text) const {
    for (const std::string& line : lines_) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // Where `text` first shows (row and column, 0-based), or -1, -1.
  std::pair<int, int> Find(std::string_view text) const {
    for (int r = 0; r < rows_; ++r) {
      const size_t at = lines_[static_cast<size_t>(r)].find(text);
      if (at != std::string::npos) return {r, static_cast<int>(at)};
    }
    return {-1, -1};
  }
  int scrolls() const { return scrolls_; }
  std::string Dump() const {
    std::string out;
    for (const std::string& line : lines_) out += "|" + line + "|\n";
    return out;
  }

 private:
  void LineFeed() {
    if (row_ + 1 < rows_) {
      ++row_;
      return;
    }
    ++scrolls_;
    lines_.erase(lines_.begin());
    lines_.emplace_back(static_cast<size_t>(columns_), ' ');
  }
  void Csi() {
    std::vector<int> p{0};
    for (size_t i = 2; i + 1 < csi_.size(); ++i) {
      if (csi_[i] == ';') {
        p.push_back(0);
      } else {
        p.back() = std::min(p.back() * 10 + (csi_[i] - '0'), 9999);
      }
    }
    auto at = [&](size_t k, int def) { return k < p.size() && p[k] != 0 ? p[k] : def; };
    switch (csi_.back()) {
      case 'H':
      case 'f':
        row_ = std::clamp(at(0, 1), 1, rows_) - 1;
        column_ = std::clamp(at(1, 1), 1, columns_) - 1;
        break;
      case 'A':
        row_ = std::max(0, row_ - at(0, 1));
        break;
      case 'B':
        row_ = std::min(rows_ - 1, row_ + at(0, 1));
        break;
      case 'C':
        column_ = std::min(columns_ - 1, column_ + at(0, 1));
        break;
      case 'D':
        column_ = std::max(0, column_ - at(0, 1));
        break;
      case 'K':
        for (int k = column_; k < columns_; ++k) lines_[row_][k] = ' ';
        break;
      case 'J':
        for (std::string& line : lines_) line.assign(static_cast<size_t>(columns_), ' ');
        break;
      default:
        break;  // colours, the queries
    }
  }

  int rows_ = 0, columns_ = 0;
  std::vector<std::string> lines_;
  int row_ = 0, column_ = 0;
  int scrolls_ = 0;
  std::string csi_;
};

class Caller {
 public:
  Caller(int fd, bool telnet, int rows = 25, int columns = 80) : fd_(fd), telnet_(telnet) {
    if (telnet_) {
      // WILL NAWS with the size at once, WILL TTYPE.
      Raw(std::string{'\xff', '\xfb', '\x1f'});
      Resize(rows, columns);
      Raw(std::string{'\xff', '\xfb', '\x18'});
    } else {
      screen_.Resize(rows, columns);
    }
  }

  // The window takes a new size, and a telnet caller says so.
  void Resize(int rows, int columns) {
    screen_.Resize(rows, columns);
    if (telnet_) {
      Raw(std::string{'\xff', '\xfa', '\x1f', 0, static_cast<char>(columns), 0,
                      static_cast<char>(rows), '\xff', '\xf0'});
    }
  }

  // Types `keys`; FFh is doubled on a telnet line, Enter (CR) goes as the
  // protocol's CR LF or CR NUL, alternately.
  void Type(std::string_view keys) {
    std::string wire;
    for (const char c : keys) {
      wire += c;
      if (telnet_ && c == '\xff') wire += '\xff';
      if (telnet_ && c == '\r') wire += (enters_++ % 2 == 0) ? '\n' : '\0';
    }
    Raw(wire);
  }

  // Reads for at most `timeout_ms`; false once the line is closed.
  bool Pump(int timeout_ms) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return true;
    char buffer[8192];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    for (ssize_t i = 0; i < n; ++i) Byte(buffer[i]);
    return true;
  }

  // Reads until `done` holds or the line closes; false after `seconds`.
  bool RunUntil(const std::function<bool()>& done, int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (closed_) return false;
      if (std::chrono::steady_clock::now() > until) return false;
      Pump(100);
    }
    return true;
  }
  bool RunUntilClosed(int seconds) {
    return RunUntil([this] { return closed_; }, seconds) || closed_;
  }

  // A line so slow that the answers stop coming (or come again).
  void set_answering(bool answering) { answering_ = answering; }
  // The terminal type told when asked (telnet).
  void set_terminal_type(std::string type) { terminal_type_ = std::move(type); }
  const std::string& transcript() const { return transcript_; }
  const BbsScreen& screen() const { return screen_; }
  int queries() const { return queries_; }
  bool closed() const { return closed_; }
  const std::string& negotiation() const { return negotiation_; }

 private:
  void Raw(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  }

  void Byte(char c) {
    if (telnet_) {
      switch (state_) {
        case kData:
          if (c == '\xff') {
            state_ = kIac;
            return;
          }
          break;
        case kIac:
          negotiation_ += '\xff';
          negotiation_ += c;
          if (c == '\xff') {
            state_ = kData;
            break;  // FFh itself
          }
          state_ = c == '\xfa' ? kSub : (c >= '\xfb' && c <= '\xfe') ? kOption : kData;
          sub_.clear();
          return;
        case kOption:
          negotiation_ += c;
          state_ = kData;
          return;
        case kSub:
          negotiation_ += c;
          if (c == '\xff') {
            state_ = kSubIac;
          } else {
            sub_ += c;
          }
          return;
        case kSubIac:
          negotiation_ += c;
          if (c == '\xf0') {
            if (sub_ == std::string{'\x18', '\x01'} && answering_) {  // TTYPE SEND
              Raw(std::string{'\xff', '\xfa', '\x18', 0} + terminal_type_ +
                  std::string{'\xff', '\xf0'});
            }
            state_ = kData;
          } else {
            sub_ += c;
            state_ = kSub;
          }
          return;
      }
    }
    transcript_ += c;
    screen_.Write(c);
    if (transcript_.size() >= 4 && transcript_.compare(transcript_.size() - 4, 4, "\x1b[6n") == 0) {
      ++queries_;
      if (answering_) {
        Raw("\x1b[" + std::to_string(screen_.rows()) + ";" + std::to_string(screen_.columns()) +
            "R");
      }
    }
  }

  enum State { kData, kIac, kOption, kSub, kSubIac };
  int fd_;
  bool telnet_;
  State state_ = kData;
  std::string sub_;
  std::string transcript_;
  BbsScreen screen_;
  std::string negotiation_;
  int queries_ = 0;
  bool answering_ = true;
  std::string terminal_type_ = "ANSI";
  int enters_ = 0;
  bool closed_ = false;
};

// Whether every byte of `transcript` is code page 437 text (printable, or
// CR, LF, BEL, BS) or a plain ANSI sequence: CSI, digits and semicolons,
// and one of the final letters an ANSI-BBS terminal knows. On a failure,
// `bad` tells where.
inline bool OnlyAnsiBbs(const std::string& transcript, std::string& bad) {
  const std::string finals = "ABCDHfJKmnsu";
  for (size_t i = 0; i < transcript.size(); ++i) {
    const auto c = static_cast<unsigned char>(transcript[i]);
    if (c == 0x1b) {
      size_t j = i + 1;
      if (j >= transcript.size() || transcript[j] != '[') {
        bad = "ESC without [ at byte " + std::to_string(i);
        return false;
      }
      ++j;
      while (j < transcript.size() &&
             ((transcript[j] >= '0' && transcript[j] <= '9') || transcript[j] == ';')) {
        ++j;
      }
      if (j >= transcript.size() || finals.find(transcript[j]) == std::string::npos) {
        bad = "sequence " + transcript.substr(i, j - i + 1) + " at byte " + std::to_string(i);
        return false;
      }
      i = j;
      continue;
    }
    if (c < 0x20 && c != '\r' && c != '\n' && c != '\a' && c != '\b') {
      bad = "control byte " + std::to_string(c) + " at byte " + std::to_string(i);
      return false;
    }
  }
  return true;
}

}  // namespace zyr::testing
