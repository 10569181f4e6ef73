// The keys of BBS terminals that the local terminal's decoder does not
// know, turned into the forms it does, and the answers to the door's
// cursor-position query set aside. Runs in front of the key decoder.
//
// ANSI-BBS terminals send End as ESC [ K, PgUp as ESC [ V, PgDn as ESC [ U
// and Insert as ESC [ @; 7Fh is their Delete (or, for some clients, their
// Backspace) and 08h their Backspace.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zyr {

struct CursorReport {
  int row = 0, column = 0;
  bool operator==(const CursorReport&) const = default;
};

class BbsInput {
 public:
  // How long an unfinished escape sequence is held back for the rest of it.
  static constexpr int64_t kWaitMs = 25;

  explicit BbsInput(bool backspace_7f = false) : backspace_7f_(backspace_7f) {}

  // Bytes from the caller at `now_ms`; returns the bytes for the key decoder.
  std::string Feed(std::string_view bytes, int64_t now_ms);
  // Nothing came until `now_ms`: a sequence held back long enough goes on
  // as it is. Returns the bytes for the key decoder.
  std::string Timeout(int64_t now_ms);
  // When Timeout should next be called, or -1 when nothing is held back.
  int64_t deadline_ms() const { return pending_.empty() ? -1 : since_ms_ + kWaitMs; }

  std::vector<CursorReport> TakeReports();

 private:
  // Whether `s` (starting with ESC) may still grow into a sequence we turn.
  static bool MayGrow(std::string_view s);
  // Turns a complete sequence at the start of `s`, or returns 0.
  size_t Turn(std::string_view s, std::string& out);

  bool backspace_7f_;
  std::string pending_;
  int64_t since_ms_ = 0;
  std::vector<CursorReport> reports_;
};

}  // namespace zyr
