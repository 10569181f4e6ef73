#include "hosts/text/bbs_input.h"

#include <cctype>

namespace zyr {
namespace {

constexpr char kEsc = '\x1b';

bool Digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool BbsInput::MayGrow(std::string_view s) {
  // ESC, ESC [, or ESC [ digits [; digits]: the start of a cursor report
  // or of one of the BBS keys.
  if (s.size() == 1) return true;
  if (s[1] != '[') return false;
  bool semicolon = false;
  for (size_t i = 2; i < s.size(); ++i) {
    if (Digit(s[i])) continue;
    if (s[i] == ';' && !semicolon && i > 2) {
      semicolon = true;
      continue;
    }
    return false;
  }
  return s.size() < 16;
}

size_t BbsInput::Turn(std::string_view s, std::string& out) {
  if (s.size() < 3 || s[0] != kEsc || s[1] != '[') return 0;
  if (s.size() == 3) {
    switch (s[2]) {
      case 'K':
        out += "\x1b[F";  // End
        return 3;
      case 'V':
        out += "\x1b[5~";  // PgUp
        return 3;
      case 'U':
        out += "\x1b[6~";  // PgDn
        return 3;
      case '@':
        out += "\x1b[2~";  // Insert
        return 3;
      default:
        break;
    }
  }
  if (s.back() != 'R') return 0;
  // ESC [ row ; column R: the answer to our query, never a key here.
  const std::string_view body = s.substr(2, s.size() - 3);
  const size_t semicolon = body.find(';');
  if (semicolon == std::string_view::npos || semicolon == 0 || semicolon + 1 == body.size()) {
    return 0;
  }
  CursorReport r;
  for (size_t i = 0; i < semicolon; ++i) r.row = std::min(r.row * 10 + (body[i] - '0'), 9999);
  for (size_t i = semicolon + 1; i < body.size(); ++i) {
    r.column = std::min(r.column * 10 + (body[i] - '0'), 9999);
  }
  reports_.push_back(r);
  return s.size();
}

std::string BbsInput::Feed(std::string_view bytes, int64_t now_ms) {
  std::string out;
  for (const char c : bytes) {
    if (!pending_.empty()) {
      pending_.push_back(c);
      if (Turn(pending_, out) != 0) {
        pending_.clear();
      } else if (!MayGrow(pending_)) {
        // Not one of ours: the decoder gets it as it came (the last byte
        // may start something new).
        if (pending_.back() == kEsc) {
          pending_.pop_back();
          out += pending_;
          pending_.assign(1, kEsc);
          since_ms_ = now_ms;
        } else {
          out += pending_;
          pending_.clear();
        }
      }
      continue;
    }
    if (c == kEsc) {
      pending_.assign(1, kEsc);
      since_ms_ = now_ms;
    } else if (c == '\x7f' && !backspace_7f_) {
      out += "\x1b[3~";  // Delete
    } else if (c == '\x7f' || c == '\x08') {
      out.push_back('\x08');  // Backspace
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string BbsInput::Timeout(int64_t now_ms) {
  std::string out;
  if (!pending_.empty() && now_ms >= since_ms_ + kWaitMs) out.swap(pending_);
  return out;
}

std::vector<CursorReport> BbsInput::TakeReports() {
  std::vector<CursorReport> out;
  out.swap(reports_);
  return out;
}

}  // namespace zyr
