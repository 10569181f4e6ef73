#include "hosts/door/drop_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <vector>

namespace zyr {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The lines of the file, with CR LF or LF line ends, each trimmed.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(Trim(line));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// A whole number in [low, high]; a fraction after a point (WWIV writes its
// seconds as "86220.000") is dropped.
std::optional<int64_t> Whole(std::string_view s, int64_t low, int64_t high) {
  if (const size_t point = s.find('.'); point != std::string_view::npos) {
    const std::string_view fraction = s.substr(point + 1);
    if (!std::all_of(fraction.begin(), fraction.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
      return std::nullopt;
    }
    s = s.substr(0, point);
  }
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

constexpr int64_t kMaxNode = 65535;
constexpr int64_t kMaxMinutes = 7 * 24 * 60;  // a week is as good as no limit
constexpr int64_t kMaxSeconds = kMaxMinutes * 60;

// The seconds a minutes line gives. Some boards (WWIV among them) write
// the seconds there: a value above a day's minutes is taken for seconds.
int64_t MinutesLineSeconds(int64_t value) {
  constexpr int64_t kDayMinutes = 24 * 60;
  return value > kDayMinutes ? value : value * 60;
}

const char* FormatName(DropFormat format) {
  switch (format) {
    case DropFormat::kDoor32:
      return "DOOR32.SYS";
    case DropFormat::kDoorSys:
      return "DOOR.SYS";
    case DropFormat::kDorinfo:
      return "DORINFO1.DEF";
    case DropFormat::kChainTxt:
      return "CHAIN.TXT";
  }
  return "drop file";
}

class Reader {
 public:
  Reader(DropFormat format, std::string_view text, std::string& error)
      : format_(format), lines_(Lines(text)), error_(error) {}

  size_t size() const { return lines_.size(); }
  bool Has(size_t line) const { return line <= lines_.size(); }
  // Line `n` (1-based), or an empty text past the end.
  std::string_view Text(size_t n) const { return Has(n) ? lines_[n - 1] : std::string_view(); }

  // A number the format requires on line `n`.
  std::optional<int64_t> Number(size_t n, const char* what, int64_t low, int64_t high) {
    const auto value = Whole(Text(n), low, high);
    if (!value) {
      // The line is named by its number, never quoted: the file may be
      // anything (a link to a file that is none of the log's business).
      Fail("line " + std::to_string(n) + " (" + what + ") should be a number from " +
           std::to_string(low) + " to " + std::to_string(high));
    }
    return value;
  }
  // A number the file may leave out or leave blank.
  std::optional<int64_t> OptionalNumber(size_t n, const char* what, int64_t low, int64_t high,
                                        bool& ok) {
    if (!Has(n) || Text(n).empty()) return std::nullopt;
    const auto value = Number(n, what, low, high);
    ok = ok && value.has_value();
    return value;
  }
  bool Require(size_t lines) {
    if (lines_.size() >= lines) return true;
    Fail("has " + std::to_string(lines_.size()) + " lines, at least " + std::to_string(lines) +
         " are needed");
    return false;
  }
  void Fail(const std::string& reason) { error_ = std::string(FormatName(format_)) + " " + reason; }

 private:
  DropFormat format_;
  std::vector<std::string_view> lines_;
  std::string& error_;
};

// DOOR32.SYS: comm type (0 local, 1 serial, 2 telnet), comm handle, baud
// rate, board name, user record, real name, alias, security level,
// minutes left, emulation (0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 max.), node.
bool ReadDoor32(Reader& r, DropInfo& info) {
  if (!r.Require(7)) return false;
  const auto comm = r.Number(1, "comm type", 0, 2);
  if (!comm) return false;
  if (*comm == 1) {
    r.Fail("asks for a serial port (comm type 1); only local (0) and telnet (2) are served");
    return false;
  }
  if (*comm == 2) {
    const auto handle = r.Number(2, "socket descriptor", 0, 1 << 20);
    if (!handle) return false;
    info.transport = DoorTransport::kTelnet;
    info.socket_fd = static_cast<int>(*handle);
  }
  info.real_name = r.Text(6);
  info.alias = r.Text(7);
  bool ok = true;
  if (const auto minutes = r.OptionalNumber(9, "minutes left", 0, kMaxSeconds, ok)) {
    info.seconds_left = MinutesLineSeconds(*minutes);
  }
  if (const auto emulation = r.OptionalNumber(10, "emulation", 0, 4, ok)) {
    info.ansi = *emulation != 0;
  }
  if (const auto node = r.OptionalNumber(11, "node", 0, kMaxNode, ok)) {
    info.node = static_cast<int>(*node);
  }
  return ok;
}

// DOOR.SYS: 52 lines (31 in the first form); line 1 the port ("COM0:" for
// a local caller), 4 the node, 10 the caller's name, 18 the seconds and
// 19 the minutes left, 20 the graphics ("GR", "NG", "RIP"), 21 the screen
// rows, 36 the alias.
bool ReadDoorSys(Reader& r, DropInfo& info) {
  if (!r.Require(10)) return false;
  const std::string port = Lower(r.Text(1));
  const bool port_ok = port.size() >= 4 && port.compare(0, 3, "com") == 0 &&
                       std::all_of(port.begin() + 3, port.end() - (port.back() == ':'), [](char c) {
                         return std::isdigit(static_cast<unsigned char>(c));
                       });
  if (!port_ok) {
    r.Fail("line 1 (comm port) should be COM0: to COM9:");
    return false;
  }
  bool ok = true;
  if (const auto node = r.OptionalNumber(4, "node", 0, kMaxNode, ok)) {
    info.node = static_cast<int>(*node);
  }
  info.real_name = r.Text(10);
  const auto seconds = r.OptionalNumber(18, "seconds left", 0, kMaxSeconds, ok);
  // The seconds line, where there is one, is the more exact.
  const auto minutes = r.OptionalNumber(19, "minutes left", 0, kMaxSeconds, ok);
  if (seconds && *seconds > 0) {
    info.seconds_left = *seconds;
  } else if (minutes) {
    info.seconds_left = MinutesLineSeconds(*minutes);
  } else if (seconds) {
    info.seconds_left = 0;
  }
  if (r.Has(20) && !r.Text(20).empty()) info.ansi = Lower(r.Text(20)) != "ng";
  if (const auto rows = r.OptionalNumber(21, "screen length", 0, 1000, ok)) {
    if (*rows > 0) info.rows = static_cast<int>(*rows);
  }
  info.alias = r.Has(36) && !r.Text(36).empty() ? r.Text(36) : r.Text(10);
  return ok;
}

// DORINFOn.DEF: board name, sysop's first and last name, port, baud, a
// reserved line, the caller's first and last name, town, graphics (0 none,
// 1 or 2 ANSI), security level, minutes left. The node is the n of the
// file's name.
bool ReadDorinfo(Reader& r, std::string_view file_name, DropInfo& info) {
  if (!r.Require(8)) return false;
  std::string name(r.Text(7));
  if (!r.Text(8).empty()) {
    if (!name.empty()) name += ' ';
    name += r.Text(8);
  }
  info.alias = info.real_name = name;
  bool ok = true;
  if (const auto graphics = r.OptionalNumber(10, "graphics", 0, 9, ok)) info.ansi = *graphics != 0;
  if (const auto minutes = r.OptionalNumber(12, "minutes left", 0, kMaxSeconds, ok)) {
    info.seconds_left = MinutesLineSeconds(*minutes);
  }
  const std::string lower = Lower(file_name);
  if (lower.size() == 12 && lower.compare(0, 7, "dorinfo") == 0 &&
      std::isdigit(static_cast<unsigned char>(lower[7]))) {
    info.node = lower[7] - '0';
  }
  return ok;
}

// CHAIN.TXT (WWIV): user number, alias, real name, ..., 10 screen rows,
// 14 ANSI (1 or 0), 16 the seconds left, ..., 32 the node.
bool ReadChainTxt(Reader& r, DropInfo& info) {
  if (!r.Require(3)) return false;
  info.alias = r.Text(2);
  info.real_name = r.Text(3);
  bool ok = true;
  if (const auto rows = r.OptionalNumber(10, "screen rows", 0, 1000, ok)) {
    if (*rows > 0) info.rows = static_cast<int>(*rows);
  }
  if (const auto ansi = r.OptionalNumber(14, "ANSI", 0, 1, ok)) info.ansi = *ansi == 1;
  if (const auto seconds = r.OptionalNumber(16, "seconds left", 0, kMaxSeconds, ok)) {
    info.seconds_left = *seconds;
  }
  if (const auto node = r.OptionalNumber(32, "node", 0, kMaxNode, ok)) {
    info.node = static_cast<int>(*node);
  }
  return ok;
}

}  // namespace

std::optional<DropFormat> DropFormatFromName(std::string_view file_name) {
  const std::string lower = Lower(file_name);
  if (lower == "door32.sys") return DropFormat::kDoor32;
  if (lower == "door.sys") return DropFormat::kDoorSys;
  if (lower == "chain.txt") return DropFormat::kChainTxt;
  if (lower.size() == 12 && lower.compare(0, 7, "dorinfo") == 0 && lower.substr(8) == ".def") {
    return DropFormat::kDorinfo;
  }
  return std::nullopt;
}

std::optional<DropInfo> ParseDropFile(DropFormat format, std::string_view text,
                                      std::string_view file_name, std::string& error) {
  Reader r(format, text, error);
  if (text.find('\0') != std::string_view::npos) {
    r.Fail("holds NUL bytes: it is not a text file");
    return std::nullopt;
  }
  bool blank = true;
  for (size_t n = 1; n <= r.size(); ++n) blank = blank && r.Text(n).empty();
  if (blank) {
    r.Fail("is empty");
    return std::nullopt;
  }
  DropInfo info;
  info.format = format;
  bool ok = false;
  switch (format) {
    case DropFormat::kDoor32:
      ok = ReadDoor32(r, info);
      break;
    case DropFormat::kDoorSys:
      ok = ReadDoorSys(r, info);
      break;
    case DropFormat::kDorinfo:
      ok = ReadDorinfo(r, file_name, info);
      break;
    case DropFormat::kChainTxt:
      ok = ReadChainTxt(r, info);
      break;
  }
  if (!ok) return std::nullopt;
  if (info.alias.empty()) info.alias = info.real_name;
  return info;
}

std::optional<DropInfo> ReadDropFile(const std::string& path, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path file = path;
  if (fs::is_directory(file, ec)) {
    // The formats in the order of preference, whatever case the board
    // wrote their names in.
    std::optional<fs::path> found;
    int best = 99;
    for (const auto& entry : fs::directory_iterator(file, ec)) {
      const auto format = DropFormatFromName(entry.path().filename().string());
      if (!format) continue;
      const int rank = static_cast<int>(*format);
      if (rank < best) {
        best = rank;
        found = entry.path();
      }
    }
    if (!found) {
      error = "no drop file (DOOR32.SYS, DOOR.SYS, DORINFO1.DEF, CHAIN.TXT) in " + path;
      return std::nullopt;
    }
    file = *found;
  }
  const std::string name = file.filename().string();
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    error = "cannot read drop file " + file.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = "drop file " + file.string() + " is not a regular file";
    return std::nullopt;
  }
  // Read one byte more than a drop file may hold, to tell a large file.
  std::string text(kMaxDropFileBytes + 1, '\0');
  size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  if (got > kMaxDropFileBytes) {
    error = "drop file " + file.string() + " is larger than " +
            std::to_string(kMaxDropFileBytes / 1024) + " KiB: it is not a drop file";
    return std::nullopt;
  }
  text.resize(got);
  // A file of another name is taken by its content: DOOR32.SYS starts
  // with its comm type, DOOR.SYS with a port.
  DropFormat format = DropFormat::kDoor32;
  if (const auto by_name = DropFormatFromName(name)) {
    format = *by_name;
  } else if (text.size() >= 3 && Lower(text.substr(0, 3)) == "com") {
    format = DropFormat::kDoorSys;
  }
  std::string reason;
  auto info = ParseDropFile(format, text, name, reason);
  if (!info) error = file.string() + ": " + reason;
  return info;
}

}  // namespace zyr
