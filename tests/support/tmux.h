// Runs a program in a real terminal for end-to-end tests: a private tmux
// server (-L), one 80x25 window, keys sent with send-keys, the screen read
// back with capture-pane (characters and colours).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zyr::testing {

// Runs a command line through the shell and returns what it printed.
inline std::string Shell(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("popen failed");
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
  const int raw = ::pclose(pipe);
  if (status) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (const char c : s) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

// One cell of a captured screen: its glyph as UTF-8 and its colours as
// tmux writes them ("38;2;170;85;0", "31", "" for the default).
struct ScreenCell {
  std::string glyph = " ";
  std::string fg;
  std::string bg;
};

// A capture-pane -e dump read back into cells.
class CapturedScreen {
 public:
  explicit CapturedScreen(const std::string& dump) {
    std::string fg, bg;
    rows_.emplace_back();
    for (size_t i = 0; i < dump.size();) {
      const auto b = static_cast<unsigned char>(dump[i]);
      if (b == '\n') {
        rows_.emplace_back();
        ++i;
      } else if (b == 0x1b && i + 1 < dump.size() && dump[i + 1] == '[') {
        size_t j = i + 2;
        while (j < dump.size() && dump[j] != 'm') ++j;
        Sgr(dump.substr(i + 2, j - i - 2), fg, bg);
        i = j + 1;
      } else {
        const size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        rows_.back().push_back(ScreenCell{dump.substr(i, len), fg, bg});
        i += len;
      }
    }
  }
  // 1-based; a cell past the end of a captured line is a default blank.
  ScreenCell at(int row, int column) const {
    if (row < 1 || row > static_cast<int>(rows_.size())) return {};
    const auto& r = rows_[static_cast<size_t>(row - 1)];
    if (column < 1 || column > static_cast<int>(r.size())) return {};
    return r[static_cast<size_t>(column - 1)];
  }
  std::string Text(int row) const {
    std::string s;
    if (row >= 1 && row <= static_cast<int>(rows_.size())) {
      for (const ScreenCell& c : rows_[static_cast<size_t>(row - 1)]) s += c.glyph;
    }
    return s;
  }
  std::string AllText() const {
    std::string s;
    for (int r = 1; r <= static_cast<int>(rows_.size()); ++r) s += Text(r) + "\n";
    return s;
  }

 private:
  static void Sgr(const std::string& params, std::string& fg, std::string& bg) {
    std::vector<std::string> p{""};
    for (const char c : params) {
      if (c == ';') {
        p.emplace_back();
      } else {
        p.back() += c;
      }
    }
    for (size_t k = 0; k < p.size(); ++k) {
      const int v = p[k].empty() ? 0 : std::stoi(p[k]);
      auto take = [&](std::string& target) {
        const size_t n = k + 1 < p.size() && p[k + 1] == "5" ? 2 : 4;
        target = p[k];
        for (size_t m = 1; m <= n && k + m < p.size(); ++m) target += ";" + p[k + m];
        k += n;
      };
      if (v == 0) {
        fg.clear();
        bg.clear();
      } else if (v == 38) {
        take(fg);
      } else if (v == 48) {
        take(bg);
      } else if (v == 39) {
        fg.clear();
      } else if (v == 49) {
        bg.clear();
      } else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) {
        fg = p[k];
      } else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107)) {
        bg = p[k];
      }
    }
  }
  std::vector<std::vector<ScreenCell>> rows_;
};

class TmuxServer {
 public:
  // Starts `command` (a shell command line) in `dir`, in a window of
  // `columns` x `rows`.
  TmuxServer(const std::string& command, const std::filesystem::path& dir, int columns = 80,
             int rows = 25) {
    static int counter = 0;
    name_ = "zyrtest-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    Run("-f /dev/null new-session -d -s main -x " + std::to_string(columns) + " -y " +
        std::to_string(rows) + " -c " + Quote(dir.string()) + " " + Quote(command));
    socket_ = Format("socket_path");
  }
  // The server ends; its socket, which tmux leaves behind, goes too.
  ~TmuxServer() {
    Shell("tmux -L " + name_ + " kill-server 2>/dev/null");
    if (!socket_.empty()) ::unlink(socket_.c_str());
  }
  TmuxServer(const TmuxServer&) = delete;
  TmuxServer& operator=(const TmuxServer&) = delete;

  std::string Run(const std::string& arguments) const {
    return Shell("tmux -L " + name_ + " " + arguments + " 2>&1");
  }
  // Key names as send-keys knows them ("Enter", "Down", "C-c").
  void Keys(const std::string& keys, const std::string& target = "main") const {
    Run("send-keys -t " + target + " " + keys);
  }
  void Type(const std::string& text, const std::string& target = "main") const {
    Run("send-keys -t " + target + " -l " + Quote(text));
  }
  CapturedScreen Capture(const std::string& target = "main") const {
    return CapturedScreen(Run("capture-pane -p -e -N -t " + target));
  }
  // A pane's format variable: "alternate_on", "cursor_flag", "pane_tty".
  std::string Format(const std::string& variable, const std::string& target = "main") const {
    std::string v = Run("display-message -p -t " + target + " '#{" + variable + "}'");
    while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
    return v;
  }

 private:
  std::string name_;
  std::string socket_;
};

// Polls `done` every 20 ms for up to `seconds`.
inline bool WaitUntil(const std::function<bool()>& done, double seconds = 5) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

}  // namespace zyr::testing
