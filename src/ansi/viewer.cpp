/*
 * Checks, loads, draws and pages through art files. ResolveViewFile vets a name and returns its
 * real path, which LoadArtFile later opens again to collect the art and its SAUCE record.
 * ViewArtFiles takes its sources through Load, Draw and a Pager: the piece is drawn in full first,
 * and the pager then copies a window of its rows into the machine's cells. The key that ends the
 * pager's Run decides which file comes next. Load failures leave by a RunEnded exception.
 */
#include "ansi/viewer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "machine/failure.h"
#include "machine/keyboard.h"
#include "machine/machine.h"
#include "machine/regular_file.h"

namespace zyr {

namespace {

std::string TooLarge() {
  return "more than " + std::to_string(kMaxViewBytes >> 20) +
         " MiB before its end: not an ANSI art file";
}

// The most of a file's end that can hold its SAUCE record and comments.
constexpr size_t kSauceTail = Sauce::kRecordBytes + 5 + 255 * Sauce::kCommentBytes;

// Reads at explicit offsets, whatever the descriptor's own position, and goes on after short reads
// and interrupts. True with got below size means the file ended early, so the caller must check
// got.
bool ReadAll(int fd, void* buffer, size_t size, off_t at, size_t& got) {
  got = 0;
  while (got < size) {
    const ssize_t n =
        ::pread(fd, static_cast<char*>(buffer) + got, size - got, at + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// The descriptor is closed again before the path is made canonical, so LoadArtFile has to open the
// file afresh.
std::optional<std::filesystem::path> ResolveViewFile(const std::string& file, std::string& error) {
  const std::string prefix = "cannot view " + file + ": ";
  const RegularOpen opened = OpenRegularFile(file, O_RDONLY, /*follow_links=*/true);
  if (opened.fd < 0) {
    if (opened.error != 0) {
      error = prefix + std::strerror(opened.error);
    } else {
      error = prefix + (opened.type == S_IFDIR ? "is a folder" : "not a regular file");
    }
    return std::nullopt;
  }
  // Read through once, as far as the viewer will, before the terminal is
  // taken over: a file that never ends (some of /proc) is refused here,
  // where an interrupt still simply ends the program.
  std::vector<char> buffer(64 * 1024);
  uint64_t seen = 0;
  bool too_large = false;
  for (;;) {
    const ssize_t n = ::read(opened.fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = prefix + std::strerror(errno);
      ::close(opened.fd);
      return std::nullopt;
    }
    // In a block without 1Ah find returns the end of the bytes read, so all n count; at n = 0 the
    // range is empty and the loop ends below. Exactly 64 MiB passes, one byte more is refused.
    const auto end = std::find(buffer.begin(), buffer.begin() + n, '\x1a');
    seen += static_cast<uint64_t>(end - buffer.begin());
    if (seen > kMaxViewBytes) {
      too_large = true;
      break;
    }
    if (n == 0 || end != buffer.begin() + n) break;
  }
  ::close(opened.fd);
  if (too_large) {
    error = prefix + TooLarge();
    return std::nullopt;
  }
  std::error_code ec;
  auto real = std::filesystem::canonical(file, ec);
  if (ec) {
    error = prefix + ec.message();
    return std::nullopt;
  }
  return real;
}

// Reads the art from the front, then finds the record in one of two ways, depending on whether a
// 1Ah byte stopped the reading. The size is checked here too, since the file may have grown since
// ResolveViewFile.
std::optional<ArtFile> LoadArtFile(const std::filesystem::path& path, const std::string& name,
                                   const ArtSettings& settings, std::string& error) {
  const std::string prefix = "cannot view " + name + ": ";
  const RegularOpen opened = OpenRegularFile(path.string(), O_RDONLY, /*follow_links=*/true);
  if (opened.fd < 0) {
    error = prefix + OpenFailureReason(opened);
    return std::nullopt;
  }
  // Failures after the open go through here so that the descriptor is closed. The reason is a
  // finished string before close runs, which could change errno.
  const auto fail = [&](const std::string& reason) {
    ::close(opened.fd);
    error = prefix + reason;
    return std::nullopt;
  };
  // Up to the first end-of-file byte, which is as far as art goes.
  std::string head;
  size_t end = std::string::npos;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    const ssize_t n = ::read(opened.fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(std::strerror(errno));
    if (n == 0) break;
    const auto block_end = buffer.begin() + n;
    const auto eof_byte = std::find(buffer.begin(), block_end, '\x1a');
    if (head.size() + static_cast<size_t>(eof_byte - buffer.begin()) > kMaxViewBytes) {
      return fail(TooLarge());
    }
    if (eof_byte != block_end) {
      end = head.size() + static_cast<size_t>(eof_byte - buffer.begin());
      head.append(buffer.begin(), eof_byte);
      break;
    }
    head.append(buffer.begin(), block_end);
  }
  std::optional<Sauce> sauce;
  if (end == std::string::npos) {
    // No end-of-file byte: the record, if any, is the end of what was read.
    sauce = ReadSauce(head);
    head.resize(ArtBytes(head, sauce).size());
  } else {
    // The record is at the very end of the file, however far past the
    // end-of-file byte that lies.
    struct stat st {};
    if (::fstat(opened.fd, &st) != 0) return fail(std::strerror(errno));
    const auto size = static_cast<uint64_t>(st.st_size);
    const size_t tail_size = static_cast<size_t>(std::min<uint64_t>(size, kSauceTail));
    std::string tail(tail_size, '\0');
    size_t got = 0;
    if (!ReadAll(opened.fd, tail.data(), tail_size, static_cast<off_t>(size - tail_size), got)) {
      return fail(std::strerror(errno));
    }
    tail.resize(got);
    sauce = ReadSauce(tail);
    // sauce->start counts from the start of the tail, so the tail's offset is added: in a
    // 100000-byte file the tail begins at 100000 - 16453 = 83547, and a record without comments,
    // at 16325 in it, lies at 99872. A short read means the file shrank meanwhile and the offsets
    // no longer fit.
    if (sauce && got == tail_size) {
      const uint64_t start = size - tail_size + sauce->start;
      // Cuts when the first 1Ah lies inside the record or its comments, as head then ran on into
      // them.
      if (start < head.size()) head.resize(static_cast<size_t>(start));
    }
  }
  ::close(opened.fd);
  return MakeArtFile(std::move(head), std::move(sauce), settings);
}

// The input is not stopped at a 1Ah byte, so bytes after it count towards the limit too. The
// descriptor stays open for the caller.
std::optional<std::string> ReadViewInput(int fd, std::string& error) {
  std::string bytes;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::string("cannot view standard input: ") + std::strerror(errno);
      return std::nullopt;
    }
    if (n == 0) return bytes;
    if (bytes.size() + static_cast<size_t>(n) > kMaxViewBytes) {
      error = "cannot view standard input: more than " + std::to_string(kMaxViewBytes >> 20) +
              " MiB: not an ANSI art file";
      return std::nullopt;
    }
    bytes.append(buffer.data(), static_cast<size_t>(n));
  }
}

namespace {

// How one file's view ended.
enum class Next { kNext, kPrevious, kQuit };

constexpr uint8_t kStatusColours = 0x70;  // black on grey

bool IsExtended(const std::string& key, int scan_code) {
  return key.size() == 2 && key[0] == '\0' && static_cast<uint8_t>(key[1]) == scan_code;
}

// The text of the status line, in code page 437, exactly 80 characters.
std::string StatusText(const ArtFile& file, const std::string& name, const ArtPiece& piece, int top,
                       int shown_rows, size_t index, size_t count) {
  std::string left;
  if (file.sauce && !file.sauce->title.empty()) {
    left = file.sauce->title;
  } else {
    left = name == "-" ? "standard input" : std::filesystem::path(name).filename().string();
  }
  if (file.sauce) {
    const Sauce& s = *file.sauce;
    if (!s.author.empty()) left += " by " + s.author;
    if (!s.group.empty()) left += (s.author.empty() ? " by " : "/") + s.group;
    if (!s.date.empty()) left += ", " + s.DateText();
  }
  // Capped at the piece's end: 30 rows seen from top 5 with 25 shown give "rows 6-30 of 30".
  const int last = std::min(piece.rows(), top + shown_rows);
  std::string right = "rows " + std::to_string(top + 1) + "-" + std::to_string(last) + " of " +
                      std::to_string(piece.rows());
  if (piece.cut) right += "+";
  if (file.ice) right += " iCE";
  if (count > 1) right += "  file " + std::to_string(index + 1) + "/" + std::to_string(count);
  // Leaves a blank at each edge and at least two between the halves. With "rows 1-25 of 100", 16
  // characters, room is 60: the left part is padded to 63, then 16 and a closing blank make 80.
  const size_t room = TextScreen::kColumns - 2 - right.size() - 2;
  if (left.size() > room) left.resize(room);
  std::string line = " " + left;
  line.resize(TextScreen::kColumns - 1 - right.size(), ' ');
  line += right + " ";
  return line;
}

// Holds references, so the machine, file, name and piece must outlive it. top_ is the piece's row
// at the top of the screen; changes go through set_top, which keeps it within 0 and max_top().
class Pager {
 public:
  Pager(Machine& machine, const ArtFile& file, const std::string& name, const ArtPiece& piece,
        size_t index, size_t count)
      : m_(machine), file_(file), name_(name), piece_(piece), index_(index), count_(count) {}

  // The status line takes the bottom row, so max_top() depends on it: 100 rows on a 25-row screen
  // give 75 without the line and 76 with it.
  int shown_rows() const { return status_ ? TextScreen::kRows - 1 : TextScreen::kRows; }
  int max_top() const { return std::max(0, piece_.rows() - shown_rows()); }
  void set_top(int top) { top_ = std::clamp(top, 0, max_top()); }

  // Writes the rows first and the status line after them, over the bottom row. Rows past the
  // piece's end are blanked, so nothing of an earlier view remains.
  void Show() {
    auto& cells = m_.screen().cells();
    const Cell blank{' ', 0x00};
    for (int row = 0; row < TextScreen::kRows; ++row) {
      Cell* out = cells.data() + row * TextScreen::kColumns;
      const int from = top_ + row;
      if (from < piece_.rows()) {
        std::copy(piece_.Row(from), piece_.Row(from) + TextScreen::kColumns, out);
      } else {
        std::fill(out, out + TextScreen::kColumns, blank);
      }
    }
    if (status_) {
      const std::string text = StatusText(file_, name_, piece_, top_, shown_rows(), index_, count_);
      Cell* out = cells.data() + (TextScreen::kRows - 1) * TextScreen::kColumns;
      for (int c = 0; c < TextScreen::kColumns; ++c) {
        out[c] = Cell{static_cast<uint8_t>(text[static_cast<size_t>(c)]), kStatusColours};
      }
    }
    m_.screen().MoveCursor(TextScreen::kRows, 1);
  }

  // Pages through the piece until a key leaves it.
  Next Run() {
    // Left and Right have a branch of their own because they would otherwise reach the last one
    // and leave the file.
    for (;;) {
      Show();
      const std::string key = m_.WaitKey();
      const int page = shown_rows();
      if (IsExtended(key, scan::kUp)) {
        set_top(top_ - 1);
      } else if (IsExtended(key, scan::kDown)) {
        set_top(top_ + 1);
      } else if (IsExtended(key, scan::kPageUp)) {
        set_top(top_ - page);
      } else if (IsExtended(key, scan::kPageDown)) {
        set_top(top_ + page);
      } else if (IsExtended(key, scan::kHome)) {
        set_top(0);
      } else if (IsExtended(key, scan::kEnd)) {
        set_top(max_top());
      } else if (IsExtended(key, scan::kLeft) || IsExtended(key, scan::kRight)) {
        // Every row is drawn whole on the screen: nothing to pan.
      } else if (key == "i" || key == "I") {
        // At the bottom the view stays at the bottom.
        const bool at_end = top_ == max_top();
        // This changes max_top(), which is why at_end is taken first: at the bottom of 100 rows,
        // turning the line on moves the top from 75 to 76, so the last row is not hidden.
        status_ = !status_;
        set_top(at_end ? max_top() : top_);
      } else if (key == " ") {
        // A piece that fits on the screen has max_top() 0, so the first space already goes on to
        // the next file.
        if (top_ == max_top()) return Next::kNext;
        set_top(top_ + page);
      } else if (key == "q" || key == "Q" || key == "\x1b") {
        return Next::kQuit;
      } else if (key == "p" || key == "P") {
        return Next::kPrevious;
      } else {
        return Next::kNext;  // n, Enter, and any other key
      }
    }
  }

 private:
  Machine& m_;
  const ArtFile& file_;
  const std::string& name_;
  const ArtPiece& piece_;
  size_t index_, count_;
  int top_ = 0;
  bool status_ = false;
};

ArtFile Load(const ViewSource& source, const ArtSettings& settings) {
  if (source.bytes) return ReadArtFile(*source.bytes, settings);
  std::string error;
  std::optional<ArtFile> file = LoadArtFile(source.path, source.name, settings, error);
  if (!file) throw RunEnded(kExitCannotView, "zyrapp: " + error);
  return std::move(*file);
}

// Draws the file on the machine's screen and returns the whole piece. At
// the line speed when asked, a key drawing the rest at once; `played` then
// says so, and the view stays on the page where the drawing ended.
ArtPiece Draw(Machine& m, const ArtFile& file, const ViewOptions& options, bool& played) {
  ArtDrawer drawer(m, file);
  played = false;
  if (options.baud > 0 && options.wait_for_key) {
    // 9600 baud at 35 frames a second gives 960 / 35 = 27.43 bytes a frame; max keeps an fps of 0
    // from dividing.
    const double per_frame = options.baud / 10.0 / std::max(options.fps, 1);
    std::string_view rest = file.art;
    double owed = 0;
    while (!rest.empty()) {
      // The fraction is carried over: at 27.43 a frame, the first three frames send 27, 27 and 28
      // bytes.
      owed += per_frame;
      const auto n = static_cast<size_t>(std::min<double>(std::floor(owed), rest.size()));
      owed -= static_cast<double>(n);
      drawer.Put(rest.substr(0, n));
      rest.remove_prefix(n);
      m.EndFrame();
      if (!m.PollKey().empty()) break;
    }
    // After a key this draws all that is left in one go; when the loop ran to its end, rest is
    // empty.
    drawer.Put(rest);
    played = true;
  } else {
    drawer.Put(file.art);
  }
  return drawer.Piece();
}

}  // namespace

int ViewArtFiles(Machine& m, const std::vector<ViewSource>& files, const ViewOptions& options) {
  size_t index = 0;
  while (index < files.size()) {
    const ArtFile file = Load(files[index], options.art);
    bool played = false;
    const ArtPiece piece = Draw(m, file, options, played);
    Pager pager(m, file, files[index].name, piece, index, files.size());
    // After playback the view stays where the drawing ended.
    pager.set_top(played ? pager.max_top() : 0);
    if (!options.wait_for_key) {
      pager.Show();
      ++index;
      continue;
    }
    switch (pager.Run()) {
      case Next::kQuit:
        return 0;
      case Next::kPrevious:
        // At the first file the index stays 0, and that file is loaded and drawn again.
        if (index > 0) --index;
        break;
      case Next::kNext:
        ++index;
        break;
    }
  }
  return 0;
}

int ViewAnsiFile(Machine& m, const std::filesystem::path& file, bool wait_for_key) {
  ViewOptions options;
  options.wait_for_key = wait_for_key;
  return ViewArtFiles(m, {ViewSource{file.string(), file, std::nullopt}}, options);
}

}  // namespace zyr
