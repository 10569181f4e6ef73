// The lines the program adds in its own voice at the end of a run, once the
// terminal is given back: advice after the error report, and where the
// finished application was written.
#pragma once

#include <string>

namespace zyr {

class FatalError;

// The current folder as the lines name it, made printable; "." when it has
// no name.
std::string CurrentFolder();

// `text` with its control bytes written as \xNN, so that a line naming it
// cannot drive the terminal it is shown on.
std::string Printable(const std::string& text);

// One line that follows the error report on standard error: what failed,
// on which file in which folder and why, and what to do about it, e.g.
// "zyrapp: cannot create tmp.$$$ in /home/x/apps (permission denied): run
// zyrapp in a folder you can write to". No line end.
std::string AdviceLine(const FatalError& error, const std::string& folder);

// Where the application that could not be written was kept, or why it
// could not be.
struct KeptFile {
  std::string path;     // empty when it could not be kept
  std::string problem;  // why not, then
};

// Writes `bytes` as a new private file (mode 0600) named like `name` in the
// user's own state folder, $XDG_STATE_HOME/zyrapp or else
// ~/.local/state/zyrapp, made private if missing; where that cannot be
// used, in a new private folder under $TMPDIR or /tmp. Never replaces a
// file: a second one is named zyr1996-2.app, and so on.
KeptFile KeepApplication(const std::string& name, const std::string& bytes);

// The end of the advice line that says where the application was kept, e.g.
// "your application is kept in /home/x/.local/state/zyrapp/zyr1996.app".
std::string KeptLine(const KeptFile& kept);

// The line on standard output after a finished run: where the application
// is, named once, and how to read it, e.g. "zyrapp: wrote
// ~/apps/zyr1996.app (CP437: iconv -f CP437 shows it)", the path shown from
// "~" when it lies under `home`. No line end.
std::string ApplicationFileLine(const std::string& folder, const std::string& file,
                                const std::string& home = "");

}  // namespace zyr
