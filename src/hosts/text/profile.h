// What kind of character terminal a text host speaks to: the bytes its
// characters take and the dialect of its escape sequences.
#pragma once

namespace zyr {

// How characters go to the terminal: as UTF-8, or as the PC's own code
// page 437 bytes (a BBS terminal). Input is read in the same encoding.
enum class OutputEncoding { kUtf8, kCp437 };

// kXterm: a terminal of the xterm family: alternate screen, DEC private
// modes (no autowrap, cursor hidden, synchronised updates, bracketed
// paste), scrolling regions, queries and their answers.
// kAnsiBbs: plain ANSI as BBS terminals know it: cursor moves, erases to the
// end of the line and of the screen, SGR 0, 1, 5 and the eight colours.
// No alternate screen, no private modes, no queries, and a last column
// that wraps at once, unless the terminal announced more (below).
enum class Dialect { kXterm, kAnsiBbs };

struct TerminalProfile {
  OutputEncoding encoding = OutputEncoding::kUtf8;
  Dialect dialect = Dialect::kXterm;
  // What a kAnsiBbs terminal announced beyond plain ANSI (an xterm-like
  // terminal has all of it):
  bool announced_queries = false;            // answers ESC [ c (device attributes)
  bool announced_cursor_visibility = false;  // ESC [ ? 25 l and h hide and show the cursor
  bool announced_bright_colors = false;      // SGR 90-97 and 100-107, not bold and blink

  static TerminalProfile Xterm() { return {}; }
  static TerminalProfile AnsiBbs(OutputEncoding encoding) {
    return TerminalProfile{encoding, Dialect::kAnsiBbs};
  }

  bool xterm() const { return dialect == Dialect::kXterm; }
  bool queries() const { return xterm() || announced_queries; }
  bool cursor_visibility() const { return xterm() || announced_cursor_visibility; }
  bool bright_colors() const { return xterm() || announced_bright_colors; }
  bool cp437() const { return encoding == OutputEncoding::kCp437; }
};

}  // namespace zyr
